// The program entry. Until the server window exists the program sets up the value runtime,
// writes its start to the message log on standard output and exits.
#include <cstdio>

#include "runtime/message_log.h"
#include "runtime/unique_strings.h"

namespace {
void PrintLine(kovra::AStrView line) {
  std::fputs(kovra::AStrToUtf8(line).c_str(), stdout);
  std::fputc('\n', stdout);
}
}  // namespace

int main() {
  using namespace kovra;
  SetLogSink(PrintLine);
  if (InitGlobalNames() != 1) {
    LogMessage(u"Error: the value runtime did not start");
    return 1;
  }
  LogMessageDetail(ProductName + u" started", ProgramDir);
  LogMessageNumber(u"Interned names", InternedCount());
  return 0;
}
