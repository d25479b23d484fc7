// Stand-in for the built-in web module "SearchByFilesConfigurations" (search and check, file
// library) until it is built. The search-and-check module replaces this file.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// The stand-in answers through the page builders' test hook when one is set, else with a text
// saying that the module is not built yet.
class TSearchByFilesConfigurationsModule {
 public:
  AStr Answer(AStr& result, TWebContext& context);
};

}  // namespace kovra
