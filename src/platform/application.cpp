// The application-wide hand-over text.
#include "platform/application.h"

namespace kovra {

AStr ApplicationHint;

}  // namespace kovra
