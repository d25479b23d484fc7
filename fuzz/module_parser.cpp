// Fuzz target: module text through the module parsers (ParseModuleText) as a 1C module and as a
// C++ source, over one analyser initialised once (its translation tables and predefined words)
// whose dictionary grows by the words the runs meet. Each run parses below an owner row of its
// own, then frees the rows' word Arrays and the row.
//
// Every parse ends; every row of the group holds its text as an Array of dictionary ids and a
// line number inside the text; and the rows' texts follow each other through the whole word
// text of the lines (a 1C row may begin with the keyword that ended the row before it, which
// then stands in both), the last row ending where the text ends.
//
// Input: bit 0 of the first byte chooses the C++ parser; the rest is the text (UTF-8).
#include <algorithm>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_parser.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "words/predefined_words.h"
#include "words/tokenizer.h"

using namespace kovra;

namespace {

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* analyser = new ClassRMT;
    InitAnalyser(*analyser, false);
    if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
    return analyser;
  });
}

const Array* CellArray(const ValueTreeRow* row, AStrView column) {
  const Type64 cell = row->GetLByName(column);
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  return KindOfObject(object) == KindArray ? static_cast<const Array*>(object) : nullptr;
}

// A whole number of at most 18 digits, else -1.
int64_t NumberOf(const AStr& text) {
  if (text.empty() || text.size() > 18) return -1;
  int64_t n = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = Analyser();
  const int kind = size > 0 && (data[0] & 1) != 0 ? kCppSourceModule : 0;
  const StringList lines = fuzz::Utf8Lines(size > 0 ? fuzz::Bytes(data + 1, size - 1) : std::string_view());

  ValueTreeRow* owner = analyser.ConfigurationRow->AddRow(-1);
  owner->SetS(names::Type, u"CommonModule");
  owner->SetS(names::Name, u"Fuzzed");
  int64_t lastLine = 0;
  ParseModuleText(analyser, owner, lines, 1, lastLine, kind, u"Functions");

  Array* whole = NewArray();
  int64_t last = 0;
  TokenizeLines(analyser, whole, lines, 1, last, kind);
  const int64_t* text = whole->values.items;
  const int64_t length = whole->values.count;
  const auto lineCount = static_cast<int64_t>(lines.size());
  const int64_t words = analyser.WordCount();

  if (!lines.empty()) {
    fuzz::Check(owner->RowCount() == 1, "the parse makes its group row");
    const ValueTreeRow* group = (*owner->rows)[0];
    int64_t at = 0;
    for (int64_t r = 0; r < group->RowCount(); ++r) {
      const ValueTreeRow* row = (*group->rows)[static_cast<size_t>(r)];
      const Array* rowText = CellArray(row, u"TextWords");
      fuzz::Check(rowText != nullptr, "every row holds its text");
      const int64_t* ids = rowText->values.items;
      const int64_t count = rowText->values.count;
      for (int64_t i = 0; i < count; ++i) fuzz::Check(ids[i] >= 1 && ids[i] <= words, "a row's ids are words");
      auto matches = [&](int64_t from) {
        return from >= 0 && from + count <= length && std::equal(ids, ids + count, text + from);
      };
      const int64_t first = count > 0 ? ids[0] : 0;
      if (!matches(at) && kind == 0 && at > 0 && (first == wid::Procedure || first == wid::Function) &&
          matches(at - 1)) {
        --at;
      }
      fuzz::Check(matches(at), "the rows' texts follow each other through the text");
      at += count;
      const int64_t line = NumberOf(analyser.GetFromPropertyStructureString(row, u"LineNumber"));
      fuzz::Check(line >= 1 && line <= std::max<int64_t>(lineCount, 1), "a row's line lies in the text");
    }
    fuzz::Check(at == length, "the last row ends where the text ends");
  }

  FreeArray(whole);
  analyser.FreeRowWordArrays(owner);
  analyser.ConfigurationRow->DeleteAllRows();
  fuzz::EndRun();
  return 0;
}
