// Tests of the analyser object: its construction, the column lists of its tables, its message
// table, the row-property helpers and the freeing of its reloadable data.
#include <gtest/gtest.h>

#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/test_values.h"
#include "words/predefined_words.h"

namespace kovra {
namespace {

// The names are joined in column order with a comma between neighbours only. A column with an
// empty name still gets its comma, so four columns named A, empty, B and empty read as "A,,B,".
AStr ColumnNames(const ValueTreeRow* table) {
  AStr names;
  for (int64_t i = 0; i < table->ColumnCount(); ++i) {
    if (i > 0) names += u",";
    names += Type64ToStr((*table->Cols)[static_cast<size_t>(i)]->nameKey);
  }
  return names;
}

// The texts keep the order of the Array, so the comparisons below check order as well as content.
std::vector<AStr> Texts(const Array* set) {
  std::vector<AStr> texts;
  for (int64_t i = 0; i < set->values.count; ++i) texts.push_back(set->values.GetS(i));
  return texts;
}

// A tree with the configuration columns and one row to put properties on.
struct PropertyRowFixture : ::testing::Test {
  // The order of these members matters. The row is created from the tree, so the tree must be
  // declared before it, and members are destroyed in reverse, so the tree goes before the analyser
  // whose word ids its rows hold.
  ClassRMT analyser;
  TableHolder tree{NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties")};
  ValueTreeRow* row = tree->AddRow(-1);

  // The tree's rows do not free what their properties refer to: the holder does.
  ~PropertyRowFixture() override { tree->ClearStructureProperties(); }

  // Gives the stored value itself, before any conversion to text. In the tests below 0 stands for
  // an absent property, a positive value for a word id and a negative one for a number.
  Type64 Raw(AStrView key) const { return GetPropertyValueRaw(row, StrToType64(key)); }
};

TEST(ClassRMTConstruction, NameSetsTablesAndEmptyFields) {
  ClassRMT analyser;
  EXPECT_EQ(Texts(analyser.NamesReferenceTypes),
            (std::vector<AStr>{u"CatalogRef", u"DocumentRef", u"ПланСчетовСсылка", u"EnumRef"}));
  // The two register sets are separate fields with equal contents, so a change to one has to be
  // made in the other too.
  EXPECT_EQ(Texts(analyser.NamesRegisterKinds), Texts(analyser.NamesRegisterKinds2));
  EXPECT_EQ(Texts(analyser.NamesRegisterKinds).back(), u"CalculationRegister");
  EXPECT_EQ(Texts(analyser.NamesReferenceKinds).size(), 6u);
  EXPECT_EQ(Texts(analyser.TypesForQuickSearch).size(), 9u);
  EXPECT_EQ(Texts(analyser.TypesForQuickSearchNested),
            (std::vector<AStr>{u"Command", u"Form", u"ExternalModule", u"Class"}));
  EXPECT_EQ(Texts(analyser.NamesPathParameters).front(), u"CatalgModulesConfiguration");
  EXPECT_EQ(Texts(analyser.NamesExclusionParameters),
            (std::vector<AStr>{u"FilterByFileName", u"FilterByNameForConfigurationModules"}));
  // The entries are string values, not word ids, and the sorted flag stays 0: the names remain in
  // the order in which they are listed above.
  EXPECT_TRUE(IsStringValue(analyser.NamesReferenceTypes->values.items[0]));
  EXPECT_EQ(analyser.NamesReferenceTypes->sorted, 0);

  // Construction only makes the empty tables. Their columns come later from PrepareAnalyserTable,
  // so code that writes to a new analyser's table must prepare it first.
  for (const ValueTreeRow* table :
       {analyser.TableCheckModules, analyser.TableUniqueWords, analyser.TableWords, analyser.TableParameters,
        analyser.MergeTable, analyser.TableCommonFunctions, analyser.TableMetadata, analyser.TableConfiguration,
        analyser.TableMessages, analyser.TableSubstitutionVariableModule, analyser.TableData}) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind, KindValueTable);
    EXPECT_EQ(table->ColumnCount(), 0);
  }
  for (const ValueTreeRow* tree : {analyser.CoincidencesTree, analyser.UnpackingTree, analyser.SearchTree}) {
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->kind, KindValueTree);
  }
  // The dictionary is not built by the constructor, so its fields start as null. It appears with
  // InitPredefinedWords or with the first use of a word.
  EXPECT_EQ(analyser.ArrayUniqueWords, nullptr);
  EXPECT_EQ(analyser.StructureDifinedWords, nullptr);
  EXPECT_EQ(analyser.ScratchText, nullptr);
  EXPECT_EQ(analyser.CurrentFunctionRow, nullptr);
  EXPECT_EQ(analyser.CheckRequests, 0);
  EXPECT_EQ(analyser.LastChangedModules, EmptyMoment);
  EXPECT_EQ(analyser.FilterByTimeChange, EmptyMoment);
  EXPECT_TRUE(analyser.Language.empty());
}

