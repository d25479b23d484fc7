// Tests of code conversion: the rules over one text, and the conversion of listed module files.
#include "checks/code_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/paths.h"
#include "support/logged_texts.h"
#include "support/temp_folder.h"
#include "configuration_rows.h"

namespace kovra {
namespace {

using testing::TempFolder;
using testing::WordsOf;

class CodeConversion : public ::testing::Test {
 protected:
  void SetUp() override { InitAnalyser(analyser_, false); }

  // The converted text without the line break that ends every result.
  std::string Convert(AStrView code, AStrView rules) {
    WordsOf text(analyser_, code);
    AStr result = ConvertCodeText(analyser_, text.words, rules);
    EXPECT_TRUE(result.ends_with(u"\r\n"));
    if (result.ends_with(u"\r\n")) result.resize(result.size() - 2);
    return AStrToUtf8(result);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  ClassRMT analyser_;
};

TEST_F(CodeConversion, RulesOverOneText) {
  const struct {
    const char16_t* code;
    const char16_t* rules;
    const char* expected;
  } cases[] = {
      // Whole words only.
      {u"If x = True Then", u"True->1", "If x = 1 Then"},
      {u"TrueValue = True;", u"True->1", "TrueValue = 1;"},
      // The last word of the text.
      {u"y = a", u"a->b", "y = b"},
      // A later rule never sees what an earlier one wrote at the same position, but still applies
      // where its own first word stood.
      {u"x = True + 1", u"True->1\n1->One", "x = 1 + One"},
      // Nothing after "->" removes the old words; the blank before "->" belongs to the old piece.
      {u"a = b + c;", u"b + ->", "a = c;"},
      // No rule: "->" first, no "->", an empty text.
      {u"a = b;", u"->b\nb c\n\n", "a = b;"},
      // Blanks around "->" belong to the pieces: "x " becomes " y".
      {u"x = 1; x=2", u"x -> y", " y= 1; x=2"},
      // Leading and trailing blanks of a line are trimmed.
      {u"a = b;", u"   b->c   ", "a = c;"},
      // A longer new piece; a shorter one; several words in the old piece.
      {u"Message(t);", u"Message(->ShowMessage(", "ShowMessage(t);"},
      {u"A.B.C = 1;", u"A.B.C->Z", "Z = 1;"},
      // Rules apply in order at one position, each against the words as they stand now.
      {u"a b", u"a->c b\nc b b->d", "c b b"},
      // The first word of a rule is compared with the word that stood there before any rule was
      // tried, its further words with the words as they stand now.
      {u"a;", u"a->x\na;->y", "y"},
      // An old piece that would reach past the original end does not match.
      {u"a", u"a b->c", "a"},
      // Only positions before the original end are tried, so a growing rule ends: the first x
      // is rewritten, the x it writes two places on is rewritten again, and the scan stops at
      // the original length with the second original x pushed out of its reach.
      {u"x;x;", u"x->x x", "x x x;x;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.code) + " | " + AStrToUtf8(c.rules));
    EXPECT_EQ(Convert(c.code, c.rules), c.expected);
  }
}

TEST_F(CodeConversion, ConvertsInPlaceAndKeepsRemovedWordsAsZero) {
  WordsOf text(analyser_, u"a + b");
  ConvertCodeText(analyser_, text.words, u"+ b->");
  ASSERT_EQ(text.words->values.count, 5);
  EXPECT_EQ(text.words->values.items[3], 0);
  EXPECT_EQ(text.words->values.items[4], 0);
  EXPECT_EQ(ConvertCodeText(analyser_, nullptr, u"a->b"), u"\r\n");
}

TEST_F(CodeConversion, ManyInsertionsOnALargeText) {
  AStr code;
  for (int i = 0; i < 20000; ++i) code += u"a;";
  WordsOf text(analyser_, code);
  const AStr result = ConvertCodeText(analyser_, text.words, u"a->bb cc dd");
  // Each replacement adds four words, so the a that stood at 2j is met at 6j: those below the
  // original length of 40000 words are replaced, 6667 of them.
  EXPECT_EQ(text.words->values.count, 40000 + 4 * 6667);
  EXPECT_TRUE(result.starts_with(u"bb cc dd;bb cc dd;"));
}

TEST_F(CodeConversion, FileListOutcomes) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("rules.txt", "\xEF\xBB\xBFTrue->1\r\n");
  folder.Write("Module.bsl", "If x = True Then\r\nEndIf;\r\n");
  folder.Write("name.bsl.d/Object.bsl", "y = True;\r\n");
  folder.Write("notes.txt", "True");
  folder.Write("Bad.bsl", "z = True;");
  std::filesystem::create_directories(folder.Native("Bad-Out.bsl"));  // the output cannot be written
  std::filesystem::create_directories(folder.Native("dir.bsl"));

  const std::string base = folder.Native();
  const AStr lines = Utf8ToAStr(base + "/Module.bsl\n  " + base + "/name.bsl.d/Object.bsl  \n" + base +
                                "/missing.bsl\n" + base + "/notes.txt\n" + base + "/Bad.bsl\n" + base + "/dir.bsl\n");
  LogClear();
  const AStr result = ConvertCodeFile(analyser_, lines, folder.Path("rules.txt"), folder.Path());

  // The outcome names each file by its place inside the folder; the log keeps the whole paths.
  const std::string expected = "Module.bsl -> Module-Out.bsl\r\n"
                               "name.bsl.d/Object.bsl -> name.bsl.d/Object-Out.bsl\r\n"
                               "File not found - missing.bsl\r\n"
                               "The file is not converted, only a .bsl file is - notes.txt\r\n";
  const std::string text = AStrToUtf8(result);
  EXPECT_TRUE(text.starts_with(expected)) << text;
  EXPECT_NE(text.find("Error! The converted file is not written - Bad-Out.bsl - "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("The file is not converted, only a .bsl file is - dir.bsl\r\n")) << text;
  EXPECT_EQ(text.find(base), std::string::npos) << text;
  const std::vector<std::string> logged = testing::LoggedTexts();
  for (const std::string& line : {"Code conversion: " + base + "/Module.bsl -> " + base + "/Module-Out.bsl",
                                  "Code conversion: File not found - " + base + "/missing.bsl"}) {
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
  }

  EXPECT_EQ(Read(folder.Native("Module-Out.bsl")), "\xEF\xBB\xBFIf x = 1 Then\r\nEndIf;\r\n");
  EXPECT_EQ(Read(folder.Native("name.bsl.d/Object-Out.bsl")), "\xEF\xBB\xBFy = 1;\r\n");
  EXPECT_EQ(Read(folder.Native("Module.bsl")), "If x = True Then\r\nEndIf;\r\n");  // the source stays
  EXPECT_FALSE(std::filesystem::exists(folder.Native("name-Out.bsl.d")));
  EXPECT_FALSE(std::filesystem::exists(folder.Native("notes-Out.txt")));
}

TEST_F(CodeConversion, MissingReplacementFileTouchesNothing) {
  TempFolder folder;
  folder.Write("Module.bsl", "x = True;");
  EXPECT_EQ(ConvertCodeFile(analyser_, folder.Path("Module.bsl"), u""),
            u"The ini file with the replacement of phrases is not specified");
  // Without a folder to name them in, the files are named by their own names.
  EXPECT_EQ(ConvertCodeFile(analyser_, folder.Path("Module.bsl"), folder.Path("none.txt")), u"File not found - none.txt");
  EXPECT_EQ(ConvertCodeFile(analyser_, folder.Path("Module.bsl"), folder.Path()),
            u"File not found - " + FileNameOfPath(folder.Path()));
  EXPECT_FALSE(std::filesystem::exists(folder.Native("Module-Out.bsl")));
}

}  // namespace
}  // namespace kovra
