// The test hook of the answer engine's tests.
#include "web/page_builder_hook.h"

namespace kovra {

PageBuilderHookFn PageBuilderHook;

}  // namespace kovra
