// The History page: the login filter, the files of the period, the reading of the records of
// the piece shown and the page itself.
#include "pages/history_page.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/calendar.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/history_lines.h"
#include "web/history_records.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The widths of the buckets the records are counted in, coarsest first: days, hours, minutes
// and seconds of their moments.
constexpr int64_t kBucketWidths[] = {86400, 3600, 60, 1};
// Records of a window counted second by second at once: at most this many counts are held.
constexpr int64_t kDirectRecords = 16384;
constexpr int64_t kLastKey = std::numeric_limits<int64_t>::max();

// One history file of the period, and the keys (moments in seconds) of its records of the
// period once it was read.
struct PeriodFile {
  AStr login;
  AStr folder;  // the login's history folder
  AStr name;
  bool read = false;
  bool unreadable = false;
  int64_t lowest = kLastKey;
  int64_t highest = -1;
};

// A record shown on the page and what its lines set.
struct ShownRecord {
  int64_t key = 0;  // its moment in seconds (0 for a bracket text that is no moment)
  int64_t seq = 0;  // its place in the reading: of two records of one moment the later is newer
  Type64 moment = EmptyMoment;
  const AStr* login = nullptr;
  int64_t lines = 0;
  AStr interval;
  AStr question;
  bool questionCut = false;
  AStr answer;
  AStr error;
};

// A question asked again by a link: one whose text cannot add parameters or actions of its own
// to the link, nor end the link markup or the address early.
bool IsLinkableQuestion(AStrView question) {
  return !question.empty() && question.find_first_of(u"&[]\"") == AStrView::npos;
}

// One line after a record's bracket line: split at its first "=" (at its first "." when it has
// none, as the key=value reading of the program does); a key "e:" + i is an error. Only the keys
// the page shows have their values read.
void ReadRecordLine(ShownRecord& record, const HistoryLine& line) {
  ++record.lines;
  const std::string_view text = line.text;
  size_t at = text.find('=');
  if (at == std::string_view::npos) at = text.find('.');
  if (at == std::string_view::npos || at == 0) return;
  const std::string_view key = text.substr(0, at);
  const std::string_view bytes = text.substr(at + 1);
  if (key.starts_with("e:")) {
    // The count line "e:c" is no error.
    if (key.find("e:c") == std::string_view::npos) record.error = UnescapeHistoryText(HistoryLineText(bytes, line.cut));
    return;
  }
  if (key == "ie") {
    record.interval = bytes == "0" ? AStr() : HistoryLineText(bytes, line.cut);
  } else if (key == "q") {
    record.question = UnescapeHistoryText(HistoryLineText(bytes, line.cut));
    record.questionCut = line.cut;
  } else if ((key == "a" || key == "title") && !bytes.empty()) {
    record.answer = UnescapeHistoryText(HistoryLineText(bytes, line.cut));
  }
}

// The moment of a bracket text. The record writers' forms ("yyyy-mm-dd-hh-mm-ss", and
// "yyyy-mm-dd hh:mm:ss" of the server's error records) are read from the bytes; any other text as
// TextToMomentOrEmpty reads it.
Type64 RecordMoment(std::string_view bytes, bool cut) {
  const auto digits = [&](size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (bytes[i] < '0' || bytes[i] > '9') return -1;
      value = value * 10 + (bytes[i] - '0');
    }
    return value;
  };
  if (bytes.size() == 19) {
    bool separated = true;
    for (const size_t at : {4, 7, 10, 13, 16}) {
      separated = separated && (bytes[at] == '-' || bytes[at] == ' ' || bytes[at] == ':');
    }
    DateTimeParts parts;
    parts.year = digits(0, 4), parts.month = digits(5, 2), parts.day = digits(8, 2);
    parts.hour = digits(11, 2), parts.minute = digits(14, 2), parts.second = digits(17, 2);
    if (separated && parts.year > 1 && IsValidDateTime(parts)) return PartsToMoment(parts);
  }
  return TextToMomentOrEmpty(HistoryLineText(bytes, cut));
}

// Reads the records of the period in the files: each record whose bracket text begins with the
// period and whose key lies in a window is handed to a visitor, and its lines when it wants
// them. A file is read in pieces, and one whose records all lie outside the window is not read
// again.
class PeriodReader {
 public:
  PeriodReader(std::vector<PeriodFile>& files, AStrView period)
      : files_(files), period_(period), periodBytes_(AStrToUtf8(period)) {
    for (const char16_t c : period_) periodAscii_ = periodAscii_ && c < 0x80;
  }

