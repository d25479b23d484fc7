// The loader of a configuration dumped to files: one class row of TableConfiguration per
// metadata collection folder, one object row per XML file, the configuration object, and the
// application-level modules under CommonModules. The load is incremental: an object is read again
// only when its XML file or one of its module files has a new modification moment; the class
// totals are rebuilt from what the object rows hold. Also the two file filters of the load and
// the reader of one module file, which every module reader of the analyser uses.
#pragma once
#include <cstdint>

#include "runtime/array_strings.h"
#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;
struct TableFiles;
struct ValueTreeRow;

// Loads the dump folder CatalgModulesConfiguration into the analyser. Failures go to the message
// log and the analyser's messages; the progress of each class and the total go to the message log.
void ReadConfigurationDump(ClassRMT& analyser);

// A stop of the program (a signal) asked of the load: the load looks at it between files and ends
// there, every object it read whole, the list of modules not read left empty and the rest of the
// dump unread. Safe to call from a signal handler; it holds for every later load of the process.
void RequestDumpLoadStop();
bool DumpLoadStopRequested();

// The worker threads that read and parse the dump's files ahead of the load (the tree is built on
// the calling thread in the same order whatever the number): -1 (the default) for as many as the
// CPUs this process may run on allow, 0 for none.
void SetDumpLoadWorkers(int workers);

// Reads the module file into the row: the functions below its group row groupName (kind the module
// parser's kind), their number added to functionCount. Returns the lines read; 0 for a file of 3
// bytes or less. A missing file adds "Attention!" + the row's Name + ",File with the module was
// not found" to the analyser's messages. The file leaves ModulesNotRead.
int64_t ReadModuleFile(ClassRMT& analyser, ValueTreeRow* row, AStrView path, int64_t& functionCount,
                       AStrView groupName, int kind);

// Reads one dumped object into its row again (its child rows and properties go first). The
// counters receive the modules, functions and lines read. knownMoment is stored as "Changed"; 0
// stores the moment of the object's module file.
void ReadConfigurationObject(ClassRMT& analyser, ValueTreeRow* objectRow, ValueTreeRow* classRow, Type64 knownMoment,
                             int64_t& modules, int64_t& functions, int64_t& lines);

// Keeps the rows of the listing whose relative name (the full name without the dump folder, "/"
// turned into ".", lower case) matches an item: "!x" matches names without x, any other item names
// holding it. No items keeps nothing. Returns the rows left.
int64_t FilterFilesByName(ClassRMT& analyser, TableFiles* files, const ArrayStrings* items);

// Keeps the rows of one class folder whose object some selected subsystem holds: the class word
// and the name word two places apart in AVFilterByMetadataSubsystems. Returns the rows left.
int64_t FilterFilesBySubsystem(ClassRMT& analyser, TableFiles* files, AStrView className);

}  // namespace kovra
