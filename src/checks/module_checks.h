// The checks of module texts: the error table and its one reporting operation, the driver that
// walks the collected module rows, the text checks of 1C functions, the variable and parameter
// checks of 1C and C++ functions, the metadata and external-module reference checks, the
// first-lines check, the variables table of one function and the argument count of a call.
//
// Texts are clean code (words/clean_code.h): word ids without comments, line breaks and, outside
// strings, blanks; a position outside the text holds no word (0). Every finding goes through
// AddCheckError into TableCheckModules.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;
class WordSet;
struct ValueTreeRow;

// ---- Error table ----

// Reports one error in the current check context (CurrentType, CurrentName, CurrentLocation,
// CurrentFunction, CurrentFunctionRow, CurrentLineStarts). With a text, the line is the
// function's line plus the line starts not above the position and String that line's words;
// without one, the function's line and the given string. A report whose LineNumber, Type, Name,
// Location, Variable and Error equal those of a known row only refreshes that row's String; a
// new one goes in front of the table. ErrorCount counts every report, NewErrorCount the rows
// added or changed.
void AddCheckError(ClassRMT& analyser, const Array* text, int64_t position, AStrView variable, AStrView error,
                   AStrView string);

// ---- Driver ----

// Appends every module row (Type "Functions") below the row to the Array, depth first, without
// descending below a module row.
void CollectSubtreeModuleRows(const ValueTreeRow* row, Array* rows);
// Checks every row of ModuleRows.
void CheckAllModules(ClassRMT& analyser);
// The checks of one module; kind 0 (or 1) 1C text, 3 C++ text. The sets may be null.
void CheckModule(ClassRMT& analyser, ValueTreeRow* module, Array* moduleVariables, Array* exportVariables,
                 Array* objectAttributes, Array* formAttributes, Array* formEvents, int kind);
// The sets one function's checks read and mark.
struct FunctionSets {
  WordSet* candidates = nullptr;
  WordSet* moduleVariables = nullptr;
  WordSet* exportVariables = nullptr;
  WordSet* objectAttributes = nullptr;
  WordSet* formAttributes = nullptr;
  WordSet* formEvents = nullptr;
};
// Runs the enabled checks over one function's clean code; returns 1.
int CheckFunctionText(ClassRMT& analyser, const Array* text, ValueTreeRow* variablesTable, int kind,
                      const FunctionSets& sets);
// Rereads one item (an external module or a configuration object) and checks it again, its
// earlier rows removed first; returns NewErrorCount.
int64_t RereadAndCheckObject(ClassRMT& analyser, ValueTreeRow* item);
// Checks the text kept in the analyser's scratch document as one 1C function with no sets and
// returns a new Array: its clean code when keepCleanCode is set, else its word ids.
Array* CheckStandaloneText(ClassRMT& analyser, bool keepCleanCode);

// ---- 1C text checks ----

void CheckSyntax1C(ClassRMT& analyser, const Array* text);
// Checks the query text whose string opens at position; leaves position on its closing quote
// (or on the text's last position) and returns the number of its reports.
int64_t CheckQueryText(ClassRMT& analyser, const Array* text, int64_t& position);
// True when it reported the function as empty.
bool CheckEmptyFunctionAndConstructions(ClassRMT& analyser, const Array* text);
void CheckSortColumnNames(ClassRMT& analyser, const Array* text);

// ---- Variable checks ----

void CheckVariables1C(ClassRMT& analyser, const Array* text, const FunctionSets& sets);
// classPrivate and classPublic are the class's "VariablesModule" and "VariablesModuleExport".
void CheckVariablesCpp(ClassRMT& analyser, const Array* text, ValueTreeRow* variablesTable, WordSet* candidates,
                       WordSet* classPrivate, WordSet* classPublic);
int64_t DeclareVariableCpp(ClassRMT& analyser, ValueTreeRow* variablesTable, const Array* text, int64_t position,
                           AStrView kind);
int64_t UpdateVariableRowCpp(ClassRMT& analyser, ValueTreeRow* variablesTable, int64_t id, int mode);
// True when block a is block b or encloses it: "1" encloses "1-2" and "1-2-1", not "1-23".
bool BlockEncloses(AStrView a, AStrView b);
int64_t CountPositiveEntries(const Array* array, int64_t& count);
int64_t CountOccurrences(const Array* array, int64_t value);
// The function's local variables (an id negated once found used) and parameters after the last
// variable check.
Array* LocalVariableIds(ClassRMT& analyser);
Array* FunctionParameterIds(ClassRMT& analyser);

// ---- Reference checks ----

// Fills TableMetadata anew from the dump folder and returns it.
ValueTreeRow* BuildTableMetadata(ClassRMT& analyser);
void CheckMetadataReferences(ClassRMT& analyser, const Array* text);
void CheckExternalModuleCalls(ClassRMT& analyser, const Array* text);
bool IsFunctionParameter(ClassRMT& analyser, int64_t id);

// ---- First lines, variables table, call arguments ----

void CheckFirstLinesOfFunctions(ClassRMT& analyser);
// A new table of the function's variables (the caller frees it).
ValueTreeRow* BuildVariablesTable(ClassRMT& analyser, ValueTreeRow* functionRow);
int64_t CountCallArguments(const Array* text, int64_t position);

}  // namespace kovra
