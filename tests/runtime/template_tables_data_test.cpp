// The embedded template tables text: its sections, their table layout, and known cells.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/resources.h"

using namespace kovra;

namespace {

// One section read as a table: cells[d][r] is the cell of row r in column d.
struct Section {
  // The text between the brackets of the section line. It stays empty if that line is not closed
  // by a bracket, so a name check then fails.
  std::string name;
  size_t columns = 0;
  size_t rows = 0;
  std::vector<std::string> column_names;
  std::vector<std::vector<std::string>> cells;
  // Counted from the text itself and not from the two counts, so a test can hold one against the
  // other.
  size_t data_lines = 0;  // lines between the section line and the next one (or the end)

  // Takes the row first, although the storage is column first. A position outside the table
  // throws, so a wrong index fails the test and does not read stray memory.
  const std::string& Cell(size_t row, size_t column) const { return cells.at(column).at(row); }
};

std::string_view TemplateText() {
  bool found = false;
  // A missing resource is reported by EXPECT, since ASSERT cannot be used in a function that
  // returns a value. The caller then goes on with whatever text came back.
  std::string_view text = FindEmbeddedResource("template_tables.txt", &found);
  EXPECT_TRUE(found);
  return text;
}

// Lines of the text after the byte order mark, split at LF; a final LF ends the last line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  // The mark has to go before splitting, or the first line would not begin with the bracket that
  // opens a section.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without LF is still kept. Empty lines are kept too, since they stand for empty
    // cells: "a\n\nb\n" gives "a", "" and "b".
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

size_t ToCount(const std::string& line) {
  EXPECT_FALSE(line.empty());
  // The digits are checked separately because stoul accepts leading blanks and signs and ignores
  // what follows the number: "12x" would pass as 12.
  for (char c : line) EXPECT_TRUE(c >= '0' && c <= '9') << line;
  return static_cast<size_t>(std::stoul(line));
}

std::vector<Section> ReadSections() {
  std::vector<std::string> lines = Lines(TemplateText());
  std::vector<Section> sections;
  size_t i = 0;
  EXPECT_FALSE(lines.empty());
  // The first line is taken as a section head without a further test in the loop, so it is checked
  // here. The condition avoids reading lines[0] of an empty list.
  EXPECT_EQ(lines.empty() ? std::string() : lines[0].substr(0, 1), "[");
  while (i < lines.size()) {
    const std::string& head = lines[i];
    // A section runs up to the next line that begins with an opening bracket. A cell therefore
    // cannot begin with that character, or it would be read as a new section.
    size_t next = i + 1;
    while (next < lines.size() && (lines[next].empty() || lines[next][0] != '[')) ++next;
    Section s;
    if (head.size() >= 2 && head.front() == '[' && head.back() == ']') s.name = head.substr(1, head.size() - 2);
    s.data_lines = next - i - 1;
    // Both counts are needed to read the layout: column count, row count, column names, then the
    // cells column by column. A shorter section keeps its zeros and is still added to the list.
    if (s.data_lines >= 2) {
      s.columns = ToCount(lines[i + 1]);
      s.rows = ToCount(lines[i + 2]);
      size_t base = i + 3;
      // Stops at the next section, so a column count that is too large does not take its lines as
      // names.
      for (size_t d = 0; d < s.columns && base + d < next; ++d) s.column_names.push_back(lines[base + d]);
      base += s.columns;
      s.cells.assign(s.columns, {});
      for (size_t d = 0; d < s.columns; ++d) {
        for (size_t r = 0; r < s.rows; ++r) {
          // One column's rows lie together. With 3 rows, row 2 of column 1 is at base + 1 * 3 + 2,
          // the sixth cell line.
          size_t at = base + d * s.rows + r;
          // Cells past the end of the section become empty, which keeps the table at its declared
          // size. The shortage is seen by comparing data_lines.
          s.cells[d].push_back(at < next ? lines[at] : std::string());
        }
      }
    }
    sections.push_back(std::move(s));
    // The next head lies at least one line further on, so the loop moves on even for a section
    // without data.
    i = next;
  }
  return sections;
}

class TemplateTablesDataTest : public ::testing::Test {
 protected:
  // The text is parsed once for the whole suite. The tests only read the shared list, so their
  // order does not matter.
  static void SetUpTestSuite() { sections_ = new std::vector<Section>(ReadSections()); }
  static void TearDownTestSuite() {
    delete sections_;
    sections_ = nullptr;
  }

