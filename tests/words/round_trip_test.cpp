// The round trip of the tokeniser: the texts of the ids it makes, joined, give the lines back
// (joined with CR LF) in modes 0, 3 and 4; in mode 1 they give the quoted module with its quotes
// undoubled, in mode 2 the text without the content of its binary blocks. Shown over module
// texts written for it (tests/fixtures/words) and over many generated texts.
#include <gtest/gtest.h>

#include <random>

#include "support/tokenizer_expectations.h"
#include "word_test_helpers.h"

namespace kovra {
namespace {

using expectations::kCrLf;
using expectations::Expected;
using expectations::LibraryTextExpected;
using expectations::QuotedModule;
using expectations::QuoteModule;

void ExpectExactRoundTrip(ClassRMT& analyser, const StringList& lines, int mode) {
  ArrayHolder words;
  int64_t last = 0;
  EXPECT_EQ(TokenizeLines(analyser, words, lines, 1, last, mode), static_cast<int64_t>(lines.size()));
  // The ids are checked before their texts are joined: GetWordText gives an empty text for 0 and a
  // formatted number for a negative id, so a wrong id would otherwise show up only as a puzzling
  // text difference.
  for (int64_t id : IdsOf(words)) ASSERT_TRUE(id >= 1 && id <= analyser.WordCount()) << id;
  EXPECT_EQ(JoinedText(analyser, IdsOf(words)), JoinStrings(lines, kCrLf));
}

// ---- Module texts written for the round trip ----

TEST(RoundTrip, ModuleTextsComeBackExactlyInModes034) {
  auto analyser = FilledAnalyser();
  for (const char* name : {"module_1c.bsl", "source_cpp.cpp", "header_h.h", "brace_module.txt", "library_text.fb2"}) {
    const StringList lines = FixtureLines(name);
    // An empty or cut-off fixture would round-trip without proving anything, so each one must have
    // at least six lines.
    ASSERT_GT(lines.size(), 5u) << name;
    for (int mode : {kModuleText, kCppSource, kCppContent}) {
      SCOPED_TRACE(testing::Message() << name << " mode " << mode);
      ExpectExactRoundTrip(*analyser, lines, mode);
    }
  }
}

// A round trip also succeeds when a pair such as <> is split into two tokens, because the joined
// text is the same. This case therefore looks for the pair tokens and keywords themselves among
// the ids, and fails if a fixture loses the text that produces them.
TEST(RoundTrip, TheModuleTextUsesTheTokensItIsMeantToCover) {
  auto analyser = FilledAnalyser();
  const std::vector<int64_t> module = Tokenize(*analyser, FixtureLines("module_1c.bsl"), kModuleText);
  for (int64_t id : {wid::TwoQuotes, wid::LineComment, wid::Hash, wid::Ampersand, wid::NotEqual, wid::GreaterEqual,
                     wid::LessEqual, wid::EmptyParens, wid::EmptyBrackets, wid::Bar, wid::Tab, wid::EndRegion,
                     wid::Function, wid::EndFunction, wid::Procedure}) {
    EXPECT_NE(std::find(module.begin(), module.end(), id), module.end()) << id;
  }
  // GetWordId adds a word it does not know, so the lookup cannot fail by itself. If the module
  // lacked the word, it would get a new id here, after tokenising, and that id would not be in the
  // list.
  EXPECT_NE(std::find(module.begin(), module.end(), analyser->GetWordId(u"ВЫБРАТЬ")), module.end());
  const std::vector<int64_t> cpp = Tokenize(*analyser, FixtureLines("source_cpp.cpp"), kCppSource);
  for (int64_t id : {wid::BlockCommentOpen, wid::BackslashQuote, wid::TwoBackslashes, wid::BackslashApostrophe,
                     wid::Arrow, wid::EqualEqual, wid::BangEqual, wid::DoubleColon, wid::EmptyBrackets}) {
    EXPECT_NE(std::find(cpp.begin(), cpp.end(), id), cpp.end()) << id;
  }
}

TEST(RoundTrip, BraceQuotedModuleComesBackUndoubled) {
  auto analyser = FilledAnalyser();
  const StringList lines = FixtureLines("brace_module.txt");
  ArrayHolder words;
  int64_t last = 0;
  EXPECT_EQ(TokenizeLines(*analyser, words, lines, 3, last, kBraceQuotedModule), 7);
  EXPECT_EQ(last, 10);
  EXPECT_EQ(JoinedText(*analyser, IdsOf(words)),
            u"Процедура ПриОткрытии(Отказ)\r\n"
            u"\tСообщить(\"Открыта форма \"\"Заказ\"\"\");\r\n"
            u"\tТекст = \"Строка1\r\n"
            u"\t|Строка2\";\r\n"
            u"\t// комментарий с \"кавычками\"\r\n"
            u"\tЕсли Отказ Тогда Возврат; КонецЕсли;\r\n"
            u"КонецПроцедуры");
}

TEST(RoundTrip, FileLibraryTextLosesOnlyItsBinaryContent) {
  auto analyser = FilledAnalyser();
  const StringList lines = FixtureLines("library_text.fb2");
  ArrayHolder words;
  int64_t last = 0;
  EXPECT_EQ(TokenizeLines(*analyser, words, lines, 1, last, kFileLibraryText), static_cast<int64_t>(lines.size()));
  const AStr text = JoinedText(*analyser, IdsOf(words));
  EXPECT_EQ(text, LibraryTextExpected(lines).text);
  EXPECT_EQ(text.find(u"/9j/"), AStr::npos);
  EXPECT_EQ(text.find(u"iVBOR"), AStr::npos);
  EXPECT_NE(text.find(u"<binary></binary>\r\n<p>After the picture: <binary></binary> and the end.</p>"), AStr::npos);
  EXPECT_NE(text.find(u"<binary></binary><p>tail</p>"), AStr::npos);
}

// ---- Generated texts ----

// Pieces that meet every rule of the tokeniser, and the characters around its edges: the
// bounds of word characters (U+03E8 is none, U+03E9 is one), surrogate pairs, line-break
// characters and NUL inside a line.
const std::vector<AStr>& Pieces() {
  static const std::vector<AStr> pieces = {
      u"a", u"Имя", u"Name_1", u"42", u"If", u"EndIf", u"endif", u"Val", u" ", u"\t", u"\"", u"\"\"", u"'",
      u"\\", u"/", u"*", u"/*", u"*/", u"//", u"#", u"<", u">", u"=", u"!", u"-", u":", u"(", u")", u"[",
      u"]", u"{", u"}", u"|", u"&", u",", u";", u"\u00E9", u"\u00A0", u"\U0001F600", u"@", u"~", u"\u03E8",
      u"\u03E9", u"\r", u"\n", AStr(1, u'\0'), u"binary", u"<binary>", u"</binary>", u"<binary id=\"x\">",
  };
  return pieces;
}

// Makes 0 to 6 lines of 0 to 12 pieces. Neighbouring pieces can merge into another token, as "/"
// and "*" do. The engine's sequence is fixed by the C++ standard and reduced with %, so a seed
// gives the same lines on each run and a reported round can be repeated.
StringList RandomLines(std::mt19937& random, bool braceSafe) {
  const std::vector<AStr>& pieces = Pieces();
  StringList lines(random() % 7);
  for (AStr& line : lines) {
    const int count = static_cast<int>(random() % 13);
    for (int k = 0; k < count; ++k) line += pieces[random() % pieces.size()];
    // A module line ending with a quote and a comma, followed by a line that begins with a brace,
    // reads as the end of the module. The added x keeps generated text from closing the module
    // early.
    if (braceSafe && !line.empty() && line[0] == u'{') line.insert(0, u"x");
  }
  return lines;
}

TEST(RoundTrip, GeneratedTextsComeBackExactlyInModes034) {
  auto analyser = FilledAnalyser();
  std::mt19937 random(16);
  for (int round = 0; round < 3000; ++round) {
    const StringList lines = RandomLines(random, false);
    for (int mode : {kModuleText, kCppSource, kCppContent}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << mode << ": "
                                      << AStrToUtf8(JoinStrings(lines, u"⏎")));
      ExpectExactRoundTrip(*analyser, lines, mode);
      // Failures inside the helper do not end this loop, so it stops here at the first bad round.
      if (HasFailure()) return;
    }
  }
}

TEST(RoundTrip, GeneratedFileLibraryTexts) {
  auto analyser = FilledAnalyser();
  std::mt19937 random(2);
  for (int round = 0; round < 3000; ++round) {
    const StringList lines = RandomLines(random, false);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << AStrToUtf8(JoinStrings(lines, u"⏎")));
    ArrayHolder words;
    int64_t last = 0;
    const int64_t consumed = TokenizeLines(*analyser, words, lines, 1, last, kFileLibraryText);
    const Expected expected = LibraryTextExpected(lines);
    ASSERT_EQ(JoinedText(*analyser, IdsOf(words)), expected.text);
    // The count matters as well as the text, since an unclosed binary block ends the call before
    // the last line.
    ASSERT_EQ(consumed, expected.consumed);
  }
}

TEST(RoundTrip, GeneratedBraceQuotedModules) {
  auto analyser = FilledAnalyser();
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    // Asks for brace-safe lines, so that the end QuoteModule adds is the one the tokeniser should
    // find.
    const StringList module = RandomLines(random, true);
    // Either a closing line of its own, or the closing quote and comma after the last line.
    const bool ownLine = module.empty() || random() % 2 == 0;
    const QuotedModule made = QuoteModule(module, ownLine);
    const StringList& quoted = made.lines;
    const AStr& expected = made.text;
    const int64_t closingLine = made.closingLine;
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << AStrToUtf8(JoinStrings(quoted, u"⏎")));
    ArrayHolder words;
    int64_t last = 0;
    const int64_t consumed = TokenizeLines(*analyser, words, quoted, 1, last, kBraceQuotedModule);
    ASSERT_EQ(JoinedText(*analyser, IdsOf(words)), expected);
    // The closing line is reported in last but not counted: with the closing line at 3, two lines
    // are consumed.
    ASSERT_EQ(consumed, closingLine - 1);
    ASSERT_EQ(last, closingLine);
  }
}

}  // namespace
}  // namespace kovra