  // head(key, moment, file) returns whether the record's lines are wanted; body(line) gets them.
  template <typename Head, typename Body>
  void Read(int64_t low, int64_t high, Head head, Body body) {
    for (PeriodFile& file : files_) {
      if (file.unreadable || (file.read && (file.highest < low || file.lowest > high))) continue;
      int fd = -1;
      try {
        int64_t size = 0;
        fd = BeneathRoot(file.folder).OpenRegular(file.name, size);
      } catch (const Exception& error) {
        LogMessage(u"Error " + error.Message() + u" in SL->LoadFromFile " + JoinPath(file.folder, file.name));
        file.unreadable = true;
        continue;
      }
      reader_.Open(fd);
      ReadFile(file, low, high, head, body);
      close(fd);
      file.read = true;
    }
  }

  // The number of records in the window by bucket (key / width).
  std::map<int64_t, int64_t> CountByBucket(int64_t low, int64_t high, int64_t width) {
    std::map<int64_t, int64_t> buckets;
    Read(low, high, [&](int64_t key, Type64, const PeriodFile&) {
      ++buckets[key / width];
      return false;
    }, [](const HistoryLine&) {});
    return buckets;
  }

 private:
  template <typename Head, typename Body>
  void ReadFile(PeriodFile& file, int64_t low, int64_t high, Head& head, Body& body) {
    HistoryLine line;
    bool open = false;
    while (reader_.Next(line)) {
      if (!line.text.starts_with('[')) {
        if (open) body(line);
        continue;
      }
      open = false;
      const std::string_view inside = line.text.size() >= 2 ? line.text.substr(1, line.text.size() - 2) : "";
      // A period of plain letters and digits begins the text exactly when it begins its bytes.
      const bool inPeriod = periodAscii_ ? inside.starts_with(periodBytes_)
                                         : StrStartsWith(HistoryLineText(inside, line.cut), period_);
      if (!inPeriod) continue;
      const Type64 moment = RecordMoment(inside, line.cut);
      const int64_t key = MomentSeconds(moment);
      file.lowest = std::min(file.lowest, key);
      file.highest = std::max(file.highest, key);
      if (key >= low && key <= high) open = head(key, moment, file);
    }
  }

  std::vector<PeriodFile>& files_;
  AStr period_;
  std::string periodBytes_;
  bool periodAscii_ = true;
  HistoryLineReader reader_;
};

// The window of keys that holds the records of ranks [skip, skip + want) in newest-first order,
// found from counts by bucket: its buckets, the ranks of its newest bucket to pass over and how
// many records it holds. False when no record has the rank skip.
struct Window {
  int64_t lowBucket = 0;
  int64_t highBucket = 0;
  int64_t skip = 0;
  int64_t count = 0;
};
bool Narrow(const std::map<int64_t, int64_t>& buckets, int64_t skip, int64_t want, Window& window) {
  int64_t before = 0;
  bool found = false;
  for (auto it = buckets.rbegin(); it != buckets.rend(); ++it) {
    const int64_t count = it->second;
    if (!found && before + count <= skip) {
      before += count;
      continue;
    }
    if (!found) {
      found = true;
      window.highBucket = it->first;
      window.skip = skip - before;
    }
    window.lowBucket = it->first;
    window.count += count;
    before += count;
    if (before >= skip + want) break;
  }
  return found;
}

