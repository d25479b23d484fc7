// The file services of a file-library directory: paths of tree rows, file texts, saving,
// renaming a folder, making a folder or a text file, and the selection of folder-table rows.
#include "sacmodule/file_library.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_dates.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/unique_strings.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "sacmodule/file_content.h"
#include "web/markup_escape.h"
#include "words/row_cells.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

AStr DescriptionOf(ClassRMT& analyser, const ValueTreeRow* row) {
  return analyser.GetFromPropertyStructureString(row, u"Description");
}

AStr ExtensionOf(ClassRMT& analyser, const ValueTreeRow* row) {
  return analyser.GetFromPropertyStructureString(row, u"Extension");
}

// The path of a row below the directory's root: its folders' "Description"s from the top down,
// then the name (the row's "Description" when empty), joined with "/", then "." + extension.
// The walk up stops at IdParent 0, at a missing parent, and after as many steps as the tree has
// rows, so a damaged chain cannot loop.
AStr RelativePathOf(ClassRMT& analyser, const ValueTreeRow* tree, const ValueTreeRow* row, AStrView name,
                    AStrView extension) {
  AStr path = name.empty() ? DescriptionOf(analyser, row) : AStr(name);
  // A file whose name its texts do not give back (a final dot) is named by "FileName", as long
  // as the path asked for is the row's own.
  if (path == DescriptionOf(analyser, row) && extension == ExtensionOf(analyser, row)) {
    const AStr own = analyser.GetFromPropertyStructureString(row, u"FileName");
    if (!own.empty()) {
      path = own;
      extension = AStrView();
    }
  }
  int64_t parent = row->GetL(names::IdParent);
  for (int64_t steps = tree == nullptr ? 0 : tree->RowCount(); parent > 0 && steps > 0; --steps) {
    const ValueTreeRow* folder = FindRowById(tree, parent);
    if (folder == nullptr) break;
    path = DescriptionOf(analyser, folder) + u"/" + path;
    parent = folder->GetL(names::IdParent);
  }
  if (!extension.empty()) path += u"." + AStr(extension);
  return path;
}

// The directory's root as the reader lists it: the first item of the Catalogue's comma list
// that is not put aside with "//", made absolute.
AStr RootOf(const ValueTreeRow* node) {
  const AStr catalogue = node->GetSByName(u"Catalogue");
  for (const AStr& item : SplitAtChars(catalogue, u",", false)) {
    if (!item.starts_with(u"//")) return ExpandProgramPath(item);
  }
  return ExpandProgramPath(catalogue);
}

// An error text for the web user: the text and the name below the directory's root (the
// root's own last element when the name is the root). The log keeps the full path.
AStr ShownError(AStrView text, AStrView root, AStrView relative) {
  const AStr full = relative.empty() ? AStr(root) : JoinPath(root, relative);
  LogMessageDetail(AStr(text) + AStr(relative.empty() ? FileNameOfPath(root) : AStr(relative)), full);
  return AStr(text) + (relative.empty() ? FileNameOfPath(root) : AStr(relative));
}

// The text of a Content row, its own characters escaped for html.
AStr PieceText(ClassRMT& analyser, const ValueTreeRow* piece, bool html) {
  const AStr text = WordsToString(analyser, ArrayInCell(piece, names::TextWords));
  return html ? EscapeContentText(text) : text;
}

// The file's kind, size and time beneath its root; a refused name raises.
BeneathInfo StatOf(const BeneathPath& file) { return BeneathRoot(file.root).Stat(file.relative); }

// The last-write moment of a regular file; the empty moment when there is none.
Type64 MomentOf(const BeneathInfo& info) {
  return info.exists && !info.isDirectory ? FileTimeToMoment(info.unixSeconds) : EmptyMoment;
}

// Reloads the row's text from the file and stores the file's size and moment in its cells. A
// file that exists but reads no lines keeps no stale Content rows, so neither the view nor a
// later save brings back the text it no longer holds.
void ReloadFileText(ClassRMT& analyser, ValueTreeRow* row, const BeneathPath& file, Type64 moment) {
  TextDocument document;
  const int64_t lines = LoadFileContent(analyser, document, row, file, ExtensionOf(analyser, row), 0);
  const BeneathInfo info = StatOf(file);
  if (lines == 0 && info.exists && !info.isDirectory) row->DeleteAllRows();
  row->SetL(names::Length, info.isDirectory ? 0 : info.size);
  row->SetL(names::MomentChange, moment);
}

