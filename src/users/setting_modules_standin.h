// Stand-in for the built-in web modules "SettingLogins" and "SettingForms" until they are built:
// the module objects the module runner makes for one question. The administration modules
// replace this file.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// "SettingLogins": the stand-in answers through the page builders' test hook when one is set,
// else with a text saying that the module is not built yet.
class TSettingLogins {
 public:
  AStr HandleQuestion(AStr& result, TWebContext& context);
};

// "SettingForms": the stand-in answers through the test hook when one is set, else with the
// empty text, which makes the dispatcher show the object or list again.
class TSettingForms {
 public:
  AStr HandleQuestion(AStr& result, TWebContext& context);
};

}  // namespace kovra