// The records of ranks [skip, skip + want) in newest-first order (newest first), read with
// memory bounded by want whatever the files hold: the window of those ranks is narrowed from the
// counts by day through hours and minutes to seconds, a pass over the files of the window each,
// and a last pass reads the records of the window's ranks. Of two records of one second the one
// read later is the newer.
std::vector<ShownRecord> NewestRecords(PeriodReader& reader, std::map<int64_t, int64_t> buckets, int64_t skip,
                                       int64_t want) {
  std::vector<ShownRecord> shown;
  int64_t low = 0;
  int64_t high = kLastKey;
  size_t level = 0;
  for (;;) {
    Window window;
    if (want <= 0 || !Narrow(buckets, skip, want, window)) return shown;
    const int64_t width = kBucketWidths[level];
    low = std::max(low, window.lowBucket * width);
    high = std::min(high, window.highBucket * width + (width - 1));
    skip = window.skip;
    // Every record of the window is shown: no finer count is needed.
    if (skip == 0 && window.count <= want) {
      buckets.clear();
      break;
    }
    if (width == 1) break;
    level = window.count <= kDirectRecords ? std::size(kBucketWidths) - 1 : level + 1;
    buckets = reader.CountByBucket(low, high, kBucketWidths[level]);
  }

  // With counts by second: the records newer than each second of the window, so that a record's
  // rank is the newer ones plus those of its own second read after it.
  std::map<int64_t, int64_t> newer;
  std::map<int64_t, int64_t> seen;
  int64_t above = 0;
  for (auto it = buckets.rbegin(); it != buckets.rend(); ++it) {
    if (it->first < low || it->first > high) continue;
    newer[it->first] = above;
    above += it->second;
  }
  int64_t seq = 0;
  ShownRecord* open = nullptr;
  reader.Read(low, high, [&](int64_t key, Type64 moment, const PeriodFile& file) {
    open = nullptr;
    ++seq;
    if (!buckets.empty()) {
      const int64_t rank = newer[key] + buckets[key] - 1 - seen[key]++;
      if (rank < skip || rank >= skip + want) return false;
    }
    // A file that changed between the passes may give more: the piece never holds more.
    if (static_cast<int64_t>(shown.size()) >= want) return false;
    open = &shown.emplace_back();
    open->key = key;
    open->seq = seq;
    open->moment = moment;
    open->login = &file.login;
    return true;
  }, [&](const HistoryLine& line) { ReadRecordLine(*open, line); });
  std::sort(shown.begin(), shown.end(), [](const ShownRecord& a, const ShownRecord& b) {
    return a.key != b.key ? a.key > b.key : a.seq > b.seq;
  });
  return shown;
}

// The page's row of a record: its texts shown as plain text, and a link that asks its question
// again when the question is whole and cannot carry anything of its own into the link.
void AddRecordRow(ValueTable* table, const ShownRecord& record) {
  ValueTreeRow* row = AppendTableRow(table);
  row->SetLByName(u"Moment", record.moment);
  row->SetSByName(u"Login", *record.login);
  row->SetSByName(u"IntervalExecution", record.interval);
  row->SetLByName(u"LinesInAnswer", record.lines);
  const AStr caption = EscapeMarkupText(record.answer.empty() ? record.question : record.answer);
  row->SetSByName(u"Query", IsLinkableQuestion(record.question) && !record.questionCut
                                ? MakeLinkMarkup(record.question, caption)
                                : caption);
  row->SetSByName(u"Question", EscapeMarkupText(record.question));
  row->SetSByName(u"Answer", EscapeMarkupText(record.answer));
  row->SetSByName(u"Error", EscapeMarkupText(record.error));
}

// The logins whose history the page reads: an administrator's filter (every login when empty,
// case-sensitive when it holds a capital letter), or exactly the login itself.
std::vector<AStr> LoginsToRead(const TWebContext& context, const AStr& filter) {
  const bool administrator = context.ThisAdministrator != 0;
  const bool exact = Lower(filter) != filter;
  const AStr search = exact ? filter : Lower(filter);
  std::vector<AStr> logins;
  const ValueTable* table = context.TableLogins;
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const AStr name = (*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Description");
    if (name.empty()) continue;
    if (!administrator) {
      if (name == filter) logins.push_back(name);
    } else if (filter.empty() || MatchesSearchString(search, exact, name, u"", u"") != 0) {
      logins.push_back(name);
    }
  }
  return logins;
}

// The history files of the period of the logins: "qa-" or "er-" followed by the period text,
// ".ini" at the end.
std::vector<PeriodFile> PeriodFiles(const TWebContext& context, const std::vector<AStr>& logins, const AStr& period) {
  std::vector<PeriodFile> files;
  const AStr mask = u"*-" + period + u"*.ini";
  for (const AStr& login : logins) {
    // A login whose name cannot stand as a folder name has no history folder to read.
    const AStr loginFolder = LoginFolderPath(context, login);
    if (loginFolder.empty()) continue;
    const AStr folder = JoinPath(loginFolder, u"History");
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntries(folder, entries)) continue;
    for (const FolderEntry& entry : entries) {
      if (entry.isDirectory || !MatchesFileMask(entry.name, mask)) continue;
      if (!StrStartsWith(entry.name, u"qa-" + period) && !StrStartsWith(entry.name, u"er-" + period)) continue;
      files.push_back(PeriodFile{login, folder, entry.name});
    }
  }
  return files;
}

