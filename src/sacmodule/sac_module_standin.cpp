// Stand-in for the module "SearchByFilesConfigurations"; the search-and-check module replaces it.
#include "sacmodule/sac_module_standin.h"

#include "web/page_builders_standin.h"

namespace kovra {

AStr TSearchByFilesConfigurationsModule::Answer(AStr& result, TWebContext& context) {
  result = PageBuilderHook ? PageBuilderHook(context, u"Module:SearchByFilesConfigurations", u"")
                           : AStr(u"SearchByFilesConfigurations - this module is not built yet");
  return result;
}

}  // namespace kovra
