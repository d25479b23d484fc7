// The rows that the module parsers add below a group row, and the work lists they share. A
// row's text is always one stretch of the module's word text, so it is copied once, when the
// row is made, instead of being appended word by word.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

// The analyser's three work lists of the parsers, each made when missing and emptied.
struct ParserLists {
  Array* variables;        // ParserModuleVariables
  Array* exportVariables;  // ParserExportVariables
  Array* parameters;       // ParserParameters
};
ParserLists PrepareParserLists(ClassRMT& analyser);

// A new unsorted Array of words[from, to).
Array* WordSlice(const Array* words, int64_t from, int64_t to);
// Appends words[from, to) to the row's TextWords (made when the row has none).
void AppendToRowText(ValueTreeRow* row, const Array* words, int64_t from, int64_t to);
// The row's TextWords, or null.
Array* RowTextWords(const ValueTreeRow* row);

// Appends a row to the group: Type the type text; when nameId is not 0, IdName the id and Name
// and Presentation its text; LineNumber; TextWords the text, which the row takes over.
ValueTreeRow* AddGroupRow(ClassRMT& analyser, ValueTreeRow* group, AStrView type, int64_t nameId,
                          int64_t lineNumber, Array* text);
// Makes the row a pseudo row: Type "Procedure", IdName the word and Name and Presentation its text.
void MakePseudoRow(ClassRMT& analyser, ValueTreeRow* row, int64_t nameId);

// Stores copies of the work lists of variables on the module's group row as VariablesModule and
// VariablesModuleExport, each only when not empty. The lists belong to that one module: the
// object module and the manager module of an object, or the modules of its forms, each keep
// their own below the object.
void StoreModuleVariables(const ParserLists& lists, ValueTreeRow* module);
// Deletes the module row's VariablesModule and VariablesModuleExport: a module parsed again
// declares what its new text declares, nothing when it declares nothing.
void ForgetModuleVariables(ValueTreeRow* module);

// The message of a routine row (not "EndModule") whose text begins with a line break.
void ReportLeadingLineBreak(ClassRMT& analyser, const ValueTreeRow* group, int64_t nameId, const Array* text);

// True when the row's table keeps row properties (a StructureProperties column).
bool CanHoldProperties(const ValueTreeRow* row);

}  // namespace kovra
