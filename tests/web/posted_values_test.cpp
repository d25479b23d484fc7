// Posted form values: field values in the stored form of their type, ticked rows, links, the
// tab's own state, and what the tab then tells the context.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "runtime/exception.h"
#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

class PostedValues : public LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    tab_ = u"";
    Question();
  }
  // A new question of the same tab (the first makes the tab).
  void Question() {
    tab_ = Ask(u"S1", tab_);
    table_ = context_->CurrentTabProperties;
  }
  // Posts the parameters in order and applies them.
  void Post(std::initializer_list<std::pair<const char16_t*, const char16_t*>> parameters,
            int flag = 1) {
    for (const auto& [name, value] : parameters) context_->QuestionParameters->Add(value, name);
    EXPECT_EQ(context_->ApplyPostedValues(flag), 1);
  }
  void Row(AStrView property, AStrView value, AStrView ui = u"", AStrView type = u"") {
    SetTabProperty(table_, property, value, ui, type, u"");
  }
  AStr Value(AStrView property, AStrView ui = u"") { return GetTabProperty(table_, property, ui); }
  const ValueTreeRow* Find(AStrView property) { return FindPropertyRow(table_, property); }
  int64_t RowsNamed(AStrView property) {
    int64_t n = 0;
    for (int64_t i = 0; i < table_->RowCount(); ++i) {
      n += CellEquals((*table_->rows)[static_cast<size_t>(i)], names::Property, property) ? 1 : 0;
    }
    return n;
  }
  bool LogHas(AStrView text) {
    for (int64_t i = 0; i < LogCount(); ++i) {
      if (LogLine(i).find(text) != AStr::npos) return true;
    }
    return false;
  }

  AStr tab_;
  ValueTable* table_ = nullptr;
};

TEST_F(PostedValues, FieldValuesTakeTheStoredFormOfTheirType) {
  Row(u"Time", u"120000", u"", u"Time");
  Row(u"Begin", u"", u"", u"Date");
  Row(u"At", u"20240101000000", u"", u"DateTime");
  Row(u"Day", u"20240101", u"", u"Date");
  Row(u"Plain", u"old", u"", u"String");
  Post({{u"p:Period", u"2024"},
        {u"p:Time", u"12:00"},
        {u"p:Begin", u"01.02.2024"},
        {u"p:At", u"01.02.2024 10:11:12"},
        {u"p:Day", u"31.02.2024"},
        {u"p:Plain", u"new"}});
  const ValueTreeRow* period = Find(u"Period");  // a new row with empty UI, Type and Name
  ASSERT_NE(period, nullptr);
  EXPECT_EQ(CellText(period, names::Value), u"2024");
  EXPECT_EQ(CellText(period, names::UI), u"");
  EXPECT_EQ(CellText(period, names::Type), u"");
  EXPECT_EQ(Value(u"Time"), u"120000");        // 12:00 is what it holds
  EXPECT_EQ(Value(u"Begin"), u"01.02.2024");   // an empty row takes the text as posted
  EXPECT_EQ(Value(u"At"), u"20240201101112");
  EXPECT_EQ(Value(u"Day"), u"00010101");       // no such date: the empty date
  EXPECT_EQ(Value(u"Plain"), u"new");
  // The question parameter carries the stored form.
  EXPECT_EQ(context_->GetQuestionParameter(u"p:At"), u"20240201101112");

  Question();
  // The same text again changes nothing; another date is stored in the form of its type.
  Post({{u"p:Time", u"12:01"}, {u"p:Begin", u"01.02.2024"}});
  EXPECT_EQ(Value(u"Time"), u"120100");
  EXPECT_EQ(Value(u"Begin"), u"01.02.2024");
  Question();
  Post({{u"p:Begin", u"02.02.2024"}});
  EXPECT_EQ(Value(u"Begin"), u"20240202");
  Question();
  Post({{u"p:Time", u"9:5"}});
  EXPECT_EQ(Value(u"Time"), u"950000");
}

