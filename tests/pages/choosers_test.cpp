// The choosers: arbitrary periods read back, the period and moment choices by button, the value
// type groups, and the choosers opened, reused and applied through the answer engine, with the
// choices that a posted page or mark may not make.
#include <gtest/gtest.h>

#include "pages/field_selection.h"
#include "pages/moment_picker.h"
#include "pages/period_picker.h"
#include "pages_test_support.h"
#include "runtime/builtins_dates.h"
#include "web/dispatcher.h"
#include "web/periods.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::PagesTest;
using kovra::testing::Params;

namespace {

TEST(ArbitraryPeriod, TwoMomentsOfFourteenDigits) {
  const struct {
    const char16_t* text;
    bool period;
    Type64 begin;
    Type64 end;
  } cases[] = {
      {u"20240301000000-20240315235959", true, DateYMDHMS(2024, 3, 1, 0, 0, 0),
       DateYMDHMS(2024, 3, 15, 23, 59, 59)},
      {u"20240301101010-20240301101010", true, DateYMDHMS(2024, 3, 1, 10, 10, 10),
       DateYMDHMS(2024, 3, 1, 10, 10, 10)},
      // Begin after end, a day the month lacks, a part that is no number, a wrong separator.
      {u"20240315000000-20240301000000", false, EmptyMoment, EmptyMoment},
      {u"20240230000000-20240301000000", false, EmptyMoment, EmptyMoment},
      {u"2024030100000x-20240315235959", false, EmptyMoment, EmptyMoment},
      {u"20240301000000+20240315235959", false, EmptyMoment, EmptyMoment},
      {u"20240301000000-2024031523595", false, EmptyMoment, EmptyMoment},
  };
  for (const auto& c : cases) {
    Type64 begin = 0;
    Type64 end = 0;
    EXPECT_EQ(PeriodToMoments(c.text, begin, end), c.period) << AStrToUtf8(c.text);
    EXPECT_EQ(begin, c.begin) << AStrToUtf8(c.text);
    EXPECT_EQ(end, c.end) << AStrToUtf8(c.text);
  }
}

class Choosers : public PagesTest {
 protected:
  // The question's posted values, for the choices read directly.
  void Post(Params params) {
    context().QuestionParameters->Clear();
    for (const auto& [name, value] : params) context().QuestionParameters->Add(value, name);
  }
  ValueTreeRow* OwnerRow(const std::string& tab, AStrView field) {
    return FindPropertyRow(context().GetTabPropertiesTable(kSession, Utf8ToAStr(tab)), field);
  }
  std::string Cell(const std::string& tab, AStrView field, Type64 column) {
    return AStrToUtf8(CellText(OwnerRow(tab, field), column));
  }
  // An owner tab showing Document.Sale with a field of the type, name and offered types.
  std::string OwnerWithField(AStrView field, AStrView type, AStrView name, AStrView offered,
                             const std::u16string& login = u"Administrator") {
    Answer(As(login, {{u"q", u"Document.Sale"}}));
    const std::string owner = Value("idps");
    SetTabPropertyRow(context().GetTabPropertiesTable(kSession, Utf8ToAStr(owner)), field, u"",
                      u"", type, name, offered);
    return owner;
  }
  // An owner tab whose field of the type holds the stored value, and the field's chooser asked
  // by the Administrator.
  std::string OwnerAskingAChooser(AStrView field, AStrView type, AStrView offered, AStrView stored) {
    const std::string owner = OwnerWithField(field, type, u"", offered);
    SetTabPropertyRow(context().GetTabPropertiesTable(kSession, Utf8ToAStr(owner)), field, stored, u"", type, u"",
                      u"");
    Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:" + AStr(field)}}));
    return owner;
  }
  // True when the answered list field offers the value among its items (":1", ":2", ...).
  bool ListOffers(const std::string& list, const std::string& value) {
    for (int i = 1;; ++i) {
      const std::string item = Value(list + ":" + std::to_string(i));
      if (item.empty()) return false;
      if (item == value) return true;
    }
  }
};

TEST_F(Choosers, PeriodChoiceByButton) {
  const struct {
    const char16_t* action;
    Params posted;
    const char* chosen;  // "=" for the current value unchanged
  } cases[] = {
      {u"SelectDay", {{u"p:Year", u"2024"}, {u"p:Month", u"May"}, {u"p:Day", u"07"}}, "2024-05-07"},
      {u"SelectMonth", {{u"p:Year", u"2024"}, {u"p:Month", u"May"}, {u"p:Day", u"07"}}, "2024-05"},
      {u"SelectYear", {{u"p:Year", u"2024"}, {u"p:Month", u"May"}}, "2024"},
      {u"SelectQuarter", {{u"p:Year", u"2024"}, {u"p:Quarter", u"2"}}, "2024-2"},
      {u"SelectHalfYear", {{u"p:Year", u"2024"}, {u"p:Halfyear", u"1"}}, "2024-I"},
      {u"SelectHalfYear", {{u"p:Year", u"2024"}, {u"p:Halfyear", u"2"}}, "2024-II"},
      {u"SelectArbitraryPeriod",
       {{u"p:PeriodBegin", u"2024-03-01 00:00:00"}, {u"p:PeriodEnd", u"15.03.2024"}},
       "20240301000000-20240315000000"},
      // Missing values, and texts that would not read back as the period chosen.
      {u"SelectMonth", {{u"p:Month", u"May"}}, "="},
      {u"SelectDay", {{u"p:Year", u"2024"}, {u"p:Month", u"February"}, {u"p:Day", u"30"}}, "="},
      {u"SelectDay", {{u"p:Year", u"2024"}, {u"p:Month", u"May"}, {u"p:Day", u"7"}}, "="},
      {u"SelectQuarter", {{u"p:Year", u"2024"}, {u"p:Quarter", u"5"}}, "="},
      {u"SelectHalfYear", {{u"p:Year", u"2024"}, {u"p:Halfyear", u"3"}}, "="},
      {u"SelectYear", {{u"p:Year", u"24"}}, "="},
      {u"SelectArbitraryPeriod",
       {{u"p:PeriodBegin", u"2024-03-15"}, {u"p:PeriodEnd", u"2024-03-01"}}, "="},
      {u"SelectArbitraryPeriod", {{u"p:PeriodBegin", u"2024-03-15"}}, "="},
      {u"Select", {{u"p:Year", u"2024"}}, "="},
  };
  for (const auto& c : cases) {
    Post(c.posted);
    const AStr chosen = ChoosePeriod(context(), c.action, u"2001");
    const std::string expected = std::string(c.chosen) == "=" ? "2001" : c.chosen;
    EXPECT_EQ(AStrToUtf8(chosen), expected) << AStrToUtf8(c.action);
    Type64 begin = 0;
    Type64 end = 0;
    EXPECT_TRUE(PeriodToMoments(chosen, begin, end)) << AStrToUtf8(chosen);
  }
  EXPECT_EQ(AStrToUtf8(MonthName(context(), 5)), "May");
  EXPECT_EQ(MonthName(context(), 0), MonthName(context(), 13));
  EXPECT_EQ(AStrToUtf8(MonthName(context(), 0)).substr(0, 17), "January,February,");
}

TEST_F(Choosers, PeriodChooserShowsTheFieldsPeriod) {
  const struct {
    const char16_t* stored;
    const char* shown;
    const char* year;
    const char* firstYear;
  } cases[] = {
      {u"2024", "Current period: 01.01.2024 - 31.12.2024", "2024", "2004"},
      // A year before 1000: the list writes it as the field's value does, so the list shows it.
      {u"0999", "Current period: 01.01.0999 - 31.12.0999", "0999", "0979"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.stored));
    const std::string owner = OwnerAskingAChooser(u"Span", u"Period", u"", c.stored);
    EXPECT_EQ(Text(), "Period selection");
    EXPECT_EQ(Value("g:0"), c.shown);
    EXPECT_EQ(Value("g:2:1:0:v"), "31");
    EXPECT_EQ(Value("g:2:1:1:v"), "December");
    EXPECT_EQ(Value("g:2:1:2:v"), c.year);
    EXPECT_EQ(Value("g:2:1:2:1"), c.firstYear);
    EXPECT_TRUE(ListOffers("g:2:1:2", c.year));
    EXPECT_EQ(Value("b:0:v"), "Select");
    EXPECT_EQ(Value("b:1:v"), "Cancel");
    // "Select" itself leaves the period as it was.
    Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(Value("idps"))}, {u"action", u"Select"}}));
    EXPECT_EQ(Value("idps"), owner);
    EXPECT_EQ(Cell(owner, u"Span", names::Value), AStrToUtf8(c.stored));
  }
}

