// Tests of the settings text of a variant: the line reader, the reader with its messages, the
// writer and the example text, and the settings file.
#include "checks/variant_settings_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "support/temp_folder.h"
#include "support/test_values.h"

namespace kovra {
namespace {

// Fixture around one analyser object. GoogleTest builds a new fixture for each test, and SetUp
// initialises the analyser, so every test begins with the default parameter rows. A test changes
// that table through Parse, SetParameterValueAndMark or a settings file. It then looks at three
// results that can differ: the rows with their values and marks, the typed fields of the analyser,
// and the message table.
class SettingsText : public ::testing::Test {
 protected:
  void SetUp() override { InitAnalyser(analyser_, false); }

  // With check set, paths and exclusion lists are examined as well and may add messages. Each call
  // starts over from the default rows and an empty message table, so nothing from an earlier call
  // adds up.
  void Parse(const StringList& lines, bool check = false) { analyser_.ParseParametersText(lines, check); }

  // Copies the texts in row order, so comparing the result with a list also checks the order in
  // which the messages were given.
  std::vector<AStr> Messages() const {
    std::vector<AStr> messages;
    for (int64_t i = 0; i < analyser_.TableMessages->RowCount(); ++i) {
      messages.push_back((*analyser_.TableMessages->rows)[static_cast<size_t>(i)]->GetS(names::Message));
    }
    return messages;
  }
  // The -1 is neither of the marks the tests expect (0 and 1), so a lookup that hands it back
  // fails the comparison.
  int64_t MarkOf(AStrView key) const { return analyser_.GetParameterMark(key, -1); }
  // The key must name an existing row, because the found row is dereferenced at once.
  AStr ValueOf(AStrView key) const { return analyser_.FindParameterRow(key)->GetS(names::Value); }
  // The pairs come in table order, not in the order of the lines read. In the first table test
  // CheckUnusedVariables is read before FilterByFileName, yet it is expected after it.
  std::vector<std::pair<AStr, AStr>> MarkedRows() const {
    std::vector<std::pair<AStr, AStr>> rows;
    for (int64_t i = 0; i < analyser_.TableParameters->RowCount(); ++i) {
      const ValueTreeRow* row = (*analyser_.TableParameters->rows)[static_cast<size_t>(i)];
      if (row->GetL(names::Mark) == 1) rows.emplace_back(row->GetS(names::Name), row->GetS(names::Value));
    }
    return rows;
  }

