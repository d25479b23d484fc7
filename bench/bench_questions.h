// What the benchmarks of questions answered in process share: the resident memory of the
// process, a fresh settings folder, and one question of a client that keeps its tab id.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "web/answer_driver.h"
#include "web/web_context.h"

namespace kovra {

// Resident memory of the process in bytes.
inline int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(file);
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

inline std::filesystem::path NewSettingsFolder() {
  std::random_device random;
  for (;;) {
    auto folder = std::filesystem::temp_directory_path() / ("kovra-bench-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

struct Client {
  AStr session;
  AStr tab;  // the tab id of the last answer; empty before the first
};

// One question of the login "Analyst" for a client, answered in process, posting a field value
// and a search text, and the extra names given (each with the value "1"); the client keeps the
// tab id it is given. Without sendTab (or before the first answer) the question carries no tab
// id.
inline void AskQuestion(TWebContext& context, Client& client, AStrView kind, bool sendTab,
                        const AStr& note, const AStr& search,
                        const std::vector<AStr>& extraNames = {}) {
  ValueList* question = context.QuestionParameters;
  question->Clear();
  question->Add(u"Analyst", u"login");
  question->Add(u"", u"pwd");
  question->Add(client.session, u"idq");
  if (sendTab && !client.tab.empty()) question->Add(client.tab, u"idps");
  question->Add(AStr(kind), u"q");
  question->Add(note, u"p:Note");
  question->Add(search, u"findstr");
  for (const AStr& name : extraNames) question->Add(u"1", name);
  context.Question = AStr(kind);
  context.ThisAdministrator = 0;
  AnswerQuestion(context);
  const ValueList* answer = context.AnswerParameters;
  for (int64_t i = 0; i < answer->Count(); ++i) {
    if (answer->presentations[static_cast<size_t>(i)] == u"idps") {
      client.tab = answer->values[static_cast<size_t>(i)];
    }
  }
}

}  // namespace kovra