TEST_F(Choosers, MomentChoiceByButton) {
  const Params may7 = {{u"p:Year", u"2024"}, {u"p:Month", u"May"}, {u"p:Day", u"07"}};
  const struct {
    const char16_t* action;
    const char16_t* type;
    Params posted;
    const char* chosen;
  } cases[] = {
      {u"SelectDayBegin", u"DateTime", may7, "20240507000000"},
      {u"SelectDayEnd", u"DateTime", may7, "20240507235959"},
      {u"SelectMonthBegin", u"Moment", may7, "20240501000000"},
      {u"SelectMonthEnd", u"Moment", may7, "20240531235959"},
      {u"SelectYearBegin", u"DateTime", may7, "20240101000000"},
      {u"SelectYearEnd", u"DateTime", may7, "20241231235959"},
      {u"SelectDayEnd", u"Date", may7, "20240507"},
      {u"SelectArbitraryMoment", u"DateTime", {{u"p:ArbitraryMoment", u"2024-05-07 10:11:12"}},
       "20240507101112"},
      {u"SelectArbitraryMoment", u"Date", {{u"p:ArbitraryMoment", u"07.05.2024"}}, "20240507"},
      // A day the month lacks, missing or unreadable values, and other actions write nothing.
      {u"SelectDayEnd", u"Date",
       {{u"p:Year", u"2023"}, {u"p:Month", u"February"}, {u"p:Day", u"29"}}, "="},
      {u"SelectDayBegin", u"DateTime", {{u"p:Year", u"2024"}, {u"p:Month", u"May"}}, "="},
      {u"SelectMonthBegin", u"DateTime", {{u"p:Year", u"x"}, {u"p:Month", u"May"}}, "="},
      {u"SelectYearEnd", u"DateTime", {}, "="},
      {u"SelectArbitraryMoment", u"DateTime", {{u"p:ArbitraryMoment", u"soon"}}, "="},
      {u"Select", u"DateTime", may7, "="},
  };
  for (const auto& c : cases) {
    Post(c.posted);
    const std::string expected = std::string(c.chosen) == "=" ? "old" : c.chosen;
    EXPECT_EQ(AStrToUtf8(ChooseMoment(context(), c.action, c.type, u"old")), expected)
        << AStrToUtf8(c.action) << " " << AStrToUtf8(c.type);
  }
}

