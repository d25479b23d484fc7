// Table text files (".sft"): the line layout shared with the template tables, its writer and
// reader, and the loader that reconciles a file's columns with the columns a caller expects.
// The chief header of table files: it also brings in the template tables (templates.h).
//
// Layout of a table of C columns and R rows, one item per line:
//   line 1            C in decimal (no digit groups)
//   line 2            R in decimal
//   lines 3 .. C+2    the column names in column order
//   then              the cells column by column: the cell of row r in column d (from 0) stands
//                     on line C + 3 + d*R + r
// A cell line is Type64ToStr of the cell (0 gives the empty line, integers from 1000 up carry
// U+00A0 between digit groups, moments "yyyy-mm-dd hh:mm:ss", UUIDs 8-4-4-4-12, objects their
// type name). Reading takes each line back through StrToType64: moment- and UUID-shaped texts
// become moments and UUIDs, every other text (numbers included) an interned string, and the
// empty line the empty string value (not 0). Callers convert numbers where they need them.
//
// Escaped lines. A plain line cannot carry a line break, so a cell or column name is written in
// an escaped form when its text
//   - holds CR or LF,
//   - begins with the marker U+001B (ESC), or
//   - is a string the reader could not take back: moment- or UUID-shaped but no valid moment or
//     UUID (plain, it would end the reading), or a moment or UUID written otherwise than the
//     writer writes it (plain, it would come back as another text);
// the escaped line is U+001B followed by the text with "\" written "\\", CR "\r" and LF "\n".
// The reader turns a line that begins with U+001B back into exactly that text, kept as a string.
// Every other cell is written byte for byte in the plain form, so files without such cells are
// unchanged and still read by any reader of the plain layout.
//
// File encoding: UTF-8 with the byte order mark EF BB BF, CR LF after every line, the last one
// included. A file is written whole to a temporary name in the same folder and renamed over the
// old one, so a crash leaves either the old file or the new one, never half a table.
// (The bytes are written here by a small local writer; it can move onto the shared text-file
// writer once that exists.)
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/templates.h"
#include "runtime/value_tree.h"

namespace kovra {

// The lines of a table in the layout above (C and R are 0 for a missing column or rows list).
StringList TableToLines(const ValueTreeRow* table);

// Writes the table as a ".sft" file at the path, replacing an existing one. 1 when written, -1
// when writing failed (a missing folder, no permission, a full disk); nothing else is reported
// and the old file, if any, stays as it was.
int SaveTableToFile(const ValueTreeRow* table, AStrView path);

// Replaces the table's content (ValueTreeRow::ClearAll) with the table the lines describe: R rows
// of kind 24, then the columns in order, each filled from its cell lines. Lines after the last
// cell are ignored. Never raises: fewer than two lines, a count that is no 32-bit integer, a
// missing line or a cell that does not read as a value ends the reading where it stands, the
// table keeping what was made (missing cells stay 0). Returns true when the whole table was read.
// A row count larger than the lines could hold is cut to the number of lines, so a damaged
// count cannot exhaust memory. A table without columns has no cells to confirm its count: more
// than 10,000 rows is taken as damage and cut to 10,000.
bool LoadTableFromLines(ValueTreeRow* table, const StringList& lines);

// Loads a ".sft" file into the table, then reconciles its columns with the expected comma list
// (empty parts kept, nothing trimmed): each expected name the table lacks is appended (cells 0),
// and every column whose name is not in the list is removed. The file's columns keep their order,
// followed by the added ones in the order of the list. Returns 1.
// When no regular file exists at the path: only the missing expected columns are appended (the
// table is not cleared; a new table becomes an empty table of the expected columns); returns 0.
// A file that ends before its table does, does not end with a line break, or is not valid UTF-8
// (read with U+FFFD in place of the bad bytes) loads what it holds and logs
// "Error in LoadTableFromFile, damaged table file - " + the path. A file that exists but cannot
// be read raises an Exception "Error in LoadTableFromFile, can not read the file - " + the path.
int LoadTableFromFile(ValueTreeRow* table, AStrView path, AStrView expectedColumns);

}  // namespace kovra