// The eight names tried for a new folder or file: the stamp cut after the date, the hour, the
// minute, the second and four more "-02" groups.
constexpr size_t kNameLengths[] = {10, 13, 16, 19, 22, 25, 28, 31};

// Makes the folder or the empty text file beneath the root only when nothing exists there:
// 1 made, 0 something exists already, -1 failed (reason set).
int CreateExclusively(const BeneathRoot& root, AStrView relative, bool isFolder, AStr& reason) {
  // The empty text as every text file is written: the byte order mark and one line end.
  static constexpr char kEmptyText[] = "\xEF\xBB\xBF\r\n";
  try {
    const bool made = isFolder ? root.CreateFolder(relative) : root.CreateFile(relative, kEmptyText);
    return made ? 1 : 0;
  } catch (const Exception& error) {
    reason = error.Message();
    return -1;
  }
}

// CheckSinglePathElement, and then whether the tree can hold the name as it is written: a
// row's "Description" and "Extension" are kept as word ids, and a text the words do not give
// back unchanged (control characters, for one) would make the row name another path than the
// one on disk.
AStr CheckNameForTree(ClassRMT& analyser, AStrView name) {
  AStr refused = CheckSinglePathElement(name);
  if (!refused.empty()) return refused;
  ValueTreeRow* scratch = NewValueTable(u"StructureProperties");
  ValueTreeRow* row = scratch->AddRow(-1);
  analyser.SetPropertyText(row, u"Description", name);
  if (analyser.GetFromPropertyStructureString(row, u"Description") != name) {
    refused = u"The name cannot be kept as it is written - " + AStr(name);
  }
  analyser.FreeRowWordArrays(scratch);
  DeleteObject1C(scratch);
  return refused;
}

// Sort keys of SelectSortedRows: a column's raw values or a property's texts, one per row.
struct SortKeys {
  std::vector<Type64> values;
  std::vector<AStr> texts;
  bool byText = false;
  bool Less(size_t a, size_t b) const { return byText ? texts[a] < texts[b] : values[a] < values[b]; }
};

// The texts of one property of the rows of a table, as GetFromPropertyStructureString gives
// them, with the property's key and the table's property column looked up once for all rows.
class PropertyTexts {
 public:
  PropertyTexts(ClassRMT& analyser, const ValueTreeRow* table, AStrView key)
      : analyser_(analyser), column_(table->ColumnByKey(names::StructureProperties)) {
    known_ = FindExistingValue(key, key_) && IsStringValue(key_);
  }
  AStr Of(size_t index) const {
    if (!known_ || column_ == nullptr) return AStr();
    const auto* properties =
        static_cast<const Structure*>(ObjectOfKindIn(column_->values.items[index], KindStructure));
    if (properties == nullptr) return AStr();
    const int64_t at = properties->IndexOfKey(key_);
    if (at < 0) return AStr();
    const Type64 value = properties->values->values.items[at];
    if (value == 0) return AStr();
    if (IsInteger(value)) return analyser_.GetWordText(value);
    if (IsMomentValue(value)) return MomentToStr(value);
    const auto* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray));
    if (words == nullptr) return AStr();
    AStr text;
    for (int64_t i = 0; i < words->values.count; ++i) text += analyser_.WordTextView(words->values.items[i]);
    return text;
  }

 private:
  ClassRMT& analyser_;
  const ValueTableColumn* column_;
  Type64 key_ = 0;
  bool known_ = false;
};

bool RowMatches(const std::vector<const ValueTableColumn*>& columns, const std::vector<Type64>& wanted,
                size_t index) {
  for (size_t k = 0; k < columns.size(); ++k) {
    if (columns[k] == nullptr || columns[k]->values.items[index] != wanted[k]) return false;
  }
  return true;
}

}  // namespace

ValueTreeRow* FileTreeOf(const ValueTreeRow* node) {
  if (node == nullptr || node->owner == nullptr) return nullptr;
  return static_cast<ValueTreeRow*>(ObjectOfKindIn(node->GetLByName(u"VT"), KindValueTree));
}

ValueTreeRow* FindRowById(const ValueTreeRow* tree, int64_t id) {
  if (tree == nullptr || id <= 0 || tree->ColumnByKey(names::Id) == nullptr) return nullptr;
  return tree->FirstRowByKey(names::Id, id);
}

