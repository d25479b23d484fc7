// The class declarations of a C++ header: for every class, its member variables, properties and
// member functions, split into a public and a private part, written on a class row under the
// "Classes" row of the source file the header belongs to.
#pragma once
#include <cstdint>

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// Reads the header text held in the "Content" child of headerRow (its clean code, made when
// missing) and records each class under sourceRow: "Classes" / class name (Type "Class") with
// the word-id name lists VariablesModule, VariablesModuleExport, "ФункцииМодуляЭкспорт" (public
// member functions, constructors left out) and "ФункцииМодуля" (private member functions). A
// member before any "public" or "private" counts as public. Only members at brace depth 1 are
// seen, so a class nested in a namespace lists nothing. Returns 1 when the header had a text to
// read, 0 when it has none.
int64_t ParseCppHeaderClasses(ClassRMT& analyser, ValueTreeRow* sourceRow, ValueTreeRow* headerRow);

}  // namespace kovra
