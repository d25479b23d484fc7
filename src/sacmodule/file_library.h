// The services of a file-library directory, held as the external-files node of its analyser:
// the path of a row, the text of a file, saving a new text, renaming a folder, making a folder
// or an empty text file, and selecting the rows of a folder table in a chosen order.
//
// The node is the row of TableConfiguration named "ExternalFile"; its "VT" is the file tree, one
// top-level row per folder and per file, the hierarchy carried by Id and IdParent alone. Paths
// start at ExpandProgramPath of the node's Catalogue and join with "/".
//
// Every name that comes from the web (a new folder name, the extension of a new file) must be a
// single path element that the tree can hold as it is written (its word ids give it back), and every target of a rename or a creation stays below the directory;
// nothing existing is ever replaced by a rename or a creation. Every read and write resolves its
// name beneath the directory's root (runtime/beneath_files.h): a symbolic link that stays inside
// is followed, one that leaves is refused and nothing of its target is read or written. Error
// texts are returned to the calling page; only GetFileText raises, on a refused name. An error
// text names a file by its path below the directory (a web user sees it); the log line written
// with it keeps the full path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/beneath_files.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;
struct Map;

// The file tree of the node (its "VT"); null when the node has none.
ValueTreeRow* FileTreeOf(const ValueTreeRow* node);
// The top-level row of the tree whose Id is the number; null when there is none.
ValueTreeRow* FindRowById(const ValueTreeRow* tree, int64_t id);

// The full path of a row: the node's Catalogue (expanded) without a row; the row's "PathToFile"
// when that is filled; else the Catalogue, the "Description"s of the row's folders from the top
// down, the name (the row's "Description" when empty), joined with "/", and "." + extension
// when the extension is not empty. The extension is never taken from the row. A row whose own
// name its texts do not give back keeps it in "FileName", which names the file when the name
// and extension asked for are the row's own. "\\" in a name is a character of that name.
AStr GetExternalFilePath(ClassRMT& analyser, const ValueTreeRow* node, const ValueTreeRow* row, AStrView name,
                         AStrView extension);
// The same path as the name beneath the directory's root (registered as a served root), which
// every read and write of the file goes through; a row with its own "PathToFile" is that path's
// name beneath its own folder.
BeneathPath ExternalFileBeneathPath(ClassRMT& analyser, const ValueTreeRow* node, const ValueTreeRow* row,
                                    AStrView name, AStrView extension);
// The "Description"s of the folder with that Id and of its ancestors, the top first, joined
// with "/"; "" for 0.
AStr GetParentFolderPath(ClassRMT& analyser, const ValueTreeRow* tree, int64_t idParent);

// The text of a file row, its Content rows reloaded first when the file's moment differs from
// the row's MomentChange (an existing file that now reads empty loses its Content rows). part 0
// gives every piece in order, a sectioned ".ini" file's sections each after its header line
// "[name]"; part k gives piece k alone. With html the file's own text is escaped and section
// names are bold. The file is looked at and read beneath its root: a name whose link leaves the
// root raises kLinkLeavesFolder and nothing is read.
AStr GetFileText(ClassRMT& analyser, ValueTreeRow* row, const BeneathPath& file, bool html, int64_t part);
// Writes the text into the existing file (UTF-8 with its mark, CR LF after every line) through
// a temporary file in the file's folder beneath the root (the folder of the file a link inside
// the root names), then reloads the row's text. "" on success, else "File not found - " + path,
// the refusal of a link that leaves the root, or the reason of the failed write (the file stays
// as it was).
AStr SaveFileText(ClassRMT& analyser, ValueTreeRow* row, const BeneathPath& file, AStrView text);
// Renames the folder of a folder row on disk and in the tree. "" on success; an error text when
// the new name is not a single path element, something already exists at the new path
// ("Such a folder already exists - " + path), or the file system refuses.
AStr RenameFilesFolder(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* row, AStrView oldName,
                       AStrView newName);
// Makes a sub-folder, or an empty text file with the extension, in the folder of folderRow (the
// top of the directory when null), named after the moment "yyyy-mm-dd", "yyyy-mm-dd-hh", ... (the
// first of eight names where nothing exists), and appends its row to the tree. "" on success;
// an error text, and no row, when the extension is refused, the folder is missing
// ("Folder does not exist - " + path), all eight names are taken, or the creation fails.
AStr CreateNewFolderOrFile(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* folderRow, AStrView extension,
                           bool isFolder, Type64 moment);
// The same at the current moment.
AStr CreateNewFolderOrFile(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* folderRow, AStrView extension,
                           bool isFolder);

// Renames the file of a file row on disk (its extension kept) and in the tree. "" on success; an
// error text when the new name is not a single path element the tree can hold, the new path
// leaves the directory, something already exists there ("Such a file already exists - " +
// path), or the file system refuses.
AStr RenameLibraryFile(ClassRMT& analyser, ValueTreeRow* node, ValueTreeRow* row, AStrView newName);

// A new ValueTable (the caller frees it) with the columns of the source and a copy of each
// top-level source row whose cells hold exactly the filter's values (every row for a null or
// empty filter), in the order sortText asks: "" the source order; a column or property name,
// ascending, or descending with a trailing "-" (a trailing "+" is ascending). A column compares
// raw values as signed integers, a property its text ordinally. Equal keys keep the source order
// ascending and come reversed descending. Object cells are shared with the source.
ValueTreeRow* SelectSortedRows(ClassRMT& analyser, const ValueTreeRow* table, const Map* filter, AStrView sortText);
// The same selection as the positions (0-based) of the chosen top-level rows in the source, in
// the order SelectSortedRows gives them; for a page that shows only a piece of a long selection.
std::vector<size_t> SelectSortedRowPositions(ClassRMT& analyser, const ValueTreeRow* table, const Map* filter,
                                             AStrView sortText);

// "" when a name from the web may name one file or folder: not empty, no U+0000, no "\", "/" or
// ":", and neither "." nor ".."; otherwise the error text to show.
AStr CheckSinglePathElement(AStrView name);
// Renames a name beneath the root to another unless something already exists there (then
// existsText + the new path); "" on success, else the refusal of a link that leaves the root or
// "Not renamed - " + the old path + ": " + the reason.
AStr RenameWithoutReplacing(AStrView root, AStrView oldRelative, AStrView newRelative, AStrView existsText);

}  // namespace kovra