AStr GetExternalFilePath(ClassRMT& analyser, const ValueTreeRow* node, const ValueTreeRow* row, AStrView name,
                         AStrView extension) {
  if (row == nullptr) return RootOf(node);
  AStr own = analyser.GetFromPropertyStructureString(row, u"PathToFile");
  if (!own.empty()) return own;
  return JoinPath(RootOf(node), RelativePathOf(analyser, row->owner, row, name, extension));
}

BeneathPath ExternalFileBeneathPath(ClassRMT& analyser, const ValueTreeRow* node, const ValueTreeRow* row,
                                    AStrView name, AStrView extension) {
  if (row == nullptr) return BeneathPath(RootOf(node), u"");
  AStr own = analyser.GetFromPropertyStructureString(row, u"PathToFile");
  if (!own.empty()) return BeneathPath(own);
  const AStr root = RootOf(node);
  RegisterServedRoot(root);
  return BeneathPath(root, RelativePathOf(analyser, row->owner, row, name, extension));
}

AStr GetParentFolderPath(ClassRMT& analyser, const ValueTreeRow* tree, int64_t idParent) {
  AStr path;
  int64_t id = idParent;
  for (int64_t steps = tree == nullptr ? 0 : tree->RowCount(); id > 0 && steps > 0; --steps) {
    const ValueTreeRow* folder = FindRowById(tree, id);
    if (folder == nullptr) break;
    path = path.empty() ? DescriptionOf(analyser, folder) : DescriptionOf(analyser, folder) + u"/" + path;
    id = folder->GetL(names::IdParent);
  }
  return path;
}

AStr GetFileText(ClassRMT& analyser, ValueTreeRow* row, const BeneathPath& file, bool html, int64_t part) {
  const Type64 moment = MomentOf(StatOf(file));
  if (moment != EmptyMoment && moment != row->GetL(names::MomentChange)) ReloadFileText(analyser, row, file, moment);
  const int64_t pieces = row->RowCount();
  if (pieces == 0) return AStr();
  if (part > 0) return part <= pieces ? PieceText(analyser, (*row->rows)[static_cast<size_t>(part - 1)], html) : AStr();

  // Sections made from headers carry the property "Section"; the lines before the first header
  // (named "Header") and the pieces of a plain text do not, so a section literally named
  // "Header" still gets its header line back.
  const bool ini = ExtensionOf(analyser, row) == u"ini";
  AStr text;
  for (const ValueTreeRow* piece : *row->rows) {
    if (ini && analyser.GetFromPropertyStructureString(piece, u"Section") == u"1") {
      const AStr name = piece->GetS(names::Name);
      text += html ? u"[<b>" + EscapeContentText(name) + u"</b>]\n" : u"[" + name + u"]\n";
    }
    text += PieceText(analyser, piece, html);
  }
  return text;
}

AStr SaveFileText(ClassRMT& analyser, ValueTreeRow* row, const BeneathPath& file, AStrView text) {
  TextDocument document;
  SetStringListText(document.lines, text);
  try {
    const BeneathRoot root(file.root);
    const BeneathInfo info = root.Stat(file.relative);
    if (!info.exists || info.isDirectory) return ShownError(u"File not found - ", file.root, file.relative);
    // Written as TextDocument::Write writes, through a temporary file in the file's folder.
    root.Replace(file.relative, DocumentBytes(document.lines));
    ReloadFileText(analyser, row, file, MomentOf(root.Stat(file.relative)));
  } catch (const Exception& error) {
    return error.Message();
  }
  SaveAnalyserState(analyser);
  return AStr();
}

AStr CheckSinglePathElement(AStrView name) {
  if (name.empty()) return u"The name is empty";
  if (name.find(u'\0') != AStrView::npos) return u"The name holds a zero character";
  if (name.find_first_of(u"\\/:") != AStrView::npos || name == u"." || name == u"..") {
    return u"The name must be one file or folder name, without \"\\\", \"/\" and \":\" - " + AStr(name);
  }
  return AStr();
}

AStr RenameWithoutReplacing(AStrView root, AStrView oldRelative, AStrView newRelative, AStrView existsText) {
  try {
    if (BeneathRoot(root).Rename(oldRelative, newRelative)) return AStr();
    return ShownError(existsText, root, newRelative);
  } catch (const Exception& error) {
    return IsLeavingLinkRefusal(error.Message()) ? error.Message()
                                                 : ShownError(u"Not renamed - ", root, oldRelative) + u": " + error.Message();
  }
}

