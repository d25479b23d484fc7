// TableFiles (kind 29): a folder listing as a table whose rows (kind 30) describe files and
// folders, with the columns BaseName, Extension, Length, MomentChange, IsDirectory and
// PathRelative. The row accessors (ValueTreeRow::FileName, FileFullName ...) are in table_files.cpp.
//
// A file row: BaseName the name without its extension, Extension from the last "." on (a name
// that begins with its only dot is all extension), Length in bytes, MomentChange the last-write
// moment, IsDirectory Undefined, PathRelative the folder below the root ("a/b", Undefined in the
// root). A folder row: BaseName the whole name, IsDirectory 1, PathRelative as for files.
// Rows come depth first and sorted by name: a folder's files, then each subfolder's row followed
// by everything below it. A link is listed as a file and never entered.
#pragma once
#include "runtime/astr.h"
#include "runtime/file_system.h"
#include "runtime/value_tree.h"

namespace kovra {

struct TableFiles : ValueTreeRow {
  AStr root;  // the root folder as given

  // Lists the folder root (or root/relative) into the table: files matching the mask (every
  // file for the empty mask); with recursive set, each subfolder as a row and then its content.
  // A folder that cannot be read adds nothing.
  void AddFolder(AStrView rootFolder, AStrView relative, AStrView mask, bool recursive);
  // Appends the row of one file found in the folder relative (empty for the root).
  void AddFileRow(const FolderEntry& entry, AStrView relative);
};

// A new TableFiles of the folder (see AddFolder); the caller owns it and frees it with
// DestroyTableFiles and delete. A root that cannot be read gives the six columns and no rows.
TableFiles* NewTableFiles(AStrView root, AStrView mask, bool recursive);

}  // namespace kovra
