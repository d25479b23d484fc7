// Minimal stand-in for the data side's table requests (the served base's service tables);
// replaced by the data-source subsystem. A request fills the result table and sets keys of the
// request Structure ("Error" among them). Until the served base exists no data side answers:
// the result stays empty, as for the program's own kinds. Tests may put a fake in its place.
#pragma once

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

using ServiceTableRequest = void (*)(ValueTable* result, ValueTable* tabTable, AStrView kind,
                                     AStrView name, Array* columns, Structure* request,
                                     ValueTable* filters);

// The request in use; null means that no data side answers.
extern ServiceTableRequest CallServiceTableHook;

// Runs the request through the hook; without one, nothing is filled.
void CallServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind, AStrView name,
                      Array* columns, Structure* request, ValueTable* filters);

}  // namespace kovra