TEST_F(PostedValues, LongTextsGoToTheStore) {
  Row(u"Note", u"0", u"", u"Text");
  const int64_t before = context_->LongTextStore->Count();
  Post({{u"p:Note", u"a long\r\ntext"}});
  EXPECT_EQ(context_->LongTextStore->Count(), before + 1);
  EXPECT_EQ(context_->LongTextStore->values.back(), u"a long\r\ntext");
  EXPECT_EQ(context_->LongTextStore->presentations.back(), u"S1");
  EXPECT_EQ(Value(u"Note"), IntToString(before));
  EXPECT_EQ(context_->DefineTabProperty(u"Note", u"Text", u"", false, false), u"a long\r\ntext");
}

TEST_F(PostedValues, EverythingPostedStaysOverLaterQuestions) {
  context_->DefineTabProperty(u"Amount", u"Number", u"5", false, false);
  Post({{u"q", u"Catalog.Goods"}, {u"p:Amount", u"7"}, {u"sort", u"Name"}, {u"Memo", u"hello"}});
  // 2 000 names, fields and ticks in one question, then questions that post other things.
  Question();
  for (int i = 0; i < 2000; ++i) {
    context_->QuestionParameters->Add(IntToAStr(i), u"y" + IntToAStr(i));
    context_->QuestionParameters->Add(u"v" + IntToAStr(i), u"p:F" + IntToAStr(i));
    context_->QuestionParameters->Add(u"1", u"ch:Goods:k" + IntToAStr(i));
  }
  Post({});
  for (int i = 0; i < 40; ++i) {
    Question();
    context_->QuestionParameters->Add(u"1", u"x" + IntToAStr(i));
    Post({{u"findstr", u"abc"}});
  }
  EXPECT_EQ(Value(u"sort"), u"Name");
  EXPECT_EQ(Value(u"Memo"), u"hello");
  EXPECT_EQ(Value(u"y0"), u"0");
  EXPECT_EQ(Value(u"y1999"), u"1999");
  EXPECT_EQ(Value(u"F0"), u"v0");
  EXPECT_EQ(Value(u"F1999"), u"v1999");
  EXPECT_EQ(Value(u"Goods", u"k0"), u"1");
  EXPECT_EQ(Value(u"Goods", u"k1999"), u"1");
  EXPECT_EQ(Value(u"x0"), u"1");
  EXPECT_EQ(Value(u"x39"), u"1");
  EXPECT_EQ(context_->Question, u"Catalog.Goods");
  EXPECT_EQ(Value(u"Amount"), u"7");

  // A box left unticked makes no row; a tick posted again as "0" leaves its mark alone.
  const int64_t rows = table_->RowCount();
  Question();
  Post({{u"ch:Goods:k0", u"0"}, {u"ch:Goods:new", u""}, {u"ch:Other:k", u"0"}});
  EXPECT_EQ(table_->RowCount(), rows);
  EXPECT_EQ(Value(u"Goods", u"k0"), u"1");
}

TEST_F(PostedValues, TickedRowsReplaceTheGroupsMarks) {
  Row(u"Goods", u"1", u"old");
  Row(u"Other", u"1", u"kept");
  Post({{u"ch:Goods:all", u"1"}, {u"ch:Goods:5", u"1"}});
  EXPECT_EQ(Value(u"Goods", u"chall"), u"1");
  EXPECT_EQ(Value(u"Goods", u"old"), u"");
  EXPECT_EQ(Find(u"Goods") != nullptr, true);
  EXPECT_EQ(RowsNamed(u"Goods"), 2);  // "old" and "chall"; no row for 5
  EXPECT_EQ(Value(u"Other", u"kept"), u"1");

  Question();
  Post({{u"ch:Goods:a|b", u"1"}, {u"ch:Goods:c", u"1"}, {u"ch:Goods:d", u""}});
  EXPECT_EQ(context_->ListMarkedRows(u"Goods"), (StringList{u"a.b", u"c"}));
  EXPECT_EQ(Value(u"ch:Goods:d"), u"");  // an unticked box is no mark
}

