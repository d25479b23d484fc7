// Minimal stand-in for the table element writer; replaced by the table writer.
#include "web/table_writer_standin.h"

namespace kovra {

int WriteTableElement(TWebContext&, AStrView, ValueTable*, const Structure*, AStrView,
                      const ValueTable*, int64_t, AStrView, bool, int64_t, int64_t) {
  return 1;
}

}  // namespace kovra
