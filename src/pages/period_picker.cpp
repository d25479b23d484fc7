// The period chooser page and the period choice.
#include "pages/period_picker.h"

#include "pages/month_number.h"
#include "runtime/builtins_dates.h"
#include "runtime/collections.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/answer_keys.h"
#include "web/form_tree.h"
#include "web/form_writer.h"
#include "web/page_helpers.h"
#include "web/periods.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Pads only numbers below ten: 7 gives "07" and 31 stays "31". The Day list and its default value
// both go through here, so the default is spelled exactly like one of the offered entries.
AStr TwoDigits(int n) { return AStr(n < 10 ? u"0" : u"") + IntToAStr(n); }

// A moment counts as unset in two forms, zero and EmptyMoment; either one makes the page fall back
// to its defaults and makes an arbitrary period count as incomplete.
bool IsFilled(Type64 moment) { return moment != 0 && moment != EmptyMoment; }

}  // namespace

// Gives both the entries of the Month list (n = 0) and its default value (n = 1 to 12) from the
// same array, so the two agree in spelling. Without a names array the count is 0 and the result is
// an empty text for any n.
AStr MonthName(const TWebContext& context, int n) {
  const Array* months = context.MonthNames;
  const int64_t count = months == nullptr ? 0 : months->values.count;
  if (n >= 1 && n <= count) return Type64ToStr(months->values.items[n - 1]);
  AStr all;
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0) all += u",";
    all += Type64ToStr(months->values.items[i]);
  }
  return all;
}

AStr DayList() {
  AStr list;
  for (int day = 1; day <= 31; ++day) list += (day > 1 ? u"," : u"") + TwoDigits(day);
  return list;
}

AStr YearText(int year) {
  AStr text = IntToAStr(year);
  while (text.size() < 4) text.insert(0, 1, u'0');
  return text;
}

AStr YearList(int first, int last) {
  AStr list;
  // The start is raised to 1 because there is no year 0: a period ending in year 5 asks for years
  // from -15 and gets "0001" as the first entry.
  for (int year = first < 1 ? 1 : first; year <= last; ++year) {
    if (!list.empty()) list += u",";
    list += YearText(year);
  }
  return list;
}

AStr BuildPeriodPickerPage(TWebContext& context) {
  AStr current;
  // The period to start from is the DefValue property of the current tab; with no tab or an empty
  // property, today's date is used.
  if (context.CurrentTabProperties != nullptr) {
    current = GetTabProperty(context.CurrentTabProperties, u"DefValue", u"");
  }
  if (current.empty()) current = TodayText();

  ValueTreeRow* root = context.RootFormRow;
  if (root != nullptr) root->SetS(names::Properties, u"Grouping=Vertical;Title=Select period:");

  Type64 begin = EmptyMoment;
  Type64 end = EmptyMoment;
  // The result is not tested here. Whether the text gave a usable period is judged by the filled
  // test on its end.
  PeriodToMoments(current, begin, end);
  const bool filled = IsFilled(end);
  const int thisYear = Year(CurrentDate());
  // Year and month are preselected from the end of the period, not from its beginning. Without a
  // filled end, the year is the current one and the month is the first.
  const int year = filled ? Year(end) : thisYear;

  AddFormElement(context, root, u"Decoration", u"Decoration",
                 u"Title=Current period: " + PeriodPresentation(begin, end, u"DF=dd.MM.yyyy"));
  AddFormElement(context, root, u"Decoration", u"Decoration", u"Title=Select standard period:");
  // The element names below are a contract with ChoosePeriod: it compares the action with the
  // button names and reads the fields as "p:" plus their names. Renaming one here without the
  // other makes the choice fall back to the current text.
  ValueTreeRow* choices = AddFormElement(context, root, u"Group", u"Group3", u"Grouping=Vertical");
  ValueTreeRow* buttons =
      AddFormElement(context, choices, u"Group", u"Group8", u"Grouping=Horizontal");
  AddFormElement(context, buttons, u"Button", u"SelectDay", u"Title=Day");
  AddFormElement(context, buttons, u"Button", u"SelectMonth", u"Title=Month");
  AddFormElement(context, buttons, u"Button", u"SelectYear", u"Title=Year");
  AddFormElement(context, buttons, u"Button", u"SelectQuarter", u"Title=Quarter");
  AddFormElement(context, buttons, u"Button", u"SelectHalfYear", u"Title=Halfyear");
  ValueTreeRow* lists =
      AddFormElement(context, choices, u"Group", u"Group81", u"Grouping=Horizontal");
  AddFormElement(context, lists, u"Field", u"Day", u"Kind=List;Title=_;Values=" + DayList(),
                 u"String", TwoDigits(Day(end)));
  AddFormElement(context, lists, u"Field", u"Month",
                 u"Kind=List;Title=_;Values=" + MonthName(context, 0), u"String",
                 MonthName(context, filled ? Month(end) : 1));
  // The list starts 20 years before the preselected year but ends 10 years after today's. With a
  // period ending in 2015 and a current year of 2024 it offers 1995 to 2034.
  AddFormElement(context, lists, u"Field", u"Year",
                 u"Kind=List;Title=_;Values=" + YearList(year - 20, thisYear + 10), u"String",
                 YearText(year));
  AddFormElement(context, lists, u"Field", u"Quarter",
                 u"Kind=List;Title=Quarter;Values=1,2,3,4;Value=1", u"String", u"");
  AddFormElement(context, lists, u"Field", u"Halfyear",
                 u"Kind=List;Title=Halfyear;Values=1,2;Value=1", u"String", u"");
  ValueTreeRow* arbitrary = AddFormElement(context, root, u"Group", u"Group",
                                           u"Grouping=Horizontal;Title=Arbitrary period");
  AddFormElement(context, arbitrary, u"Button", u"SelectArbitraryPeriod",
                 u"Title=Arbitrary period");
  AddFormElement(context, arbitrary, u"Field", u"PeriodBegin", u"Title=s", u"String",
                 FormatYMDHMS(begin));
  AddFormElement(context, arbitrary, u"Field", u"PeriodEnd", u"Title=to", u"String",
                 FormatYMDHMS(end));

  // The whole tree must be built before this call, since it writes the elements from the root
  // down. The commands are written even when there is no root row.
  if (root != nullptr) WriteFormElement(context, root, answer_keys::kRoot);
  WriteCommandsToAnswer(context);
  return u"Period selection";
}