TEST(ClassRMTConstruction, DestructionFreesWhatTheFieldsHold) {
  // Run under the sanitizers: every collection below must be freed with the analyser.
  auto* analyser = new ClassRMT;
  analyser->InitPredefinedWords();
  analyser->ErroneousPhraseTexts = NewArray();
  Array* phrase = NewArray();
  phrase->values.Add(wid::If);
  // The phrase is an Array held as a value inside another Array, so the destructor has to go one
  // level down. Freeing only the outer Array would leak the phrase.
  analyser->ErroneousPhraseTexts->values.Add(ObjectValueOf(phrase));
  analyser->WorkSets[4] = NewArray();
  analyser->ScratchText = new TextDocument;
  analyser->NamesTranslatedValues = NewArrayStrings();
  analyser->PrepareAnalyserTable(u"TableConfiguration", false);
  ValueTreeRow* configurationRow = analyser->TableConfiguration->AddRow(-1);
  analyser->ConfigurationRow = configurationRow;  // borrowed, not freed twice
  analyser->UniqueWordsTable();
  delete analyser;
  SUCCEED();
}

TEST(PrepareAnalyserTable, EveryTableGetsItsColumnList) {
  ClassRMT analyser;
  const struct {
    AStrView name;
    // A pointer to member lets one loop reach a different table field for each case, through
    // analyser.*(c.field).
    ValueTreeRow* ClassRMT::*field;
    AStrView columns;
  } cases[] = {
      {u"TableConfiguration", &ClassRMT::TableConfiguration,
       u"IdType,IdMeta,Name,NameMetadata,Presentation,Catalogue,Count,CountModules,CountFunctions,LineCount,VT,"
       u"NamesPropsForList,Tag,ModuleName"},
      {u"TableData", &ClassRMT::TableData, u"IdType,IdNam,VT,TVV"},
      {u"CoincidencesTree", &ClassRMT::CoincidencesTree, u"Type,Name,Presentation,Result,TextWords,NamesProcessors"},
      {u"UnpackingTree", &ClassRMT::UnpackingTree, u"Type,Name,Level,Order"},
      {u"TableCheckModules", &ClassRMT::TableCheckModules,
       u"Type,Name,Location,Variable,Error,String,LineNumber,CountErrors,MomentDiscovery"},
      {u"TableParameters", &ClassRMT::TableParameters, u"Mark,Name,Presentation,Value,Comment,Order"},
      {u"SearchTree", &ClassRMT::SearchTree, u"StringSearch,TimeSearch,FoundLines,TV"},
      {u"MergeTable", &ClassRMT::MergeTable, u"Mark,Name1,Name2,Direction"},
      {u"TableCommonFunctions", &ClassRMT::TableCommonFunctions,
       u"Marked,Module,Type,Function,IdModule,IdFunction,CntParameters,CntParametersMin,CountFunctions,"
       u"CountFunctionsLeft,Used,UsedAsWord,CountRepeatDefinition,Global"},
      {u"TableMetadata", &ClassRMT::TableMetadata, u"Type,Name,String,LinesMn"},
      {u"TableMessages", &ClassRMT::TableMessages, u"Moment,Message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.name));
    analyser.PrepareAnalyserTable(c.name, false);
    // The field is read anew after each call, so the check also holds if the call puts another
    // table into it. The comparison is by text, so the order of the columns counts as well as
    // their names.
    EXPECT_EQ(ColumnNames(analyser.*(c.field)), c.columns);
    analyser.PrepareAnalyserTable(c.name, true);  // a second call adds nothing
    EXPECT_EQ(ColumnNames(analyser.*(c.field)), c.columns);
  }
  analyser.PrepareAnalyserTable(u"TableWords", true);  // not one of its names: nothing happens
  EXPECT_EQ(analyser.TableWords->ColumnCount(), 0);
}

TEST(PrepareAnalyserTable, PartialColumnListsAndClearing) {
  // The first table has three columns, which is not six, so the four missing ones are added at the
  // end in list order: Mark, Presentation, Comment, Order. Extra is not in the list but stays,
  // which leaves seven columns.
  ClassRMT analyser;
  // Parameters are completed whenever they have not exactly six columns.
  analyser.TableParameters->AddMissingColumns(u"Name,Value,Extra");
  analyser.PrepareAnalyserTable(u"TableParameters", false);
  EXPECT_EQ(ColumnNames(analyser.TableParameters), u"Name,Value,Extra,Mark,Presentation,Comment,Order");
  // Any other table keeps the columns it already has.
  analyser.TableMetadata->AddMissingColumns(u"Name");
  // A single column is enough for this table to count as prepared, so Type, String and LinesMn are
  // not added.
  analyser.PrepareAnalyserTable(u"TableMetadata", false);
  EXPECT_EQ(ColumnNames(analyser.TableMetadata), u"Name");

  analyser.PrepareAnalyserTable(u"TableCheckModules", false);
  analyser.TableCheckModules->AddRow(-1);
  // The count is set by hand to a value other than 0, so that a reset can be told from a count
  // that was never touched.
  analyser.ErrorCount = 5;
  analyser.PrepareAnalyserTable(u"TableCheckModules", false);
  EXPECT_EQ(analyser.ErrorCount, 5);
  EXPECT_EQ(analyser.TableCheckModules->RowCount(), 1);
  // With true as second argument the rows and the error count go together, while the nine columns
  // stay. With false, just above, both were left alone.
  analyser.PrepareAnalyserTable(u"TableCheckModules", true);
  EXPECT_EQ(analyser.ErrorCount, 0);
  EXPECT_EQ(analyser.TableCheckModules->RowCount(), 0);
  EXPECT_EQ(analyser.TableCheckModules->ColumnCount(), 9);
}

TEST(AddMessage, TrimmedTextAndDetail) {
  ClassRMT analyser;
  // Both texts are trimmed at both ends, and the separator depends only on the trimmed detail.
  // Blanks alone count as no detail, whereas an empty text still gets the separator, giving " -
  // detail".
  const struct {
    AStrView text, detail, message;
  } cases[] = {
      {u"  Read error \t", u"   ", u"Read error"},
      {u"Read error", u"  file.bsl ", u"Read error - file.bsl"},
      {u"", u"detail", u" - detail"},
      {u"Only text", u"", u"Only text"},
  };
  // Taken before the messages are added, this is the lower bound for their moments. The check
  // allows equality because a message can fall in the same moment.
  const Type64 before = CurrentMoment();
  // No table was prepared before these calls, so AddMessage has to give TableMessages its two
  // columns by itself.
  for (const auto& c : cases) analyser.AddMessage(c.text, c.detail);
  ASSERT_EQ(analyser.TableMessages->RowCount(), 4);
  EXPECT_EQ(ColumnNames(analyser.TableMessages), u"Moment,Message");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ValueTreeRow* row = (*analyser.TableMessages->rows)[i];
    EXPECT_EQ(row->GetS(names::Message), cases[i].message);
    EXPECT_TRUE(IsMomentValue(row->GetL(names::Moment)));
    EXPECT_GE(row->GetL(names::Moment), before);
  }
}

