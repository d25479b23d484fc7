// The module parsers: the lines of one module become one word text, and the word text is cut
// into rows below a group row of the module's owner: one row per routine, the code before the
// first routine ("BeginModule"), the code after the last one ("EndModule") and, in 1C text, one
// row per directive line between routines. The texts of a group's rows joined give the module's
// word text back (a keyword that ends an unterminated 1C routine stands in both rows).
//
// Every parser call reads at least one word, and looks before or after its current word only
// within the text, so any word text is parsed to its end; nothing recurses.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

struct TokenizedText;

class ClassRMT;
struct Array;
struct ValueTreeRow;

// Module kinds: a C++ source, a C++ header kept whole; any other kind is a 1C module, and the
// kind is also the tokeniser's mode (1 for a module quoted inside a brace file).
constexpr int kCppSourceModule = 3;
constexpr int kCppHeaderModule = 4;

// Tokenises lines firstLine..lastLine (lastLine 0: the last line; on return the last line
// tokenised) in the kind's mode, adds the lines read to LinesRead, and cuts the text into rows
// below the node's group row named groupName, which is made when missing and emptied when
// present (kind 4: the text goes whole into the node's "Content" row instead). The group row
// holds the module variables its text declares (VariablesModule, VariablesModuleExport), and
// none of an earlier text. Returns the number of the group's rows of Type "Function" or
// "Procedure"; 0 for kind 4 and for no lines.
int64_t ParseModuleText(ClassRMT& analyser, ValueTreeRow* node, const StringList& lines, int64_t firstLine,
                        int64_t& lastLine, int kind, AStrView groupName);

// ParseModuleText over all the lines of a text tokenised ahead (TokenizeText, in the kind's mode).
int64_t ParseTokenizedModule(ClassRMT& analyser, ValueTreeRow* node, TokenizedText& text, int kind,
                             AStrView groupName);

// The cutting of ParseModuleText once the text is tokenised: takes the words over (and frees them).
int64_t ParseModuleWords(ClassRMT& analyser, ValueTreeRow* node, Array* words, int kind, AStrView groupName);

// Reads one 1C routine from the start position (with the code before it on the first call, the
// directive lines met and the module variables of the header, stored on the group) and adds its
// rows to the group.
// Returns the position where the next call starts, always beyond start.
int64_t ParseModuleFunctions(ClassRMT& analyser, ValueTreeRow* group, const Array* words, int64_t start,
                             int64_t& lineCounter);

// A new unsorted Array holding the same ids in the same order (an empty one for null).
Array* CopyWordIds(const Array* words);

// True when some line of the text file holds "EndProcedure" or "EndFunction". The file is read
// into a document of its own, so a file that cannot be read answers false.
bool FileHasRoutineEnd(AStrView path);

}  // namespace kovra
