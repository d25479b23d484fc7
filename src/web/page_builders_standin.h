// Minimal stand-in for the page builders; replaced by the pages subsystem.
// It offers the operations the dispatcher calls on the page builders, each doing the least the
// dispatcher relies on: a page builder begins nothing new, adds one decoration saying that its
// page is not built yet, finishes the page and returns its title. Tests may install
// PageBuilderHook to answer any builder with a page of their own.
#pragma once
#include <functional>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/values.h"

namespace kovra {

class TWebContext;

// ---- Page builders. Each returns the answer text of its page. ----
AStr BuildConstantsPage(TWebContext& context);
AStr BuildObjectFormPage(TWebContext& context);
AStr BuildUsersPage(TWebContext& context, AStrView name);
AStr BuildListFormPage(TWebContext& context);


// ---- Test hook. ----
// When set, every page builder above, and the stand-ins of the built-in modules, call it with
// their own name (as "BuildListFormPage", "Module:SettingLogins", ...) and a kind argument (""
// when they take none), and return what it returns instead of the stand-in page.
using PageBuilderHookFn = std::function<AStr(TWebContext&, AStrView builder, AStrView kind)>;
extern PageBuilderHookFn PageBuilderHook;

}  // namespace kovra
