// Fuzz target: the lines of a table file (".sft") into the table reader. The reader never
// raises; the table it makes, written and read again, writes the same lines, and that second
// reading takes the whole table.
//
// A table without columns may declare up to a million rows (no line can contradict the count;
// the reader's ceiling): a few bytes then make a million rows, seconds of work under the
// sanitizers. The target leaves such tables above kMostEmptyRows to the unit tests, so that
// every input stays quick.
#include <algorithm>

#include "runtime/objects.h"
#include "runtime/table_file.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

constexpr int64_t kMostEmptyRows = 10000;

// The value of a count line as the reader takes it (an optional sign, then digits); 0 for any
// other text, and the cap for a long run of digits.
int64_t CountOf(const AStr& line) {
  size_t k = line.empty() || (line[0] != u'+' && line[0] != u'-') ? 0 : 1;
  const bool negative = k == 1 && line[0] == u'-';
  int64_t n = 0;
  for (; k < line.size(); ++k) {
    if (line[k] < u'0' || line[k] > u'9') return 0;
    n = std::min<int64_t>(n * 10 + (line[k] - u'0'), int64_t{1} << 40);
  }
  return negative ? -n : n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));
  if (lines.size() >= 2 && CountOf(lines[0]) <= 0 && CountOf(lines[1]) > kMostEmptyRows) return 0;

  ValueTreeRow* first = NewValueTable(u"");
  LoadTableFromLines(first, lines);
  const StringList written = TableToLines(first);
  DeleteObject1C(first);

  ValueTreeRow* second = NewValueTable(u"");
  const bool whole = LoadTableFromLines(second, written);
  const StringList rewritten = TableToLines(second);
  DeleteObject1C(second);

  fuzz::Check(whole, "a written table reads back whole", StringListText(written));
  fuzz::Check(written == rewritten, "a written table writes the same lines again",
              StringListText(written) + u"\n----\n" + StringListText(rewritten));
  fuzz::EndRun();
  return 0;
}