TEST_F(PostedValues, TicksWithoutAKeyOrForAnUnknownTableDoNoHarm) {
  LogClear();
  Post({{u"ch:Goods:", u"1"}, {u"ch:NoKey", u"1"}, {u"ch:Ghost:7", u"1"}});
  EXPECT_TRUE(LogHas(u"No index defined for marked for table ch:Goods:"));
  EXPECT_EQ(RowsNamed(u"NoKey"), 0);
  EXPECT_EQ(RowsNamed(u"ch:NoKey"), 0);
  // A table the page does not have: the mark is kept under its name and no other table sees it.
  EXPECT_EQ(context_->ListMarkedRows(u"Ghost"), (StringList{u"7"}));
  EXPECT_TRUE(context_->ListMarkedRows(u"Goods").empty());
}

TEST_F(PostedValues, RowsOfTheListAreMarkedByTheirNumber) {
  Row(u"List", u"", u"r1");
  Row(u"List", u"", u"r2");
  Row(u"Plain", u"x");
  Post({{u"ch:List:1", u"1"}, {u"ch:List:2", u"1"}, {u"ch:List:99", u"1"}, {u"ch:List:x", u"1"}});
  EXPECT_EQ(Value(u"List", u"r1"), u"");
  EXPECT_EQ(Value(u"List", u"r2"), u"1");
  EXPECT_EQ(Value(u"Plain"), u"x");  // row 2 is no List row
}

