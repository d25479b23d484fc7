// Services of the module's pages called directly: selecting error rows, links of error rows,
// marking a search text in table cells, dropping columns, the search history at its size limit,
// the help text, the name sets, and the extension sets filled from the table of file types.
#include <gtest/gtest.h>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/value_array.h"
#include "sac_test_support.h"
#include "sacmodule/file_types.h"
#include "sacmodule/sac_module.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The cells of a table row by row, "|" between cells and "\n" after each row.
std::string Cells(const ValueTable* table, const std::vector<const char16_t*>& columns) {
  std::string out;
  // A null table gives the same empty text as a table without rows, so a caller that must tell the
  // two apart has to test the pointer first, as Select does.
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    for (size_t k = 0; k < columns.size(); ++k) {
      out += (k == 0 ? "" : "|") + AStrToUtf8(row->GetSByName(columns[k]));
    }
    out += "\n";
  }
  return out;
}

// Runs the module's services directly on a hand-filled error table, with no question asked.
// module_ only points at analyser_ and the context, so analyser_ is declared before it and
// therefore outlives it.
class SacTables : public SacTest {
 protected:
  void SetUp() override {
    SacTest::SetUp();
    module_.Context = &context();
    module_.Analyser = &analyser_;
    module_.LinkPrefix = u"SAC.VS1.";
    // The table has to be prepared before the first AddError, which appends its rows to it.
    analyser_.PrepareAnalyserTable(u"TableCheckModules", true);
    // The four rows are picked to overlap: Goods twice under one type, Functions.Post under two
    // types, one row without a location and one with a variable. The counts add up to 4 for
    // Catalog (2+1+1) and 4 for Document. Changing a row shifts the expectations of several tests
    // below.
    AddError(u"Catalog", u"Goods", u"Functions.Write", u"", u"Function not used", 2);
    AddError(u"Catalog", u"Goods", u"Functions.Post", u"x", u"Variable is not used", 1);
    AddError(u"Catalog", u"Stores", u"", u"", u"No function in the module", 1);
    AddError(u"Document", u"Sale", u"Functions.Post", u"", u"Function not used", 4);
  }
  void AddError(AStrView type, AStrView name, AStrView location, AStrView variable,
                AStrView error, int64_t count) {
    ValueTreeRow* row = AppendTableRow(analyser_.TableCheckModules);
    row->SetSByName(u"Type", type);
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Location", location);
    row->SetSByName(u"Variable", variable);
    row->SetSByName(u"Error", error);
    // The same text in each row, holding both < and &, so that the link test can see the cell
    // being escaped.
    row->SetSByName(u"String", u"If a<b & c Then");
    row->SetLByName(u"CountErrors", count);
  }
  std::string Select(AStrView type, AStrView name, AStrView location, AStrView search) {
    ValueTable* rows = module_.CheckErrorRows(type, name, location, search);
    if (rows == nullptr) return "<none>";
    // The result comes in two shapes, told apart by the Name column: totals per type without it,
    // single error rows with it.
    const std::string text = rows->ColumnByNameText(u"Name") == nullptr
                                 ? Cells(rows, {u"Type", u"CountErrors"})
                                 : Cells(rows, {u"Type", u"Name", u"Location"});
    // The returned table belongs to the caller, so its text is copied out before it is deleted.
    DeleteObject1C(rows);
    return text;
  }

  ClassRMT analyser_;
  TSearchByFilesConfigurationsModule module_;
};

