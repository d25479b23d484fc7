// Stand-in for the form settings of configuration objects until they are built: the request's
// table is left as it came.
#include "script/script_interpreter.h"

namespace kovra {

void TScriptInterpreter::FillFormSettings(ValueTable* /*table*/, int64_t /*kind*/, int64_t /*name*/,
                                          AStrView /*formType*/, Structure* /*request*/) {}

}  // namespace kovra