TEST_F(Choosers, MomentChooserWritesTheFieldInItsStoredForm) {
  const std::string owner = OwnerWithField(u"Due", u"Date", u"", u"Date");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:Due"}}));
  EXPECT_EQ(Text(), "Select date");
  const std::string chooser = Value("idps");
  EXPECT_EQ(Value("g:0"), "Current value: 0001-01-01");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(chooser)},
                               {u"action", u"SelectDayEnd"},
                               {u"p:Year", u"2024"},
                               {u"p:Month", u"May"},
                               {u"p:Day", u"07"}}));
  EXPECT_EQ(Value("idps"), owner);
  EXPECT_EQ(Cell(owner, u"Due", names::Value), "20240507");
  EXPECT_EQ(Cell(owner, u"Due", names::Type), "Date");

  // Reopened, the chooser shows the stored date.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:Due"}}));
  EXPECT_EQ(Value("idps"), chooser);
  EXPECT_EQ(Value("g:0"), "Current value: 2024-05-07");
}

// The day, month and year lists answer the field's date (01 / January / this year for an empty
// field; a year before 1000 as its list writes it), and a button pressed with the lists as
// answered stores the date they show; reopened, the lists show the stored date, not the values
// posted earlier.
TEST_F(Choosers, MomentChooserListsShowTheFieldsDate) {
  const std::string thisYear = std::to_string(Year(CurrentDate()));
  const struct {
    const char16_t* stored;
    const char* day;
    const char* month;
    const char* year;
    std::string monthBegin;  // what "Beginning month" stores
  } cases[] = {
      {u"20240507101112", "07", "May", "2024", "20240501000000"},
      {u"", "01", "January", thisYear.c_str(), thisYear + "0101000000"},
      {u"09991231000000", "31", "December", "0999", "09991201000000"},
  };
  const char* const lists[] = {"g:1:0:2", "g:1:1:2", "g:1:2:2"};  // Day, Month, Year
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.stored));
    const std::string owner = OwnerAskingAChooser(u"Due", u"DateTime", u"DateTime", c.stored);
    ASSERT_EQ(Text(), "Select moment");
    const std::string chooser = Value("idps");
    EXPECT_EQ(Value("g:1:0:2:n") + Value("g:1:1:2:n") + Value("g:1:2:2:n"), "p:Dayp:Monthp:Year");
    EXPECT_EQ(Value("g:1:0:2:v"), c.day);
    EXPECT_EQ(Value("g:1:1:2:v"), c.month);
    EXPECT_EQ(Value("g:1:2:2:v"), c.year);
    EXPECT_TRUE(ListOffers("g:1:2:2", c.year));

    // The client posts every list as answered.
    Params pressed = {{u"idps", Utf8ToAStr(chooser)}, {u"action", u"SelectMonthBegin"}};
    for (const char* list : lists) {
      pressed.emplace_back(Utf8ToAStr(Value(std::string(list) + ":n")), Utf8ToAStr(Value(std::string(list) + ":v")));
    }
    Answer(As(u"Administrator", pressed));
    EXPECT_EQ(Value("idps"), owner);
    EXPECT_EQ(Cell(owner, u"Due", names::Value), c.monthBegin);

    Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:Due"}}));
    EXPECT_EQ(Value("idps"), chooser);
    EXPECT_EQ(Value("g:1:0:2:v"), "01");
    EXPECT_EQ(Value("g:1:1:2:v"), c.month);
    EXPECT_EQ(Value("g:1:2:2:v"), c.year);
  }
}