// With nothing given, the rows are summed per type; a type or a search text switches to single
// rows. "Post" is found inside a location, and "*not used*" matches "Function not used" as well as
// "Variable is not used", but not "No function in the module". A name without a type gives null
// even with a search text, whereas a full path whose row lacks the search text gives an empty
// table.
TEST_F(SacTables, CheckErrorRowsByTypeNameLocationAndSearch) {
  const struct {
    const char16_t* type;
    const char16_t* name;
    const char16_t* location;
    const char16_t* search;
    const char* rows;
  } cases[] = {
      {u"", u"", u"", u"", "Catalog|4\nDocument|4\n"},
      {u"", u"", u"", u"Post",
       "Catalog|Goods|Functions.Post\nDocument|Sale|Functions.Post\n"},
      {u"", u"", u"", u"*not used*",
       "Catalog|Goods|Functions.Write\nCatalog|Goods|Functions.Post\nDocument|Sale|Functions.Post\n"},
      {u"Catalog", u"", u"", u"",
       "Catalog|Goods|Functions.Write\nCatalog|Goods|Functions.Post\nCatalog|Stores|\n"},
      {u"Catalog", u"", u"", u"Post", "Catalog|Goods|Functions.Post\n"},
      {u"Catalog", u"Goods", u"", u"", "Catalog|Goods|Functions.Write\nCatalog|Goods|Functions.Post\n"},
      {u"Catalog", u"Goods", u"Functions.Post", u"", "Catalog|Goods|Functions.Post\n"},
      {u"Catalog", u"Goods", u"Functions.Post", u"Write", ""},
      {u"", u"Goods", u"", u"", "<none>"},
      {u"", u"Goods", u"", u"Post", "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Select(c.type, c.name, c.location, c.search), c.rows)
        << AStrToUtf8(c.type) << "," << AStrToUtf8(c.name) << "," << AStrToUtf8(c.location) << ","
        << AStrToUtf8(c.search);
  }
  // The analyser's table is never changed.
  EXPECT_EQ(analyser_.TableCheckModules->RowCount(), 4);
}

// The name links to its object, the location to the object plus location with page=Metadata. A
// filled Variable adds findstr, as the x of the second row shows, and an empty location stays an
// empty cell without a link.
TEST_F(SacTables, LinksOfErrorRows) {
  ValueTable* linked = module_.LinkCheckErrorRows(analyser_.TableCheckModules);
  EXPECT_EQ(Cells(linked, {u"Name", u"Location", u"String"}),
            "<a[SAC.VS1.Catalog.Goods]>Goods</a>|"
            "<a[SAC.VS1.Catalog.Goods.Functions.Write&page=Metadata]>Functions.Write</a>|"
            "If a&lt;b &amp; c Then\n"
            "<a[SAC.VS1.Catalog.Goods]>Goods</a>|"
            "<a[SAC.VS1.Catalog.Goods.Functions.Post&findstr=x&page=Metadata]>Functions.Post</a>|"
            "If a&lt;b &amp; c Then\n"
            "<a[SAC.VS1.Catalog.Stores]>Stores</a>||If a&lt;b &amp; c Then\n"
            "<a[SAC.VS1.Document.Sale]>Sale</a>|"
            "<a[SAC.VS1.Document.Sale.Functions.Post&page=Metadata]>Functions.Post</a>|"
            "If a&lt;b &amp; c Then\n");
  // The linked rows are a table of their own, deleted here, while the source table stays with the
  // analyser.
  DeleteObject1C(linked);
}

TEST_F(SacTables, HighlightMarksCaptionsAndTextsButNeverTargets) {
  ValueTable* table = NewValueTable(u"A,B");
  ValueTreeRow* row = AppendTableRow(table);
  row->SetSByName(u"A", u"<a[SAC.VS1.Catalog.Goods]>Other</a>");
  row->SetSByName(u"B", u"Goods and Goods");
  row = AppendTableRow(table);
  row->SetSByName(u"A", u"<a[SAC.VS1.Catalog.Goods]>Goods</a>");
  row->SetSByName(u"B", u"none");
  // The result is 1 although three marks are set in two rows, so it can't be read as a count of
  // marks or of rows. In the first row Goods stands in the link target but not in the caption, so
  // that cell must stay as it was.
  EXPECT_EQ(module_.HighlightInTable(table, u"Goods"), 1);
  EXPECT_EQ(Cells(table, {u"A", u"B"}),
            "<a[SAC.VS1.Catalog.Goods]>Other</a>|"
            "<span class=\"cd1cy\">Goods</span> and <span class=\"cd1cy\">Goods</span>\n"
            "<a[SAC.VS1.Catalog.Goods]><span class=\"cd1cy\">Goods</span></a>|none\n");
  DeleteObject1C(table);
}

// Only a known type followed by a name becomes a link. An empty type, a missing type, an unknown
// type and a type without a name leave the line without one.
TEST_F(SacTables, LinesNamingAConfigurationObjectBecomeLinks) {
  InitAnalyser(analyser_, false);
  analyser_.InitPredefinedWords();
  ArrayStrings lines;
  for (const char16_t* line : {u"Catalog.Goods", u".Goods", u"Goods", u"Unknown.X", u"Catalog",
                               u"Catalog.A[1]"}) {
    lines.Add(line);
  }
  module_.LinkMetadataLines(&lines);
  EXPECT_EQ(lines.Get(0), u"<a[SAC.VS1.Catalog.Goods]>Catalog.Goods</a>");
  for (int64_t i = 1; i < 5; ++i) EXPECT_EQ(lines.Get(i).find(u"<a["), AStr::npos) << i;
  // Square brackets delimit the link target in this markup, so those of the name are
  // percent-encoded in the target and written as character references in the caption.
  EXPECT_EQ(lines.Get(5), u"<a[SAC.VS1.Catalog.A%5B1%5D]>Catalog.A&#91;1&#93;</a>");
}

TEST_F(SacTables, DeleteColumnsCountsEntriesThatMatched) {
  ValueTable* table = NewValueTable(u"Type,Name,Type,CountErrors");
  // Type and CountErrors match and make 2; the empty entry and Missing add nothing. Only Name is
  // left, although Type was given twice when the table was created.
  EXPECT_EQ(DeleteColumnsByNames(table, u"Type,,Missing,CountErrors"), 2);
  EXPECT_EQ(table->ColumnCount(), 1);
  EXPECT_NE(table->ColumnByNameText(u"Name"), nullptr);
  EXPECT_EQ(DeleteColumnsByNames(table, u""), 0);
  DeleteObject1C(table);
}

TEST_F(SacTables, SearchHistoryKeepsItsSizeAndMovesNothing) {
  context().CurrrentLogin = u"Bob";
  context().QuestionKind = u"SAC";
  // The history's row limit is taken from this setting, so the steps below depend on the value 3.
  context().CountRowsPerOnePieceData = 3;
  module_.VariantName = u"VS1";
  auto search = [this](const char16_t* text, int64_t count) {
    module_.FindString = text;
    module_.AddSearchToHistory(count);
  };
  // Loads the history anew each time, so the checks see what was stored and not a table kept from
  // an earlier step.
  auto history = [this]() {
    ValueTable* table = module_.LoadSearchHistory();
    const std::string text = Cells(table, {u"StringSearch", u"Count"});
    DeleteObject1C(table);
    return text;
  };
  search(u"a", 1);
  search(u"b", 2);
  search(u"c", 3);
  EXPECT_EQ(history(), "c|3\nb|2\na|1\n");
  // At the limit a new search drops the bottom row and stands on top.
  search(u"d", 4);
  EXPECT_EQ(history(), "d|4\nc|3\nb|2\n");
  // Repeating a search updates its row in place, still dropping the bottom row.
  search(u"c", 30);
  // The bottom row goes before the repeated text is looked up: d, c, b loses b, then c is updated
  // where it stands, leaving two rows.
  EXPECT_EQ(history(), "d|4\nc|30\n");
  search(u"x", 5);
  // Two rows are below the limit, so x is added without dropping any.
  EXPECT_EQ(history(), "x|5\nd|4\nc|30\n");
  // The repeated search that was the bottom row comes back on top.
  search(u"c", 60);
  // Here c itself was the bottom row, so it is already gone when it is looked up and is added as
  // new.
  EXPECT_EQ(history(), "c|60\nx|5\nd|4\n");
  // Another variant's search is another row.
  module_.VariantName = u"VS2";
  search(u"x", 7);
  // The row d is dropped first; x of VS1 doesn't match x of VS2, so both stay.
  EXPECT_EQ(history(), "x|7\nc|60\nx|5\n");
}

TEST_F(SacTables, HistoryPageLinksAndClears) {
  WriteVariant("VS1", false);
  // The history is stored per login, so the direct call must run under the same login that later
  // asks for the page.
  context().CurrrentLogin = u"Administrator";
  context().QuestionKind = u"SAC";
  context().CountRowsPerOnePieceData = 10;
  module_.VariantName = u"VS1";
  module_.FindString = u"Find<b>[x]";
  module_.AddSearchToHistory(2);
  Answer(As(u"Administrator", {{u"q", u"SAC"}, {u"view", u"HistorySearchs"}}));
  EXPECT_EQ(Text(), "Search history");
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1&findstr=Find<b>%5Bx%5D\">Find&lt;b&gt;&#91;x&#93;</a>")) << Dump();
  const std::string file = folder_.Native("settings") + "/Logins/Administrator/HistorySearchs.sft";
  // Seeing the file now proves that its absence at the end comes from the clearing action.
  EXPECT_TRUE(std::filesystem::exists(file));
  Answer(As(u"Administrator",
            {{u"q", u"SAC"}, {u"view", u"HistorySearchs"}, {u"action", u"ClearHistorySearches"}}));
  EXPECT_EQ(Text(), "Search history");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The help needs no existing variant: Nowhere is never written here, yet the text is answered.