TEST_F(PropertyRowFixture, OneWordIsStoredAsItsIdAndReadBack) {
  // No words were loaded into this analyser, so storing the text also has to bring up the
  // dictionary.
  analyser.SetPropertyText(row, u"Synonym", u"Номенклатура");
  const Type64 stored = Raw(u"Synonym");
  // An id above the last predefined one shows that the word was added to the dictionary as a new
  // entry.
  EXPECT_GT(stored, wid::kLastPredefined);
  EXPECT_EQ(analyser.GetWordText(stored), u"Номенклатура");
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Synonym"), u"Номенклатура");
  // A single word is stored as a bare id, so there is no Array to return. A caller of
  // GetPropertyWordArray has to expect null even when the property exists.
  EXPECT_EQ(GetPropertyWordArray(row, u"Synonym"), nullptr);
  // A predefined word keeps its fixed id.
  analyser.SetPropertyText(row, u"Kind", u"Catalog");
  EXPECT_EQ(Raw(u"Kind"), wid::Catalog);
}

TEST_F(PropertyRowFixture, SeveralWordsAreStoredAsAnArray) {
  // Blanks are stored as words of their own. Three words and two blanks make five items, and
  // joining them gives back the text exactly.
  analyser.SetPropertyText(row, u"Comment", u"Goods and services");
  Array* words = GetPropertyWordArray(row, u"Comment");
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->values.count, 5);  // Goods, blank, and, blank, services
  EXPECT_EQ(words->values.items[1], wid::Blank);
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Comment"), u"Goods and services");
  // Lines come back with the line-break word between them.
  analyser.SetPropertyText(row, u"Comment", u"a\r\nb");
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Comment"), u"a\r\nb");
  // Setting the same key again replaces its value, so there is still one property after two calls.
  // The Array fetched above belongs to the first value and is not used after the second call.
  EXPECT_EQ(PropertyStructureOf(row)->Count(), 1);
}

