// File tables: the walk that fills a TableFiles, its destructor body, and the accessors of its
// rows. The walk reads folders by path and never changes the current folder.
#include "runtime/table_files.h"

#include <vector>

#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

// Names go into the cells as interned strings exactly as found: a name shaped like a moment or
// a GUID must not turn into one (a GUID would come back lower-cased and name another file).
void SetName(ValueTreeRow* row, Type64 key, AStrView text) { row->SetL(key, StringValue(InternString(text))); }

// The folder row or file row's PathRelative cell: the relative folder, Undefined in the root.
void SetRelative(ValueTreeRow* row, AStrView relative) {
  if (!relative.empty()) SetName(row, names::PathRelative, relative);
}

// The TableFiles that owns a row, or null.
const TableFiles* OwnerTable(const ValueTreeRow& row) {
  if (row.owner == nullptr || row.owner->kind != KindTableFiles) return nullptr;
  return static_cast<const TableFiles*>(row.owner);
}

}  // namespace

TableFiles* NewTableFiles(AStrView root, AStrView mask, bool recursive) {
  auto* table = new TableFiles;
  InitValueTree(table);  // passes through kinds 23 and 21
  table->kind = KindTableFiles;
  table->root = AStr(root);
  for (Type64 key : {names::BaseName, names::Extension, names::Length, names::MomentChange, names::IsDirectory,
                     names::PathRelative}) {
    table->AddColumn(-1, key);
  }
  table->AddFolder(root, u"", mask, recursive);
  return table;
}

void TableFiles::AddFolder(AStrView rootFolder, AStrView relative, AStrView mask, bool recursive) {
  // The empty root is the current folder; JoinPath then gives the relative folder as it is.
  const AStr folder = relative.empty() ? AStr(rootFolder) : JoinPath(rootFolder, relative);
  std::vector<FolderEntry> entries;
  if (!ReadFolderEntries(folder, entries)) return;
  std::vector<const FolderEntry*> subfolders;
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory) {
      if (recursive) subfolders.push_back(&entry);
    } else if (mask.empty() || MatchesFileMask(entry.name, mask)) {
      AddFileRow(entry, relative);
    }
  }
  for (const FolderEntry* sub : subfolders) {
    ValueTreeRow* row = AddRow(-1);
    row->kind = KindValueTableFiles;
    SetName(row, names::BaseName, sub->name);
    SetRelative(row, relative);
    row->SetL(names::IsDirectory, 1);
    AddFolder(rootFolder, relative.empty() ? sub->name : JoinPath(relative, sub->name), mask, recursive);
  }
}

void TableFiles::AddFileRow(const FolderEntry& entry, AStrView relative) {
  ValueTreeRow* row = AddRow(-1);
  row->kind = KindValueTableFiles;
  const size_t dot = entry.name.rfind(u'.');
  const AStr extension = dot == AStr::npos ? AStr() : entry.name.substr(dot);
  SetName(row, names::Extension, extension);
  SetName(row, names::BaseName, AStrView(entry.name).substr(0, entry.name.size() - extension.size()));
  row->SetL(names::Length, entry.size);
  row->SetL(names::MomentChange, entry.moment);
  SetRelative(row, relative);
}

void DestroyTableFiles(TableFiles* table) {
  if (table == nullptr) return;
  table->root.clear();
  DestroyValueTable(table);  // kind 0, rows and columns freed, lists released
}

// ---- Row accessors ----

Type64 ValueTreeRow::FileModificationTime() const { return GetL(names::MomentChange); }

Type64 ValueTreeRow::FileSize() const { return GetL(names::Length); }

Type64 ValueTreeRow::FileIsDirectory() const { return GetL(names::IsDirectory); }

Type64 ValueTreeRow::IsFile() const { return 1 - GetL(names::IsDirectory); }

AStr ValueTreeRow::FileName() const { return GetS(names::BaseName) + GetS(names::Extension); }

AStr ValueTreeRow::FileBaseName() const { return GetS(names::BaseName); }

AStr ValueTreeRow::FileExtension() const { return GetS(names::Extension); }

AStr ValueTreeRow::FilePath() const {
  const TableFiles* table = OwnerTable(*this);
  AStr path = table == nullptr ? AStr() : table->root;
  const AStr relative = GetS(names::PathRelative);
  if (!relative.empty()) path = JoinPath(path, relative);
  if (!path.empty() && !path.ends_with(u'/')) path.push_back(u'/');  // "" stays relative
  return path;
}

AStr ValueTreeRow::FileFullName() const { return FilePath() + FileName(); }

}  // namespace kovra
