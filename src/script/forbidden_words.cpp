// The forbidden words of console texts and the search for them.
#include "script/forbidden_words.h"

#include "runtime/builtins_strings.h"

namespace kovra {

namespace {

constexpr AStrView kAnywhere[] = {
    u"File",       u"CreateDirectory", u"DeleteFiles",  u"Write",
    u"Run",        u"RunApp",          u"RunSystem",    u"Файл",
    u"СоздатьКаталог", u"УдалитьФайлы", u"Запис",       u"ЗапуститьПриложение",
    u"НачатьЗапускПриложения", u"КомандаСистемы", u"ComObject", u"COMОбъект",
};

constexpr AStrView kAsCall[] = {u"Execute", u"Выполнить", u"Вычислить", u"Evaluate"};

// True when an occurrence of the word at the position counts: at the start, or after a
// character below "A" or above "z"; "." lets it pass.
bool RefusedOccurrence(AStrView lowered, size_t at) {
  if (at == 0) return true;
  const char16_t before = lowered[at - 1];
  if (before == u'.') return false;
  return before < u'A' || before > u'z';
}

}  // namespace

const std::span<const AStrView> kForbiddenAnywhere(kAnywhere);
const std::span<const AStrView> kForbiddenAsCall(kAsCall);

AStr FindForbiddenWordIn(AStrView text) {
  const AStr lowered = Lower(text);
  for (AStrView word : kForbiddenAnywhere) {
    if (lowered.find(Lower(word)) != AStr::npos) return AStr(word);
  }
  for (AStrView word : kForbiddenAsCall) {
    const AStr needle = Lower(word);
    for (size_t at = lowered.find(needle); at != AStr::npos; at = lowered.find(needle, at + 1)) {
      if (RefusedOccurrence(lowered, at)) return AStr(word);
    }
  }
  return AStr();
}

}  // namespace kovra
