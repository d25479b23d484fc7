// A page written, its fields posted back with new values and marks, and the page built again:
// the posted values and marks are what the second page shows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "answer_test_support.h"
#include "runtime/unique_strings.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::AnswerList;
using kovra::testing::AnswerOf;
using kovra::testing::AnswerValue;
using kovra::testing::LoadedContext;

namespace {

class PostedRoundTrip : public LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    settings_ = NewValueTable(u"Property,Value,Type");
    for (const auto& [property, value, type] :
         {std::tuple{u"Color", u"green", u"String"}, std::tuple{u"Weight", u"5", u"Number"}}) {
      ValueTreeRow* row = AppendTableRow(settings_);
      SetCellText(row, names::Property, property);
      SetCellText(row, names::Value, value);
      SetCellText(row, names::Type, type);
    }
    goods_ = NewValueTable(u"Ref,Code,Name");
    for (const auto& [ref, code, name] :
         {std::tuple{u"a1", u"001", u"Nail"}, std::tuple{u"a2", u"002", u"Screw"},
          std::tuple{u"a.3", u"003", u"Bolt"}}) {
      ValueTreeRow* row = AppendTableRow(goods_);
      SetCellText(row, names::Ref, ref);
      row->SetSByName(u"Code", code);
      SetCellText(row, names::Name, name);
    }
  }
  void TearDown() override {
    LoadedContext::TearDown();  // the page's tables go before the tables they show
    DeleteObject1C(settings_);
    DeleteObject1C(goods_);
  }

  // One question of the tab: the posted parameters taken in, the page built and written.
  void Question(const char16_t* action,
                std::initializer_list<std::pair<const char16_t*, const char16_t*>> posted) {
    tab_ = Ask(u"S1", tab_);
    context_->CurrentActions = action;
    context_->AnswerParameters->Clear();
    context_->QuestionParameters->Add(u"Catalog.Goods", u"q");
    for (const auto& [name, value] : posted) context_->QuestionParameters->Add(value, name);
    context_->ApplyPostedValues(1);
    BuildPage();
  }
  void BuildPage() {
    BeginFormPage(*context_, u"Title=Goods");
    ValueTreeRow* root = context_->RootFormRow;
    AddFormElement(*context_, root, u"Field", u"Comment", u"Title=Comment", u"String", u"none");
    AddPropertiesTable(*context_, root, u"Table", u"Settings", u"ColumnUI=Property;WithoutMarked=1",
                       settings_, u"Property,Value", u"");
    AddTableElement(*context_, root, u"Table", u"Goods", u"ColumnUI=Ref", goods_, u"Code,Name",
                    u"");
    FinishFormPage(*context_, u"Form", u"Catalog", u"Goods");
  }
  // The value written for the posted name, found through the ":n" key that carries it.
  std::string ValueOfPosted(const std::string& posted) {
    for (const auto& [key, value] : AnswerOf(*context_)) {
      if (value == posted && key.size() > 2 && key.compare(key.size() - 2, 2, ":n") == 0) {
        return AnswerValue(*context_, key.substr(0, key.size() - 2) + ":v");
      }
    }
    return "<no field>";
  }
  std::string Value(const std::string& name) { return AnswerValue(*context_, name); }
  // The value of a key below the table of that name (the table's index on the page depends on
  // the buttons the page shows).
  std::string InTable(const std::string& table, const std::string& rest) {
    for (const auto& [key, value] : AnswerOf(*context_)) {
      if (value == table && key.size() > 2 && key.compare(key.size() - 2, 2, ":n") == 0) {
        return Value(key.substr(0, key.size() - 2) + rest);
      }
    }
    return "<no table>";
  }

  AStr tab_;
  ValueTable* settings_ = nullptr;
  ValueTable* goods_ = nullptr;
};

