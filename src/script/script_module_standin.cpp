// Stand-in for the built-in web module "Script"; its issue replaces it.
#include "script/script_module_standin.h"

#include "web/page_builders_standin.h"

namespace kovra {

AStr TScriptModule::Answer(AStr& result, TWebContext& context) {
  result = PageBuilderHook ? PageBuilderHook(context, u"Module:Script", u"")
                           : AStr(u"Script - this module is not built yet");
  return result;
}

}  // namespace kovra