AStr RenameFilesFolder(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* row, AStrView oldName,
                       AStrView newName) {
  if (row == nullptr || row->GetL(names::IsDirectory) != 1) return u"No folder to rename";
  AStr refused = CheckNameForTree(analyser, newName);
  if (refused.empty() && !oldName.empty()) refused = CheckSinglePathElement(oldName);
  if (!refused.empty()) return refused;
  const ValueTreeRow* tree = row->owner;
  const AStr oldRelative = RelativePathOf(analyser, tree, row, oldName, u"");
  const AStr newRelative = RelativePathOf(analyser, tree, row, newName, u"");
  if (!IsSafeRelativePath(oldRelative) || !IsSafeRelativePath(newRelative)) {
    return u"The folder lies outside the directory - " + newRelative;
  }
  const AStr error = RenameWithoutReplacing(RootOf(node), oldRelative, newRelative, u"Such a folder already exists - ");
  if (!error.empty()) return error;
  analyser.SetPropertyText(row, u"Description", newName);
  SaveAnalyserState(analyser);
  return AStr();
}

AStr RenameLibraryFile(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* row, AStrView newName) {
  if (row == nullptr || row->GetL(names::IsDirectory) == 1) return u"No file to rename";
  const AStr refused = CheckNameForTree(analyser, newName);
  if (!refused.empty()) return refused;
  const AStr extension = ExtensionOf(analyser, row);
  const ValueTreeRow* tree = row->owner;
  const AStr oldRelative = RelativePathOf(analyser, tree, row, u"", extension);
  const AStr newRelative = RelativePathOf(analyser, tree, row, newName, extension);
  if (!IsSafeRelativePath(oldRelative) || !IsSafeRelativePath(newRelative)) {
    return u"The file lies outside the directory - " + newRelative;
  }
  const AStr error = RenameWithoutReplacing(RootOf(node), oldRelative, newRelative, u"Such a file already exists - ");
  if (!error.empty()) return error;
  analyser.SetPropertyText(row, u"Description", newName);
  // The new name is one the row's texts give back.
  if (!analyser.GetFromPropertyStructureString(row, u"FileName").empty()) analyser.SetPropertyText(row, u"FileName", u"");
  SaveAnalyserState(analyser);
  return AStr();
}

AStr CreateNewFolderOrFile(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* folderRow, AStrView extension,
                           bool isFolder, Type64 moment) {
  if (!isFolder || !extension.empty()) {
    const AStr refused = CheckNameForTree(analyser, extension);
    if (!refused.empty()) return refused;
  }
  ValueTreeRow* tree = FileTreeOf(node);
  if (tree == nullptr) return u"The directory has no file tree";
  if (folderRow != nullptr && !IsSafeRelativePath(RelativePathOf(analyser, tree, folderRow, u"", u""))) {
    return u"The folder lies outside the directory";
  }
  const AStr relativeFolder = folderRow == nullptr ? AStr() : RelativePathOf(analyser, tree, folderRow, u"", u"");
  const BeneathRoot root(RootOf(node));
  try {
    if (!root.Stat(relativeFolder).isDirectory) {
      return ShownError(u"Folder does not exist - ", RootOf(node), relativeFolder);
    }
  } catch (const Exception& error) {
    return error.Message();
  }

  const AStr stamp = FormatYMDHMSFileName(moment) + u"-02-02-02-02-02";
  const AStr suffix = extension.empty() ? AStr() : u"." + AStr(extension);
  AStr name;
  AStr relative;
  for (const size_t length : kNameLengths) {
    AStr reason;
    const AStr candidate = stamp.substr(0, length);
    const AStr candidateRelative =
        relativeFolder.empty() ? candidate + suffix : JoinPath(relativeFolder, candidate + suffix);
    const int made = CreateExclusively(root, candidateRelative, isFolder, reason);
    if (made < 0) return ShownError(reason + u" - ", RootOf(node), candidateRelative);
    if (made == 1) {
      name = candidate;
      relative = candidateRelative;
      break;
    }
  }
  if (name.empty()) {
    return ShownError(u"No free name for a new " + AStr(isFolder ? u"folder" : u"file") + u" in ", RootOf(node),
                      relativeFolder);
  }

  ValueTreeRow* row = tree->AddRow(-1);
  // New rows take the row count as their Id; should an Id above it be in use already, the next
  // one above the highest keeps the numbers unique.
  int64_t id = tree->RowCount();
  if (FindRowById(tree, id) != nullptr) {
    for (const ValueTreeRow* other : *tree->rows) id = std::max<int64_t>(id, other->GetL(names::Id) + 1);
  }
  row->SetL(names::Id, id);
  row->SetL(names::IsDirectory, isFolder ? 1 : 0);
  row->SetL(names::IdParent, folderRow == nullptr ? 0 : folderRow->GetL(names::Id));
  analyser.SetPropertyText(row, u"Description", name);
  if (!isFolder) {
    if (!extension.empty()) analyser.SetPropertyText(row, u"Extension", extension);
    BeneathInfo info;
    try {
      info = root.Stat(relative);
    } catch (const Exception&) {
      // Replaced by a leaving link since it was made: nothing of it is read.
    }
    row->SetPropertyNumber(u"Length", info.size);
    row->SetPropertyMoment(u"Changed", MomentOf(info));
  }
  SaveAnalyserState(analyser);
  return AStr();
}

