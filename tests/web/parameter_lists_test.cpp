// Question and answer parameter lists: first-entry lookups, appending, replacing, deleting and
// the order of the entries that remain.
#include <gtest/gtest.h>

#include "web/web_context.h"

using namespace kovra;

namespace {

// The list as "name=value" lines joined with ";".
std::string Entries(const ValueList* list) {
  std::string out;
  for (int64_t i = 0; i < list->Count(); ++i) {
    if (i > 0) out += ";";
    out += AStrToUtf8(list->items[static_cast<size_t>(i)]->GetPresentation()) + "=" +
           AStrToUtf8(list->items[static_cast<size_t>(i)]->GetValue());
  }
  return out;
}

class ParameterLists : public ::testing::Test {
 protected:
  TWebContext context;
};

TEST_F(ParameterLists, QuestionParametersSetReadAndTrim) {
  EXPECT_EQ(context.SetQuestionParameter(u"login", u"Bob"), 1);
  EXPECT_EQ(context.SetQuestionParameter(u"idps", u" 12 "), 1);
  EXPECT_EQ(context.SetQuestionParameter(u"empty", u""), 1);  // appended even when empty
  EXPECT_EQ(Entries(context.QuestionParameters), "login=Bob;idps= 12 ;empty=");
  EXPECT_EQ(context.GetQuestionParameter(u"idps"), u"12");  // only the result is trimmed
  EXPECT_EQ(context.GetQuestionParameter(u"missing"), u"");
  EXPECT_EQ(context.GetQuestionParameter(u"Login"), u"");  // names are case-sensitive

  context.SetQuestionParameter(u"login", u"Ann");  // replaces in place
  EXPECT_EQ(Entries(context.QuestionParameters), "login=Ann;idps= 12 ;empty=");
}

TEST_F(ParameterLists, FirstEntryOfARepeatedNameWins) {
  context.QuestionParameters->Add(u"1", u"q");
  context.QuestionParameters->Add(u"2", u"q");
  EXPECT_EQ(context.GetQuestionParameter(u"q"), u"1");
  context.SetQuestionParameter(u"q", u"3");
  EXPECT_EQ(Entries(context.QuestionParameters), "q=3;q=2");
  context.DeleteQuestionParameter(u"q");
  EXPECT_EQ(Entries(context.QuestionParameters), "q=2");
}

TEST_F(ParameterLists, DeletingInTheMiddleKeepsTheOthersAndTheirItems) {
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) context.SetQuestionParameter(name, AStr(name) + u"v");
  context.DeleteQuestionParameter(u"b");
  context.DeleteQuestionParameter(u"nothing");
  EXPECT_EQ(Entries(context.QuestionParameters), "a=av;c=cv;d=dv");
  EXPECT_EQ(context.GetQuestionParameter(u"c"), u"cv");
  EXPECT_EQ(context.GetQuestionParameter(u"d"), u"dv");
  // Every remaining item still reads its own entry through its index.
  for (int64_t i = 0; i < context.QuestionParameters->Count(); ++i) {
    EXPECT_EQ(context.QuestionParameters->items[static_cast<size_t>(i)]->index, i);
  }
}

TEST_F(ParameterLists, AnswerParametersNeverHoldEmptyValues) {
  context.AddAnswerParameter(u"x", u"");
  EXPECT_EQ(context.AnswerParameters->Count(), 0);
  EXPECT_EQ(context.SetAnswerParameter(u"x", u""), 1);  // missing and empty: nothing
  EXPECT_EQ(context.AnswerParameters->Count(), 0);

  context.AddAnswerParameter(u"x", u"1");
  context.AddAnswerParameter(u"x", u"2");  // appends never look for an earlier entry
  context.SetAnswerParameter(u"q", u"Menu");  // missing: appended
  EXPECT_EQ(Entries(context.AnswerParameters), "x=1;x=2;q=Menu");
  context.SetAnswerParameter(u"q", u"List");
  EXPECT_EQ(Entries(context.AnswerParameters), "x=1;x=2;q=List");
  context.SetAnswerParameter(u"x", u"");  // removes only the first
  EXPECT_EQ(Entries(context.AnswerParameters), "x=2;q=List");
  EXPECT_EQ(context.GetAnswerParameterNumber(u"x"), 2);
}

TEST_F(ParameterLists, AnswerParameterNumbers) {
  struct Case {
    const char16_t* value;
    int64_t expected;
  } cases[] = {{u"42", 42}, {u"abc", 0}, {u"1\u00A0234", 1234}, {u"-5", 0}};
  for (const auto& c : cases) {
    context.AnswerParameters->Clear();
    context.AddAnswerParameter(u"n", c.value);
    EXPECT_EQ(context.GetAnswerParameterNumber(u"n"), c.expected) << AStrToUtf8(c.value);
  }
  EXPECT_EQ(context.GetAnswerParameterNumber(u"absent"), 0);
}

}  // namespace
