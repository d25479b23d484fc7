// Initialisation of an analyser before use, its default parameters, and the state it keeps beside
// its settings file (the dictionary, the configuration tables and the check results).
//
// The state goes through the value-file writer and reader of the runtime, which store nothing and
// return nothing: no state file comes into being, every restore finds no saved state, and an
// analyser is always rebuilt by reading its sources again. The code that builds and restores the
// fourteen entries stands ready for a writer and reader that do keep them.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_map.h"

namespace kovra {

class ClassRMT;

// The number of entries of a saved state.
inline constexpr int64_t kAnalyserStateEntries = 14;

// Prepares the analyser for use. Every call: the language becomes "ru", the subsystem filter is
// switched off and SearchWordIds is made anew. The first call makes the work sets, loads the
// template tables (name translation, event handlers, translated value names) and makes the
// configuration object tree with its root row; later calls keep them (a set or table freed with
// the analyser's data in between is made again, empty). Then TableConfiguration (with what its
// objects hold), TableData and TableMessages are emptied and given their columns. Without
// restore, LastChangedModules becomes the empty moment and TableCheckModules loses its rows; with
// restore a saved state is loaded, and when one was, initialisation ends there. Last, the word
// dictionary is emptied (the predefined words come back on its next use) and an analyser whose
// TableParameters has no columns gets the default parameters.
void InitAnalyser(ClassRMT& analyser, bool restore);

// TableParameters emptied and given its six columns, then one unmarked row per parameter of the
// template ClassRMT.TableParametersByDefault whose skip mark (Field1) is empty, in template order,
// with the example value as its value.
void FillDefaultParameters(ClassRMT& analyser);

// The path of the analyser's state file: SettingsFilePath with every ".ini" replaced by ".rdt";
// "" when the analyser has no settings path.
AStr AnalyserStatePath(const ClassRMT& analyser);

// A new Structure of the fourteen state entries in their order: the analyser's own objects (not
// copies) under their keys, and under "TableAddProperties" a new "Property,Value" table holding
// IntervalExecution and LastChangedModules. A field that is not made yet is stored as 0. Free it
// with FreeAnalyserState, which frees the new table and the Structure, not the analyser's objects.
Structure* MakeAnalyserState(const ClassRMT& analyser);
void FreeAnalyserState(Structure* state);

// Hands the state to the value-file writer when the analyser has a settings path; returns 1 when
// the writer reports success, 0 otherwise and when there is no path.
int SaveAnalyserState(ClassRMT& analyser);

// 1 when a saved state was restored (RestoreAnalyserState), 0 when there is no state file or it
// yields no Structure.
int LoadAnalyserState(ClassRMT& analyser);

// Restores a state that a value-file reader gave, taking the Structure and everything it holds
// over. A state that lacks one of the fourteen keys, holds an object of another kind under one of
// them, or has another number of entries is no saved state: it is freed and the result is 0,
// leaving the analyser untouched. Otherwise the analyser's reloadable data is freed and replaced
// by the saved objects; when the saved parameter table differs from the current one (row or
// column counts, or any cell as text) the message "The current parameters differ from the
// previously saved ones!" is added once and the current parameters stay; IntervalExecution and
// LastChangedModules are read from TableAddProperties; the result is 1.
int RestoreAnalyserState(ClassRMT& analyser, Structure* state);

}  // namespace kovra
