// Minimal stand-in for the data side's table requests; replaced by the data-source subsystem.
#include "users/data_query_standin.h"

namespace kovra {

ServiceTableRequest CallServiceTableHook = nullptr;

void CallServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind, AStrView name,
                      Array* columns, Structure* request, ValueTable* filters) {
  if (CallServiceTableHook != nullptr) {
    CallServiceTableHook(result, tabTable, kind, name, columns, request, filters);
  }
}

}  // namespace kovra
