// Reading, completing and writing the per-login settings files of forms.
#include "pages/form_settings.h"

#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/table_file.h"
#include "users/store_names.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// LoadFormSettings empties the context's shared condition table and adds whichever of these
// columns it lacks, so no condition left by an earlier query narrows the settings request.
constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";

// A part of the file name: "/", "\" or U+0000 would change the folder the file lands in.
bool IsFileNamePart(AStrView text) {
  for (const char16_t c : text) {
    if (c == u'/' || c == u'\\' || c == u'\0') return false;
  }
  return true;
}

// A null row counts as the empty login, so callers need no check of their own; LoginFolderPath
// then decides whether that login has a folder.
AStr LoginOf(const ValueTreeRow* loginRow) {
  return loginRow == nullptr ? AStr() : loginRow->GetSByName(u"Description");
}

AStr FileElement(AStrView kind, AStrView objectName, AStrView formName) {
  return AStr(kind) + u"." + AStr(objectName) + u"." + AStr(formName);
}

}  // namespace

AStr FormSettingsPath(const TWebContext& context, AStrView login, AStrView kind,
                      AStrView objectName, AStrView formName) {
  // A part ".." needs no test: joined with dots it is only a piece of one longer element, as "..",
  // "A" and "B" give "...A.B.sft".
  if (!IsFileNamePart(kind) || !IsFileNamePart(objectName) || !IsFileNamePart(formName)) {
    return AStr();
  }
  const AStr folder = LoginFolderPath(context, login);
  if (folder.empty()) return AStr();
  return folder + u"/" + kFormSettingsFolder + u"/" + FileElement(kind, objectName, formName) +
         u".sft";
}

ValueTable* LoadFormSettings(TWebContext& context, const ValueTreeRow* loginRow, AStrView kind,
                             AStrView objectName, AStrView formName, bool clearFirst,
                             bool* fileRead) {
  // Set before anything can fail, so an unusable name or a failed load leaves it false.
  if (fileRead != nullptr) *fileRead = false;
  ValueTable* table = NewValueTable(kFormSettingsColumns);
  const AStr path = FormSettingsPath(context, LoginOf(loginRow), kind, objectName, formName);
  if (path.empty()) {
    context.AddErrorRow(UnsafeNameMessage(FileElement(kind, objectName, formName)), u"");
  } else {
    // The file goes into a table of its own; if loading throws, the result is still the empty
    // table with its ten columns.
    ValueTable* loaded = NewValueTable(u"");
    try {
      const int read = LoadTableFromFile(loaded, path, kFormSettingsColumns);
      if (fileRead != nullptr) *fileRead = read == 1;
      // The file's columns may stand in any order: the table keeps the listed order.
      ValueTable* ordered = loaded->Copy(kFormSettingsColumns);
      DeleteObject1C(table);
      table = ordered;
    } catch (const Exception& error) {
      context.AddErrorRow(error.Message(), u"");
    }
    DeleteObject1C(loaded);
  }
  // Clearing comes after the load, so fileRead still reports the file, and before the query, so
  // the data side finds no named items and appends rows for them all.
  if (clearFirst) table->DeleteAllRows();

  OwnedStructure owned;
  Structure* request = owned.get();
  request->SetS(u"ServiceTable", u"TableSettingForm");
  request->SetS(u"FormType", formName);
  ValueTable* filters = context.FilterConditions;
  filters->DeleteAllRows();
  filters->AddMissingColumns(kFilterColumns);
  // The table is both input and output here, and an error comes back inside the request, so the
  // rows gathered so far are returned even then.
  RunDataQuery(context, table, nullptr, kind, objectName, nullptr, request, filters);
  const AStr error = request->GetS(u"Error");
  if (!error.empty()) context.AddErrorRow(error, u"");
  return table;
}

int SaveFormSettings(TWebContext& context, const ValueTreeRow* loginRow, AStrView kind,
                     AStrView objectName, AStrView formName, const ValueTable* table) {
  const AStr path = FormSettingsPath(context, LoginOf(loginRow), kind, objectName, formName);
  if (path.empty()) {
    context.AddErrorRow(UnsafeNameMessage(FileElement(kind, objectName, formName)), u"");
    return -1;
  }
  try {
    // The login folder cannot be empty here, since the path built from it was not; otherwise this
    // would name "/Forms" at the root.
    if (!EnsureDirectory(LoginFolderPath(context, LoginOf(loginRow)) + u"/" +
                         kFormSettingsFolder)) {
      return -1;
    }
  } catch (const Exception&) {
    return -1;
  }
  return SaveTableToFile(table, path);
}

}  // namespace kovra
