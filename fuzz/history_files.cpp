// Fuzz target: the bytes of a history day file, as a login's history folder may hold them,
// through the readers of history files: the line reader read in pieces, the History page of the
// administrator over the file (its first and a later piece), and the bound of a login's history
// cutting the file's oldest records.
//
// Checked: lines come in file order, hold no line break, keep at most kHistoryLineBytes bytes and
// say so when cut; the page gives a result or raises the runtime's own Exception, its plain
// answer lines come in pairs without a line break, and it shows at most one piece of rows; the
// bound leaves the folder within the bound, and what stays of the file is its byte order mark and
// a tail of its records that begins with a record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "runtime/exception.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "support/fuzz_support.h"
#include "support/served_base.h"
#include "web/history_bound.h"
#include "web/history_lines.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

constexpr char kDayFile[] = "qa-2024-05-17.ini";

void CheckLines(const std::string& path, int64_t size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  fuzz::Check(fd >= 0, "the input file opens");
  HistoryLineReader reader;
  reader.Open(fd);
  HistoryLine line;
  int64_t last = -1;
  while (reader.Next(line)) {
    fuzz::Check(line.offset > last && line.offset <= size, "lines come in file order");
    fuzz::Check(line.text.find_first_of("\r\n") == std::string_view::npos, "a line holds no line break");
    fuzz::Check(line.text.size() <= kHistoryLineBytes, "a line keeps at most its bound");
    fuzz::Check(!line.cut || line.text.size() <= kHistoryLineBytes, "a cut line is cut at the bound");
    HistoryLineText(line.text, line.cut);
    last = line.offset;
  }
  close(fd);
  fuzz::Check(!reader.Failed(), "a regular file reads to its end");
}

// The administrator's History page over the file, at the piece.
void AskThePage(fuzz::ServedBaseState& state, const AStr& piece) {
  StringList question{u"login", u"SiteAdministrator", u"pwd",          u"admin",
                      u"q",     u"History",           u"p:PeriodReport", u"2024-05"};
  if (!piece.empty()) {
    question.push_back(u"pdn:List");
    question.push_back(piece);
  }
  StringList answer{u"stale"};
  try {
    state.base.ProcessQuestion(question, answer, u"1234567");
    if (!answer.empty() && answer[0] != u"cryptcrc") {
      fuzz::Check(answer.size() % 2 == 0, "plain answer lines come in pairs");
    }
    for (const AStr& line : answer) {
      fuzz::Check(line.find_first_of(u"\r\n") == AStr::npos, "no answer line holds a line break", line);
    }
    const TWebContext& context = *CurrentWebContext;
    const ValueTreeRow* list = FindPropertyRow(context.FormDataTable, u"List");
    const auto* table = list == nullptr ? nullptr : static_cast<const ValueTable*>(list->GetV(names::Value));
    fuzz::Check(table == nullptr || table->RowCount() <= std::max<int64_t>(context.CountRowsPerOnePieceData, 1),
                "the page holds one piece of rows");
  } catch (const Exception&) {
    // Lines the processing cannot read.
  } catch (const std::exception& error) {
    fuzz::Fail("the page raises only the runtime's Exception", Utf8ToAStr(typeid(error).name()));
  }
}

void CheckBound(const std::string& folder, std::string_view bytes) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string day = folder + "/" + kDayFile;
  fuzz::Check(fuzz::WriteWholeFile(day, bytes), "the day file is written");
  fuzz::Check(fuzz::WriteWholeFile(folder + "/er-2024-05-16.ini", "[2024-05-16-00-00-00]\r\n"), "an old day is written");
  const int64_t total = static_cast<int64_t>(bytes.size()) + 23;
  const int64_t bound = total / 2 + 1;
  KeepHistoryWithinBound(Utf8ToAStr(folder), Utf8ToAStr(kDayFile), static_cast<int64_t>(bytes.size()), bound);
  fuzz::Check(HistoryFolderBytes(Utf8ToAStr(folder)) <= bound, "the folder ends within the bound");
  std::string kept;
  if (fs::exists(day)) {
    kept.resize(fs::file_size(day));
    FILE* file = fopen(day.c_str(), "rb");
    fuzz::Check(file != nullptr && fread(kept.data(), 1, kept.size(), file) == kept.size(), "the day file reads");
    fclose(file);
  }
  const size_t mark = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (kept.size() == bytes.size()) return;  // nothing of it went (the old day was enough)
  fuzz::Check(kept.substr(0, mark) == bytes.substr(0, mark), "the byte order mark stays");
  const std::string_view tail = std::string_view(kept).substr(std::min(mark, kept.size()));
  fuzz::Check(bytes.ends_with(tail), "what stays is a tail of the file");
  // Its first line without the blanks before it (bytes up to the space, line breaks aside).
  size_t first = 0;
  while (first < tail.size() && static_cast<unsigned char>(tail[first]) <= ' ' && tail[first] != '\r' &&
         tail[first] != '\n') {
    ++first;
  }
  fuzz::Check(tail.empty() || (first < tail.size() && tail[first] == '['), "what stays begins with a record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  fuzz::ServedBaseState& state = fuzz::KeptServedBase();
  const std::string temp = AStrToUtf8(fuzz::KeptTempFolder());

  const std::string input = temp + "/history-input.ini";
  fuzz::Check(fuzz::WriteWholeFile(input, bytes), "the input file is written");
  CheckLines(input, static_cast<int64_t>(size));

  fuzz::OpenServedContext(state);
  const std::string history = AStrToUtf8(state.base.SettingsFolder) + "Logins/Bob/History";
  fs::create_directories(history);
  fuzz::Check(fuzz::WriteWholeFile(history + "/" + kDayFile, bytes), "the history file is written");
  AskThePage(state, u"");
  AskThePage(state, u"3");
  fuzz::CloseServedContext(state);

  CheckBound(temp + "/bound", bytes);
  fuzz::EndRun();
  return 0;
}
