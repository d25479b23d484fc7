// Posted form values: what the browser sends back with a question (field values "p:", ticked
// rows "ch:", links "rt:" and the tab's own state such as q, view, page, sort and the piece
// state of long tables) is taken into the current tab's properties before the page is built,
// and the question's kind, view and page are then read from the tab.
#include <map>
#include <vector>

#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/row_key_index.h"
#include "runtime/str_to_number.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// What a call has seen of a mark group: its marks were posted, or all its rows were marked.
enum class GroupSeen { kPosted, kAllRows };
using SeenGroups = std::map<AStr, GroupSeen>;

ValueTreeRow* RowAt(const ValueTable* table, int64_t i) {
  return (*table->rows)[static_cast<size_t>(i)];
}

// The word a text is held as in cells; 0 when no cell can hold it (the text is held nowhere).
Type64 WordOf(AStrView text) {
  Type64 word = 0;
  return LookupTextValue(text, word) ? word : 0;
}

// The word of a row's cell in a column (a never-written cell reads as the empty text).
Type64 CellWord(const ValueTableColumn* column, const ValueTreeRow* row) {
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return KeyWord(0);
  return KeyWord(column->values.items[row->index]);
}


// A moment typed by a user in the stored form of a pattern; a text that reads as no moment is
// stored as the empty moment, so that no later reader of the row meets an unreadable date.
AStr StoredMoment(AStrView text, AStrView pattern) {
  return Format(TextToMomentOrEmpty(text), pattern);
}

// A row that now holds a value its user posted (a row left "" holds nothing).
void MarkPosted(ValueTreeRow* row) {
  if (row != nullptr && !CellEquals(row, names::Value, u"")) MarkPostedRow(row, true);
}

// A posted value in the form the tab stores for the row's type.
AStr StoredForm(const AStr& type, const AStr& posted) {
  if (type == u"Time") {
    AStr digits = TrimAll(RemoveChars(posted, u":"));
    while (digits.size() < 6) digits += u"0";
    return digits;
  }
  if (type == u"Date") return StoredMoment(posted, u"DF=yyyyMMdd");
  if (type == u"DateTime" || type == u"Moment") return StoredMoment(posted, u"DF=yyyyMMddHHmmss");
  return posted;
}

}  // namespace

