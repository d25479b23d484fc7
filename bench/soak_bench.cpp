// A server that runs for months, in three shapes of 200 000 in-process questions of the login
// "Analyst", each posting a field value and a search text new to the process:
//   1: one session whose client never sends its tab id back (a new tab every question);
//   2: a new session every question (every browser that reaches the relay is one), the
//      session clock moving 4 s a question with an idle time of one hour, so that sessions end by
//      idleness as fast as they come (at most 900 held at once, below the count bound);
//   3: 1 000 sessions, each client sending back the tab id its last answer gave it;
//   5: as 3, each question also posting a parameter of a name new to the process.
// Shape 6 clears 200 000 session ids that no session holds.
// Shape 7: one session, 20 new tabs each posting 40 000 names new to the process, then the tabs
// dropped (200 plain questions, each in a new tab, push them past "MaxTabsPerSession"); shape 8
// the same with 10 000 names a tab. The peak resident memory against the session's budget of
// posted bytes, the questions taken and refused, and the memory once the tabs are gone (after
// malloc_trim) are reported.
// Shape 9: 100 sessions of one login, each posting just under the session budget of posted
// bytes in one question: the questions taken and refused (by the login's budget), and the peak
// resident memory against the login's budget plus 32 MB.
// Shape 10: one login's budget filled by posting sessions, then 100 000 questions of that login
// that post nothing (new visitors' menus, the menu and a page in the posting sessions): the
// questions answered, the most the login and the server were counted to hold against their
// budgets, and the resident memory over the run.
// Shape 11: 3 000 fresh visitors of one login (each a new session asking the menu), the server
// restarted (the store saved and loaded again), and 3 000 more: the visitors answered, the
// sessions ended to make room, the sessions held and the resident memory every 500 visitors.
// Every 20 000 questions it reports the resident memory, the interned texts held and the cost of
// a question; at the end "ClearSessions" deletes every session made and the same is reported
// with the time the clearing took. A fourth run clears 20 000 sessions held at once.
//
// Each shape runs in a process of its own (forked), so no run's freed memory hides another's.
// Shapes 12 and 13 are described at their functions.
// Arguments: the shapes to run (1 to 13); none runs them all.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "bench_questions.h"
#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/password_digest.h"
#include "runtime/string_list.h"
#include "sacmodule/file_library.h"
#include "support/temp_folder.h"
#include "runtime/builtins_strings.h"
#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/passing_strings.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/answer_driver.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

constexpr int64_t kQuestions = 200000;
constexpr int64_t kSlice = 20000;
constexpr int64_t kSessions = 1000;
constexpr int64_t kClearedAtOnce = 20000;

using Clock = std::chrono::steady_clock;

