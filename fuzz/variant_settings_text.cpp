// Fuzz target: the settings text of an analyser variant into its readers: each line through
// ReadSettingsLine, and the whole text through ClassRMT::ParseParametersText over one analyser
// made once (each reading starts again from the default parameters). Nothing raises.
//
// A line is what ReadSettingsLine says: a section line opens the parameters section exactly
// when it is "[ParametersCheckingModules]"; a parameter line is read only inside that section,
// its key holds no "=", and key "=" value is the line without its comment and outer blanks.
// The parameters read, written by ParametersToText and read again, are the same parameters
// with the same values and marks; that second reading recognises every line and says of the
// values what the first said.
#include <tuple>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "checks/variant_settings_text.h"
#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

constexpr AStrView kNotRecognized = u"Parameter is not recognized";

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* analyser = new ClassRMT;
    InitAnalyser(*analyser, false);
    return analyser;
  });
}

void CheckLines(const StringList& lines) {
  bool inSection = false;
  for (const AStr& line : lines) {
    const bool before = inSection;
    AStr key = u"stale";
    AStr value = u"stale";
    const SettingsLineKind kind = ReadSettingsLine(line, inSection, key, value);
    AStr text = TrimAll(line);
    const int comment = Find(text, u"//");
    if (comment > 1) text = TrimAll(AStrView(text).substr(0, static_cast<size_t>(comment - 1)));
    switch (kind) {
      case SettingsLineKind::Header:
        fuzz::Check(text.starts_with(u"[") && text.find(u']') == text.size() - 1, "a section line is bracketed", line);
        fuzz::Check(inSection == (text == kParametersSection), "only the parameters section opens it", line);
        break;
      case SettingsLineKind::Parameter:
        fuzz::Check(before && inSection, "parameters are read inside the section only", line);
        fuzz::Check(key.find(u'=') == AStr::npos, "a key holds no \"=\"", line);
        fuzz::Check(text.find(u'=') == AStr::npos ? key == text && value.empty() : key + u"=" + value == text,
                    "key and value make the line", line);
        break;
      case SettingsLineKind::Ignored:
        fuzz::Check(inSection == before, "an ignored line keeps the section", line);
        fuzz::Check(key == u"stale" && value == u"stale", "an ignored line reads nothing", line);
        break;
    }
  }
}

// Name, value and mark of every parameter row, in table order.
using Parameters = std::vector<std::tuple<AStr, AStr, int64_t>>;
Parameters ParametersOf(const ClassRMT& analyser) {
  Parameters rows;
  for (int64_t i = 0; i < analyser.TableParameters->RowCount(); ++i) {
    const ValueTreeRow* row = (*analyser.TableParameters->rows)[static_cast<size_t>(i)];
    rows.emplace_back(row->GetS(names::Name), row->GetS(names::Value), row->GetL(names::Mark));
  }
  return rows;
}

// The texts of the reading's messages.
StringList MessagesOf(const ClassRMT& analyser) {
  StringList messages;
  for (int64_t i = 0; i < analyser.TableMessages->RowCount(); ++i) {
    messages.push_back((*analyser.TableMessages->rows)[static_cast<size_t>(i)]->GetS(names::Message));
  }
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));
  CheckLines(lines);

  ClassRMT& analyser = Analyser();
  analyser.ParseParametersText(lines, false);
  const Parameters first = ParametersOf(analyser);
  StringList expectedMessages;
  for (const AStr& message : MessagesOf(analyser)) {
    if (!message.starts_with(kNotRecognized)) expectedMessages.push_back(message);
  }
  const StringList written = analyser.ParametersToText();
  analyser.ParseParametersText(written, false);
  fuzz::Check(ParametersOf(analyser) == first, "the written parameters read back the same",
              StringListText(written));
  fuzz::Check(MessagesOf(analyser) == expectedMessages, "every written line is recognised, values alike",
              StringListText(written));
  fuzz::EndRun();
  return 0;
}
