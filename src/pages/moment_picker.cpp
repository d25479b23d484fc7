// The date and moment chooser page and the moment choice.
#include "pages/moment_picker.h"

#include "pages/month_number.h"
#include "pages/period_picker.h"
#include "runtime/builtins_dates.h"
#include "runtime/exception.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "web/answer_keys.h"
#include "web/form_tree.h"
#include "web/form_writer.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Lets a user choose a date in two separate steps. BuildMomentPickerPage draws buttons and lists
// from the tab's DefValue, and ChooseMoment later takes the pressed button's name as its action
// and reads the posted fields as "p:" parameters. The element names used by the first step are
// therefore a contract with the second, and renaming one means changing both. Inside the choice a
// refusal travels as EmptyMoment, which ChooseMoment turns into the unchanged current value.
AStr TwoDigits(int n) { return AStr(n < 10 ? u"0" : u"") + IntToAStr(n); }

// Two values mean that there is no moment: a zero Type64 and EmptyMoment.
bool IsFilled(Type64 moment) { return moment != 0 && moment != EmptyMoment; }

// A posted number made of one to four digits; -1 for anything else.
int PostedNumber(const TWebContext& context, AStrView name) {
  const AStr text = context.GetQuestionParameter(name);
  // The length limit keeps the cast to int in range, and the digit test below refuses signs,
  // blanks and points: "07" gives 7, while "-5" and "12345" give -1.
  if (text.empty() || text.size() > 4) return -1;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return -1;
  }
  return static_cast<int>(StrToNumber(text));
}

// The posted month name as its number (1 to 12); -1 when none was posted.
int PostedMonth(const TWebContext& context) {
  const AStr name = context.GetQuestionParameter(u"p:Month");
  if (name.empty()) return -1;
  // MonthNumberText answers "01" for a name it does not find, so an unknown month name counts as
  // January and only an empty one as missing.
  return static_cast<int>(StrToNumber(MonthNumberText(context, name)));
}

// The moment the action chooses; the empty moment when it chooses none. The calendar refuses a
// day the month lacks, which then chooses none.
Type64 ChosenMoment(const TWebContext& context, AStrView action) {
  if (action == u"SelectArbitraryMoment") {
    return TextToMomentOrEmpty(context.GetQuestionParameter(u"p:ArbitraryMoment"));
  }
  const bool begin = action.ends_with(u"Begin");
  if (!begin && !action.ends_with(u"End")) return EmptyMoment;
  // Cuts off the 5 characters of "Begin" or the 3 of "End", so "SelectMonthEnd" leaves the span
  // "SelectMonth".
  const AStrView span = action.substr(0, action.size() - (begin ? 5 : 3));
  const int year = PostedNumber(context, u"p:Year");
  if (year < 1) return EmptyMoment;
  try {
    // The year is settled before the month and day are read, so a year button works without them.
    if (span == u"SelectYear") {
      const Type64 first = DateYMD(year, 1, 1);
      return begin ? first : EndOfYear(first);
    }
    const int month = PostedMonth(context);
    if (month < 1) return EmptyMoment;
    if (span == u"SelectMonth") {
      const Type64 first = DateYMD(year, month, 1);
      // For 2023 and February the end is the last second of 28 February 2023; starting from day 1
      // means that the posted day plays no part.
      return begin ? first : EndOfMonth(first);
    }
    const int day = PostedNumber(context, u"p:Day");
    // A missing or malformed day arrives as -1, fails this test and falls through to the empty
    // moment.
    if (span == u"SelectDay" && day >= 1) {
      const Type64 first = DateYMD(year, month, day);
      return begin ? first : EndOfDay(first);
    }
  } catch (const Exception&) {
    // A day the month lacks (or a year the calendar does not hold): no moment.
  }
  return EmptyMoment;
}

}  // namespace