AStr CreateNewFolderOrFile(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* folderRow, AStrView extension,
                           bool isFolder) {
  return CreateNewFolderOrFile(analyser, node, folderRow, extension, isFolder, CurrentDate());
}

std::vector<size_t> SelectSortedRowPositions(ClassRMT& analyser, const ValueTreeRow* table, const Map* filter,
                                             AStrView sortText) {
  const int64_t count = table->RowCount();

  // The filter's columns, looked up once; a key that names no column matches no row.
  std::vector<const ValueTableColumn*> filterColumns;
  std::vector<Type64> wanted;
  for (int64_t k = 0; filter != nullptr && k < filter->Count(); ++k) {
    filterColumns.push_back(table->ColumnByKey(filter->keys->values.items[k]));
    wanted.push_back(filter->values->values.items[k]);
  }
  std::vector<size_t> selected;
  for (int64_t i = 0; i < count; ++i) {
    if (RowMatches(filterColumns, wanted, static_cast<size_t>(i))) selected.push_back(static_cast<size_t>(i));
  }
  if (sortText.empty()) return selected;

  bool descending = false;
  AStrView keyName = sortText;
  if (keyName.back() == u'-' || keyName.back() == u'+') {
    descending = keyName.back() == u'-';
    keyName.remove_suffix(1);
  }
  // Each selected row's key is computed once, at its place in the selection.
  SortKeys keys;
  const ValueTableColumn* column = table->ColumnByNameText(keyName);
  keys.byText = column == nullptr;
  if (column != nullptr) {
    keys.values.reserve(selected.size());
    for (const size_t index : selected) keys.values.push_back(column->values.items[index]);
  } else {
    keys.texts.reserve(selected.size());
    PropertyTexts texts(analyser, table, keyName);
    for (const size_t index : selected) keys.texts.push_back(texts.Of(index));
  }
  std::vector<size_t> order(selected.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys.Less(a, b); });
  // Descending places each row before the rows whose key is not greater: the reverse of the
  // stable ascending order, equal keys in reverse source order.
  if (descending) std::reverse(order.begin(), order.end());
  std::vector<size_t> sorted(order.size());
  for (size_t k = 0; k < order.size(); ++k) sorted[k] = selected[order[k]];
  return sorted;
}

ValueTreeRow* SelectSortedRows(ClassRMT& analyser, const ValueTreeRow* table, const Map* filter, AStrView sortText) {
  ValueTreeRow* result = table->NewTableOfColumns(u"");
  const std::vector<size_t> selected = SelectSortedRowPositions(analyser, table, filter, sortText);
  if (selected.empty()) return result;
  result->InsertRows(0, static_cast<int64_t>(selected.size()));
  for (ValueTreeRow* copy : *result->rows) copy->kind = KindValueTableRow;
  for (int64_t c = 0; c < result->ColumnCount(); ++c) {
    ValueTableColumn* target = (*result->Cols)[static_cast<size_t>(c)];
    const ValueTableColumn* source = table->ColumnByKey(target->nameKey);
    if (source == nullptr) continue;
    for (size_t k = 0; k < selected.size(); ++k) target->values.items[k] = source->values.items[selected[k]];
  }
  return result;
}

}  // namespace kovra
