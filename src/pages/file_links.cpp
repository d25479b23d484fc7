// File links of the answer and the console's run of a text.
#include "pages/file_links.h"

#include "datasource/data_base_server.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/unique_strings.h"
#include "web/answer_driver.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/session_tab_store.h"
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
  } else {
    // A file without an extension keeps its name: a final dot would name another file.
    const AStr suffix = extension.empty() ? AStr() : u"." + AStr(extension);
    link = u"fs/" + SiteFileElement((item != 0 ? IntToString(group) + u"-" + IntToString(item) : AStr(baseName)) +
                                    suffix);
  }
  context.AnswerFiles->Add(localPath, link);
  return link;
}

AStr SendLinkedFileAtOnce(TWebContext& context, AStrView localPath, AStrView link) {
  const AStr& session = context.CurrentSession;
  if (ServedBase == nullptr || session.size() < 2 || StrStartsWith(link, u"file:")) return AStr();
  ValueList* files = context.AnswerFiles;
  int64_t entry = -1;
  for (int64_t i = files->Count() - 1; i >= 0 && entry < 0; --i) {
    if (files->presentations[static_cast<size_t>(i)] == link && files->values[static_cast<size_t>(i)] == localPath) {
      entry = i;
    }
  }
  if (entry < 0) return AStr();
  DeleteParameterEntry(files, entry);
  // The name on the site as the answer's file list gives it after the answer.
  const AStr siteName = context.LoginDeflate != 0 ? u"cr" + AStr(link) : AStr(link);
  const int road = TDataBaseServer::AnswerFileRoad(session);
  // The file as it is now, by what a writer cannot put back (a file written over in place with
  // its times put back is copied again), and the road its copy went to.
  if (AnswerFileOnSite(context, siteName, AnswerFileStamp(context, localPath, road))) return AStr();
  return SendRecordedAnswerFile(*ServedBase, context, localPath, siteName, road, true);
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
