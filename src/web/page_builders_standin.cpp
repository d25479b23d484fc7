// The test hook of the answer engine's tests.
#include "web/page_builders_standin.h"

namespace kovra {

PageBuilderHookFn PageBuilderHook;

}  // namespace kovra
