// The test hook of the answer engine's tests: the dispatcher asks it in place of the data pages
// (list, object, constants, infobase users), whenever a test sets it. The built-in modules
// never ask it. Never set outside tests.
#pragma once
#include <functional>

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// When set, it is called with the name of the page builder or module it stands for (as
// "BuildListFormPage" or "Module:SearchByFilesConfigurations") and a kind argument ("" when
// they take none), and what it returns is the page's answer text.
using PageBuilderHookFn = std::function<AStr(TWebContext&, AStrView builder, AStrView kind)>;
extern PageBuilderHookFn PageBuilderHook;

}  // namespace kovra
