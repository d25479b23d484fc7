// Stand-in for the modules "SettingLogins" and "SettingForms"; the administration modules
// replace it.
#include "users/setting_modules_standin.h"

#include "web/page_builders_standin.h"

namespace kovra {

AStr TSettingLogins::HandleQuestion(AStr& result, TWebContext& context) {
  result = PageBuilderHook ? PageBuilderHook(context, u"Module:SettingLogins", u"")
                           : AStr(u"SettingLogins - this module is not built yet");
  return result;
}

AStr TSettingForms::HandleQuestion(AStr& result, TWebContext& context) {
  result = PageBuilderHook ? PageBuilderHook(context, u"Module:SettingForms", u"") : AStr();
  return result;
}

}  // namespace kovra
