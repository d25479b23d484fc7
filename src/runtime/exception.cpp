// Error texts shared by the readers of numbers.
#include "runtime/exception.h"

namespace kovra {

void ThrowNotInteger(AStrView text) {
  throw ConversionError(u"'" + AStr(text) + u"' is not a valid integer value");
}

void ThrowNotFloat(AStrView text) {
  throw ConversionError(u"'" + AStr(text) + u"' is not a valid floating point value");
}

}  // namespace kovra