AStr BuildMomentPickerPage(TWebContext& context, AStrView kind) {
  Type64 moment = CurrentDate();
  if (context.CurrentTabProperties != nullptr) {
    // With a tab, an unreadable DefValue gives the empty moment and not the current date; the year
    // list then falls back to the current year and the month list to the first month.
    moment = TextToMomentOrEmpty(GetTabProperty(context.CurrentTabProperties, u"DefValue", u""));
  }
  const bool date = kind == u"Date";
  const AStr title = date ? u"Select date" : u"Select moment";
  ValueTreeRow* root = context.RootFormRow;
  if (root != nullptr) root->SetS(names::Properties, u"Grouping=Vertical;Title=" + title + u":");

  AStr value = FormatYMDHMS(moment);
  // A date keeps only the first ten characters, which drops the time of day.
  if (date) value = value.substr(0, 10);
  const bool filled = IsFilled(moment);
  const int thisYear = Year(CurrentDate());
  const int year = filled ? Year(moment) : thisYear;

  AddFormElement(context, root, u"Decoration", u"Decoration", u"Title=Current value: " + value);
  ValueTreeRow* columns = AddFormElement(context, root, u"Group", u"Group3", u"Grouping=Horizontal");
  ValueTreeRow* days = AddFormElement(context, columns, u"Group", u"Group8", u"Grouping=Vertical");
  AddFormElement(context, days, u"Button", u"SelectDayBegin", u"Title=Beginning day");
  AddFormElement(context, days, u"Button", u"SelectDayEnd", u"Title=End day");
  AddFormElement(context, days, u"Field", u"Day",
                 u"Kind=List;Title=_;Values=" + DayList() + u";Value=" + TwoDigits(Day(moment)));
  ValueTreeRow* months = AddFormElement(context, columns, u"Group", u"Group7", u"Grouping=Vertical");
  AddFormElement(context, months, u"Button", u"SelectMonthBegin", u"Title=Beginning month");
  AddFormElement(context, months, u"Button", u"SelectMonthEnd", u"Title=End month");
  // The list posts a month name back, and PostedMonth looks it up by exact text, so the names
  // offered here must match the context's MonthNames.
  AddFormElement(context, months, u"Field", u"Month",
                 u"Kind=List;Title=_;Values=" + MonthName(context, 0) + u";Value=" +
                     MonthName(context, filled ? Month(moment) : 1));
  ValueTreeRow* years = AddFormElement(context, columns, u"Group", u"Group4", u"Grouping=Vertical");
  AddFormElement(context, years, u"Button", u"SelectYearBegin", u"Title=Beginning year");
  AddFormElement(context, years, u"Button", u"SelectYearEnd", u"Title=End year");
  // The list starts 20 years before the shown year and ends 3 after the current one: a value in
  // 2010 seen in 2025 gives 1990 to 2028.
  AddFormElement(context, years, u"Field", u"Year",
                 u"Kind=List;Title=_;Values=" + YearList(year - 20, thisYear + 3) + u";Value=" +
                     YearText(year));  // as the list writes it, so a year before 1000 is found there
  ValueTreeRow* arbitrary = AddFormElement(
      context, root, u"Group", u"Group",
      AStr(u"Grouping=Horizontal;Title=") +
          (date ? u"Arbitrary date" : u"Arbitrary point in time"));
  AddFormElement(context, arbitrary, u"Button", u"SelectArbitraryMoment", u"Title=Select");
  AddFormElement(context, arbitrary, u"Field", u"ArbitraryMoment", u"Title=_", u"String", value);

  if (root != nullptr) WriteFormElement(context, root, answer_keys::kRoot);
  WriteCommandsToAnswer(context);
  return title;
}

AStr ChooseMoment(const TWebContext& context, AStrView action, AStrView type, AStrView current) {
  const Type64 moment = ChosenMoment(context, action);
  if (!IsFilled(moment)) return AStr(current);
  // For "Date" the time is not written, so SelectDayBegin and SelectDayEnd store the same text,
  // such as "20230228"; other types keep them apart as "20230228000000" and "20230228235959".
  return Format(moment, type == u"Date" ? u"DF=yyyyMMdd" : u"DF=yyyyMMddHHmmss");
}

}  // namespace kovra