  static const Section& Get(const std::string& name) {
    for (const Section& s : *sections_) {
      if (s.name == name) return s;
    }
    ADD_FAILURE() << "no section " << name;
    // The empty section gives the reference something to refer to after the failure is recorded.
    // Reading a cell of it throws.
    static const Section empty;
    return empty;
  }

  static std::vector<Section>* sections_;
};

std::vector<Section>* TemplateTablesDataTest::sections_ = nullptr;

TEST_F(TemplateTablesDataTest, TextIsUtf8WithBomAndLfLineEnds) {
  std::string_view text = TemplateText();
  // Asserted because the calls below need enough characters: back() on an empty view is undefined.
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // Lines splits at LF only, so a CR would stay at the end of a cell and spoil exact comparisons.
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\xEF\xBB\xBF", 3), std::string_view::npos);
}

TEST_F(TemplateTablesDataTest, SevenSectionsInOrderEachAWholeTable) {
  struct Expected {
    const char* name;
    size_t columns;
    size_t rows;
  };
  // The name translation section carries only the rows that change a name and one row for
  // each kind name of the XML translation; the names that map to themselves are not carried.
  const Expected expected[] = {
      {"ClassRMT.TableForTranslationXML", 2, 42},
      {"ClassRMT.TableForTranslationNames", 2, 154},
      {"ClassRMT.TableEventsModule", 3, 74},
      {"ClassRMT.TableNamesForTranslationValues", 3, 71},
      {"ClassRMT.TableParametersByDefault", 6, 39},
      {"ClassRMT.TableModulesConfiguration", 8, 44},
      {"ClassSearchCfFiles.Help", 1, 14},
  };
  // Asserted before the loop, which indexes both lists by the same k.
  ASSERT_EQ(sections_->size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    const Section& s = (*sections_)[k];
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(s.name, expected[k].name);
    EXPECT_EQ(s.columns, expected[k].columns);
    // For the first section the line count expected below is 2 + 2 + 2 * 42 = 88: two counts, two
    // names and 84 cells.
    EXPECT_EQ(s.rows, expected[k].rows);
    // Counts, names and cells fill the section exactly: no missing or extra line.
    EXPECT_EQ(s.data_lines, 2 + s.columns + s.columns * s.rows);
    // ReadSections collects fewer names when the section ends early, so the size is asserted
    // before the names are read by index.
    ASSERT_EQ(s.column_names.size(), s.columns);
    for (size_t d = 0; d < s.columns; ++d) EXPECT_EQ(s.column_names[d], "Field" + std::to_string(d + 1));
  }
}

TEST_F(TemplateTablesDataTest, XmlTranslationChangesOnlyTheChartOfAccountsReferences) {
  const Section& s = Get("ClassRMT.TableForTranslationXML");
  // Asserted because rows 14 and 41 are read by number. Row 14 is the single row whose two columns
  // differ, and the loop below skips just that one.
  ASSERT_EQ(s.rows, 42u);
  EXPECT_EQ(s.Cell(0, 0), "Configuration");
  EXPECT_EQ(s.Cell(41, 1), "FilterCriterion");
  EXPECT_EQ(s.Cell(14, 0), "ChartOfAccountsRefs");
  EXPECT_EQ(s.Cell(14, 1), "ChartOfAccounts");
  for (size_t r = 0; r < s.rows; ++r) {
    if (r != 14) {
      EXPECT_EQ(s.Cell(r, 0), s.Cell(r, 1)) << "row " << r;
    }
  }
}

TEST_F(TemplateTablesDataTest, NameTranslationHoldsEveryXmlKindNameAndKnownPairs) {
  const Section& names = Get("ClassRMT.TableForTranslationNames");
  const Section& xml = Get("ClassRMT.TableForTranslationXML");
  // The second column of the name table is gathered into a set, as the XML names are looked for by
  // value, wherever they stand.
  std::set<std::string> second(names.cells.at(1).begin(), names.cells.at(1).end());
  for (size_t r = 0; r < xml.rows; ++r) EXPECT_TRUE(second.count(xml.Cell(r, 1))) << xml.Cell(r, 1);

  std::map<std::string, std::string> first_row;
  size_t changed = 0;
  for (size_t r = 0; r < names.rows; ++r) {
    // emplace does not replace an existing entry, so a repeated name would leave the map smaller
    // than the row count.
    first_row.emplace(names.Cell(r, 0), names.Cell(r, 1));
    if (names.Cell(r, 0) != names.Cell(r, 1)) ++changed;
  }
  EXPECT_EQ(first_row.size(), names.rows);  // every name stands once
  // Of the 154 rows, the other 41 carry the same name in both columns.
  EXPECT_EQ(changed, 113u);
  // Reading with [] adds an empty entry for an unknown name, so these lookups must come after the
  // size check.
  EXPECT_EQ(first_row["AddRow"], "AddLine");
  EXPECT_EQ(first_row["ValueTree"], "\xD0\x92\xD1\x89\xD1\x81");  // the value tree's type name
  EXPECT_EQ(first_row["Where"], "Condition");
  EXPECT_EQ(first_row["Red"], "R");
  EXPECT_EQ(first_row["Catalog"], "Catalog");
}

TEST_F(TemplateTablesDataTest, EventsModuleGroupsSeparatedByEmptyRows) {
  const Section& s = Get("ClassRMT.TableEventsModule");
  size_t filled = 0;
  for (size_t r = 0; r < s.rows; ++r) {
    // A separator is a row with all three cells empty. 61 filled rows out of 74 leave 13
    // separators. In a filled row only the third cell may be empty, as in row 0.
    bool empty = s.Cell(r, 0).empty() && s.Cell(r, 1).empty() && s.Cell(r, 2).empty();
    if (!empty) {
      ++filled;
      EXPECT_FALSE(s.Cell(r, 0).empty());
      EXPECT_FALSE(s.Cell(r, 1).empty());
    }
  }
  EXPECT_EQ(filled, 61u);
  EXPECT_EQ(s.Cell(0, 0), "OrdinaryApplicationModule");
  EXPECT_EQ(s.Cell(0, 1), "ExternEventProcessing");
  EXPECT_EQ(s.Cell(0, 2), "");
  EXPECT_EQ(s.Cell(73, 0), "DataProcessor");
  EXPECT_EQ(s.Cell(73, 1), "FillCheckProcessing");
  EXPECT_EQ(s.Cell(73, 2), "Module");
  // Searched for by content, so the row may move within the table without breaking this check.
  bool catalog_before_write = false;
  for (size_t r = 0; r < s.rows; ++r) {
    if (s.Cell(r, 0) == "Catalog" && s.Cell(r, 1) == "BeforeWrite" && s.Cell(r, 2) == "Module") {
      catalog_before_write = true;
    }
  }
  EXPECT_TRUE(catalog_before_write);
}

TEST_F(TemplateTablesDataTest, TranslatedValueListsHaveTheirSizes) {
  const Section& s = Get("ClassRMT.TableNamesForTranslationValues");
  // The three columns are separate lists of different length side by side, and the shorter ones
  // are padded with empty cells. Each column is therefore counted on its own.
  size_t filled[3] = {0, 0, 0};
  for (size_t d = 0; d < 3; ++d) {
    for (size_t r = 0; r < s.rows; ++r) filled[d] += s.Cell(r, d).empty() ? 0 : 1;
  }
  EXPECT_EQ(filled[0], 71u);
  EXPECT_EQ(filled[1], 20u);
  EXPECT_EQ(filled[2], 6u);
  EXPECT_EQ(s.Cell(0, 0), "SubordinationUse");
  // Rows 70, 19 and 5 are the last places of lists with 71, 20 and 6 entries that are filled from
  // the top.
  EXPECT_EQ(s.Cell(70, 0), "UsePurposes");
  EXPECT_EQ(s.Cell(19, 1), "DefaultRecordForm");
  EXPECT_EQ(s.Cell(5, 2), "OrderLength");
}

TEST_F(TemplateTablesDataTest, DefaultParametersSkipOnlyCheckSlowCycles) {
  const Section& s = Get("ClassRMT.TableParametersByDefault");
  size_t skipped = 0;
  for (size_t r = 0; r < s.rows; ++r) {
    EXPECT_EQ(s.Cell(r, 5), "") << "row " << r;
    EXPECT_FALSE(s.Cell(r, 1).empty()) << "row " << r;
    // A filled first cell marks a skipped row. The checks inside and the count after the loop
    // together allow exactly one such row.
    if (!s.Cell(r, 0).empty()) {
      ++skipped;
      EXPECT_EQ(s.Cell(r, 1), "CheckSlowCycles");
      EXPECT_EQ(s.Cell(r, 0), "1");
    }
  }
  EXPECT_EQ(skipped, 1u);
  // Cells are compared exactly as the data spells them, so a change of spelling in either place
  // fails here. The same goes for the doubled quotes in row 19.
  EXPECT_EQ(s.Cell(0, 1), "CatalgModulesConfiguration");
  EXPECT_EQ(s.Cell(0, 3), ".");
  EXPECT_EQ(s.Cell(6, 1), "FilterByTimeChange");
  EXPECT_EQ(s.Cell(6, 3), "2018-12-31");
  EXPECT_EQ(s.Cell(6, 4), "can check only fresh files by modification date");
  EXPECT_EQ(s.Cell(19, 4), "checks the constructions 'References.X,' and Type(\"\"ReferenceReference.X\"\" and so on");
  EXPECT_EQ(s.Cell(17, 4), "");  // CheckEmptyConstructions has no comment
  EXPECT_EQ(s.Cell(38, 1), "CheckMatchFirstLinesFunctions");
}

TEST_F(TemplateTablesDataTest, ModulesConfigurationRootModulesThenClasses) {
  const Section& s = Get("ClassRMT.TableModulesConfiguration");
  for (size_t r = 0; r < s.rows; ++r) {
    EXPECT_EQ(s.Cell(r, 5), "") << "row " << r;
    // Comparing the two conditions checks both directions: rows 0 to 3 have an empty first cell,
    // and no later row does.
    EXPECT_EQ(s.Cell(r, 0).empty(), r < 4) << "row " << r;
  }
  EXPECT_EQ(s.Cell(0, 1), "OrdinaryApplicationModule");
  EXPECT_EQ(s.Cell(0, 2), "Ext");
  EXPECT_EQ(s.Cell(0, 4), "CommonModule");
  EXPECT_EQ(s.Cell(4, 0), "Subsystems");
  // One cell can hold several names joined by commas; the reader here does not split them.
  EXPECT_EQ(s.Cell(14, 6), "MaxExtDimensionCount,OrderLength");
  EXPECT_EQ(s.Cell(35, 2), "CommonGroups");
  EXPECT_EQ(s.Cell(35, 4), "CommandGroup");
  EXPECT_EQ(s.Cell(43, 4), "Numerator");
  EXPECT_EQ(s.Cell(43, 7), "DocumentNumerator");
}

TEST_F(TemplateTablesDataTest, SearchHelpLines) {
  const Section& s = Get("ClassSearchCfFiles.Help");
  EXPECT_EQ(s.Cell(0, 0), "1. Looking for phrases, not strings");
  // Empty rows are part of the help text. They count towards the 14 rows and must not be dropped
  // when the lines are split.
  EXPECT_EQ(s.Cell(2, 0), "");
  EXPECT_EQ(s.Cell(6, 0), "");
  // Quotes, asterisks and brackets inside a line are plain text, since only an opening square
  // bracket at the start of a line has a meaning to the reader.
  EXPECT_EQ(s.Cell(12, 0), "Find(*,\"*\")=1");
  EXPECT_EQ(s.Cell(13, 0), "Filling(*,*,*)");
}

}  // namespace
