// The reader of an unpacked external data processor or report: the folder the unpack step filled
// ("root", description files named by id, "id.0" files and folders) is read into the external
// module's row. Each description file is walked in the brace text format; its elements become
// rows of the analyser's UnpackingTree (Type, Name, Level, Order), and position rules applied to
// every closed element pick out the object module, templates, forms, attributes and events.
//
// Every file is outside input: ids and names reach paths only as plain names (a non-plain one
// counts as a missing file), nesting stops at kMaxUnpackedNesting levels, a "}" or "," outside
// every list is ignored, and lists left open at the end of a file are closed, so a walk always
// ends with its start row current again.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

// The deepest nesting of lists below the start row of one walk; a deeper file ends its walk.
inline constexpr int64_t kMaxUnpackedNesting = 200;

// File kinds of a walk.
inline constexpr int kMainDescription = 1;
inline constexpr int kDescriptor = 2;       // of a template or a form
inline constexpr int kOrdinaryForm = 3;
inline constexpr int kManagedForm = 4;

// Reads the unpacked folder into the module row: the id of the main description is the second
// field of "root". Returns the module lines read and adds the functions found to functionCount;
// 0 when "root" is missing or gives no id. UnpackingTree is emptied before and after.
int64_t ReadUnpackedContainer(ClassRMT& analyser, AStrView folder, ValueTreeRow* moduleRow, int64_t& functionCount);

// Walks the description file folder + "/" + fileName of the kind under currentRow (a row of
// UnpackingTree; moved while lists open and close, back at the start when the walk ends) and
// stores what the rules find on targetRow. flag is the managed form's number for kind 4 (the
// module text inside it is read only when it is not 0). A missing file (or a name that is not
// plain) adds "File unpacking (" + kind + ") Not found" with the path to the analyser's messages
// and gives 0. Returns the module lines read, those of the walks it starts included.
int64_t WalkUnpackedFile(ClassRMT& analyser, ValueTreeRow*& currentRow, AStrView folder, AStrView fileName, int kind,
                         ValueTreeRow* targetRow, int64_t& functionCount, int64_t flag);

// The n-th (1-based) field of a brace list text: the first and last characters dropped, the rest
// split at every "," (quotes and braces not regarded); "" when there are fewer fields.
AStr GetListField(AStrView text, int64_t n);
// "" for "" and for two double quotes; otherwise the text without its first and last character.
AStr StripQuotes(AStrView text);
// "" for ""; otherwise the text without its first and last character.
AStr StripEnds(AStrView text);
// The name of an element from its raw text: "" for "", two double quotes, "<>" and "{}"; a text
// shorter than 3 characters itself; the first text of a language list {1,"xx","text"}; field 3 of
// any other list (without its quotes when quoted); a quoted text without its quotes; else itself.
AStr ElementText(AStrView text);
// The first line from startLine (1-based) on holding the character at a moment when the string
// state (switched by every double quote, across line ends, outside at the start) equals state;
// the line count + 1 when none does; startLine itself when it is beyond the last line.
int64_t FindLineWithChar(const StringList& lines, int64_t startLine, char16_t character, int state);
// The first even index of the Array whose value equals the value; -1 when none does or the
// Array is missing or empty.
int64_t FindKeyInPairs(const Array* array, Type64 value);

}  // namespace kovra