TEST_F(Choosers, ValueTypeGroups) {
  WriteProfile(u"Buyers", {{u"Catalog", u"Items"}, {u"Catalog", u"Units"}, {u"Document", u""}});
  AddLogin(u"Ann", u"ann", u"1", u"Buyers", u"");
  const auto groups = [this](const std::u16string& login, AStrView offered) {
    Answer(As(login, {{u"q", u"Menu"}}));
    std::string out;
    for (const ValueTypeGroup& group : ValueTypeGroups(context(), offered)) {
      out += AStrToUtf8(group.first) + ":";
      for (const AStr& name : group.second) out += " " + AStrToUtf8(name);
      out += "\n";
    }
    return out;
  };
  EXPECT_EQ(groups(u"Ann", u"Number,String,Date,Boolean,Catalog.Items"),
            "Base: Number String Moment Boolean\nCatalog: Items\n");
  EXPECT_EQ(groups(u"Ann", u"DateTime,Moment"), "Base: Moment\n");
  // A bare kind: the objects the profile lists, or, granted as a whole, every counted object.
  EXPECT_EQ(groups(u"Ann", u"Catalog,Document"), "Catalog: Items Units\nDocument: Sale\n");
  EXPECT_EQ(groups(u"Administrator", u"Catalog"), "Catalog: Goods\n");
  EXPECT_EQ(groups(u"Sam", u"Enum"), "Enum:\n");
}

TEST_F(Choosers, TypeChosenOnTheValueTypePage) {
  const std::string owner =
      OwnerWithField(u"Client", u"Catalog", u"Goods", u"Catalog.Goods,Catalog.Stores,Number");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"seltype:Client"}}));
  EXPECT_EQ(Text(), "Select value type:");
  const std::string chooser = Value("idps");
  EXPECT_NE(chooser, owner);
  EXPECT_TRUE(Lines("b:").find("=SelectType\n") != std::string::npos);
  EXPECT_TRUE(AnswerMentions("Stores"));

  // A page the value type page never offered, a type of no group, a base group without a type:
  // nothing is written.
  for (const Params& forged :
       {Params{{u"page", u"Enum"}, {u"ch:Types:Colours", u"1"}},
        Params{{u"page", u"Catalog"}, {u"ch:Types:Secret", u"1"}},
        Params{{u"page", u"Base"}}}) {
    Params params = {{u"idps", Utf8ToAStr(chooser)}, {u"action", u"SelectType"}};
    params.insert(params.end(), forged.begin(), forged.end());
    Answer(As(u"Administrator", params));
    EXPECT_EQ(Value("idps"), owner);
    EXPECT_EQ(Cell(owner, u"Client", names::Type), "Catalog");
    EXPECT_EQ(Cell(owner, u"Client", names::Name), "Goods");
  }

  // The type marked on the open page: its group and name.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"seltype:Client"}}));
  EXPECT_EQ(Value("idps"), chooser);
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(chooser)},
                               {u"action", u"SelectType"},
                               {u"page", u"Catalog"},
                               {u"ch:Types:Stores", u"1"}}));
  EXPECT_EQ(Value("idps"), owner);
  EXPECT_EQ(Cell(owner, u"Client", names::Type), "Catalog");
  EXPECT_EQ(Cell(owner, u"Client", names::Name), "Stores");
  // The offered types stay with the field.
  EXPECT_EQ(Cell(owner, u"Client", names::TypesForChoose), "Catalog.Goods,Catalog.Stores,Number");

  // A base type is the field's type itself.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"seltype:Client"}}));
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(chooser)},
                               {u"action", u"SelectType"},
                               {u"page", u"Base"},
                               {u"ch:Types:Number", u"1"}}));
  EXPECT_EQ(Cell(owner, u"Client", names::Type), "Number");
  EXPECT_EQ(Cell(owner, u"Client", names::Name), "");
}