TEST_F(PropertyRowFixture, EmptyTextRemovesTheProperty) {
  analyser.SetPropertyText(row, u"Comment", u"two words");
  analyser.SetPropertyText(row, u"Synonym", u"x");
  analyser.SetPropertyText(row, u"Comment", u"");  // the Array stored there is freed
  EXPECT_EQ(Raw(u"Comment"), 0);
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Comment"), u"");
  // Only Synonym is left. Removing takes the key out of the structure as well, and the next call
  // shows that an empty text for an unknown key does not create one.
  EXPECT_EQ(PropertyStructureOf(row)->Count(), 1);
  analyser.SetPropertyText(row, u"Absent", u"");
  EXPECT_EQ(PropertyStructureOf(row)->Count(), 1);
}

TEST_F(PropertyRowFixture, NumbersMomentsAndOtherValues) {
  // This test stores a word by its id and passes no text through SetPropertyText, so the
  // dictionary is filled up front for the id to have a text.
  analyser.InitPredefinedWords();
  row->SetPropertyNumber(u"NumberLength", 1500);
  // Numbers are stored with their sign reversed, which keeps them apart from the positive word
  // ids: 1500 is held as -1500. Reading turns it back and groups the digits with a no-break space.
  EXPECT_EQ(Raw(u"NumberLength"), -1500);
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"NumberLength"), u"1\u00A0500");
  row->SetPropertyMoment(u"Changed", At(2024, 3, 5, 7, 8, 9));
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Changed"), u"2024-03-05 07:08:09");
  row->SetPropertyWord(u"Kind", wid::Document);
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Kind"), u"Document");
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Missing"), u"");

  // Emptying the log first makes the count of one below refer to this read alone.
  LogClear();
  // A plain string value is put in past the setters. The reader handles word ids, Arrays, numbers
  // and moments, but for a string it returns empty text and logs one line instead of throwing.
  PropertyStructureOf(row)->SetL(u"Text", StrToType64(u"plain text"));
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Text"), u"");
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(LogLine(0).find(u"Error in GetFromPropertyStructureString, type not processed!"), AStr::npos);
  EXPECT_EQ(GetPropertyWordArray(row, u"Text"), nullptr);
}

