// Stand-in for the built-in web module "Script" until it is built: it answers through the page
// builders' test hook when one is set, else with a text saying that the module is not built yet.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

class TScriptModule {
 public:
  AStr Answer(AStr& result, TWebContext& context);
};

}  // namespace kovra