TEST_F(Choosers, ChooserOfObjectsOpensOnlyForALoginThatMayReadThem) {
  // Sam may open the catalog of stores (through the subsystem Stock), not the secret one.
  WriteProfile(u"Sellers2", {{u"Document", u"Sale"}, {u"Catalog", u"Stores"}});
  AddLogin(u"Tom", u"", u"1", u"Sellers2", u"");
  const std::string owner = OwnerWithField(u"Store", u"Catalog", u"Stores", u"", u"Tom");
  // A posted link sets the field's type to an object Tom may not read.
  Answer(As(u"Tom", {{u"idps", Utf8ToAStr(owner)},
                     {u"rt:Store", u"Catalog.Secret.7c9e6679-7425-40de-944b-e07fc1f90ae7"},
                     {u"action", u"select:Store"}}));
  EXPECT_EQ(Value("idps"), owner);
  EXPECT_EQ(Value("e:0"), "Catalog.Secret Not available to user Tom");
  EXPECT_EQ(context().FormListAsChoice, 0);
  // Nothing recorded a chooser tab for it.
  EXPECT_EQ(AStrToUtf8(context().GetSessionWideProperty(kGrantedTabOwnerPrefix + Utf8ToAStr(owner))),
            "");

  // A tab that claims an owner by a posted TabOwner and asks a chooser of an object its login
  // may not read: the refused opening records no chooser, so the claim grants nothing.
  Answer(As(u"Tom", {{u"q", u"Catalog.Secret"},
                     {u"idps", u"77"},
                     {u"TabOwner", Utf8ToAStr(owner)},
                     {u"action", u"select:Nothing"}}));
  EXPECT_EQ(Text(), "Catalog.Secret Not available to user Tom");
  EXPECT_EQ(AStrToUtf8(context().GetSessionWideProperty(kGrantedTabOwnerPrefix + AStr(u"77"))), "");

  // The field's own type opens.
  SetTabPropertyRow(context().GetTabPropertiesTable(kSession, Utf8ToAStr(owner)), u"Store", u"",
                    u"", u"Catalog", u"Stores", u"");
  Answer(As(u"Tom", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:Store"}}));
  EXPECT_NE(Value("idps"), owner);
  EXPECT_EQ(context().FormListAsChoice, 1);
}

TEST_F(Choosers, ReusedChooserTabAndItsRecord) {
  const std::string owner = OwnerWithField(u"Due", u"Period", u"", u"");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:Due"}}));
  const std::string chooser = Value("idps");
  const auto granted = [this](const std::string& tab) {
    return AStrToUtf8(context().GetSessionWideProperty(kGrantedTabOwnerPrefix + Utf8ToAStr(tab))) +
           "|" +
           AStrToUtf8(context().GetSessionWideProperty(kGrantedChoicePrefix + Utf8ToAStr(tab)));
  };
  EXPECT_EQ(granted(chooser), owner + "|Period.");

  // The same field again: the same tab, recorded again; a type chooser of it is another tab.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:Due"}}));
  EXPECT_EQ(Value("idps"), chooser);
  EXPECT_EQ(granted(chooser), owner + "|Period.");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"seltype:Due"}}));
  const std::string typeChooser = Value("idps");
  EXPECT_NE(typeChooser, chooser);
  EXPECT_EQ(granted(typeChooser), owner + "|Type.");

  // A posted chooser number naming the owner tab itself opens a tab of its own: the owner never
  // becomes a chooser of itself.
  Answer(As(u"Administrator",
            {{u"idps", Utf8ToAStr(owner)}, {u"p:select", Utf8ToAStr(owner)}, {u"action", u"select:Due"}}));
  const std::string fresh = Value("idps");
  EXPECT_NE(fresh, owner);
  EXPECT_EQ(granted(owner), "|");
  EXPECT_EQ(granted(fresh), owner + "|Period.");
  EXPECT_EQ(Text(), "Period selection");
}

}  // namespace
