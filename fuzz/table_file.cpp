// Fuzz target: the lines of a table file (".sft") into the table reader. The reader never
// raises; the table it makes, written and read again, writes the same lines, and that second
// reading takes the whole table.
#include "runtime/objects.h"
#include "runtime/table_file.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));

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
