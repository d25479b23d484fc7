// The text of a file-library file in the file tree: the file's lines stored below its row as
// "Content" rows of word ids, in pieces of 300 lines, or one row per section for a sectioned
// ".ini" file.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/beneath_files.h"
#include "runtime/string_list.h"

namespace kovra {

class ClassRMT;
struct TextDocument;
struct ValueTreeRow;

// Lines per "Content" row of a plain text.
inline constexpr int64_t kContentPieceLines = 300;

// Reads the file beneath its root, a regular file of at most kMaxLoadedFileSize bytes (a link
// leaving the root, a FIFO or a larger file is refused and logged, and reads as nothing) into
// the scratch document (UTF-8, falling back to code pages 1251 and 866) and, when it has lines,
// replaces the row's children by "Content" rows (Type "Content") tokenised in the mode (0 text,
// 2 XML): an "ini" file with a section header among its first ten lines gets one row per section
// (SplitSectionsToContent), any other text rows of at most 300 lines named "Content". Returns
// the number of lines; 0 for an empty or unreadable file, whose rows stay.
int64_t LoadFileContent(ClassRMT& analyser, TextDocument& document, ValueTreeRow* row, const BeneathPath& file,
                        AStrView extension, int mode);

// True when one of the first ten lines, as it stands, is at least two characters long, begins
// with "[" and ends with "]".
bool HasSectionHeaders(const StringList& lines);

// One "Content" row per section, named by the header without its brackets (the header lines
// themselves belong to no row; headers are recognised trimmed here). The lines before the first
// header make a row named "Header" when there are any. A row that stands for a section carries
// the number property "Section" 1, so that a section literally named "Header" can be told from
// the lines before the first header.
void SplitSectionsToContent(ClassRMT& analyser, ValueTreeRow* row, const StringList& lines);

}  // namespace kovra
