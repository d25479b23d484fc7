// File links of the answer and the console's run of a text.
#include "pages/file_links.h"

#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";

// A file name that stays one element of the site's "fs/" folder.
AStr SiteFileElement(AStrView name) {
  AStr text = StrReplace(StrReplace(name, u"\\", u"_"), u"/", u"_");
  text = StrReplace(text, u"..", u"_");
  return StrReplace(text, AStr(1, u'\0'), u"_");
}

AStr FileUrl(AStrView slashedPath) {
  return (StrStartsWith(slashedPath, u"/") ? u"file://" : u"file:///") + AStr(slashedPath);
}

}  // namespace

AStr MakeFileLink(TWebContext& context, int64_t item, int64_t group, AStrView baseName,
                  AStrView extension, AStrView localPath) {
  const AStr path = StrReplace(localPath, u"\\", u"/");
  const AStr& session = context.CurrentSession;
  AStr link;
  if (session == u"1") {
    link = FileUrl(path);
  } else if (session.size() < 7 && StrStartsWith(path, u"//")) {
    link = FileUrl(path);
  } else if (item != 0) {
    link = u"fs/" + SiteFileElement(IntToString(group) + u"-" + IntToString(item) + u"." +
                                    AStr(extension));
  } else {
    link = u"fs/" + SiteFileElement(AStr(baseName) + u"." + AStr(extension));
  }
  context.AnswerFiles->Add(localPath, link);
  return link;
}

AStr RunConsoleQuery(TWebContext& context, AStrView text, ValueTable* result,
                     const ValueTable* parameters) {
  const bool query = StrStartsWith(text, u"SELECT");
  result->ClearAll();
  if (context.ReadOnly != 0 && context.ThisAdministrator != 1 && !query) {
    context.AddErrorRow(kConsoleReadOnlyMessage, u"");
    return AStr();
  }
  OwnedStructure owned;
  Structure* request = owned.get();
  request->SetL(u"CountRowsPerOnePieceData", context.CountRowsPerOnePieceData);
  request->SetS(u"CurrentTab", context.CurrentTab);
  request->SetS(u"TextScript", text);
  ValueTable* filters = context.FilterConditions;
  filters->DeleteAllRows();
  filters->AddMissingColumns(kFilterColumns);
  if (context.ReadOnly == 0 && query) {
    request->SetS(u"ColumnNameForMarked", u"UIForMarked");
    if (parameters != nullptr && parameters->ColumnByNameText(u"Name") != nullptr &&
        parameters->ColumnByNameText(u"Value") != nullptr) {
      for (int64_t i = 0; i < parameters->RowCount(); ++i) {
        const ValueTreeRow* row = (*parameters->rows)[static_cast<size_t>(i)];
        const AStr name = row->GetSByName(u"Name");
        if (!name.empty()) request->SetL(name, row->GetLByName(u"Value"));
      }
    }
  }
  Array* columns = NewArray();
  RunDataQuery(context, result, context.CurrentTabProperties, u"", u"", columns, request,
               filters);
  FreeArray(columns);
  const AStr error = request->GetS(u"Error");
  if (!error.empty()) context.AddErrorRow(error, u"");
  return request->GetS(u"ResultExecution");
}

}  // namespace kovra