TEST_F(PostedRoundTrip, PostedValuesAndMarksShowOnThePageBuiltAgain) {
  // The settings table opened for editing.
  Question(u"ChangeSettings", {});
  EXPECT_EQ(ValueOfPosted("p:Comment"), "none");
  EXPECT_EQ(ValueOfPosted("p:Settings:Value:Color"), "green");
  EXPECT_EQ(ValueOfPosted("p:Settings:Value:Weight"), "5");
  EXPECT_EQ(InTable("Goods", ":1:0:ch"), "Goods:a1");
  EXPECT_EQ(InTable("Goods", ":2:0:ch"), "Goods:a2");
  EXPECT_EQ(InTable("Goods", ":3:0:ch"), "Goods:a|3");

  // The browser sends every field back, with what the user typed and ticked, and the table's
  // write command.
  Question(u"WriteSettings", {{u"p:Comment", u"checked twice"},
                              {u"p:Settings:Value:Color", u"red"},
                              {u"p:Settings:Value:Weight", u"7"},
                              {u"ch:Goods:a2", u"1"},
                              {u"ch:Goods:a|3", u"1"}});
  EXPECT_EQ(ValueOfPosted("p:Comment"), "checked twice");
  EXPECT_EQ(InTable("Settings", ":1:1"), "red");  // written: shown as plain cells
  EXPECT_EQ(InTable("Settings", ":2:1"), "7");
  EXPECT_EQ(InTable("Goods", ":1:0:ch"), "Goods:a1");
  EXPECT_EQ(InTable("Goods", ":2:0:co"), "Goods:a2");
  EXPECT_EQ(InTable("Goods", ":3:0:co"), "Goods:a|3");
  EXPECT_EQ(context_->ListMarkedRows(u"Goods"), (StringList{u"a2", u"a.3"}));
  EXPECT_EQ(context_->Question, u"Catalog.Goods");

  // Editing again shows the written values; the next post unticks a2 (its box is not sent) and
  // ticks every row.
  Question(u"ChangeSettings",
           {{u"p:Comment", u"checked twice"}, {u"ch:Goods:a|3", u"1"}, {u"ch:Goods:all", u"1"}});
  EXPECT_EQ(ValueOfPosted("p:Settings:Value:Color"), "red");
  EXPECT_EQ(ValueOfPosted("p:Settings:Value:Weight"), "7");
  EXPECT_EQ(InTable("Goods", ":0:0:co"), "Goods:all");
  EXPECT_EQ(InTable("Goods", ":2:0:ch"), "Goods:a2");
  EXPECT_EQ(InTable("Goods", ":3:0:ch"), "Goods:a|3");  // all rows marked: each row box stays plain
  EXPECT_EQ(context_->ListMarkedRows(u"Goods"), (StringList{u"a.3", u"chall"}));
}

TEST_F(PostedRoundTrip, PostsForFieldsAndTablesThePageLacksChangeNothingOnIt) {
  Question(u"ChangeSettings", {});
  Question(u"ChangeSettings", {{u"p:Comment", u"x"}, {u"ch:Goods:a1", u"1"}});
  const AnswerList plain = AnswerOf(*context_);
  // A second tab with the same page, and posts for a field and a table it does not have.
  tab_.clear();
  Question(u"ChangeSettings", {});
  Question(u"ChangeSettings", {{u"p:Comment", u"x"}, {u"ch:Goods:a1", u"1"}, {u"p:Ghost", u"boo"},
            {u"ch:Ghost:a2", u"1"}, {u"ch:Ghost:all", u"1"}, {u"p:Settings:Value:Nothing", u"1"}});
  AnswerList ghosted = AnswerOf(*context_);
  // The pages differ only in their tab id.
  auto withoutTab = [](AnswerList list) {
    AnswerList kept;
    for (auto& entry : list) {
      if (entry.first == "idps") continue;
      const size_t at = entry.second.find("idps=");
      if (at != std::string::npos) entry.second.replace(at, 6, "idps=?");
      kept.push_back(entry);
    }
    return kept;
  };
  EXPECT_EQ(withoutTab(ghosted), withoutTab(plain));
  EXPECT_TRUE(context_->ListMarkedRows(u"Goods") == StringList{u"a1"});
}

TEST_F(PostedRoundTrip, UnusablePostedPiecesShowTheFirstPiece) {
  context_->CountRowsPerOnePieceData = 2;  // the three goods take two pieces
  Question(u"", {});
  EXPECT_EQ(InTable("Goods", ":1:0:ch"), "Goods:a1");
  EXPECT_EQ(InTable("Goods", ":3:t"), "<absent>");
  Question(u"", {{u"pdn:Goods", u"1"}});
  EXPECT_EQ(InTable("Goods", ":1:0:ch"), "Goods:a|3");  // the second piece: the third row

  struct Case {
    const char16_t* number;
    const char16_t* size;
  } cases[] = {
      {u"9223372036854775807", u""},
      {u"4611686018427387904", u"2"},
      {u"99999999999999999999999", u"99999999999999999999999"},
      {u"-1", u"-2"},
      {u"two", u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.number) + " / " + AStrToUtf8(c.size));
    Question(u"", {{u"pdn:Goods", c.number}, {u"pds:Goods", c.size}});
    EXPECT_EQ(InTable("Goods", ":1:0"), "1");
    EXPECT_EQ(InTable("Goods", ":1:0:ch"), "Goods:a1");
    EXPECT_EQ(InTable("Goods", ":0:0"), "(3)");
  }
}

}  // namespace