TEST_F(SacTables, HelpPageForAnyQuestion) {
  Answer(As(u"Bob", {{u"q", u"SAC.Nowhere.Catalog"}, {u"action", u"Reference"}}));
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(AnswerMentions("1. Looking for phrases, not strings<CRLF>(if a space")) << Dump();
  EXPECT_TRUE(AnswerMentions("tabs)<CRLF><CRLF>2. The search string")) << Dump();
  EXPECT_TRUE(AnswerMentions("Find(*,\"*\")=1<CRLF>Filling(*,*,*)")) << Dump();
}

TEST_F(SacTables, DefaultFileTypesOfTheSettingsStore) {
  FillFileTypeSets(analyser_, context().TableTypesFiles);
  EXPECT_TRUE(ArrayHasText(analyser_.TextFileExtensions, u"gitignore"));
  EXPECT_TRUE(ArrayHasText(analyser_.TextFileExtensions, u"txt"));
  EXPECT_TRUE(ArrayHasText(analyser_.XmlFileExtensions, u"fb2"));
  EXPECT_TRUE(ArrayHasText(analyser_.VideoFileExtensions, u"mp4"));
  EXPECT_TRUE(ArrayHasText(analyser_.ArchiveFileExtensions, u"rar"));
  EXPECT_TRUE(ArrayHasText(analyser_.PictureFileExtensions, u"jpeg"));
  EXPECT_FALSE(ArrayHasText(analyser_.AudioFileExtensions, u"mkv"));
}

