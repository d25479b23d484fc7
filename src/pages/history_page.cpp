// The History page: the login filter, the files of the period, the reading of their records and
// the page itself.
#include "pages/history_page.h"

#include <vector>

#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/history_records.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The record being read: its row and what its lines have set so far.
struct OpenRecord {
  ValueTreeRow* row = nullptr;
  int64_t lines = 0;
  AStr question;
  AStr answer;
};

// A question asked again by a link: one whose text cannot add parameters or actions of its own
// to the link, nor end the link markup or the address early.
bool IsLinkableQuestion(AStrView question) {
  return !question.empty() && question.find_first_of(u"&[]\"") == AStrView::npos;
}

void CloseRecord(OpenRecord& record) {
  if (record.row == nullptr) return;
  ValueTreeRow* row = record.row;
  row->SetLByName(u"LinesInAnswer", record.lines);
  const AStr caption = EscapeMarkupText(record.answer.empty() ? record.question : record.answer);
  row->SetSByName(u"Query", IsLinkableQuestion(record.question)
                                ? MakeLinkMarkup(record.question, caption)
                                : caption);
  row->SetSByName(u"Question", EscapeMarkupText(record.question));
  row->SetSByName(u"Answer", EscapeMarkupText(record.answer));
  record = OpenRecord();
}

// The line without the blanks around it (every character up to the space is a blank).
AStrView Trimmed(AStrView line) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && line[begin] <= u' ') ++begin;
  while (end > begin && line[end - 1] <= u' ') --end;
  return line.substr(begin, end - begin);
}

// One line after a record's bracket line: split at its first "=" (at its first "." when it has
// none, as the key=value reading of the program does); a key "e:" + i is an error.
void ReadRecordLine(OpenRecord& record, AStrView line) {
  ++record.lines;
  size_t at = line.find(u'=');
  if (at == AStrView::npos) at = line.find(u'.');
  if (at == AStrView::npos || at == 0) return;
  const AStrView key = line.substr(0, at);
  const AStrView value = line.substr(at + 1);
  if (key.starts_with(u"e:")) {
    // The count line "e:c" is no error.
    if (key.find(u"e:c") == AStrView::npos) {
      record.row->SetSByName(u"Error", EscapeMarkupText(UnescapeHistoryText(value)));
    }
    return;
  }
  if (key == u"ie") {
    record.row->SetSByName(u"IntervalExecution", value == u"0" ? AStrView() : value);
  } else if (key == u"q") {
    record.question = UnescapeHistoryText(value);
  } else if ((key == u"a" || key == u"title") && !value.empty()) {
    record.answer = UnescapeHistoryText(value);
  }
}

// The text of a history file: UTF-8, or as the text-file reader falls back for other files.
AStr HistoryFileText(AStrView path) {
  std::string bytes;
  AStr error;
  if (!ReadFileBytes(path, bytes, error)) {
    LogMessage(u"Error " + error + u" in SL->LoadFromFile " + AStr(path));
    return AStr();
  }
  AStr text;
  TextEncoding found = TextEncoding::Utf8;
  if (DecodeTextBytes(bytes, TextEncoding::Utf8, text, found, error)) return text;
  TextDocument document;
  document.Read(path);
  return JoinStrings(document.lines, u"\n");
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

// The full names of the history files of the period in the folder: "qa-" or "er-" followed by
// the period text, ".ini" at the end.
std::vector<AStr> PeriodFiles(const AStr& folder, const AStr& period) {
  std::vector<AStr> files;
  std::vector<FolderEntry> entries;
  if (!ReadFolderEntries(folder, entries)) return files;
  const AStr mask = u"*-" + period + u"*.ini";
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory || !MatchesFileMask(entry.name, mask)) continue;
    if (!StrStartsWith(entry.name, u"qa-" + period) && !StrStartsWith(entry.name, u"er-" + period)) {
      continue;
    }
    files.push_back(JoinPath(folder, entry.name));
  }
  return files;
}

}  // namespace

int64_t ReadHistoryFile(ValueTable* table, AStrView path, AStrView period, AStrView login) {
  const AStr text = HistoryFileText(path);
  const AStrView all(text);
  int64_t added = 0;
  OpenRecord record;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find_first_of(u"\r\n", start);
    if (end == AStrView::npos) end = all.size();
    const AStrView line = Trimmed(all.substr(start, end - start));
    start = end + (end + 1 < all.size() && all[end] == u'\r' && all[end + 1] == u'\n' ? 2 : 1);
    if (line.starts_with(u"[")) {
      CloseRecord(record);
      const AStrView moment = line.size() >= 2 ? line.substr(1, line.size() - 2) : AStrView();
      if (!moment.starts_with(period)) continue;
      record.row = AppendTableRow(table);
      record.row->SetLByName(u"Moment", TextToMomentOrEmpty(moment));
      record.row->SetSByName(u"Login", login);
      ++added;
    } else if (record.row != nullptr) {
      ReadRecordLine(record, line);
    }
  }
  CloseRecord(record);
  return added;
}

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

  ValueTable* table = NewValueTable(kHistoryColumns);
  int64_t deleted = 0;
  for (const AStr& login : LoginsToRead(context, filter)) {
    // A login whose name cannot stand as a folder name has no history folder to read.
    const AStr loginFolder = LoginFolderPath(context, login);
    if (loginFolder.empty()) continue;
    for (const AStr& file : PeriodFiles(JoinPath(loginFolder, u"History"), period)) {
      if (!clear) {
        ReadHistoryFile(table, file, period, login);
        continue;
      }
      try {
        DeletePath(file, u"", false);
        context.AddMessageRow(u"Deleted file", file);
        ++deleted;
      } catch (const Exception& error) {
        context.AddErrorRow(error.Message(), u"");
      }
    }
  }

  if (!filter.empty()) {
    for (const char16_t* column : {u"Login", u"Question", u"Answer", u"LinesInAnswer"}) {
      table->DeleteColumn(StrToType64(column));
    }
  }
  if (context.SortText.empty()) context.SortText = u"Moment-";
  context.SortTableByRequest(table);
  SetTabProperty(context.CurrentTabProperties, u"pdsort:List", context.SortText, u"", u"", u"");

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
  AddPageTable(context, root, u"List", u"WithoutMarked=1", table, u"");
  if (clear) context.AddMessageRow(u"Deleted files - " + IntToAStr(deleted), u"");
  FinishFormPage(context, u"FormObject", u"", u"");
  return text;
}

}  // namespace kovra