// The piece of the period's records the page shows, in the order of the question's sort: the
// pieces are counted newest first (oldest first for "Moment" ascending); a sort by another
// column orders the rows of the piece.
ValueTable* ShownPiece(TWebContext& context, std::vector<PeriodFile>& files, const AStr& period) {
  PeriodReader reader(files, period);
  std::map<int64_t, int64_t> days = reader.CountByBucket(0, kLastKey, kBucketWidths[0]);
  int64_t total = 0;
  for (const auto& [day, count] : days) total += count;
  int64_t first = 0;
  const int64_t last = context.DefineDataTablePiece(u"List", total, first);
  const int64_t want = std::min(last - first + 1, std::max<int64_t>(context.CountRowsPerOnePieceData, 1));
  const AStr sort = TrimAll(context.SortText);
  const bool oldestFirst = sort == u"Moment" || sort == u"Moment+";
  std::vector<ShownRecord> records =
      NewestRecords(reader, std::move(days), oldestFirst ? total - first - want : first, want);
  if (oldestFirst) std::reverse(records.begin(), records.end());

  ValueTable* table = NewValueTable(kHistoryColumns);
  for (const ShownRecord& record : records) AddRecordRow(table, record);
  if (sort != u"Moment-" && !oldestFirst) context.SortTableByRequest(table);
  return table;
}

}  // namespace

AStr BuildHistoryPage(TWebContext& context) {
  const bool clear = context.CurrentActions == u"ClearHistory";
  if (clear && context.ThisAdministrator != 1) {
    return u"This action is possible only under the administrator";
  }
  AStr text = u"History of questions and answers";
  Type64 begin = 0;
  Type64 end = 0;
  const AStr period = context.DefinePeriodProperty(u"PeriodReport", begin, end);
  const AStr filter = context.ThisAdministrator != 0
                          ? context.DefineTabProperty(u"FilterByLogin", u"String", u"", false, false)
                          : context.CurrrentLogin;

  if (context.SortText.empty()) context.SortText = u"Moment-";
  // A changed sort starts again at the first piece.
  if (GetTabProperty(context.CurrentTabProperties, u"pdsort:List", u"") != context.SortText) {
    SetTabProperty(context.CurrentTabProperties, u"pda:List", u"", u"", u"", u"");
  }
  SetTabProperty(context.CurrentTabProperties, u"pdsort:List", context.SortText, u"", u"", u"");

  std::vector<PeriodFile> files = PeriodFiles(context, LoginsToRead(context, filter), period);
  ValueTable* table = nullptr;
  int64_t deleted = 0;
  if (clear) {
    table = NewValueTable(kHistoryColumns);
    for (const PeriodFile& file : files) {
      const AStr path = JoinPath(file.folder, file.name);
      try {
        DeletePath(path, u"", false);
        context.AddMessageRow(u"Deleted file", path);
        ++deleted;
      } catch (const Exception& error) {
        context.AddErrorRow(error.Message(), u"");
      }
    }
  } else {
    table = ShownPiece(context, files, period);
  }

  if (!filter.empty()) {
    for (const char16_t* column : {u"Login", u"Question", u"Answer", u"LinesInAnswer"}) {
      table->DeleteColumn(StrToType64(column));
    }
  }
  if (context.ThisAdministrator == 1) AddCommand(context, u"ClearHistory", u"", u"");
  ValueTreeRow* root = context.RootFormRow;
  ValueTreeRow* periodGroup =
      AddFormElement(context, root, u"Group", u"GroupPeriod", u"Grouping=Horizontal");
  AddFormElement(context, periodGroup, u"Field", u"PeriodReport", u"Title=Period");
  if (context.ThisAdministrator != 1 && !filter.empty()) {
    text += u" - " + filter;
  } else {
    ValueTreeRow* filters =
        AddFormElement(context, root, u"Group", u"GroupFilters", u"Grouping=Horizontal");
    AddFormElement(context, filters, u"Field", u"FilterByLogin", u"");
  }
  AddPageTable(context, root, u"List", u"WithoutMarked=1;OnePart=1", table, u"");
  if (clear) context.AddMessageRow(u"Deleted files - " + IntToAStr(deleted), u"");
  FinishFormPage(context, u"FormObject", u"", u"");
  return text;
}

}  // namespace kovra
