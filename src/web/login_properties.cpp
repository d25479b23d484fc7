// Login properties, the variant settings of the current login and the settings texts of the
// file library's search.
#include "web/login_properties.h"

#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Index of the first item that begins with key + "="; -1 when none.
int64_t FindItem(const StringList& items, AStrView key) {
  // The "=" belongs to the prefix, so the key Lang does not match an item "Language=en".
  const AStr prefix = AStr(key) + u"=";
  for (size_t i = 0; i < items.size(); ++i) {
    if (StrStartsWith(items[i], prefix)) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace

AStr GetLoginProperty(const ValueTreeRow* loginRow, AStrView key) {
  const AStr properties = CellText(loginRow, names::Properties);
  // Find gives 0 when the text is nowhere, which spares the split. A hit proves little: with the
  // key Name it also finds "UserName=x", and only FindItem, which looks at the start of each item,
  // then decides that the key is missing.
  if (Find(properties, AStr(key) + u"=") == 0) return AStr();
  const StringList items = SplitAtChars(properties, u";", true);
  const int64_t i = FindItem(items, key);
  if (i < 0) return AStr();
  // Cut at the first "=", so a value may hold more of them: "Filter=a=b" gives "a=b".
  return TextAfter(items[static_cast<size_t>(i)], u"=");
}

// Has two ways out: an item that exists is replaced through the split list, a new one is glued to
// the end of the text.
void SetLoginProperty(TWebContext&, ValueTreeRow* loginRow, AStrView key, AStrView value) {
  if (loginRow == nullptr) return;
  const AStr properties = CellText(loginRow, names::Properties);
  const AStr item = AStr(key) + u"=" + AStr(value);
  if (!properties.empty()) {
    StringList items = SplitAtChars(properties, u";", true);
    const int64_t i = FindItem(items, key);
    if (i >= 0) {
      // Removes the first match only. The new item goes to the end, so setting A to 3 in "A=1;B=2"
      // gives "B=2;A=3", and an empty value leaves "B=2".
      items.erase(items.begin() + i);
      if (!value.empty()) items.push_back(item);
      SetCellText(loginRow, names::Properties, JoinStrings(items, u";"));
      return;
    }
  }
  // Reached only when the key has no item, so an empty value has nothing to remove and the cell
  // stays untouched.
  if (value.empty()) return;
  // The first item goes in without a ";" before it, so the text does not begin with an empty item.
  SetCellText(loginRow, names::Properties, properties.empty() ? item : properties + u";" + item);
}

// ---- Variant settings ----

ValueTreeRow* TWebContext::FindVariantSetting(AStrView type, AStrView name, AStrView description) {
  // The row handed back is the one in the login's table, not a copy: SetVariantSetting changes the
  // setting through it. Null stands both for a missing table and for a missing row.
  const ValueTable* settings = GetLoginVariantSettings(*this, CurrrentLogin);
  if (settings == nullptr) return nullptr;
  for (int64_t i = 0; i < settings->RowCount(); ++i) {
    ValueTreeRow* row = (*settings->rows)[static_cast<size_t>(i)];
    if (CellEquals(row, names::Type, type) && CellEquals(row, names::Name, name) &&
        CellEquals(row, names::Description, description)) {
      return row;
    }
  }
  return nullptr;
}

// Type, name and description together are the key of a setting; text and addParameters are what is
// stored under it.
void TWebContext::SetVariantSetting(AStrView type, AStrView name, AStrView description,
                                    AStrView text, AStrView addParameters) {
  ValueTreeRow* row = FindVariantSetting(type, name, description);
  if (row == nullptr) {
    // The table is fetched again because the null from the search does not tell whether the table
    // or only the row is missing. Without a table nothing is stored.
    ValueTable* settings = GetLoginVariantSettings(*this, CurrrentLogin);
    if (settings == nullptr) return;
    row = AppendTableRow(settings);
    SetCellText(row, names::Type, type);
    SetCellText(row, names::Name, name);
    SetCellText(row, names::Description, description);
  }
  // Both cells are overwritten for new and old rows alike, so an empty argument clears what was
  // stored before.
  SetCellText(row, names::Text, text);
  SetCellText(row, names::AddParameters, addParameters);
}

void TWebContext::OnLoginPropertyChanged(AStrView, AStrView) {}

// ---- Settings texts of the file library ----

void WriteSearchOnFilesSettings(TWebContext& context) {
  // Without a settings directory there is no folder to write into.
  const AStr folder = StoreFilePath(context, u"SearchOnFiles");
  if (folder.empty()) return;
  std::vector<FolderEntry> entries;
  ReadFolderEntries(folder, entries);
  // Deleting comes before writing, since the mask would also match the new files. It removes the
  // texts of directories that are no longer in the settings; subfolders and files of other kinds
  // stay.
  for (const FolderEntry& entry : entries) {
    if (!entry.isDirectory && MatchesFileMask(entry.name, u"*.ini")) {
      DeleteFileIfExists(JoinPath(folder, entry.name));
    }
  }

  const ValueTable* directories = context.FileLibraryDirectories;
  // Without a directories table the loop does not run, and the folder is just left without its old
  // texts.
  for (int64_t i = 0; directories != nullptr && i < directories->RowCount(); ++i) {
    const ValueTreeRow* row = (*directories->rows)[static_cast<size_t>(i)];
    const AStr name = CellText(row, names::Name);
    // The name comes from the settings: it must name a file of this folder, nothing below or
    // above it.
    if (name.find(u'/') != AStr::npos || name.find(u'\\') != AStr::npos ||
        !IsSafeRelativePath(name + u".ini")) {
      LogMessageDetail(u"Wrong name of a file-library directory", name);
      // Only this row is given up; the rows after it are still written.
      continue;
    }
    Utf8TextWriter writer;
    // Opened with false, where the history writer passes true to append. An error raised here or
    // below leaves the loop: the old texts are already deleted and the remaining rows are not
    // written.
    writer.Open(JoinPath(folder, name + u".ini"), false);
    writer.WriteLine(u"[ParametersCheckingModules]");
    writer.WriteLine(u"CatalogExternalFiles=" + CellText(row, names::Path));
    const AStr filter = CellText(row, names::FilterByExtentions);
    if (!filter.empty()) writer.WriteLine(u"FilterByFileName=" + filter);
    writer.Close();
  }
}

}  // namespace kovra