TEST_F(SacTables, NameSetsHoldTheExactTexts) {
  // The escape is the Cyrillic capital Es, which looks like a Latin C. The set holds that spelling
  // only, so retyping the name in Latin letters would no longer match.
  EXPECT_TRUE(TSearchByFilesConfigurationsModule::InSet(module_.RereadActions, u"Reread\u0421hanges"));
  EXPECT_FALSE(TSearchByFilesConfigurationsModule::InSet(module_.RereadActions, u"RereadChanges"));
  EXPECT_TRUE(TSearchByFilesConfigurationsModule::InSet(module_.ActionsShownAsViews,
                                                        u"НастроитьФормуВыводаТаблицы"));
  // A change to the set of keys has to change this number too.
  EXPECT_EQ(module_.LinkedPropertyKeys->values.count, 11);
  EXPECT_EQ(TSearchByFilesConfigurationsModule::KindPictureName(u"Catalog"), u"Catalogs");
  EXPECT_EQ(TSearchByFilesConfigurationsModule::KindPictureName(u"Role"), u"");
}

TEST(FileTypeSets, FilledFromTheTableOfFileTypes) {
  ValueTable* types = NewValueTable(u"TypeFile,Similar,Presentation");
  // Captures the table pointer by value, so the same helper still serves after the rows are
  // deleted further down.
  auto add = [types](AStrView type, AStrView similar) {
    ValueTreeRow* row = AppendTableRow(types);
    row->SetSByName(u"TypeFile", type);
    row->SetSByName(u"Similar", similar);
  };
  add(u"txt", u"ini,log");
  add(u"ogg", u"mp3,,WAV, flac");
  add(u"jpg", u"");
  add(u"xml", u"fb2");
  // A second row of the same type adds nothing: the first xml row alone fills the set.
  add(u"xml", u"ignored");
  ClassRMT analyser;
  FillFileTypeSets(analyser, types);
  // Brackets around each item make an empty text and a leading space visible. A null set and an
  // empty one both read as "".
  auto texts = [](const Array* set) {
    std::string out;
    for (int64_t i = 0; set != nullptr && i < set->values.count; ++i) {
      out += "[" + AStrToUtf8(Type64ToStr(set->values.items[i])) + "]";
    }
    return out;
  };
  EXPECT_EQ(texts(analyser.TextFileExtensions), "[txt][ini][log]");
  // Items in order: the empty item kept, nothing trimmed, letter case as written.
  EXPECT_EQ(texts(analyser.AudioFileExtensions), "[ogg][mp3][][WAV][ flac]");
  EXPECT_EQ(texts(analyser.PictureFileExtensions), "[jpg]");
  EXPECT_EQ(texts(analyser.XmlFileExtensions), "[xml][fb2]");
  EXPECT_EQ(texts(analyser.VideoFileExtensions), "");
  EXPECT_EQ(texts(analyser.ArchiveFileExtensions), "");
  EXPECT_TRUE(ArrayHasText(analyser.AudioFileExtensions, u"WAV"));
  // The lookup is case-sensitive, so WAV is found only as it was written.
  EXPECT_FALSE(ArrayHasText(analyser.AudioFileExtensions, u"wav"));
  // A second filling replaces the sets.
  types->DeleteAllRows();
  add(u"txt", u"md");
  FillFileTypeSets(analyser, types);
  EXPECT_EQ(texts(analyser.TextFileExtensions), "[txt][md]");
  // The audio set was filled by the first call and has no row now, so a type missing from the
  // table loses its old items as well.
  EXPECT_EQ(texts(analyser.AudioFileExtensions), "");
  DeleteObject1C(types);
}

}  // namespace
