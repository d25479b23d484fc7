// Fuzz target: what a web user posts to the parameter editor of the search-and-check module: a
// variant name (from the question or the name field) and parameter values. Input: NUL-separated
// pairs, the first text of the first pair the variant name, every pair a parameter key and a
// posted value.
//
// A name IsSafeVariantName accepts is one path element holding no "*", "?", CR or LF, so the
// settings file it names lies directly in its folder. Posted values made one line
// (SettingsLineValue) and saved into the analyser's parameters are written by ParametersToText
// as exactly one line per parameter, and read back give the same values: a value never adds a
// parameter line of its own.
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "sacmodule/sac_module.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* analyser = new ClassRMT;
    InitAnalyser(*analyser, false);
    return analyser;
  });
}

void CheckName(AStrView name) {
  if (!IsSafeVariantName(name)) return;
  fuzz::Check(!name.empty() && name != u"." && name != u"..", "a safe name is a real element", name);
  for (const char16_t unit : name) {
    fuzz::Check(unit != u'/' && unit != u'\\' && unit != 0 && unit != u'*' && unit != u'?' &&
                    unit != u'\r' && unit != u'\n',
                "a safe name holds no separator, mask or line break", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const auto pairs = fuzz::NulPairs(fuzz::Bytes(data, size));
  if (!pairs.empty()) CheckName(pairs.front().first);

  ClassRMT& analyser = Analyser();
  FillDefaultParameters(analyser);
  const int64_t parameters = analyser.TableParameters->RowCount();
  for (const auto& [key, value] : pairs) {
    CheckName(key);
    const AStr line = SettingsLineValue(value);
    fuzz::Check(line.find(u'\r') == AStr::npos && line.find(u'\n') == AStr::npos,
                "a saved value is one line", value);
    analyser.SetParameterValueAndMark(key, line, 1);
  }
  const StringList written = analyser.ParametersToText();
  fuzz::Check(static_cast<int64_t>(written.size()) == parameters + 1,
              "one line per parameter after the section line");
  for (const AStr& text : written) {
    fuzz::Check(text.find(u'\r') == AStr::npos && text.find(u'\n') == AStr::npos,
                "every written line is one line", text);
  }
  analyser.ParseParametersText(written, false);
  fuzz::Check(analyser.TableParameters->RowCount() == parameters, "no parameter is added");
  fuzz::EndRun();
  return 0;
}