TEST_F(PropertyRowFixture, RowsWithoutProperties) {
  // The row has the column for properties, but nothing has been stored yet. Reading is allowed in
  // that state and gives the empty answers.
  EXPECT_EQ(analyser.GetFromPropertyStructureString(row, u"Comment"), u"");
  EXPECT_EQ(Raw(u"Comment"), 0);
  EXPECT_EQ(GetPropertyWordArray(row, u"Comment"), nullptr);
  // This table has no StructureProperties column at all. Reads still answer with null, empty text
  // or 0, but a write throws, as there is nowhere to keep the value.
  TableHolder bare(NewValueTable(u"Name"));
  ValueTreeRow* bareRow = bare->AddRow(-1);
  EXPECT_EQ(PropertyStructureOf(bareRow), nullptr);
  EXPECT_EQ(analyser.GetFromPropertyStructureString(bareRow, u"Comment"), u"");
  EXPECT_THROW(analyser.SetPropertyText(bareRow, u"Comment", u"x"), Exception);
  EXPECT_EQ(GetPropertyValueRawCopy(bareRow, names::Name), 0);
}

TEST(FindOrAddObjectRow, FindsByNameOrAddsAtTheTopOrEnd) {
  ClassRMT analyser;
  TableHolder table(NewValueTable(u"Type,Name,Presentation,IdName"));
  // The table is empty, so the row is added. The name fills three cells: Name, Presentation, and
  // IdName as a word id.
  ValueTreeRow* first = analyser.FindOrAddObjectRow(table, u"Catalog", u"Goods", false);
  EXPECT_EQ(first->GetS(names::Type), u"Catalog");
  EXPECT_EQ(first->GetS(names::Presentation), u"Goods");
  EXPECT_EQ(analyser.GetWordText(first->GetL(names::IdName)), u"Goods");
  EXPECT_EQ(first->kind, KindValueTreeRow);
  // The search goes by name alone: asking for a Document called Goods returns the Catalog row, and
  // the flag for adding at the top has no effect on a row that is found.
  EXPECT_EQ(analyser.FindOrAddObjectRow(table, u"Document", u"Goods", true), first);
  EXPECT_EQ(table->RowCount(), 1);
  // The order goes from Goods to Banks, Goods and then to Banks, Goods, Units, so the last
  // argument decides between the first and the last place.
  ValueTreeRow* top = analyser.FindOrAddObjectRow(table, u"Catalog", u"Banks", true);
  ValueTreeRow* end = analyser.FindOrAddObjectRow(table, u"Catalog", u"Units", false);
  ASSERT_EQ(table->RowCount(), 3);
  EXPECT_EQ((*table->rows)[0], top);
  EXPECT_EQ((*table->rows)[2], end);
  EXPECT_EQ(analyser.FindOrAddObjectRow(table, u"Catalog", u"Banks", false), top);
}

TEST(FreeRowWordArrays, FreesEverythingBelowTheRowButNotItsOwnArrays) {
  ClassRMT analyser;
  TableHolder tree(NewValueTree(u"Type,Name,TextWords,CleanCode,MPS,StructureProperties"));
  // Three levels are built, object, module and function, with Arrays on each, so that the freeing
  // must go deeper than the direct children.
  ValueTreeRow* object = tree->AddRow(-1);
  Array* ownWords = NewArray();
  object->SetO(names::TextWords, ownWords);
  analyser.SetPropertyText(object, u"Comment", u"object comment");
  ValueTreeRow* module = object->AddRow(-1);
  ValueTreeRow* function = module->AddRow(-1);
  // Arrays stored both ways: owned by the row, and referred to only.
  module->SetO(names::TextWords, NewArray());
  function->SetO(names::CleanCode, NewArray());
  function->SetO(names::MPS, NewArray());
  // The row only refers to this Array, so removing the row would not free it. FreeRowWordArrays
  // has to do that before the rows go.
  function->SetV(names::TextWords, NewArray());
  analyser.SetPropertyText(function, u"Comment", u"function comment");

  // The object row outlives the call. It loses its child rows and the contents of its property
  // structure, but the structure itself remains, and so does the Array in its own TextWords cell.
  analyser.FreeRowWordArrays(object);
  EXPECT_EQ(object->RowCount(), 0);
  EXPECT_EQ(PropertyStructureOf(object)->Count(), 0);
  EXPECT_EQ(object->GetV(names::TextWords), ownWords);
}

