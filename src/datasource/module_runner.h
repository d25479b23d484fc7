// The runner of the built-in web modules and the small operations of the served base that the
// pages and the modules call: the interpreter forwarders for the data side, the switch of the
// web login "Administrator", and two operations that do nothing.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TScriptInterpreter;
class TWebContext;

// Answers the question of the context with a built-in module: the answer text becomes the
// module name as words, the module named exactly "SettingLogins", "SettingForms",
// "SearchByFilesConfigurations" or "Script" is made, answers and is freed (any other name gives
// "External module not found " + name), and the page is finished. Returns the module's text.
AStr RunBuiltInModule(TWebContext& context, AStrView moduleName);

// The process-wide served base's interpreter; null without a served base.
TScriptInterpreter* GetScriptInterpreter();
// A data request of the pages, passed unchanged to the interpreter's service table; nothing is
// filled without a served base.
void CallServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind, AStrView name,
                      Array* columns, Structure* request, ValueTable* filters);
// The content of a subsystem, passed unchanged to the interpreter (the table gets its columns
// even without a served base); level 1 also reads the subsystems nested in it.
void CallFormContent(ValueTable* table, const ValueTreeRow* subsystemRow, int level);
// While a base is open: the web login "Administrator" is disabled (flag 1) or enabled (flag 0)
// in the logins table in memory; the table is not saved here.
void SetAdministratorOff(int flag);
// Do nothing: called when a result table has no rows, and by the interpreter's "Metadata".
void EmptyTableStub(const ValueTable* table, AStrView text);
void MetadataStub();

}  // namespace kovra