  ClassRMT analyser_;
};

TEST(ReadSettingsLine, KindsOfLines) {
  const struct {
    AStrView line;
    bool inSectionBefore;
    SettingsLineKind kind;
    bool inSectionAfter;
    AStrView key, value;
  } cases[] = {
      {u"", true, SettingsLineKind::Ignored, true, u"", u""},
      {u" \t ", true, SettingsLineKind::Ignored, true, u"", u""},
      {u"  //CheckRequests=1", true, SettingsLineKind::Ignored, true, u"", u""},
      {u"[ParametersCheckingModules]", false, SettingsLineKind::Header, true, u"", u""},
      {u"\t[ParametersCheckingModules] // main", false, SettingsLineKind::Header, true, u"", u""},
      {u"[Other]", true, SettingsLineKind::Header, false, u"", u""},
      {u"[parameterscheckingmodules]", true, SettingsLineKind::Header, false, u"", u""},
      {u"CheckRequests=1", false, SettingsLineKind::Ignored, false, u"", u""},
      {u"[ParametersCheckingModules]x", true, SettingsLineKind::Parameter, true,
       u"[ParametersCheckingModules]x", u""},
      {u"CheckRequests=1", true, SettingsLineKind::Parameter, true, u"CheckRequests", u"1"},
      {u"CheckUnusedVariables", true, SettingsLineKind::Parameter, true, u"CheckUnusedVariables", u""},
      {u"CatalgModulesConfiguration=C:\\Dump // old", true, SettingsLineKind::Parameter, true,
       u"CatalgModulesConfiguration", u"C:\\Dump"},
      {u"Key = value ", true, SettingsLineKind::Parameter, true, u"Key ", u" value"},
      {u"=value", true, SettingsLineKind::Parameter, true, u"", u"value"},
      {u"Check=a=b", true, SettingsLineKind::Parameter, true, u"Check", u"a=b"},
      {u"Site=http://example.org", true, SettingsLineKind::Parameter, true, u"Site", u"http:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.line));
    // The flag goes in and comes out: a header sets or clears it, while the other kinds leave it
    // as it was. That is how a caller carries the section from line to line.
    bool inSection = c.inSectionBefore;
    AStr key, value;
    EXPECT_EQ(ReadSettingsLine(c.line, inSection, key, value), c.kind);
    EXPECT_EQ(inSection, c.inSectionAfter);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(SettingsText, InactiveLinesRepeatedKeysUnknownKeysAndCheckSlowCycles) {
  analyser_.SetParameterValueAndMark(u"CheckRequests", u"1", 1);  // a load starts from the defaults
  // CheckUnusedFunctions stands before the header and CheckExternalModules after "[Other]", so
  // both are skipped without a message. "CheckEmptyConstructions = 1" is inside the section, but
  // its key ends with a blank and so matches no row.
  Parse({u"// a variant of the shop", u"CheckUnusedFunctions=1", u"[ParametersCheckingModules]",
         u"//ReadFormModules=1", u"CheckUnusedVariables", u"FilterByFileName=*.epf",
         u"FilterByFileName=*.erf // reports too", u"CheckSlowCycles=1", u"NoSuchKey=5",
         u"ErroneousPhrases=Documents.Operation", u"ErroneousPhrases=Catalogs .Goods",
         u"CheckEmptyConstructions = 1", u"[Other]", u"CheckExternalModules=1"});

  // Repeated keys are joined, with a comma for FilterByFileName and with a space for
  // ErroneousPhrases. The blank inside "Catalogs .Goods" is removed first, otherwise it would look
  // like a separator between two phrases.
  EXPECT_EQ(MarkedRows(), (std::vector<std::pair<AStr, AStr>>{
                              {u"FilterByFileName", u"*.epf,*.erf"},
                              {u"CheckUnusedVariables", u""},
                              {u"ErroneousPhrases", u"Documents.Operation Catalogs.Goods"},
                          }));
  // The last message shows the key without its trailing blank, so it reads like a known name
  // although the lookup failed.
  EXPECT_EQ(Messages(), (std::vector<AStr>{u"Parameter is not recognized - CheckSlowCycles",
                                           u"Parameter is not recognized - NoSuchKey",
                                           u"Parameter is not recognized - CheckEmptyConstructions"}));
  // Unmarked rows keep their example values; the fields follow the marks.
  EXPECT_EQ(ValueOf(u"ReadFormModules"), u"1");
  EXPECT_EQ(analyser_.ReadFormModules, 0);
  EXPECT_EQ(analyser_.CheckRequests, 0);
  // The key was given without a value, and the mark alone turns the field on.
  EXPECT_EQ(analyser_.CheckUnusedVariables, 1);
  EXPECT_EQ(analyser_.CheckExternalModules, 0);
  EXPECT_EQ(analyser_.FilterByFileName, u"*.epf,*.erf");
}

TEST_F(SettingsText, ARepeatedKeyWithAnEmptyValueEmptiesItAndKeepsTheMark) {
  // The bare key has to come last: the two lines before it would leave "*.epf,*.erf", and it is
  // this joined value that must be emptied.
  Parse({u"[ParametersCheckingModules]", u"FilterByFileName=*.epf", u"FilterByFileName=*.erf",
         u"FilterByFileName"});
  EXPECT_EQ(MarkOf(u"FilterByFileName"), 1);
  EXPECT_EQ(ValueOf(u"FilterByFileName"), u"");
  // An empty first value, then a filled one.
  Parse({u"[ParametersCheckingModules]", u"CheckUnusedFunctions=", u"CheckUnusedFunctions=!Init"});
  // The comma depends on the key having been read before, not on the earlier value being filled:
  // "" and "!Init" give ",!Init".
  EXPECT_EQ(ValueOf(u"CheckUnusedFunctions"), u",!Init");
}

TEST_F(SettingsText, ATextWithoutTheSectionSetsNothing) {
  // "Unknown=2" shows that lines outside the section are dropped before their key is looked up, or
  // it would bring a message.
  Parse({u"CheckRequests=1", u"CheckUnusedVariables=1", u"Unknown=2"});
  EXPECT_TRUE(MarkedRows().empty());
  EXPECT_TRUE(Messages().empty());
  // The default rows are all still there, and the unknown key has added none.
  EXPECT_EQ(analyser_.TableParameters->RowCount(), 38);
}

TEST_F(SettingsText, WrittenLinesOfTheDefaultRows) {
  const StringList text = analyser_.ParametersToText();
  // One header line and 38 parameter rows. A new default parameter changes this count and the two
  // counts of 38 in the other tests.
  ASSERT_EQ(text.size(), 39u);
  EXPECT_EQ(text[0], u"[ParametersCheckingModules]");
  // Finds the inactive line of a key. The key must be followed by the end of the line, "=" or a
  // blank, so a longer key that begins with the same letters is not taken. If there is no such
  // line the result is empty, which fails the comparisons below.
  auto line = [&](AStrView key) {
    for (const AStr& l : text) {
      const AStr head = u"//" + AStr(key);
      if (l == head || l.starts_with(head + u"=") || l.starts_with(head + u" ")) return l;
    }
    return AStr();
  };
  EXPECT_EQ(line(u"CheckEmptyConstructions"), u"//CheckEmptyConstructions=1");
  EXPECT_EQ(line(u"FilterByTimeChange"),
            u"//FilterByTimeChange=2018-12-31 // can check only fresh files by modification date");
  // An empty value is written without "=", unlike in the example text, which keeps it.
  EXPECT_EQ(line(u"SubstitutionVariableModule"), u"//SubstitutionVariableModule");
  EXPECT_EQ(line(u"CheckUnusedVariables"),
            u"//CheckUnusedVariables // specify excluded variable names separated by commas (at the "
            u"beginning of the "
            u"line !)");

  // A marked row is written without the leading "//". With an empty value only the bare key
  // remains, which reads back as marked and empty.
  analyser_.SetParameterValueAndMark(u"CheckRequests", u"", 1);
  analyser_.SetParameterValueAndMark(u"CatalogExternalFiles", u"/srv/docs", 1);
  const StringList marked = analyser_.ParametersToText();
  // Whole lines are compared, so the inactive form "//CheckRequests" would not satisfy this.
  EXPECT_NE(std::find(marked.begin(), marked.end(), u"CheckRequests"), marked.end());
  EXPECT_NE(
      std::find(
          marked.begin(), marked.end(),
          u"CatalogExternalFiles=/srv/docs // can specify several directories with text files separated "
          u"by commas, you can use relative"),
      marked.end());
}

TEST_F(SettingsText, ExampleTextListsEveryDefaultParameterInactive) {
  const StringList example = analyser_.ExampleParametersText();
  // One less than ParametersToText gives, because the example has no header line.
  ASSERT_EQ(example.size(), 38u);
  for (const AStr& line : example) {
    EXPECT_TRUE(line.starts_with(u"//")) << AStrToUtf8(line);
    EXPECT_EQ(line.find(u"CheckSlowCycles"), AStr::npos);
  }
  // The fixed indexes tie the example to the order of the default rows, so inserting a row before
  // one of them shifts these checks.
  EXPECT_EQ(example[3],
            u"//CatalogExternalModules=C:\\Epfs // can specify several directories separated by commas, you "
            u"can specify the path to one module, you can use a relative path");
  EXPECT_EQ(example[11],
            u"//CheckUnusedVariables= // specify excluded variable names separated by commas (at the "
            u"beginning of the line !)");
  EXPECT_EQ(example[17], u"//CheckEmptyConstructions=1");
  EXPECT_EQ(example[34], u"//SubstitutionVariableModule=");
  // Read back, the example sets nothing.
  StringList text{u"[ParametersCheckingModules]"};
  // The header is put in front on purpose. Without it every line would be skipped for lack of a
  // section, and the check would pass even if the lines were active.
  text.insert(text.end(), example.begin(), example.end());
  Parse(text);
  EXPECT_TRUE(MarkedRows().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsText, WriteThenReadGivesTheSameTable) {
  // The values cover what the line format could damage: a backslash, commas, an empty value, a
  // blank inside, a second "=" and Cyrillic letters. None contains "//", which the line reader
  // would cut off.
  const struct {
    AStrView key;
    AStrView value;
  } marked[] = {
      {u"CatalgModulesConfiguration", u"Dump\\Trade"},
      {u"FilterByFileName", u"*.e*f,!1.epf,2.epf"},
      {u"CheckUnusedVariables", u""},
      {u"FilterByTimeChange", u"2018-12-31 10:20:30"},
      {u"ErroneousPhrases", u"Documents.Operation Catalogs.Goods"},
      {u"CheckMatchFirstLinesFunctions", u"Document.DocumentForm.CreatedOnServer=4"},
      {u"ErroneousWords", u"Перейти"},
  };
  for (const auto& m : marked) analyser_.SetParameterValueAndMark(m.key, m.value, 1);
  // A copy is needed because Parse fills the analyser's own table anew, and there would be nothing
  // left to compare with.
  TableHolder before(analyser_.TableParameters->Copy(u""));

  Parse(analyser_.ParametersToText());
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(analyser_.TableParameters->RowCount(), before->RowCount());
  for (int64_t i = 0; i < before->RowCount(); ++i) {
    const ValueTreeRow* a = (*before->rows)[static_cast<size_t>(i)];
    const ValueTreeRow* b = (*analyser_.TableParameters->rows)[static_cast<size_t>(i)];
    // All columns are compared, so the marks and the other cells must survive as well as the
    // values.
    for (int64_t c = 0; c < before->ColumnCount(); ++c) EXPECT_EQ(a->GetS(c), b->GetS(c)) << i << " " << c;
  }
  // The row keeps the path as typed, while the field gets it with forward slashes and placed under
  // the program folder.
  EXPECT_EQ(analyser_.CatalgModulesConfiguration, ProgramDir + u"Dump/Trade");
}

TEST_F(SettingsText, AnEditedUnmarkedValueIsNotReadBack) {
  // With mark 0 the row is written as an inactive line. The reader skips it, so the default "Go"
  // comes back in place of "Goto".
  analyser_.SetParameterValueAndMark(u"ErroneousWords", u"Goto", 0);
  Parse(analyser_.ParametersToText());
  EXPECT_EQ(ValueOf(u"ErroneousWords"), u"Go");
  EXPECT_EQ(MarkOf(u"ErroneousWords"), 0);
}

TEST_F(SettingsText, ChecksOfPathsAndExclusionLists) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // Gives both an existing folder and an existing file, the two kinds of path that
  // CatalogExternalModules accepts below without a message.
  folder.Write("modules/a.epf", "x");
  const AStr missing = folder.Path("missing");
  Parse({u"[ParametersCheckingModules]", u"FilterByFileName=!a,!b", u"FilterByFileName=!a,b",
         u"FilterByNameForConfigurationModules=CommonModules,!Acc!", u"CatalgModulesConfiguration=" + missing,
         u"CatalogExternalModules=" + folder.Path("modules"),
         u"CatalogExternalModules=" + folder.Path("modules/a.epf"),
         u"CatalogExternalFiles=" + missing + u"," + missing, u"FilterBySubsystem=!a!b"},
        true);
  // Each line is checked by itself: the message quotes "!a,!b", not the value joined with the next
  // line. "!a,b" has a single "!" and passes. The missing paths of CatalogExternalFiles and the
  // two "!" of FilterBySubsystem bring no message.
  EXPECT_EQ(Messages(),
            (std::vector<AStr>{
                u"FilterByFileName there can be only one character in the parameter ! - !a,!b",
                u"FilterByNameForConfigurationModules there can be only one character in the parameter ! "
                u"- CommonModules,!Acc!",
                u"CatalgModulesConfiguration Not found - missing",
            }));
  // Without the check nothing is told.
  Parse(
      {u"[ParametersCheckingModules]", u"FilterByFileName=!a,!b", u"CatalgModulesConfiguration=" + missing});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsText, TheSettingsFile) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(analyser_.SaveParametersFile(), 0);  // no path: nothing written, no message
  EXPECT_TRUE(Messages().empty());

  // The SearchAndCheck folder does not exist yet, so saving has to create it.
  analyser_.SettingsFilePath = folder.Path("SearchAndCheck/VS1.ini");
  analyser_.SetParameterValueAndMark(u"CheckRequests", u"", 1);
  analyser_.SetParameterValueAndMark(u"CatalogExternalFiles", u"/srv/Документы", 1);
  ASSERT_EQ(analyser_.SaveParametersFile(), 1);
  const std::string bytes = folder.Read("SearchAndCheck/VS1.ini");
  // The 32 bytes are 3 of the UTF-8 mark, 27 of the header and 2 of the line end.
  EXPECT_EQ(bytes.substr(0, 32), "\xEF\xBB\xBF[ParametersCheckingModules]\r\n");
  // The line ends on both sides make this a search for a whole line, which "//CheckRequests"
  // cannot match.
  EXPECT_NE(bytes.find("\r\nCheckRequests\r\n"), std::string::npos);

  // Both the mark and the field are cleared, so the values checked after the load can only come
  // from the file.
  analyser_.SetParameterValueAndMark(u"CheckRequests", u"", 0);
  analyser_.CheckRequests = 0;
  ASSERT_EQ(analyser_.LoadParametersFile(false), 1);
  EXPECT_EQ(MarkOf(u"CheckRequests"), 1);
  EXPECT_EQ(analyser_.CheckRequests, 1);
  EXPECT_EQ(analyser_.CatalogExternalFiles, u"/srv/Документы");

  // A missing file: the defaults, one message, and the fields as they were.
  analyser_.SettingsFilePath = folder.Path("SearchAndCheck/VS2.ini");
  EXPECT_EQ(analyser_.LoadParametersFile(false), -1);
  // The messages name a file by its place in the settings folder, never by its path.
  EXPECT_EQ(Messages(), (std::vector<AStr>{u"No file - VS2.ini"}));
  EXPECT_EQ(MarkOf(u"CheckRequests"), 0);
  EXPECT_EQ(analyser_.CheckRequests, 1);

  // A file that cannot be written: its reason is told.
  analyser_.SettingsFilePath = folder.Path("SearchAndCheck");  // a folder
  // Saving gives 1 when the file is written, 0 when there is no path and -1 when writing fails.
  EXPECT_EQ(analyser_.SaveParametersFile(), -1);
  // Saving adds its message to the table without clearing it, so the one of the failed load is
  // still first.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_FALSE(Messages()[1].empty());
  EXPECT_EQ(Messages()[1].find(folder.Path()), AStr::npos) << AStrToUtf8(Messages()[1]);
}

TEST_F(SettingsText, AFileInCodePage1251IsRead) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // "ErroneousWords=Перейти" with the Cyrillic word in code page 1251.
  folder.Write("VS1.ini", "[ParametersCheckingModules]\r\nErroneousWords=\xCF\xE5\xF0\xE5\xE9\xF2\xE8\r\n");
  analyser_.SettingsFilePath = folder.Path("VS1.ini");
  ASSERT_EQ(analyser_.LoadParametersFile(false), 1);
  // The file has no byte order mark, and its word is not valid UTF-8: 0xCF opens a two-byte
  // sequence that 0xE5 cannot continue. The reader therefore has to take the bytes as code page
  // 1251, one byte for each of the seven letters.
  EXPECT_EQ(analyser_.ErroneousWords, u"Перейти");
}

}  // namespace
}  // namespace kovra