double Mb(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// One question of a client; the posted texts are new to the process, and with newName so is the
// name of one more parameter.
void Ask(TWebContext& context, Client& client, bool sendTab, int64_t n, bool newName = false) {
  AskQuestion(context, client, u"History", sendTab, u"note " + IntToAStr(n), u"text " + IntToAStr(n),
              newName ? std::vector<AStr>{u"posted name " + IntToAStr(n)} : std::vector<AStr>{});
}

// Seconds of processor time the process has used: on a machine shared with other work the
// clearing's own cost, which its wall time overstates.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// "ClearSessions" for the sessions, as the server asks it; returns the seconds it took, and the
// processor seconds in cpu.
double ClearSessions(TWebContext& context, const std::vector<AStr>& sessions, double& cpu) {
  ValueList* question = context.QuestionParameters;
  question->Clear();
  for (const AStr& id : sessions) question->Add(u"delete", id);
  question->Add(u"ClearSessions", u"q");
  context.Question = u"ClearSessions";
  context.ThisAdministrator = 2;
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  AnswerQuestion(context);
  cpu = CpuSeconds() - cpuStart;
  const std::chrono::duration<double> spent = Clock::now() - start;
  return spent.count();
}

void Report(const char* when, int64_t startResident, int64_t startInterned) {
  std::printf("  %-38s RSS %8.1f MB (%+8.1f MB), interned %8lld (%+7lld), passing %7lld\n", when,
              Mb(ResidentBytes()), Mb(ResidentBytes() - startResident),
              static_cast<long long>(InternedLiveCount()),
              static_cast<long long>(InternedLiveCount() - startInterned),
              static_cast<long long>(PassingStringCount()));
}

struct Run {
  TWebContext* context;
  std::filesystem::path folder;
};

Run Open(int64_t sessionBound) {
  Run run{new TWebContext, NewSettingsFolder()};
  run.context->CatalogExternalSettings = Utf8ToAStr(run.folder.string());
  LoadSettingsStore(*run.context);
  if (sessionBound > 0) {
    SetGeneralParameter(*run.context, kSessionLimitSetting, IntToAStr(sessionBound), u"Number.6",
                        u"1");
  }
  return run;
}

void Close(Run& run) {
  CloseSettingsStore(*run.context);
  delete run.context;
  std::filesystem::remove_all(run.folder);
}

// "ClearSessions" for the sessions made, reported with its time, and again after the next
// question, which drops the clearing question's own list and message rows.
void ClearAndReport(Run& run, std::vector<AStr>& made, int64_t startResident,
                    int64_t startInterned) {
  double cpu = 0;
  const double clearing = ClearSessions(*run.context, made, cpu);
  made = std::vector<AStr>();
  char when[64];
  std::snprintf(when, sizeof when, "cleared in %.3f s (cpu %.3f s):", clearing, cpu);
  Report(when, startResident, startInterned);
  Client next{u"999", AStr()};
  Ask(*run.context, next, true, 0);
  Report("after the next question:", startResident, startInterned);
}

void RunShape(int shape) {
  static const char* const kNames[] = {"", "one session, no tab ids", "a new session each question",
                                       "1 000 sessions sending tab ids back", "",
                                       "1 000 sessions with tab ids, a new parameter name each question"};
  std::printf("shape %d: %s\n", shape, kNames[shape]);
  Run run = Open(0);
  std::vector<Client> clients(shape == 3 || shape == 5 ? kSessions : 1);
  // Shape 2: sessions end by idleness as fast as they come.
  int64_t clockSeconds = MomentSeconds(CurrentMoment());
  if (shape == 2) {
    SetGeneralParameter(*run.context, kSessionIdleSetting, u"1", u"Number.6", u"1");
    run.context->SessionClock = [&clockSeconds] { return MomentValue(clockSeconds); };
  }
  int64_t refused = 0;
  for (size_t s = 0; s < clients.size(); ++s) clients[s].session = IntToAStr(1000000 + static_cast<int64_t>(s));
  std::vector<AStr> made;
  for (const Client& client : clients) made.push_back(client.session);
  std::mt19937_64 random(20240611);

  // The first slice warms the process up (settings, pages, first tabs): growth is measured from
  // its end on.
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  int64_t warmResident = 0;
  std::vector<double> sliceMicros;
  std::vector<double> sliceCpuMicros;
  double seconds = 0;
  double cpuSeconds = 0;
  for (int64_t n = 0; n < kQuestions; ++n) {
    Client* client = &clients[random() % clients.size()];
    Client fresh;
    if (shape == 2) {
      fresh.session = IntToAStr(2000000 + n);
      client = &fresh;
    }
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    clockSeconds += 4;
    Ask(*run.context, *client, shape != 1, n, shape == 5);
    cpuSeconds += CpuSeconds() - cpuStart;
    if (StrStartsWith(run.context->AnswerText, u"Error!")) ++refused;
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if ((n + 1) % kSlice == 0) {
      sliceMicros.push_back(seconds * 1e6 / kSlice);
      sliceCpuMicros.push_back(cpuSeconds * 1e6 / kSlice);
      seconds = cpuSeconds = 0;
      char when[64];
      std::snprintf(when, sizeof when, "%6lld q, %5.1f us/q (cpu %5.1f):",
                    static_cast<long long>(n + 1), sliceMicros.back(), sliceCpuMicros.back());
      Report(when, startResident, startInterned);
      if (n + 1 == kSlice) warmResident = ResidentBytes();
      // The server window drains the log; here it is let go.
      LogClear();
    }
  }
  const double growth = static_cast<double>(ResidentBytes() - warmResident) / (kQuestions - kSlice);
  std::printf("  steady growth %.1f bytes/question; cost at end %.2fx the start (cpu %.2fx); %lld refused\n",
              growth, sliceMicros.back() / sliceMicros.front(),
              sliceCpuMicros.back() / sliceCpuMicros.front(), static_cast<long long>(refused));
  // The list of sessions is made only now, so that its own memory is not counted as growth.
  if (shape == 2) {
    for (int64_t n = 0; n < kQuestions; ++n) made.push_back(IntToAStr(2000000 + n));
  }
  ClearAndReport(run, made, startResident, startInterned);
  Close(run);
}

// 20 000 sessions held at once, then cleared by one "ClearSessions".
void RunClearing() {
  std::printf("clearing %lld sessions held at once\n", static_cast<long long>(kClearedAtOnce));
  Run run = Open(kClearedAtOnce + 1);
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  std::vector<AStr> made;
  for (int64_t n = 0; n < kClearedAtOnce; ++n) {
    Client client{IntToAStr(3000000 + n), AStr()};
    made.push_back(client.session);
    Ask(*run.context, client, true, n);
  }
  std::printf("  session rows held: %lld\n",
              static_cast<long long>(run.context->LoginSessionsTable->RowCount()));
  Report("before clearing:", startResident, startInterned);
  ClearAndReport(run, made, startResident, startInterned);
  std::printf("  session rows left: %lld\n",
              static_cast<long long>(GetLoginSessionsTable(*run.context, u"Analyst")->RowCount()));
  Close(run);
}

// "ClearSessions" of 200 000 ids no session holds (the relay lists every session it knows): the
// resident memory after the clearing against before it, the question's list already made.
void RunUnknownClearing() {
  std::printf("clearing %lld session ids nothing holds\n", static_cast<long long>(kQuestions));
  Run run = Open(0);
  Client client{u"1000000", AStr()};
  Ask(*run.context, client, true, 0);
  ValueList* question = run.context->QuestionParameters;
  question->Clear();
  for (int64_t n = 0; n < kQuestions; ++n) question->Add(u"delete", IntToAStr(5000000 + n));
  question->Add(u"ClearSessions", u"q");
  run.context->Question = u"ClearSessions";
  run.context->ThisAdministrator = 2;
  malloc_trim(0);
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  const auto start = Clock::now();
  AnswerQuestion(*run.context);
  const std::chrono::duration<double> spent = Clock::now() - start;
  char when[64];
  std::snprintf(when, sizeof when, "cleared in %.3f s:", spent.count());
  Report(when, startResident, startInterned);
  std::printf("  message rows held: %lld\n",
              static_cast<long long>(run.context->MessagesTable->RowCount()));
  Ask(*run.context, client, true, 1);
  Report("after the next question:", startResident, startInterned);
  Close(run);
}

// The peak resident memory of the process since the last ResetPeak, in bytes.
int64_t PeakResidentBytes() {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(file);
  return static_cast<int64_t>(kb) * 1024;
}

void ResetPeak() {
  FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return;
  std::fputs("5", file);
  std::fclose(file);
}

// One session, 20 new tabs each posting perTab new names, then the tabs dropped.
void RunBudget(int64_t perTab) {
  std::printf("one session, 20 new tabs each posting %lld new names, then the tabs dropped\n",
              static_cast<long long>(perTab));
  Run run = Open(0);
  Client client{u"1000000", AStr()};
  for (int64_t n = 0; n < 20; ++n) Ask(*run.context, client, false, n);
  malloc_trim(0);
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  ResetPeak();
  const int64_t budget = run.context->MaxPostedBytesPerSession();
  int taken = 0;
  int refused = 0;
  double seconds = 0;
  for (int64_t t = 0; t < 20; ++t) {
    std::vector<AStr> names;
    names.reserve(static_cast<size_t>(perTab));
    for (int64_t i = 0; i < perTab; ++i) names.push_back(u"tab " + IntToAStr(t) + u" name " + IntToAStr(i));
    const auto start = Clock::now();
    AskQuestion(*run.context, client, u"History", false, u"note", u"text", names);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (StrStartsWith(run.context->AnswerText, u"Error! the question is too large")) {
      ++refused;
    } else {
      ++taken;
    }
  }
  const int64_t peak = PeakResidentBytes();
  std::printf("  budget %.1f MB; %d questions taken, %d refused, %.1f ms a question; held %.1f MB counted\n",
              Mb(budget), taken, refused, seconds * 1e3 / 20,
              Mb(SessionHeldBytes(*run.context, run.context->LoginSessionsTable, client.session)));
  std::printf("  peak growth %+8.1f MB (budget + 10 MB = %.1f MB)\n", Mb(peak - startResident),
              Mb(budget) + 10);
  Report("after the 20 tabs:", startResident, startInterned);
  for (int64_t n = 0; n < 200; ++n) Ask(*run.context, client, false, 100 + n);
  std::printf("  session rows held: %lld\n", static_cast<long long>(run.context->LoginSessionsTable->RowCount()));
  Report("after 200 new plain tabs:", startResident, startInterned);
  malloc_trim(0);
  Report("after malloc_trim:", startResident, startInterned);
  Close(run);
}

// What the page and the two posted texts of a question take in its tab, at most.
constexpr int64_t kPageRoom = 8192;

// New names of a session, each a new row with the value "1", up to the session budget less what
// the page and the two posted texts take.
std::vector<AStr> NamesUnderBudget(const AStr& session, int64_t sessionBudget) {
  std::vector<AStr> names;
  int64_t counted = 0;
  for (int64_t i = 0;; ++i) {
    AStr name = u"session " + session + u" name " + IntToAStr(i);
    const int64_t cost = kPropertyRowBytes + CountedTextBytes(name);
    if (counted + cost > sessionBudget - kPageRoom) break;
    counted += cost;
    names.push_back(std::move(name));
  }
  return names;
}

// 100 sessions of one login, each posting in one question new names that the session budget
// counts at just under itself.
void RunLoginBudget() {
  std::printf("100 sessions of one login, each posting just under the session budget\n");
  Run run = Open(0);
  Client warm{u"999", AStr()};
  for (int64_t n = 0; n < 20; ++n) Ask(*run.context, warm, false, n);
  const int64_t sessionBudget = run.context->MaxPostedBytesPerSession();
  const int64_t loginBudget = MaxPostedBytesPerLogin(*run.context);
  malloc_trim(0);
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  ResetPeak();
  int taken = 0;
  int refusedByLogin = 0;
  int refusedOtherwise = 0;
  double seconds = 0;
  std::vector<AStr> made;
  for (int64_t s = 0; s < 100; ++s) {
    Client client{IntToAStr(4000000 + s), AStr()};
    made.push_back(client.session);
    const std::vector<AStr> names = NamesUnderBudget(client.session, sessionBudget);
    const auto start = Clock::now();
    AskQuestion(*run.context, client, u"History", false, u"note", u"text", names);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    const AStr& answer = run.context->AnswerText;
    if (!StrStartsWith(answer, u"Error!")) {
      ++taken;
    } else if (answer.find(u"the sessions of its login") != AStr::npos) {
      ++refusedByLogin;
    } else {
      ++refusedOtherwise;
    }
  }
  const int64_t peak = PeakResidentBytes();
  int64_t counted = 0;
  for (const AStr& session : made) counted += SessionHeldBytes(*run.context, run.context->LoginSessionsTable, session);
  std::printf("  session budget %.1f MB, login budget %.1f MB; %d questions taken, %d refused by the login's budget, "
              "%d otherwise; %.1f ms a question; held %.1f MB counted\n",
              Mb(sessionBudget), Mb(loginBudget), taken, refusedByLogin, refusedOtherwise, seconds * 1e3 / 100,
              Mb(counted));
  std::printf("  peak growth %+8.1f MB (login budget + 32 MB = %.1f MB)\n", Mb(peak - startResident),
              Mb(loginBudget) + 32);
  Report("after the 100 sessions:", startResident, startInterned);
  ClearAndReport(run, made, startResident, startInterned);
  malloc_trim(0);
  Report("after malloc_trim:", startResident, startInterned);
  Close(run);
}

// One question of the login "Analyst" that posts nothing: the page q in the session, in the tab
// given (none: the question names no tab). True when it was answered with no error.
bool AskEmpty(TWebContext& context, const AStr& session, const AStr& tab, AStrView q) {
  ValueList* question = context.QuestionParameters;
  question->Clear();
  question->Add(u"Analyst", u"login");
  question->Add(u"", u"pwd");
  question->Add(session, u"idq");
  if (!tab.empty()) question->Add(tab, u"idps");
  question->Add(AStr(q), u"q");
  context.Question = AStr(q);
  context.ThisAdministrator = 0;
  AnswerQuestion(context);
  return !StrStartsWith(context.AnswerText, u"Error!");
}

int64_t LoginCounted(TWebContext& context, AStrView login) {
  const auto found = context.LoginHoldings.find(GetLoginSessionsTable(context, login));
  return found == context.LoginHoldings.end() ? 0 : found->second.bytes;
}

// The login's budget filled by sessions posting just under the session budget, then 100 000
// questions that post nothing.
void RunFullLogin() {
  constexpr int64_t kEmpty = 100000;
  std::printf("one login's budget filled, then %lld questions that post nothing\n", static_cast<long long>(kEmpty));
  Run run = Open(0);
  TWebContext& context = *run.context;
  const int64_t sessionBudget = context.MaxPostedBytesPerSession();
  const int64_t loginBudget = MaxPostedBytesPerLogin(context);
  const int64_t serverBudget = MaxPostedBytesOnServer(context);
  std::vector<Client> posting;
  for (int64_t s = 0; s < 100; ++s) {
    Client client{IntToAStr(4000000 + s), AStr()};
    const std::vector<AStr> names = NamesUnderBudget(client.session, sessionBudget);
    AskQuestion(context, client, u"History", false, u"note", u"text", names);
    if (StrStartsWith(context.AnswerText, u"Error!")) break;
    posting.push_back(client);
  }
  std::printf("  session budget %.1f MB, login budget %.1f MB; %zu posting sessions taken, the next refused: %s\n",
              Mb(sessionBudget), Mb(loginBudget), posting.size(), AStrToUtf8(context.AnswerText.substr(0, 60)).c_str());
  std::printf("  login counted %.3f MB after filling\n", Mb(LoginCounted(context, u"Analyst")));
  malloc_trim(0);
  LogClear();
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  int64_t answered = 0;
  int64_t mostLogin = 0;
  int64_t mostServer = 0;
  std::mt19937_64 random(20240612);
  const auto start = Clock::now();
  for (int64_t n = 0; n < kEmpty; ++n) {
    bool ok = false;
    switch (n % 4) {
      case 0:
      case 1:  // a new visitor's menu
        ok = AskEmpty(context, IntToAStr(6000000 + n), AStr(), u"Menu");
        break;
      case 2:  // the menu of a posting session, in a new tab
        ok = AskEmpty(context, posting[random() % posting.size()].session, AStr(), u"Menu");
        break;
      default:  // a page in the posting session's tab
        ok = AskEmpty(context, posting[random() % posting.size()].session, u"1", u"History");
        break;
    }
    answered += ok ? 1 : 0;
    mostLogin = std::max(mostLogin, LoginCounted(context, u"Analyst"));
    mostServer = std::max(mostServer, context.ServerHolding.bytes);
    if ((n + 1) % kSlice == 0) {
      char when[64];
      std::snprintf(when, sizeof when, "%6lld empty q, %lld sessions:", static_cast<long long>(n + 1),
                    static_cast<long long>(SessionCount(GetLoginSessionsTable(context, u"Analyst"))));
      Report(when, startResident, startInterned);
      LogClear();
    }
  }
  const std::chrono::duration<double> spent = Clock::now() - start;
  std::printf("  %lld of %lld answered, %.1f us a question; the most counted: login %.3f MB of %.1f MB, server %.3f MB "
              "of %.1f MB\n",
              static_cast<long long>(answered), static_cast<long long>(kEmpty), spent.count() * 1e6 / kEmpty,
              Mb(mostLogin), Mb(loginBudget), Mb(mostServer), Mb(serverBudget));
  std::printf("  posting sessions still held: %lld of %zu\n",
              static_cast<long long>(std::count_if(posting.begin(), posting.end(), [&](const Client& client) {
                return HasSessionRows(GetLoginSessionsTable(context, u"Analyst"), client.session);
              })),
              posting.size());
  Close(run);
}

// The store of a run saved and loaded again, as a restart of the server does.
void Restart(Run& run) {
  CloseSettingsStore(*run.context);
  delete run.context;
  run.context = new TWebContext;
  run.context->CatalogExternalSettings = Utf8ToAStr(run.folder.string());
  LoadSettingsStore(*run.context);
}

// 3 000 fresh visitors, a restart, and 3 000 more.
void RunFreshVisitors() {
  constexpr int64_t kVisitors = 3000;
  std::printf("%lld fresh visitors of one login, a restart, %lld more\n", static_cast<long long>(kVisitors),
              static_cast<long long>(kVisitors));
  Run run = Open(0);
  Client warm{u"999", AStr()};
  Ask(*run.context, warm, true, 0);
  malloc_trim(0);
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  int64_t answered = 0;
  int64_t visitor = 0;
  for (int half = 0; half < 2; ++half) {
    if (half == 1) {
      Restart(run);
      std::printf("  restarted: %lld sessions loaded, counted %.3f MB\n",
                  static_cast<long long>(SessionCount(GetLoginSessionsTable(*run.context, u"Analyst"))),
                  Mb(LoginCounted(*run.context, u"Analyst")));
    }
    LogClear();
    const auto start = Clock::now();
    for (int64_t n = 0; n < kVisitors; ++n, ++visitor) {
      answered += AskEmpty(*run.context, IntToAStr(7000000 + visitor), AStr(), u"Menu") ? 1 : 0;
      if ((n + 1) % 500 == 0) {
        char when[64];
        std::snprintf(when, sizeof when, "%5lld visitors, %lld sessions:", static_cast<long long>(visitor + 1),
                      static_cast<long long>(SessionCount(GetLoginSessionsTable(*run.context, u"Analyst"))));
        Report(when, startResident, startInterned);
      }
    }
    const std::chrono::duration<double> spent = Clock::now() - start;
    int64_t roomLines = 0;
    for (int64_t i = 0; i < LogCount(); ++i) roomLines += LogLine(i).find(u"to make room") != AStr::npos ? 1 : 0;
    std::printf("  %s: %.1f us a visitor; %lld log lines of sessions ended to make room\n",
                half == 0 ? "before the restart" : "after the restart", spent.count() * 1e6 / kVisitors,
                static_cast<long long>(roomLines));
  }
  std::printf("  %lld of %lld visitors answered; %lld sessions held (bound %lld), so %lld ended to make room\n",
              static_cast<long long>(answered), static_cast<long long>(2 * kVisitors),
              static_cast<long long>(SessionCount(GetLoginSessionsTable(*run.context, u"Analyst"))),
              static_cast<long long>(MaxSessionsPerLogin(*run.context)),
              static_cast<long long>(2 * kVisitors - SessionCount(GetLoginSessionsTable(*run.context, u"Analyst"))));
  Close(run);
}

// Shape 12: fresh visitors of one login through the served base (question lines in, answer lines
// out) at a bound of 50 sessions, each a new session asking in turn the home page, the top of a
// file-library directory and one of its folders, whose page writes its own field (the folder's
// name) into the tab: the visitors answered, the sessions held and those holding posted values,
// and the resident memory every 500 visitors.
void RunFolderVisitors() {
  constexpr int kVisitors = 6000;
  std::printf("%d fresh visitors of one login at a bound of 50 sessions, opening folder pages\n", kVisitors);
  testing::TempFolder folder;
  for (int f = 0; f < 5; ++f) {
    for (int i = 0; i < 20; ++i) {
      folder.Write("library/folder" + std::to_string(f) + "/file" + std::to_string(i) + ".txt", "some text");
    }
  }
  folder.MakeFolder("settings");
  TModuleRegistry registry;
  ModuleRegistry = &registry;
  TDataBaseServer base;
  ServedBase = &base;
  base.SettingsFolder = folder.Path("settings") + u"/";
  base.Connect(1);
  TWebContext& context = *CurrentWebContext;
  ValueTreeRow* login = AppendTableRow(context.TableLogins);
  SetCellByName(login, u"Description", u"Visitor");
  SetCellByName(login, u"Password", PasswordDigest(u"visitor"));
  SetCellByName(login, u"Includ", u"1");
  SetCellByName(login, u"Rights", u"Administrator");
  base.Directories->DeleteAllRows();
  ValueTreeRow* directory = AppendTableRow(base.Directories);
  SetCellByName(directory, u"Name", u"library");
  SetCellByName(directory, u"Path", folder.Path("library"));
  base.FillDirectories();
  SetGeneralParameter(context, kSessionLimitSetting, u"50", u"Number.6", u"1");
  const auto ask = [&](const AStr& session, const AStr& q) {
    StringList lines = {u"login", u"Visitor", u"pwd", u"visitor", u"q", q};
    StringList answer;
    const AStr result = base.ProcessQuestion(lines, answer, session);
    return !answer.empty() && !StrStartsWith(result, u"Error!");
  };
  ask(u"6999999", u"Dir.library");
  // The folder of the directory's tree asked by every third visitor.
  AStr folderId;
  const ClassRMT* analyser =
      GetVariantAnalyser(u"library", folder.Path("settings") + u"/SearchOnFiles/library.ini");
  const ValueTreeRow* node =
      analyser == nullptr ? nullptr : analyser->TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
  const ValueTreeRow* tree = FileTreeOf(node);
  for (int64_t i = 0; tree != nullptr && i < tree->RowCount() && folderId.empty(); ++i) {
    const ValueTreeRow* row = (*tree->rows)[static_cast<size_t>(i)];
    if (row->FileIsDirectory() != 0) folderId = row->GetSByName(u"Id");
  }
  const AStr asked[] = {u"Menu", u"Dir.library", u"Dir.library." + folderId};
  malloc_trim(0);
  LogClear();
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  int answered = 0;
  const auto start = Clock::now();
  for (int n = 0; n < kVisitors; ++n) {
    answered += ask(IntToAStr(7000000 + n), asked[n % 3]) ? 1 : 0;
    if ((n + 1) % 500 == 0) {
      const ValueTable* sessions = GetLoginSessionsTable(context, u"Visitor");
      int64_t posting = 0;
      for (const auto& [id, held] : context.LoginHoldings.at(sessions).sessions) posting += held.posted > 0 ? 1 : 0;
      char when[96];
      std::snprintf(when, sizeof when, "%5d visitors, %lld sessions, %lld holding posts:", n + 1,
                    static_cast<long long>(SessionCount(sessions)), static_cast<long long>(posting));
      Report(when, startResident, startInterned);
    }
  }
  const std::chrono::duration<double> spent = Clock::now() - start;
  std::printf("  %d of %d visitors answered (folder %s), %.1f us a visitor\n", answered, kVisitors,
              AStrToUtf8(folderId).c_str(), spent.count() * 1e6 / kVisitors);
  base.Connect(0);
  ServedBase = nullptr;
  ModuleRegistry = nullptr;
}

// Shape 13: 50 000 questions of one session's tab, each naming only a piece-state name of a table
// the tab does not have ("pds:" + a new name) with a value: such names are posted, so the session
// is counted within its budget and the questions past it are refused; the resident memory and the
// session's count every 5 000 questions.
void RunStateNames() {
  constexpr int64_t kQuestions = 50000;
  std::printf("%lld questions naming only new piece-state names, in one tab\n", static_cast<long long>(kQuestions));
  Run run = Open(0);
  TWebContext& context = *run.context;
  Client client{u"5100000", AStr()};
  Ask(context, client, true, 0);
  const AStr tab = u"1";
  malloc_trim(0);
  const int64_t startResident = ResidentBytes();
  const int64_t startInterned = InternedLiveCount();
  const int64_t budget = context.MaxPostedBytesPerSession();
  int64_t taken = 0;
  int64_t most = 0;
  const auto start = Clock::now();
  for (int64_t n = 0; n < kQuestions; ++n) {
    ValueList* question = context.QuestionParameters;
    question->Clear();
    question->Add(u"Analyst", u"login");
    question->Add(u"", u"pwd");
    question->Add(client.session, u"idq");
    question->Add(tab, u"idps");
    question->Add(u"History", u"q");
    question->Add(u"25", u"pds:state name " + IntToAStr(n) + u" of a table no page shows");
    context.Question = u"History";
    context.ThisAdministrator = 0;
    AnswerQuestion(context);
    taken += StrStartsWith(context.AnswerText, u"Error!") ? 0 : 1;
    const auto& login = context.LoginHoldings.at(context.LoginSessionsTable);
    most = std::max(most, login.sessions.at(client.session).bytes);
    if ((n + 1) % 5000 == 0) {
      char when[96];
      std::snprintf(when, sizeof when, "%6lld questions, %lld taken, session %.2f MB:", static_cast<long long>(n + 1),
                    static_cast<long long>(taken), Mb(login.sessions.at(client.session).bytes));
      Report(when, startResident, startInterned);
    }
  }
  const std::chrono::duration<double> spent = Clock::now() - start;
  std::printf("  %lld taken, %lld refused; the session counted at most %.2f MB of its budget %.2f MB (counted afresh "
              "%.2f MB); %.1f us a question\n",
              static_cast<long long>(taken), static_cast<long long>(kQuestions - taken), Mb(most), Mb(budget),
              Mb(SessionHeldBytes(context, context.LoginSessionsTable, client.session)),
              spent.count() * 1e6 / kQuestions);
  Close(run);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> shapes;
  for (int i = 1; i < argc; ++i) shapes.push_back(std::atoi(argv[i]));
  if (shapes.empty()) shapes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  for (int shape : shapes) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      InitGlobalNames();
      if (shape == 4) {
        RunClearing();
      } else if (shape == 6) {
        RunUnknownClearing();
      } else if (shape == 7 || shape == 8) {
        RunBudget(shape == 7 ? 40000 : 10000);
      } else if (shape == 9) {
        RunLoginBudget();
      } else if (shape == 10) {
        RunFullLogin();
      } else if (shape == 11) {
        RunFreshVisitors();
      } else if (shape == 12) {
        RunFolderVisitors();
      } else if (shape == 13) {
        RunStateNames();
      } else if ((shape >= 1 && shape <= 3) || shape == 5) {
        RunShape(shape);
      }
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}
