// Stand-in for the interpreter's data side and the built-in web module "Script" until they are
// built: TScriptInterpreter::GetServiceTable and FillFormContent reduced to what the pages rely on,
// and a TScriptModule that says it is not built yet. The service tables, the subsystem content
// and the "Script" module replace this file.
//
// Until then no data side answers a service table of the program's own kinds: the result stays
// empty. A 1C infobase answers it through its main module. Tests may put a fake data side in
// place of both (ServiceTableHook).
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"
#include "script/script_interpreter.h"

namespace kovra {

class TWebContext;

// A data request of the pages: fills the result table and sets keys of the request Structure
// ("Error" among them).
using ServiceTableRequest = void (*)(ValueTable* result, ValueTable* tabTable, AStrView kind,
                                     AStrView name, Array* columns, Structure* request,
                                     ValueTable* filters);
// The fake data side of tests; null means that no data side answers.
extern ServiceTableRequest ServiceTableHook;

// The built-in web module "Script": the stand-in answers through the page builders' test hook
// when one is set, else with a text saying that the module is not built yet.
class TScriptModule {
 public:
  AStr Answer(AStr& result, TWebContext& context);
};

}  // namespace kovra
