// Tests of the tokeniser: the tokens of each mode, the string and comment state across lines,
// line ranges, the closing line of a brace-quoted module and the binary blocks of file-library
// texts.
#include <gtest/gtest.h>

#include "runtime/exception.h"
#include "support/error_text.h"
#include "word_test_helpers.h"

namespace kovra {
namespace {

struct TokenizerTest : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = FilledAnalyser();

  int64_t Id(AStrView word) { return analyser->GetWordId(word); }
  std::vector<int64_t> Ids(const StringList& lines, int mode = kModuleText) {
    return Tokenize(*analyser, lines, mode);
  }
};

TEST_F(TokenizerTest, TokensOfOneLine) {
  // Words are looked up as they end, so their ids exist once a line was read.
  const struct {
    const char* name;
    AStrView line;
    int mode;
    std::vector<AStrView> tokens;  // each token's text; the ids are those texts' ids
  } cases[] = {
      {"not-equal between words", u"If a<>b Then", kModuleText, {u"If", u" ", u"a", u"<>", u"b", u" ", u"Then"}},
      {"doubled quote in a string", u"x = \"a\"\"b\";", kModuleText,
       {u"x", u" ", u"=", u" ", u"\"", u"a", u"\"\"", u"b", u"\"", u";"}},
      {"empty string", u"s = \"\";", kModuleText, {u"s", u" ", u"=", u" ", u"\"\"", u";"}},
      {"three quotes open a string that starts with a quote", u"\"\"\"a\"\"\"", kModuleText,
       {u"\"", u"\"\"", u"a", u"\"\"", u"\""}},
      {"C++ operators", u"p->x == 1", kCppSource, {u"p", u"->", u"x", u" ", u"==", u" ", u"1"}},
      {"the same line in a 1C text", u"p->x == 1", kModuleText,
       {u"p", u"-", u">", u"x", u" ", u"=", u"=", u" ", u"1"}},
      {"C++ in mode 4", u"a::b != c", kCppContent, {u"a", u"::", u"b", u" ", u"!=", u" ", u"c"}},
      {"a character that began a pair starts no second one", u"//*", kCppSource, {u"//", u"*"}},
      {"block comment opens only in C++", u"/* x", kCppSource, {u"/*", u" ", u"x"}},
      {"no block comment token in 1C", u"/* x", kModuleText, {u"/", u"*", u" ", u"x"}},
      {"C++ escapes in a string", u"\"a\\\"b\\\\\"", kCppSource, {u"\"", u"a", u"\\\"", u"b", u"\\\\", u"\""}},
      {"C++ escaped character literals", u"c = '\\\"'; d = '\\''", kCppSource,
       {u"c", u" ", u"=", u" ", u"'", u"\\\"", u"'", u";", u" ", u"d", u" ", u"=", u" ", u"'", u"\\'", u"'"}},
      {"backslashes outside a C++ string are single", u"a\\\\b", kCppSource, {u"a", u"\\", u"\\", u"b"}},
      {"pairs of every mode", u"a<=b>=c()[]", kModuleText, {u"a", u"<=", u"b", u">=", u"c", u"()", u"[]"}},
      {"Cyrillic word with a digit is one word", u"Имя1.Поле_2", kModuleText, {u"Имя1", u".", u"Поле_2"}},
      {"accented letter and no-break space are tokens of their own", u"caf\u00E9\u00A0x", kModuleText,
       {u"caf", u"\u00E9", u"\u00A0", u"x"}},
      {"characters outside the single tokens", u"a@b~c", kModuleText, {u"a", u"@", u"b", u"~", u"c"}},
      {"tab and blanks", u"\ta  b", kModuleText, {u"\t", u"a", u" ", u" ", u"b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int64_t> ids = Ids({AStr(c.line)}, c.mode);
    std::vector<int64_t> expected;
    for (AStrView token : c.tokens) expected.push_back(Id(token));
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(JoinedText(*analyser, ids), c.line);
  }
}

TEST_F(TokenizerTest, FixedIdsOfTheWorkedExamples) {
  const int64_t a = Id(u"a");
  const int64_t b = Id(u"b");
  EXPECT_EQ(Ids({u"If a<>b Then"}), (std::vector<int64_t>{63, 2, a, 35, b, 2, 66}));
  const int64_t x = Id(u"x");
  EXPECT_EQ(Ids({u"x = \"a\"\"b\";"}), (std::vector<int64_t>{x, 2, 5, 2, 6, a, 31, b, 6, 13}));
  const int64_t p = Id(u"p");
  EXPECT_EQ(Ids({u"p->x == 1"}, kCppSource), (std::vector<int64_t>{p, 45, x, 2, 39, 2, 48}));
  EXPECT_EQ(Ids({u"p->x == 1"}), (std::vector<int64_t>{p, 9, 23, x, 2, 5, 5, 2, 48}));
  EXPECT_EQ(Ids({u"//*"}, kCppSource), (std::vector<int64_t>{34, 4}));
  // Two lines: a line break between them, none after the last.
  EXPECT_EQ(Ids({u"a", u"b"}), (std::vector<int64_t>{a, 1, b}));
  // Words outside the predefined ones got ids after them; the accented letter is no variant.
  EXPECT_GT(Id(u"\u00E9"), wid::kLastPredefined);
  EXPECT_EQ(analyser->BuiltInIdOfVariant(Id(u"\u00E9")), 0);
}

TEST_F(TokenizerTest, EmptyLinesGiveLineBreaksOnly) {
  const int64_t a = Id(u"a");
  EXPECT_EQ(Ids({u"a", u"", u"", u"a"}), (std::vector<int64_t>{a, 1, 1, 1, a}));
  EXPECT_EQ(Ids({u""}), std::vector<int64_t>{});
  EXPECT_EQ(Ids({u"", u""}), std::vector<int64_t>{1});
  EXPECT_EQ(Ids({}), std::vector<int64_t>{});
}

TEST_F(TokenizerTest, StringStateCarriesOverLinesAndCommentsEndWithTheirLine) {
  // Three quotes read differently inside a string (doubled quote, then the closing one) and
  // outside (an opening quote, then a doubled one): that tells the state the line starts in.
  const std::vector<int64_t> inString = {31, 6};
  const std::vector<int64_t> outside = {6, 31};
  auto lastLine = [&](const StringList& lines) {
    const std::vector<int64_t> ids = Ids(lines);
    return std::vector<int64_t>(ids.end() - 2, ids.end());
  };
  EXPECT_EQ(lastLine({u"\"\"\""}), outside);
  // A string opened by the last character of a line goes on in the next line.
  EXPECT_EQ(lastLine({u"s = \"", u"\"\"\""}), inString);
  // A string that runs over a line holding "//" is not commented out by it.
  EXPECT_EQ(lastLine({u"s = \"a", u"|// b", u"\"\"\""}), inString);
  // Quotes in a comment change nothing, and the next line starts outside the comment.
  EXPECT_EQ(lastLine({u"// \"a", u"\"\"\""}), outside);
  EXPECT_EQ(lastLine({u"x = 1; // say \"", u"\"\"\""}), outside);
  // Every call starts outside a string, even after lines that ended inside one.
  ArrayHolder words;
  int64_t last = 0;
  const StringList open = {u"s = \"abc", u"|def"};
  TokenizeLines(*analyser, words, open, 1, last, kModuleText);
  EXPECT_EQ(JoinedText(*analyser, IdsOf(words)), u"s = \"abc\r\n|def");
  EXPECT_EQ(lastLine({u"\"\"\""}), outside);
  // Inside a comment a quote is one quote each, even doubled.
  const int64_t c = Id(u"c");
  EXPECT_EQ(Ids({u"//\"\"c"}), (std::vector<int64_t>{34, 6, 6, c}));
}

TEST_F(TokenizerTest, LineRangesAndCounts) {
  const StringList lines = {u"a", u"b", u"c", u"d"};
  const int64_t a = Id(u"a"), b = Id(u"b"), c = Id(u"c"), d = Id(u"d");
  struct Case {
    int64_t first, last;
    int64_t consumed, lastAfter;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {1, 0, 4, 4, {a, 1, b, 1, c, 1, d}},
      {0, -5, 4, 4, {a, 1, b, 1, c, 1, d}},
      {2, 3, 2, 3, {b, 1, c}},
      {4, 4, 1, 4, {d}},
      {3, 2, 0, 2, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.first << ".." << k.last);
    ArrayHolder words;
    int64_t last = k.last;
    EXPECT_EQ(TokenizeLines(*analyser, words, lines, k.first, last, kModuleText), k.consumed);
    EXPECT_EQ(last, k.lastAfter);
    EXPECT_EQ(IdsOf(words), k.ids);
  }
  // A last line beyond the list is the caller's error: the list's index error.
  ArrayHolder words;
  int64_t last = 5;
  EXPECT_EQ(ErrorOf([&] { TokenizeLines(*analyser, words, lines, 1, last, kModuleText); }),
            u"List index out of bounds (4)");
}

TEST_F(TokenizerTest, AppendsToTheEndOrIntoASortedTarget) {
  const int64_t a = Id(u"a"), b = Id(u"b");
  ArrayHolder words(ArrayOfIds({99}));
  EXPECT_EQ(AppendTextWords(*analyser, words, nullptr), 0);
  const StringList lines = {u"b a", u"a"};
  EXPECT_EQ(AppendTextWords(*analyser, words, &lines), 2);
  EXPECT_EQ(IdsOf(words), (std::vector<int64_t>{99, b, 2, a, 1, a}));

  ArrayHolder set;
  set->sorted = 1;
  int64_t last = 0;
  TokenizeLines(*analyser, set, lines, 1, last, kModuleText);
  EXPECT_EQ(IdsOf(set), (std::vector<int64_t>{1, 2, std::min(a, b), std::max(a, b)}));
}

TEST(TextToWords, FillsAnEmptyDictionaryFirst) {
  ClassRMT analyser;
  const StringList lines = {u"Function F()", u"EndFunction"};
  ArrayHolder words(TextToWords(analyser, &lines));
  EXPECT_EQ(IdsOf(words), (std::vector<int64_t>{wid::Function, 2, analyser.GetWordId(u"F"), 33, 1, wid::EndFunction}));
  ArrayHolder none(TextToWords(analyser, nullptr));
  EXPECT_EQ(none->values.count, 0);
  // A case variant met in a text is recorded as such.
  const StringList variant = {u"ENDFUNCTION"};
  ArrayHolder upper(TextToWords(analyser, &variant));
  EXPECT_EQ(analyser.BuiltInIdOfVariant(upper->values.items[0]), wid::EndFunction);
  EXPECT_TRUE(ArrayHasValue(analyser.EndFunctionWords, upper->values.items[0]));
}

// Tokenised away from the dictionary (as the dump loader's workers do) and then given ids, a text
// yields the ids, the new words in the same order, the case variants and the line counts that
// the tokeniser gives straight into the dictionary, in every mode, into an empty and a filled
// target.
TEST(TokenizeText, GivesWhatTheDictionaryTokeniserGives) {
  const struct {
    const char* name;
    StringList lines;
    int mode;
  } cases[] = {
      {"module with repeated, new and variant words",
       {u"Procedure Новая(Знач П) Export", u"\tП = \"a\"\"b\" + П; // ПРОЦЕДУРА «x» №1", u"ENDPROCEDURE", u""},
       kModuleText},
      {"one-character words and digits", {u"a b 1 22 a _ ё", u"b"}, kModuleText},
      {"C++ tokens", {u"int f(a) { return a->b == '\\\"'; } /* c */"}, kCppSource},
      {"file-library text with a binary block", {u"x <binary>zz", u"yy</binary> y x"}, kFileLibraryText},
      {"brace-quoted module", {u"{\"Проц А()\"\"Б\"\"", u"\",", u"{1}"}, kBraceQuotedModule},
      {"brace-quoted lines with doubled quotes and the same words",
       {u"{\"Аб \"\"Вг\"\" Де", u"Вг \"\"Аб\"\" Жз Де", u"\",", u"{1}"}, kBraceQuotedModule},
      {"no lines", {}, kModuleText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool filled : {false, true}) {
      std::unique_ptr<ClassRMT> direct = FilledAnalyser();
      std::unique_ptr<ClassRMT> ahead = FilledAnalyser();
      ArrayHolder directWords(filled ? ArrayOfIds({7, 9}) : NewArray());
      ArrayHolder aheadWords(filled ? ArrayOfIds({7, 9}) : NewArray());
      int64_t last = static_cast<int64_t>(c.lines.size());
      const int64_t consumed = c.lines.empty() ? 0 : TokenizeLines(*direct, directWords, c.lines, 1, last, c.mode);

      TokenizedText text;
      TokenizeText(c.lines, c.mode, text);
      TakeTokenizedText(*ahead, aheadWords, text);
      EXPECT_EQ(text.linesConsumed, consumed);
      EXPECT_EQ(text.lineCount, static_cast<int64_t>(c.lines.size()));
      EXPECT_EQ(IdsOf(aheadWords), IdsOf(directWords));
      ASSERT_EQ(ahead->WordCount(), direct->WordCount());
      for (int64_t id = 1; id <= direct->WordCount(); ++id) {
        EXPECT_EQ(ahead->WordTextView(id), direct->WordTextView(id)) << id;
        EXPECT_EQ(ahead->BuiltInIdOfVariant(id), direct->BuiltInIdOfVariant(id)) << id;
      }
    }
  }
}

// ---- Mode 1: a module quoted inside a brace-format file ----

struct BraceQuoted : TokenizerTest {
  struct Result {
    int64_t consumed;
    int64_t lastLine;
    AStr text;
  };
  Result Read(const StringList& lines, int64_t first = 1, int64_t last = 0) {
    ArrayHolder words;
    Result result;
    result.lastLine = last;
    result.consumed = TokenizeLines(*analyser, words, lines, first, result.lastLine, kBraceQuotedModule);
    result.text = JoinedText(*analyser, IdsOf(words));
    return result;
  }
};

TEST_F(BraceQuoted, ClosingLineAloneEndsTheText) {
  const Result r = Read({u"A = \"\"x\"\";", u"B = 1;", u"\",", u"{0}"});
  EXPECT_EQ(r.text, u"A = \"x\";\r\nB = 1;\r\n");
  EXPECT_EQ(r.lastLine, 3);
  EXPECT_EQ(r.consumed, 2);
}

TEST_F(BraceQuoted, QuoteCommaBeforeABraceLineEndsTheText) {
  const Result r = Read({u"Процедура А()", u"КонецПроцедуры\",", u"{0,", u"{1}", u"}"});
  EXPECT_EQ(r.text, u"Процедура А()\r\nКонецПроцедуры");
  EXPECT_EQ(r.lastLine, 3);
  EXPECT_EQ(r.consumed, 2);
  // Without a brace line after it, a line ending with the two characters is module text.
  EXPECT_EQ(Read({u"a\",", u"b"}).text, u"a\",\r\nb");
  // The last line of the list has no next line and ends nothing.
  EXPECT_EQ(Read({u"a\","}).text, u"a\",");
}

TEST_F(BraceQuoted, AModuleEndingWithAStringKeepsItsClosingQuote) {
  // The module's last line is  T = "end"  and the brace file doubles its quotes; its own last
  // quote and the closing quote are read together as one doubled quote.
  const Result r = Read({u"T = \"\"end\"\"\",", u"{0}"});
  EXPECT_EQ(r.text, u"T = \"end\"");
  const Result empty = Read({u"T = \"\"\"\"\",", u"{0}"});
  EXPECT_EQ(empty.text, u"T = \"\"");
}

TEST_F(BraceQuoted, WithoutAClosingLineEveryLineIsRead) {
  const Result r = Read({u"a \"\"b\"\"", u"c"});
  EXPECT_EQ(r.text, u"a \"b\"\r\nc");
  EXPECT_EQ(r.lastLine, 2);
  EXPECT_EQ(r.consumed, 2);
  // A range that starts after the brace lines, as the container reader passes it.
  const Result inner = Read({u"{3,", u"X = 1;", u"\",", u"{0}"}, 2);
  EXPECT_EQ(inner.text, u"X = 1;\r\n");
  EXPECT_EQ(inner.lastLine, 3);
  EXPECT_EQ(inner.consumed, 1);
}

// ---- Mode 2: binary blocks of file-library texts ----

struct BinaryBlocks : TokenizerTest {
  std::vector<int64_t> ids;
  int64_t consumed = 0;
  AStr Read(const StringList& lines) {
    ArrayHolder words;
    int64_t last = 0;
    consumed = TokenizeLines(*analyser, words, lines, 1, last, kFileLibraryText);
    ids = IdsOf(words);
    return JoinedText(*analyser, ids);
  }
};

TEST_F(BinaryBlocks, ContentIsSkippedOnOneLineOrOverSeveral) {
  EXPECT_EQ(Read({u"a<binary>QUJD</binary>b"}), u"a<binary></binary>b");
  const int64_t binary = Id(u"binary");
  EXPECT_EQ(ids, (std::vector<int64_t>{Id(u"a"), 22, binary, 23, 22, 21, binary, 23, Id(u"b")}));
  EXPECT_EQ(consumed, 1);

  EXPECT_EQ(Read({u"<p>x</p>", u"<binary id=\"c.jpg\">AAAA", u"BBBB", u"CC==</binary><p>y</p>", u"end"}),
            u"<p>x</p>\r\n<binary></binary><p>y</p>\r\nend");
  EXPECT_EQ(consumed, 5);
  // Two blocks on one line; quotes inside a block change no string state.
  EXPECT_EQ(Read({u"<binary>\"</binary><binary>x</binary>\"s\"\"\""}),
            u"<binary></binary><binary></binary>\"s\"\"\"");
  EXPECT_EQ(std::vector<int64_t>(ids.end() - 2, ids.end()), (std::vector<int64_t>{31, 6}));
}

TEST_F(BinaryBlocks, OnlyABinaryTagRightAfterTheBracketIsSkipped) {
  for (AStrView line : {AStrView(u"< binary>x</binary>"), AStrView(u"<binaryData>x</binaryData>"),
                        AStrView(u"binary>x</binary>")}) {
    EXPECT_EQ(Read({AStr(line)}), line);
  }
  // In the other modes the tag is text like any other.
  EXPECT_EQ(JoinedText(*analyser, Ids({u"<binary>x</binary>"})), u"<binary>x</binary>");
}

TEST_F(BinaryBlocks, AnUnclosedBlockEndsTheCallWithItsLine) {
  EXPECT_EQ(Read({u"a", u"<binary>QUJD", u"more", u"</p>"}), u"a\r\n<binary>QUJD");
  EXPECT_EQ(consumed, 2);
}

TEST(SkipBinaryBlock, FindsTheClosingTagFromThePositionOn) {
  const StringList lines = {u"<binary>ab</binary>x", u"cd", u"e</binary>"};
  int64_t line = 1, position = 8, length = 0;
  ASSERT_TRUE(SkipBinaryBlock(lines, line, position, length, u"binary"));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(position, 20);  // just past the ">" of the tag that starts at 11
  EXPECT_EQ(length, 20);
  line = 1, position = 20;
  ASSERT_TRUE(SkipBinaryBlock(lines, line, position, length, u"binary"));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(position, 11);
  EXPECT_EQ(length, 10);
  line = 3, position = 3;
  EXPECT_FALSE(SkipBinaryBlock(lines, line, position, length, u"binary"));
  EXPECT_EQ(line, 4);
}

}  // namespace
}  // namespace kovra
