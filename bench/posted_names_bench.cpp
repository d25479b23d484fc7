// One browser tab that receives many parameter names no page defines, answered in process for
// the login "Analyst": a question posting N new names, the next question of the same tab posting
// N other new names, and then plain questions of the tab, for N = 1 000 and 16 000. Each is
// timed; the time per posted name shows whether a question's cost grows with the names posted
// before (it must not: the tab finds its properties through an index). Every posted name stays
// in the tab; the session's budget of posted bytes is set high enough here that both postings are
// taken. The rows the tab holds after each question are reported.
//
// Each N runs in a process of its own (forked). Arguments: the counts to run; none runs both.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_questions.h"
#include "runtime/builtins_strings.h"
#include "runtime/collections.h"
#include "runtime/unique_strings.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/answer_driver.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

using Clock = std::chrono::steady_clock;

// N names, new to the process, marked by the round that posts them.
std::vector<AStr> NewNames(int64_t count, AStrView round) {
  std::vector<AStr> names;
  names.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) names.push_back(AStr(round) + u" name " + IntToAStr(i));
  return names;
}

// Seconds one question of the client takes: a page asked in its tab (the menu would open a new
// tab each time).
double Timed(TWebContext& context, Client& client, int64_t n, const std::vector<AStr>& names) {
  const auto start = Clock::now();
  AskQuestion(context, client, u"History", true, u"note " + IntToAStr(n), u"text " + IntToAStr(n),
              names);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t TabRows(TWebContext& context, const Client& client) {
  const ValueTable* tab = context.GetTabPropertiesTable(client.session, client.tab);
  return tab == nullptr ? 0 : tab->RowCount();
}

void RunCount(int64_t count) {
  const std::filesystem::path folder = NewSettingsFolder();
  auto* context = new TWebContext;
  context->CatalogExternalSettings = Utf8ToAStr(folder.string());
  LoadSettingsStore(*context);
  SetGeneralParameter(*context, kPostedBytesSetting, u"1073741824", u"Number.12", u"1");
  Client client{u"1000000", AStr()};
  // Warm-up: the first question makes the tab, the settings and the page.
  for (int64_t n = 0; n < 20; ++n) Timed(*context, client, n, {});
  std::vector<double> before;
  for (int64_t n = 0; n < 20; ++n) before.push_back(Timed(*context, client, 100 + n, {}));
  std::nth_element(before.begin(), before.begin() + 10, before.end());
  const double plain = before[10];

  const std::vector<AStr> first = NewNames(count, u"first");
  const std::vector<AStr> second = NewNames(count, u"second");
  const double firstSeconds = Timed(*context, client, 200, first);
  const bool firstTaken = !StrStartsWith(context->AnswerText, u"Error!");
  const int64_t rowsAfterFirst = TabRows(*context, client);
  const double secondSeconds = Timed(*context, client, 201, second);
  const bool secondTaken = !StrStartsWith(context->AnswerText, u"Error!");
  const int64_t rowsAfterSecond = TabRows(*context, client);
  // The first plain question after them, and the median and largest of the next 20.
  const double firstAfter = Timed(*context, client, 299, {});
  const int64_t rowsAfterDropping = TabRows(*context, client);
  std::vector<double> times;
  for (int64_t n = 0; n < 20; ++n) times.push_back(Timed(*context, client, 300 + n, {}));
  const double largest = *std::max_element(times.begin(), times.end());
  std::nth_element(times.begin(), times.begin() + 10, times.end());
  const double after = times[10];
  const int64_t rowsAfterPlain = TabRows(*context, client);

  std::printf("%6lld new names in one tab\n", static_cast<long long>(count));
  std::printf("  plain question before:         %9.3f ms median\n", plain * 1e3);
  std::printf("  question posting %6lld names: %9.3f ms (%6.2f us a name), %s, tab rows %lld\n",
              static_cast<long long>(count), firstSeconds * 1e3, firstSeconds * 1e6 / count,
              firstTaken ? "taken" : "refused", static_cast<long long>(rowsAfterFirst));
  std::printf("  next one posting %6lld others: %9.3f ms (%6.2f us a name), %s, tab rows %lld\n",
              static_cast<long long>(count), secondSeconds * 1e3, secondSeconds * 1e6 / count,
              secondTaken ? "taken" : "refused", static_cast<long long>(rowsAfterSecond));
  std::printf("  first plain question after:    %9.3f ms, tab rows %lld\n", firstAfter * 1e3,
              static_cast<long long>(rowsAfterDropping));
  std::printf("  plain questions after:         %9.3f ms median (%.2fx before), largest %.3f ms, "
              "tab rows %lld\n",
              after * 1e3, after / plain, largest * 1e3, static_cast<long long>(rowsAfterPlain));
  CloseSettingsStore(*context);
  delete context;
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoll(argv[i]));
  if (counts.empty()) counts = {1000, 16000};
  for (const int64_t count : counts) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      InitGlobalNames();
      RunCount(count);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}