TEST(FreeAnalyserData, TheReloadableDataIsFreedAndTheDictionaryComesBack) {
  ClassRMT analyser;
  analyser.InitPredefinedWords();
  // A word outside the predefined ones, so the dictionary that is freed holds more than its
  // starting contents.
  analyser.GetWordId(u"Склад");
  analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  ValueTreeRow* kind = analyser.TableConfiguration->AddRow(-1);
  ValueTreeRow* objects = NewValueTree(u"Type,Name,TextWords,CleanCode,MPS,StructureProperties");
  // The objects tree hangs in a cell of the kind's row, which owns it from here on. The data to
  // free is therefore nested: table, cell, tree, object, function, Array.
  kind->SetO(names::VT, objects);
  ValueTreeRow* object = objects->AddRow(-1);
  ValueTreeRow* function = object->AddRow(-1);
  function->SetO(names::CleanCode, NewArray());
  analyser.SetPropertyText(object, u"Synonym", u"A synonym");
  analyser.AVFilterByMetadataSubsystems = NewArray();
  analyser.ModulesNotRead = NewArrayStrings();

  analyser.FreeAnalyserData();
  // The fields have different pointer types, so each is cast to const void* to fit into one list.
  // Null matters here because later code decides by it whether to create the data again.
  for (const void* field :
       {static_cast<const void*>(analyser.ArrayUniqueWords), static_cast<const void*>(analyser.StructureDifinedWords),
        static_cast<const void*>(analyser.TableUniqueWords), static_cast<const void*>(analyser.TableConfiguration),
        static_cast<const void*>(analyser.CoincidencesTree), static_cast<const void*>(analyser.TableCheckModules),
        static_cast<const void*>(analyser.TableCommonFunctions), static_cast<const void*>(analyser.AVTypesForReferences),
        static_cast<const void*>(analyser.AVFilterByMetadataSubsystems),
        static_cast<const void*>(analyser.SubsystemFilterRoots), static_cast<const void*>(analyser.ModulesNotRead)}) {
    EXPECT_EQ(field, nullptr);
  }
  // The message table is not part of the reloadable data, so messages collected so far outlive a
  // reload.
  EXPECT_NE(analyser.TableMessages, nullptr);
  // The tables are made again when they are prepared, the dictionary on its next use.
  analyser.PrepareAnalyserTable(u"TableConfiguration", true);
  // The field was null before the call, so PrepareAnalyserTable made a new table and did not just
  // add columns to an old one.
  EXPECT_EQ(analyser.TableConfiguration->ColumnCount(), 14);
  // Getting the fixed id shows that the predefined words were loaded before this word was looked
  // up. Otherwise it would have been given a new id.
  EXPECT_EQ(analyser.GetWordId(u"Function"), wid::Function);
}

TEST(FreeHelpers, CppExtensionsAndColumnLists) {
  // The comparison is exact: lower case only, without a dot, and with no other C++ extensions such
  // as hpp.
  const struct {
    AStrView ext;
    bool cpp;
  } cases[] = {{u"cpp", true}, {u"h", true}, {u"CPP", false}, {u"H", false}, {u"hpp", false}, {u".cpp", false},
               {u"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsCppExtension(c.ext), c.cpp) << AStrToUtf8(c.ext);

  // An empty item in the list still makes a column, also after the last comma: A, empty, B, empty
  // gives four.
  TableHolder table(NewTableOfColumnList(u"A,,B,"));
  EXPECT_EQ(table->ColumnCount(), 4);
  EXPECT_EQ(ColumnNames(table), u"A,,B,");
  EXPECT_EQ(table->kind, KindValueTable);
}

}  // namespace
}  // namespace kovra
