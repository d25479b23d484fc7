// The C++ source parser: cuts the word text of a C++ source into routine rows by bracket and
// brace positions alone. The name of a routine is the word before its parameter bracket, a
// parameter is the last word of its slot, and a routine ends with the line break after its body
// closes. Brace depth is a counter, never a recursion.
#pragma once
#include <cstdint>

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

// Reads one routine from the start position (with the code before the first definition on the
// first call) and adds its rows to the group. Returns the position where the next call starts,
// always beyond start.
int64_t ParseCppFunctions(ClassRMT& analyser, ValueTreeRow* group, const Array* words, int64_t start,
                          int64_t& lineCounter);

}  // namespace kovra
