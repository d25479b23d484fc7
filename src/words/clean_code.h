// Clean code: the copy of a word text that the checks, the call schemes and the interpreter read.
// It keeps the words without comments, "#" lines, line breaks and, outside strings, blanks and
// tabs; case variants of built-in words become the built-in ids; three blanks close it so that
// readers may look three words ahead. MPS holds the clean-code position where each line from the
// second on starts. A row keeps both as owned Arrays, made on demand and remade together.
#pragma once
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// The language of a text decides whether "/*" opens a block comment: only C++ has them.
enum class CodeLanguage { OneC, Cpp };

// Fills the empty Arrays clean and lineStarts from the word text (null reads as empty).
void MakeCleanCode(const ClassRMT& analyser, const Array* words, Array* clean, Array* lineStarts,
                   CodeLanguage language);

// Makes the row's CleanCode and MPS from its TextWords when CleanCode holds nothing; with
// rebuild, the old pair is released first (taken off the row's owned objects and freed once).
// The language is the row's (LanguageOfRow). Raises when the row's table lacks those columns.
void BuildCleanCode(ClassRMT& analyser, ValueTreeRow* row, bool rebuild);

// C++ when the nearest row from this one up through its owners that has the property
// "Extension" names a C++ file ("cpp" or "h"); 1C otherwise.
CodeLanguage LanguageOfRow(const ClassRMT& analyser, const ValueTreeRow* row);

}  // namespace kovra
