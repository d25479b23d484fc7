// The answer-parameter lookups of the client page writer: case-insensitive names, the first
// parameter of a name winning, defaults, wrapped texts, numbers, replacing and appending, and
// counts kept to the size of the answer.
#include <gtest/gtest.h>

#include "client/answer_values.h"
#include "client_test_support.h"

using namespace kovra;
using kovra::testing::Fill;

namespace {

TEST(AnswerValues, LookupsFindTheFirstParameterIgnoringCase) {
  AnswerValues values;
  Fill(values, {{"Title", "First"},
                {"title", "Second"},
                {"empty", ""},
                {"n", "42"},
                {"word", "abc"},
                {"Привет", "ru"},
                {"g:0:T", "gt"}});
  struct Case {
    const char* name;
    const char* text;       // ParamText
    const char* textOr;     // ParamTextOr with "dflt"
    const char* wrapped;    // ParamWrapped with "[" and "]"
    int64_t number;         // ParamNumber with 7
  } cases[] = {
      {"title", "First", "First", "[First]", 0},
      {"TITLE", "First", "First", "[First]", 0},
      {"empty", "", "", "[]", 0},
      {"n", "42", "42", "[42]", 42},
      {"word", "abc", "abc", "[abc]", 0},  // present but no number: 0, not the default
      {"missing", "", "dflt", "", 7},
      {"ПРИВЕТ", "ru", "ru", "[ru]", 0},   // Cyrillic folds too
      {"g:0:t", "gt", "gt", "[gt]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AStr name = Utf8ToAStr(c.name);
    EXPECT_EQ(AStrToUtf8(ParamText(values, name)), c.text);
    EXPECT_EQ(AStrToUtf8(ParamTextOr(values, name, u"dflt")), c.textOr);
    EXPECT_EQ(AStrToUtf8(ParamWrapped(values, name, u"[", u"]")), c.wrapped);
    EXPECT_EQ(ParamNumber(values, name, 7), c.number);
  }
}

TEST(AnswerValues, SetReplacesTheFirstOrAppendsAndKeepsTheIndex) {
  AnswerValues values;
  Fill(values, {{"a", "1"}, {"A", "2"}});
  EXPECT_FALSE(ParamSet(values, u"a", u"changed"));
  EXPECT_EQ(values.Count(), 2);
  EXPECT_EQ(ParamText(values, u"A"), u"changed");
  EXPECT_EQ(values.TextAt(1), u"2");  // the later one of the name stays as it was

  EXPECT_TRUE(ParamSet(values, u"New", u"x"));
  EXPECT_EQ(values.Count(), 3);
  EXPECT_EQ(values.NameAt(2), u"New");
  EXPECT_EQ(ParamText(values, u"new"), u"x");
  // Appending a name present earlier does not move the lookup to the new entry.
  values.Add(u"new", u"later");
  EXPECT_EQ(ParamText(values, u"NEW"), u"x");

  values.Clear();
  EXPECT_EQ(values.Count(), 0);
  EXPECT_EQ(values.Find(u"a"), -1);
  EXPECT_TRUE(ParamSet(values, u"a", u"again"));
  EXPECT_EQ(values.Find(u"A"), 0);
}

TEST(AnswerValues, CountsNeverExceedTheNumberOfParameters) {
  AnswerValues values;
  Fill(values, {{"big", "999999999999999999999"}, {"small", "1"}, {"bad", "-3"}});
  EXPECT_EQ(ParamCount(values, u"big"), 3);
  EXPECT_EQ(ParamCount(values, u"small"), 1);
  EXPECT_EQ(ParamCount(values, u"bad"), 0);
  EXPECT_EQ(ParamCount(values, u"none"), 0);
}

TEST(AnswerValues, ItemsKeepNameAsValueAndTextAsPresentation) {
  AnswerValues values;
  Fill(values, {{"q", "Catalog.Goods"}});
  ASSERT_EQ(values.List().Count(), 1);
  EXPECT_EQ(values.List().values[0], u"q");
  EXPECT_EQ(values.List().presentations[0], u"Catalog.Goods");
}

}  // namespace