TEST_F(PostedValues, LinksToObjectsAndToRowsOfTabs) {
  const AStr uuid = u"0f0e0d0c-0b0a-0908-0706-050403020100";
  // Row 1 of tab "7" of the session.
  context_->SetSessionTabProperty(u"Bob", u"S1", u"7", u"first", u"", u"");
  ValueTable* seven = context_->GetTabPropertiesTable(u"S1", u"7");
  SetTabProperty(seven, u"Ref", u"-", u"uuid-7", u"Document", u"Order");
  LogClear();
  Post({{u"rt:filter_Owner", (u"Catalog.Goods." + uuid).c_str()},
        {u"rt:x", u"rt.7.1"},
        {u"rt:y", u"rt.7.99"}});
  const ValueTreeRow* owner = Find(u"filter_Owner");
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(CellText(owner, names::Type), u"Catalog");
  EXPECT_EQ(CellText(owner, names::Name), u"Goods");
  EXPECT_EQ(CellText(owner, names::UI), uuid);
  EXPECT_EQ(CellText(owner, names::Value), u"-");
  const ValueTreeRow* x = Find(u"x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(CellText(x, names::Type), u"Document");
  EXPECT_EQ(CellText(x, names::Name), u"Order");
  EXPECT_EQ(CellText(x, names::UI), u"uuid-7");
  EXPECT_EQ(Find(u"y"), nullptr);
  EXPECT_TRUE(LogHas(u"Relative link not found rt.7.99"));

  Question();
  context_->QuestionParameters->Add(u"Catalog.Goods", u"rt:z");
  EXPECT_THROW(context_->ApplyPostedValues(1), Exception);
}

TEST_F(PostedValues, TheTabsOwnStateAndWhatTheContextReadsFromIt) {
  Post({{u"q", u"Catalog.Goods"}, {u"view", u"List"}, {u"page", u"Main"}, {u"sort", u"Code"},
        {u"login", u"Bob"}, {u"pwd", u"secret"}, {u"idq", u"S1"}, {u"update", u"1"},
        {u"empty", u""}});
  EXPECT_EQ(context_->GetAnswerParameterNumber(u"idps"), StrToNumber(tab_));
  EXPECT_EQ(Value(u"sort"), u"Code");
  for (const char16_t* key : {u"login", u"pwd", u"idq", u"idps", u"update", u"empty"}) {
    EXPECT_EQ(Find(key), nullptr) << AStrToUtf8(key);
  }
  EXPECT_EQ(context_->Question, u"Catalog.Goods");
  EXPECT_EQ(context_->CurrrentView, u"List");
  EXPECT_EQ(context_->CurrentPage, u"Main");

  // A later q does not change the tab's question; page remembers the page before.
  Question();
  context_->Question.clear();
  Post({{u"q", u"Document.Order"}, {u"page", u"Second"}, {u"sort", u""}});
  EXPECT_EQ(Value(u"q"), u"Catalog.Goods");
  EXPECT_EQ(context_->Question, u"Catalog.Goods");
  EXPECT_EQ(context_->PreviousPage, u"Main");
  EXPECT_EQ(context_->CurrentPage, u"Second");
  EXPECT_EQ(Value(u"sort"), u"");  // an existing row takes the empty value
  EXPECT_EQ(context_->FormListAsChoice, 0);
  Row(u"TabOwner", u"3");
  Question();
  Post({});
  EXPECT_EQ(context_->FormListAsChoice, 1);
}

TEST_F(PostedValues, NumberBoxesNotPostedAgainAreCleared) {
  Row(u"Flag", u"1", u"", u"Number");
  Row(u"Posted", u"1", u"", u"Number");
  Row(u"Text", u"1", u"", u"String");
  Post({{u"p:Posted", u"1"}});
  EXPECT_EQ(Value(u"Flag"), u"0");
  EXPECT_EQ(Value(u"Posted"), u"1");
  EXPECT_EQ(Value(u"Text"), u"1");
  Row(u"Flag", u"1", u"", u"Number");
  Question();
  Post({}, 0);  // a choice page's question keeps them
  EXPECT_EQ(Value(u"Flag"), u"1");
}

TEST_F(PostedValues, UpdateRestartsThePiecesButKeepsTheSort) {
  Row(u"pda:T", u"250");
  Row(u"pds:T", u"50");
  Row(u"pdsort:T", u"Code");
  context_->CurrentActions = u"Update";
  Post({{u"pdn:T", u"2"}});
  EXPECT_EQ(Value(u"pda:T"), u"");
  EXPECT_EQ(Value(u"pds:T"), u"");
  EXPECT_EQ(Value(u"pdn:T"), u"");
  EXPECT_EQ(Value(u"pdsort:T"), u"Code");
  context_->CurrentActions.clear();
  Question();
  Post({{u"pdn:T", u"2"}, {u"pds:T", u"-5"}});
  EXPECT_EQ(Value(u"pdn:T"), u"2");
  int64_t first = 0;
  EXPECT_EQ(context_->DefineDataTablePiece(u"T", 250, first), 99);  // the new total restarts
  EXPECT_EQ(first, 0);
}

TEST_F(PostedValues, MarksOfThePageLeftBehindAreDropped) {
  Row(u"page", u"Main");
  Row(u"TableMain", u"1", u"x");   // "Main" from the second character: dropped
  Row(u"MainTable", u"1", u"y");   // from the first: kept
  Row(u"LinkMain", u"1", u"z", u"Catalog");  // a typed row: kept
  Post({{u"page", u"Other"}});
  EXPECT_EQ(Value(u"TableMain", u"x"), u"");
  EXPECT_EQ(Value(u"MainTable", u"y"), u"1");
  EXPECT_EQ(Value(u"LinkMain", u"z"), u"1");

  // Not when the question posts marks.
  Row(u"page", u"Main");
  Row(u"TableMain", u"1", u"x");
  Question();
  context_->PreviousPage.clear();
  Post({{u"page", u"Other"}, {u"ch:Goods:1", u"1"}});
  EXPECT_EQ(Value(u"TableMain", u"x"), u"1");
}

}  // namespace
