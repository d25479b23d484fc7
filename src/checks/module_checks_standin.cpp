// Stand-in for the coloured module text; the coloured module text replaces it.
#include "checks/module_checks_standin.h"

#include "analyser/class_rmt.h"
#include "runtime/text_helpers.h"
#include "web/markup_escape.h"

namespace kovra {

AStr ColourModuleText(ClassRMT& analyser, const Array* words, const Array* /*highlighted*/,
                      AStrView /*linkSetting1*/, AStrView /*linkSetting2*/,
                      AStrView /*linkSetting3*/) {
  AStr text;
  for (int64_t i = 0; words != nullptr && i < words->values.count; ++i) {
    text += analyser.GetWordText(words->values.items[i]);
  }
  return ReplaceAll(ReplaceAll(EscapeContentText(text), u"\r\n", u"<br>"), u"\n", u"<br>");
}

}  // namespace kovra