// Each branch only composes a candidate text and leaves it empty when a needed value is missing;
// the single check at the end then decides between the candidate and the current text.
AStr ChoosePeriod(const TWebContext& context, AStrView action, AStrView current) {
  const AStr year = context.GetQuestionParameter(u"p:Year");
  const AStr month = context.GetQuestionParameter(u"p:Month");
  const AStr day = context.GetQuestionParameter(u"p:Day");
  const AStr quarter = context.GetQuestionParameter(u"p:Quarter");
  const AStr halfYear = context.GetQuestionParameter(u"p:Halfyear");

  AStr chosen;
  if (action == u"SelectDay") {
    if (!year.empty() && !month.empty() && !day.empty()) {
      // The Month field posts a name, as MonthName wrote it, so it has to be turned into number
      // text first. The day is already two digits and is joined as posted.
      chosen = year + u"-" + MonthNumberText(context, month) + u"-" + day;
    }
  } else if (action == u"SelectMonth") {
    if (!year.empty() && !month.empty()) chosen = year + u"-" + MonthNumberText(context, month);
  } else if (action == u"SelectYear") {
    chosen = year;
  } else if (action == u"SelectQuarter") {
    // Only "1" to "4": any other digit after the year would read back as a month.
    if (!year.empty() && quarter.size() == 1 && quarter[0] >= u'1' && quarter[0] <= u'4') {
      chosen = year + u"-" + quarter;
    }
  } else if (action == u"SelectHalfYear") {
    // The half-years are written "I" and "II", as the period reader reads them.
    if (!year.empty() && halfYear == u"1") chosen = year + u"-I";
    // Any half-year other than "1" or "2" leaves the candidate empty, and so keeps the current
    // period.
    if (!year.empty() && halfYear == u"2") chosen = year + u"-II";
  } else if (action == u"SelectArbitraryPeriod") {
    const Type64 begin = TextToMomentOrEmpty(context.GetQuestionParameter(u"p:PeriodBegin"));
    const Type64 end = TextToMomentOrEmpty(context.GetQuestionParameter(u"p:PeriodEnd"));
    if (IsFilled(begin) && IsFilled(end)) {
      // Both moments are written as fourteen digits without separators, so the only "-" is the one
      // between them, as in "20240101000000-20240331235959".
      chosen = Format(begin, u"DF=yyyyMMddHHmmss") + u"-" + Format(end, u"DF=yyyyMMddHHmmss");
    }
  }
  // Only a text that reads back as a period is written: the owner's field never holds a period
  // that its pages would read as none.
  Type64 begin = EmptyMoment;
  Type64 end = EmptyMoment;
  // The two moments serve only as outputs of the trial reading and are dropped; what the caller
  // gets is always a text.
  if (chosen.empty() || !PeriodToMoments(chosen, begin, end)) return AStr(current);
  return chosen;
}

}  // namespace kovra
