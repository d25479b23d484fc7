// The pages' data requests answered by the interpreter (TScriptInterpreter::GetServiceTable):
// lists, enums, constants, form settings and scripts, from the configuration model and the
// records that scripts wrote, or through the 1C main module when a 1C infobase is served.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"
#include "script/script_interpreter.h"

namespace kovra {

// A data request of the pages: fills the result table and sets keys of the request Structure
// ("Error" among them).
using ServiceTableRequest = void (*)(ValueTable* result, ValueTable* tabTable, AStrView kind,
                                     AStrView name, Array* columns, Structure* request,
                                     ValueTable* filters);
// A fake data side for tests of the pages: when set, every request goes to it instead. Null in
// the program.
extern ServiceTableRequest ServiceTableHook;

// "Information", "Accumulation" and "Accounting" become the full register kinds; any other text
// (compared exactly) is returned unchanged.
AStr ExpandRegisterKind(AStrView kind);

}  // namespace kovra
