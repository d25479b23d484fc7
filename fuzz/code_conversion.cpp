// Fuzz target: replacement lines and a module text (the code-conversion page's two fields) through
// ConvertCodeText, and the same module text through ColourModuleText with the replacement text as
// the search phrase. The analyser is made once (its predefined words) and its dictionary grows
// by the words the runs meet.
//   Conversion: the text never shrinks, every id is 0 (a removed word) or a word of the
//   dictionary, and the result is the text of the ids followed by one line break.
//   Colouring: once the function's own tags are taken out, no "<", ">", "[" or "]" of the data
//   is left (the fuzz analyser has no configuration, so the text makes no links).
// Input: the replacement lines, a NUL, the module text (UTF-8); without a NUL all is the text.
#include <string_view>

#include "analyser/class_rmt.h"
#include "checks/code_conversion.h"
#include "checks/coloured_text.h"
#include "runtime/text_helpers.h"
#include "runtime/value_array.h"
#include "support/fuzz_support.h"
#include "words/tokenizer.h"
#include "words/word_texts.h"

using namespace kovra;

namespace {

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* analyser = new ClassRMT;
    analyser->InitPredefinedWords();
    return analyser;
  });
}

AStr WithoutOwnTags(AStr html) {
  for (AStrView tag : {u"<cd1cb>", u"<cd1cg>", u"<cd1cd>", u"<cd1cr>", u"<cd1ci>", u"<cd1cy>", u"</span>", u"<br>"}) {
    html = ReplaceAll(html, tag, u"");
  }
  return html;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = Analyser();
  const std::string_view bytes = fuzz::Bytes(data, size);
  const size_t nul = bytes.find('\0');
  const AStr rules = nul == std::string_view::npos ? AStr() : fuzz::Utf8Text(bytes.substr(0, nul));
  const StringList lines = fuzz::Utf8Lines(nul == std::string_view::npos ? bytes : bytes.substr(nul + 1));

  Array* words = TextToWords(analyser, &lines);
  const int64_t before = words->values.count;
  const AStr colouredBefore = ColourModuleText(analyser, words, nullptr, u"", u"", rules);
  const AStr rest = WithoutOwnTags(colouredBefore);
  fuzz::Check(rest.find_first_of(u"<>[]") == AStr::npos, "only the colouring's own tags are markup", rest);

  const AStr result = ConvertCodeText(analyser, words, rules);
  fuzz::Check(words->values.count >= before, "a conversion never shortens the text");
  const int64_t count = analyser.WordCount();
  for (int64_t i = 0; i < words->values.count; ++i) {
    const int64_t id = words->values.items[i];
    fuzz::Check(id >= 0 && id <= count, "every id is 0 or a word of the dictionary");
  }
  fuzz::Check(result == WordsToText(analyser, words, 0, 0, false) + u"\r\n", "the result is the text of the ids");
  FreeArray(words);
  fuzz::EndRun();
  return 0;
}
