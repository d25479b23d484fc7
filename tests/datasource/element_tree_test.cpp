// Element trees written as answer lines, and the flat answer pairs, errors and question lines
// of the relay client.
#include <gtest/gtest.h>

#include "datasource/element_tree.h"
#include "datasource/php_exchange.h"

using namespace kovra;

namespace {

std::vector<std::string> Lines(const StringList& lines) {
  std::vector<std::string> out;
  for (const AStr& line : lines) out.push_back(AStrToUtf8(line));
  return out;
}

TEST(ElementTree, ParametersAreUniqueAndKeepTheirPlace) {
  TElementNode node;
  node.SetParam(u"t", u"Field");
  node.SetParam(u"v", u"first");
  node.SetParam(u"t", u"Table");  // the last value in the first position
  node.SetParam(u"", u"");        // an empty value is stored like any other
  node.SetParamInt(u"w", 0);      // 0 sets nothing
  node.SetParamInt(u"h", -12);
  EXPECT_EQ(Lines(node.Parameters), (std::vector<std::string>{"t", "Table", "v", "first", "", "", "h", "-12"}));

  // Line breaks of every kind become "<CRLF>": no value can shift the pairs that follow.
  node.SetParam(u"text", u"a\r\nb\nc\rd");
  EXPECT_EQ(AStrToUtf8(node.Parameters.back()), "a<CRLF>b<CRLF>c<CRLF>d");
}

TEST(ElementTree, ANodeWithChildrenAndAButton) {
  TElementNode root;
  root.SetParam(u"t", u"Group");
  TElementNode* first = root.AddTypedChild(u"Field", u"", u"", u"Number", u"");
  first->AddChoice(u"1", u"One");  // the choices of a node with children are not written
  first->AddChild()->SetParam(u"t", u"Label");
  TElementNode* second = root.AddItemChild(u"Item", u"pic", u"", u"left", u"v2");
  second->AddChoiceInt(7, u"Seven");
  second->AddChoice(u"", u"None");
  root.AddButton(u"Save", u"act", u"", u"", u"Save it", u"Saves");

  StringList out;
  WriteElementTree(root, u"g", out);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{
                            "g:t", "Group",       //
                            "g:c", "2",           //
                            "g:0:t", "Field",     // t and n are written also when empty
                            "g:0:n", "",          //
                            "g:0", "Number",      //
                            "g:0:c", "1",         //
                            "g:0:0:t", "Label",   //
                            "g:1", "Item",        //
                            "g:1:i", "pic",       //
                            "g:1:al", "left",     //
                            "g:1:v", "v2",        //
                            "g:1:c", "2",         // the choices: text, and the value when filled
                            "g:1:0", "Seven",     //
                            "g:1:0:v", "7",       //
                            "g:1:1", "None",      //
                            "g:b", "1",           //
                            "g:b:0:n", "Save",    //
                            "g:b:0:v", "act",     //
                            "g:b:0", "Save it",   //
                            "g:b:0:ht", "Saves",  //
                        }));
}

TEST(AnswerPairs, PairsElementsAndErrors) {
  TPhpExchange exchange;
  exchange.AddAnswerPair(u"a", u"");
  exchange.AddAnswerPair(u"", u"x");
  exchange.AddAnswerPair(u"a", u"line\rone\nand\r\ntwo");
  exchange.AddAnswerPairInt(u"n", 0);
  exchange.AddAnswerPairInt(u"", 5);
  exchange.AddAnswerPairInt(u"n", -3);
  exchange.AddAnswerElement(u"g:0", 2, u"Title", u"Field", u"", u"go");
  exchange.AddAnswerElement(u"g:1", 0, u"", u"", u"", u"");
  EXPECT_EQ(Lines(exchange.AnswerLines),
            (std::vector<std::string>{"a", "line<CRLF>one<CRLF>and<CRLF>two", "n", "-3", "g:0", "Title", "g:0:c", "2",
                                      "g:0:t", "Field", "g:0:v", "go"}));

  exchange.AnswerLines.clear();
  exchange.AddAnswerError(u"First");
  EXPECT_EQ(Lines(exchange.AnswerLines), (std::vector<std::string>{"e:0", "First", "e:c", "1"}));
  exchange.AddAnswerError(u"Second\nline");
  exchange.AddAnswerError(u"");  // counted, not written
  EXPECT_EQ(Lines(exchange.AnswerLines),
            (std::vector<std::string>{"e:0", "First", "e:c", "3", "e:1", "Second<CRLF>line"}));
  // "e:c" is looked for among the names only.
  exchange.AnswerLines = {u"x", u"e:c", u"e:c", u"bad"};
  exchange.AddAnswerError(u"Third");
  EXPECT_EQ(Lines(exchange.AnswerLines), (std::vector<std::string>{"x", "e:c", "e:c", "1", "e:0", "Third"}));
}

TEST(AnswerPairs, QuestionLines) {
  TPhpExchange exchange;
  exchange.QuestionLines = {u"page", u"12", u"q", u"page", u"big", u"99999999999", u"neg", u"-4", u"word", u"1a"};
  EXPECT_EQ(exchange.HasQuestionParameter(u"page"), 1);
  EXPECT_EQ(exchange.HasQuestionParameter(u"12"), 0);  // values are not names
  EXPECT_EQ(exchange.HasQuestionParameter(u"Page"), 0);
  EXPECT_EQ(exchange.GetQuestionParameterInt(u"page"), 12);
  EXPECT_EQ(exchange.GetQuestionParameterInt(u"neg"), -4);
  EXPECT_EQ(exchange.GetQuestionParameterInt(u"big"), 0);
  EXPECT_EQ(exchange.GetQuestionParameterInt(u"word"), 0);
  EXPECT_EQ(exchange.GetQuestionParameterInt(u"none"), 0);
  exchange.SetQuestionLine(u"page", u"13");
  exchange.SetQuestionLine(u"tab", u"2");
  EXPECT_EQ(Lines(exchange.QuestionLines), (std::vector<std::string>{"page", "13", "q", "page", "big", "99999999999",
                                                                     "neg", "-4", "word", "1a", "tab", "2"}));
}

}  // namespace
