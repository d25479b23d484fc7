// Placeholder for the destructor body of the file tables: replaced by the file tables module
// when it defines TableFiles. Until then no file table can exist, so there is nothing to free.
#include "runtime/objects.h"

namespace kovra {

void DestroyTableFiles(TableFiles*) {}

}  // namespace kovra