int TWebContext::ApplyPostedValues(int flag) {
  SetAnswerParameter(u"idps", CurrentTab);
  ValueTable* tab = CurrentTabProperties;
  if (tab == nullptr) return 1;

  // The words of the texts every row is compared with, found once: a walk over a tab of many
  // rows costs one comparison a row.
  const Type64 one = WordOf(u"1");
  const ValueTableColumn* values = tab->ColumnByKey(names::Value);
  // An ordinary question posts every ticked number box again: those not posted become "0".
  // Found through the tab's index: the cost is that of those rows, not of the tab.
  if (const Type64 number = WordOf(u"Number"); flag == 1 && one != 0 && number != 0) {
    std::vector<ValueTreeRow*> ticked;
    tab->RowsByKey(ticked, names::Type, number, names::Value, one);
    for (ValueTreeRow* row : ticked) SetCellText(row, names::Value, u"0");
  }

  SeenGroups seen;
  // The count is read again for every entry.
  for (int64_t i = 0; i < QuestionParameters->Count(); ++i) {
    const AStr name = QuestionParameters->presentations[static_cast<size_t>(i)];
    const AStr value = QuestionParameters->values[static_cast<size_t>(i)];

    if (StrStartsWith(name, u"p:")) {
      // A field value: a row whose value the question changes holds what its user posted; one
      // posted as the page wrote it stays the page's.
      const AStr property = TextAfter(name, u":");
      ValueTreeRow* row = FindPropertyRow(tab, property);
      if (row == nullptr) {
        MarkPosted(SetTabProperty(tab, property, value, u"", u"", u""));
        continue;
      }
      if (CellEquals(row, names::Value, value)) continue;
      const AStr type = CellText(row, names::Type);
      if (IsLongTextType(type)) {
        // The field's text takes the place of its earlier one; the text posted back as the page
        // showed it stays the page's.
        const int64_t held = StrToNumber(CellText(row, names::Value));
        if (OwnsLongText(property, held) && LongTextStore->values[static_cast<size_t>(held)] == value) continue;
        SetCellText(row, names::Value, IntToString(KeepLongText(property, held, value, true)));
        MarkPosted(row);
        continue;
      }
      if (CellText(row, names::Value).empty()) {
        SetCellText(row, names::Value, value);
        MarkPosted(row);
        continue;
      }
      const AStr stored = StoredForm(type, value);
      StringListSet(QuestionParameters->values, i, stored);
      if (!CellEquals(row, names::Value, stored)) {
        SetCellText(row, names::Value, stored);
        MarkPosted(row);
      }
      continue;
    }

    if (StrStartsWith(name, u"rt:")) {
      // A link to an object (type.name.uuid) or to a row of a tab ("rt." + tab + "." + row).
      const AStr property = TextAfter(name, u":");
      const StringList parts = SplitAtChars(value, u".", true);
      if (parts.size() < 3) {
        throw Exception(u"Error! the link " + name + u" has no object or row: " + value);
      }
      if (IsUUIDString(parts[2])) {
        MarkPosted(AddTabLink(property, parts[0], parts[1], parts[2]));
        continue;
      }
      const ValueTreeRow* target = GetTabRow(CurrentSession, parts[1], StrToNumber(parts[2]));
      if (target == nullptr) {
        LogMessage(u"Relative link not found " + value);
        continue;
      }
      // The texts are read first: the target may be a row of this very tab.
      const AStr type = CellText(target, names::Type);
      const AStr objectName = CellText(target, names::Name);
      const AStr ui = CellText(target, names::UI);
      MarkPosted(AddTabLink(property, type, objectName, ui));
      continue;
    }

    if (StrStartsWith(name, u"ch:") && value == u"1") {
      // A ticked row: "ch:" + group + ":" + row key.
      const AStr rest = TextAfter(name, u":");
      if (Find(rest, u":") == 0) continue;
      const AStr group = TextBefore(rest, u":");
      const AStr key = TextAfter(rest, u":");
      const auto before = seen.find(group);
      const bool allMarkedBefore = before != seen.end() && before->second == GroupSeen::kAllRows;
      if (before == seen.end()) {
        // The group's marks of the earlier question are dropped: the page posts all of them.
        for (ValueTreeRow* row : PropertyRows(tab, group)) SetCellText(row, names::Value, u"");
        seen[group] = GroupSeen::kPosted;
      }
      if (key == u"all") {
        MarkPosted(SetTabProperty(tab, group, u"1", u"chall", u"", u""));
        seen[group] = GroupSeen::kAllRows;
        continue;
      }
      if (allMarkedBefore) continue;
      if (key.empty()) {
        LogMessage(u"No index defined for marked for table " + name);
        continue;
      }
      if (group != u"List") {
        MarkPosted(SetTabProperty(tab, group, u"1", key, u"", u""));
        continue;
      }
      // The rows of the list are marks of the tab table itself, addressed by their number.
      if (!IsNumberString(key)) continue;
      const int64_t n = StrToNumber(key);
      if (n < tab->RowCount()) {
        ValueTreeRow* row = RowAt(tab, n);
        if (CellEquals(row, names::Property, u"List") && !CellEquals(row, names::Value, u"1")) {
          SetCellText(row, names::Value, u"1");
          MarkPosted(row);
        }
      }
      continue;
    }

    // Any other parameter is a property of the tab, except the service keys. The tab's own state
    // that its page has is the page's; any other name holds what its user posted.
    if (NameSetHolds(ServiceQuestionKeys, name)) continue;
    const bool posted = !IsPageStateName(tab, name);
    const std::vector<ValueTreeRow*> rows = PropertyRows(tab, name);
    for (ValueTreeRow* row : rows) {
      // A tab keeps the q of its first question.
      if (name == u"q") continue;
      if (name == u"page") PreviousPage = CellText(row, names::Value);
      if (CellEquals(row, names::Value, value)) continue;
      SetCellText(row, names::Value, value);
      if (posted) MarkPosted(row);
    }
    // A box left unticked ("ch:" with another value than "1") holds no state of its own: it
    // makes no row (a client posts every earlier tick of its tab again so).
    if (rows.empty() && !value.empty() && !StrStartsWith(name, u"ch:")) {
      ValueTreeRow* row = SetTabProperty(tab, name, value, u"", u"", u"");
      if (posted) MarkPosted(row);
    }
  }

  // The question's kind, view and page from the tab (the last row of each name, as a walk over
  // the rows leaves them), found through the tab's index.
  const auto last = [&](AStrView name, AStr& into) {
    const std::vector<ValueTreeRow*> rows = PropertyRows(tab, name);
    if (!rows.empty()) into = CellText(rows.back(), names::Value);
  };
  last(u"q", Question);
  last(u"view", CurrrentView);
  last(u"page", CurrentPage);
  if (HasPropertyRow(tab, u"TabOwner")) FormListAsChoice = 1;

  const bool update = CurrentActions == u"Update";
  const bool pageLeft = seen.empty() && !PreviousPage.empty() && one != 0;
  if (!update && !pageLeft) return 1;
  for (ValueTreeRow* row : *tab->rows) {
    if (update) {
      // Every long table of the tab starts again at its first piece.
      const AStr name = CellText(row, names::Property);
      if (StrStartsWith(name, u"pda:") || StrStartsWith(name, u"pdn:") || StrStartsWith(name, u"pds:")) {
        SetCellText(row, names::Value, u"");
      }
    }
    // Another page of the tab was shown before and nothing was ticked on it: the marks of the
    // tables of the page left behind are dropped.
    if (pageLeft && CellWord(values, row) == one && !CellText(row, names::UI).empty() &&
        CellText(row, names::Type).empty() && CellText(row, names::Name).empty() &&
        Find(CellText(row, names::Property), PreviousPage) >= 2) {
      SetCellText(row, names::Value, u"");
    }
  }
  return 1;
}

}  // namespace kovra
