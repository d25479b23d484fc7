// Tests of the analyser's initialisation, its default parameters and its saved state.
#include "analyser/analyser_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/templates.h"
#include "runtime/unique_strings.h"
#include "support/temp_folder.h"
#include "support/test_values.h"

namespace kovra {
namespace {

// Joins the column names in column order, so that one literal checks both the set of columns and
// their order.
AStr ColumnNames(const ValueTreeRow* table) {
  AStr names;
  for (int64_t i = 0; i < table->ColumnCount(); ++i) {
    if (i > 0) names += u",";
    names += Type64ToStr((*table->Cols)[static_cast<size_t>(i)]->nameKey);
  }
  return names;
}

// There is no range check: the table must have a row list and i must lie from 0 to RowCount() - 1.
ValueTreeRow* RowAt(const ValueTreeRow* table, int64_t i) { return (*table->rows)[static_cast<size_t>(i)]; }

// Names in row order, so that a comparison with TemplateKeys also catches rows that have changed
// places.
std::vector<AStr> ParameterNames(const ClassRMT& analyser) {
  std::vector<AStr> names;
  for (int64_t i = 0; i < analyser.TableParameters->RowCount(); ++i) {
    names.push_back(RowAt(analyser.TableParameters, i)->GetS(names::Name));
  }
  return names;
}

// The keys of the default parameters template whose skip mark is empty, in template order.
std::vector<AStr> TemplateKeys() {
  TableHolder defaults(TableFromTemplate(GetTemplate(u"ClassRMT.TableParametersByDefault")));
  std::vector<AStr> keys;
  for (int64_t i = 0; i < defaults->RowCount(); ++i) {
    // A row with a text in Field1 is passed over, which makes this list the expected result for
    // the parameter table.
    if (RowAt(defaults, i)->GetSByName(u"Field1").empty()) {
      keys.push_back(RowAt(defaults, i)->GetSByName(u"Field2"));
    }
  }
  return keys;
}

// A configuration kind whose one object holds a word array and a property: freed with the table.
void AddConfigurationObject(ClassRMT& analyser) {
  ValueTreeRow* kind = analyser.TableConfiguration->AddRow(-1);
  kind->SetS(names::Name, u"Catalog");
  ValueTreeRow* objects =
      NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties");
  // The object tree hangs in the VT cell of the kind row, and the word array lies deeper still, in
  // a child row of the object. Freeing the configuration has to follow that whole chain.
  kind->SetO(names::VT, objects);
  ValueTreeRow* object = objects->AddRow(-1);
  object->SetS(names::Name, u"Goods");
  ValueTreeRow* functions = object->AddRow(-1);
  Array* words = NewArray();
  words->values.Add(5);
  // The Array is stored as a cell value and the tests do not free it themselves, so a leak shows
  // up under the sanitizers.
  functions->SetL(names::TextWords, ObjectValueOf(words));
  analyser.SetPropertyText(object, u"Synonym", u"The goods of the shop");
}

// Looks at an analyser straight after its first initialisation: parameters, empty tables,
// templates, name lists and id sets.
TEST(InitAnalyser, AFreshAnalyserGetsItsTablesTemplatesAndDefaultParameters) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);

  EXPECT_EQ(analyser.Language, u"ru");
  // The number of template rows without a skip mark. A parameter added to or taken from the
  // template changes this count here and in the other tests that expect 38.
  EXPECT_EQ(analyser.TableParameters->RowCount(), 38);
  EXPECT_EQ(ParameterNames(analyser), TemplateKeys());
  EXPECT_EQ(ParameterNames(analyser).front(), u"CatalgModulesConfiguration");
  EXPECT_EQ(ParameterNames(analyser).back(), u"CheckMatchFirstLinesFunctions");
  // Default rows begin unmarked and without an order, whatever their value is.
  for (int64_t i = 0; i < analyser.TableParameters->RowCount(); ++i) {
    const ValueTreeRow* row = RowAt(analyser.TableParameters, i);
    EXPECT_EQ(row->GetL(names::Mark), 0) << i;
    EXPECT_NE(row->GetS(names::Name), u"CheckSlowCycles");
    EXPECT_EQ(row->GetS(names::Order), u"");
  }
  EXPECT_EQ(analyser.FindParameterRow(u"CheckSlowCycles"), nullptr);
  // One parameter is read cell by cell, to show that the template's fields land in the right
  // columns.
  const ValueTreeRow* time = analyser.FindParameterRow(u"FilterByTimeChange");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->GetS(names::Value), u"2018-12-31");
  EXPECT_EQ(time->GetS(names::Presentation), u"Filter by time change");
  EXPECT_EQ(time->GetS(names::Comment), u"can check only fresh files by modification date");
  EXPECT_EQ(ColumnNames(analyser.TableParameters), u"Mark,Name,Presentation,Value,Comment,Order");

  EXPECT_EQ(ColumnNames(analyser.TableMessages), u"Moment,Message");
  EXPECT_EQ(analyser.TableMessages->RowCount(), 0);
  EXPECT_EQ(analyser.TableConfiguration->RowCount(), 0);
  EXPECT_EQ(ColumnNames(analyser.TableData), u"IdType,IdNam,VT,TVV");
  EXPECT_EQ(analyser.TableConfiguration->ColumnCount(), 14);
  ASSERT_NE(analyser.ArrayUniqueWords, nullptr);
  EXPECT_EQ(analyser.ArrayUniqueWords->values.count, 0);
  EXPECT_EQ(ColumnNames(analyser.TableUniqueWords), u"BeginWord,TV");

  ASSERT_NE(analyser.TableEventsModule, nullptr);
  EXPECT_EQ(analyser.TableEventsModule->RowCount(), 74);
  EXPECT_EQ(RowAt(analyser.TableEventsModule, 0)->GetSByName(u"Field1"), u"OrdinaryApplicationModule");
  ASSERT_NE(analyser.TableForTranslationNames, nullptr);
  EXPECT_GT(analyser.TableForTranslationNames->RowCount(), 0);
  // These sizes are fixed on purpose, since entries of the name lists are also read by position:
  // index 5 is the last of the 6 number names.
  EXPECT_EQ(analyser.NamesTranslatedValues->Count(), 71);
  EXPECT_EQ(analyser.NamesWordTextValues->Count(), 20);
  EXPECT_EQ(analyser.NamesNumberValues->Count(), 6);
  EXPECT_EQ(analyser.NamesNumberValues->Get(5), u"OrderLength");

  ASSERT_NE(analyser.ConfigurationObjectTree, nullptr);
  // The row is a pointer into the tree and no copy, so the two addresses must be equal.
  EXPECT_EQ(analyser.ConfigurationRow, RowAt(analyser.ConfigurationObjectTree, 0));
  // A selection of the id sets, two of them single elements of larger groups. Each must exist, be
  // empty and be unsorted, so that plain additions keep their order.
  for (const Array* set : {analyser.ModuleRows, analyser.ParserParameters, analyser.XmlFileExtensions,
                           analyser.AVFilterByMetadataSubsystems, analyser.WorkSets[4], analyser.LinkSets[3],
                           analyser.SearchWordIds}) {
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->values.count, 0);
    EXPECT_EQ(set->sorted, 0);
  }
  EXPECT_NE(analyser.ModulesNotRead, nullptr);
  EXPECT_NE(analyser.ScratchText, nullptr);
  EXPECT_NE(analyser.ScratchText2, nullptr);
  EXPECT_EQ(analyser.LastChangedModules, EmptyMoment);
}

// Gives parameters, templates and working data values that differ from their starting state, then
// initialises again to see which of them survive.
TEST(InitAnalyser, ASecondInitialisationKeepsParametersAndTemplatesAndClearsTheRest) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  analyser.SetParameterValueAndMark(u"CheckRequests", u"changed", 1);
  // The addresses are remembered because equal contents would not tell a kept object from one made
  // anew.
  const ValueTreeRow* events = analyser.TableEventsModule;
  const ValueTreeRow* tree = analyser.ConfigurationObjectTree;
  const Array* searchIds = analyser.SearchWordIds;
  analyser.PrepareAnalyserTable(u"TableCheckModules", false);
  // A found error stands for check results, which a plain initialisation must drop; the next test
  // shows them kept when restoring is asked for.
  analyser.TableCheckModules->AddRow(-1)->SetS(names::Error, u"Function not used");
  analyser.ErrorCount = 3;
  analyser.LastChangedModules = At(2024, 5, 1, 10, 0, 0);
  analyser.SubsystemFilterOn = 1;
  analyser.GetWordId(u"SomeNewWord");
  AddConfigurationObject(analyser);  // its word arrays must be freed by the next initialisation
  analyser.AddMessage(u"old", u"");

  InitAnalyser(analyser, false);

  // Still 38 rows and the changed value: the defaults were neither added a second time nor written
  // over the user's settings.
  EXPECT_EQ(analyser.TableParameters->RowCount(), 38);
  EXPECT_EQ(analyser.GetParameter(u"CheckRequests", 255), u"changed");
  EXPECT_EQ(analyser.TableEventsModule, events);
  EXPECT_EQ(analyser.ConfigurationObjectTree, tree);
  // Only the presence of the new set is checked. A comparison with the old address would prove
  // nothing, as the allocator may hand out the same one again.
  EXPECT_NE(analyser.SearchWordIds, nullptr);
  (void)searchIds;  // made anew: the old one is freed (the sanitizers tell)
  EXPECT_EQ(analyser.TableCheckModules->RowCount(), 0);
  EXPECT_EQ(analyser.LastChangedModules, EmptyMoment);
  EXPECT_EQ(analyser.SubsystemFilterOn, 0);
  EXPECT_EQ(analyser.ArrayUniqueWords->values.count, 0);
  EXPECT_EQ(analyser.TableConfiguration->RowCount(), 0);
  EXPECT_EQ(analyser.TableMessages->RowCount(), 0);
}

// Asks for a restore when there is nothing to restore, first with no state file and then with one
// that holds no value data. Both rounds must end alike.
TEST(InitAnalyser, RestoringWithoutAStateKeepsCheckResultsAndStartsAfresh) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  for (bool withFile : {false, true}) {
    // Puts the value of withFile into a failure message, which tells the two rounds apart.
    SCOPED_TRACE(withFile);
    ClassRMT analyser;
    // The state path is derived from this one by turning ini into rdt, so the file written below
    // as VS1.rdt is the one a restore would look for.
    analyser.SettingsFilePath = folder.Path("SearchAndCheck/VS1.ini");
    // A state file that yields nothing restores nothing either.
    if (withFile) folder.Write("SearchAndCheck/VS1.rdt", "not a value file");
    InitAnalyser(analyser, false);
    analyser.TableCheckModules->AddRow(-1);
    analyser.LastChangedModules = At(2024, 5, 1);
    analyser.GetWordId(u"SomeNewWord");

    // With true, the check results and the moment of the last change outlive the call even though
    // no state came in. The dictionary still starts empty.
    InitAnalyser(analyser, true);
    EXPECT_EQ(analyser.TableCheckModules->RowCount(), 1);
    EXPECT_EQ(analyser.LastChangedModules, At(2024, 5, 1));
    EXPECT_EQ(analyser.ArrayUniqueWords->values.count, 0);
    EXPECT_EQ(analyser.TableParameters->RowCount(), 38);
  }
}

// Frees the data of an analyser that is in use and initialises it again, which must not rely on
// pointers left from the first time.
TEST(InitAnalyser, AnAnalyserWhoseDataWasFreedIsMadeWholeAgain) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  AddConfigurationObject(analyser);
  analyser.FreeAnalyserData();
  InitAnalyser(analyser, false);
  // The objects have different types, so each is cast to a plain pointer to fit into one list.
  for (const void* object : {static_cast<const void*>(analyser.TableCheckModules),
                             static_cast<const void*>(analyser.CoincidencesTree),
                             static_cast<const void*>(analyser.TableCommonFunctions),
                             static_cast<const void*>(analyser.AVTypesForReferences),
                             static_cast<const void*>(analyser.ModulesNotRead),
                             static_cast<const void*>(analyser.TableUniqueWords)}) {
    EXPECT_NE(object, nullptr);
  }
  // The count of columns shows that the table has its layout again and is more than a bare object.
  EXPECT_EQ(analyser.TableConfiguration->ColumnCount(), 14);
  EXPECT_EQ(analyser.TableParameters->RowCount(), 38);
}

// Changes one parameter and adds a foreign row, both of which must be gone after the defaults are
// filled in.
TEST(FillDefaultParameters, PutsBackEveryExampleValueUnmarked) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  analyser.SetParameterValueAndMark(u"ErroneousWords", u"Goto", 1);
  // The table now has 38 + 1 = 39 rows, so the count of 38 below shows that it is refilled and not
  // merely added to.
  analyser.TableParameters->AddRow(-1)->SetS(names::Name, u"Extra");
  FillDefaultParameters(analyser);
  EXPECT_EQ(analyser.TableParameters->RowCount(), 38);
  const ValueTreeRow* words = analyser.FindParameterRow(u"ErroneousWords");
  // The value goes from "Goto" back to the template's "Go", and the mark from 1 back to 0.
  EXPECT_EQ(words->GetL(names::Mark), 0);
  EXPECT_EQ(words->GetS(names::Value), u"Go");
  // Index 37 is the last of 38 rows, the place where a leftover "Extra" or a wrong order would
  // show.
  EXPECT_EQ(RowAt(analyser.TableParameters, 37)->GetS(names::Name), u"CheckMatchFirstLinesFunctions");
}

// ---- Saved state ----

TEST(AnalyserState, ItsPathReplacesEveryIniOfTheSettingsPath) {
  ClassRMT analyser;
  // Without a settings path there is no state path either, and the answer is an empty text.
  EXPECT_EQ(AnalyserStatePath(analyser), u"");
  analyser.SettingsFilePath = u"/srv/base.ini.d/SearchAndCheck/VS1.ini";
  // Folder names are changed along with the extension: base.ini.d becomes base.rdt.d and VS1.ini
  // becomes VS1.rdt. With such a folder name the state therefore belongs in another folder than
  // the settings.
  EXPECT_EQ(AnalyserStatePath(analyser), u"/srv/base.rdt.d/SearchAndCheck/VS1.rdt");
}

TEST(AnalyserState, SavingWritesNoFile) {
  testing::TempFolder folder;
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  // Both calls answer 0 but for different reasons, first for want of a path and then because
  // nothing is stored.
  EXPECT_EQ(SaveAnalyserState(analyser), 0);  // no settings path
  analyser.SettingsFilePath = folder.Path("VS1.ini");
  EXPECT_EQ(SaveAnalyserState(analyser), 0);  // the value-file writer stores nothing
  // An empty folder also rules out a file that was created and left without content.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Native()));
}

// Checks the keys and their order, that the objects are shared with the analyser and not copied,
// and who frees what afterwards.
TEST(AnalyserState, TheFourteenEntriesAreTheAnalysersOwnObjects) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  const int64_t id = analyser.GetWordId(u"StateWord");
  analyser.IntervalExecution = 1500;
  analyser.LastChangedModules = At(2024, 2, 3, 4, 5, 6);
  Structure* state = MakeAnalyserState(analyser);
  // An ASSERT, because the loop below takes entries and expected keys by index and needs as many
  // of both.
  ASSERT_EQ(state->Count(), kAnalyserStateEntries);
  const AStr keys[] = {u"ArrayUniqueWords",
                       u"StructureDifinedWords",
                       u"TableUniqueWords",
                       u"TableConfiguration",
                       u"CoincidencesTree",
                       u"TableCheckModules",
                       u"TableCommonFunctions",
                       u"TableParameters",
                       u"AVTypesForReferences",
                       u"AVFilterByMetadataSubsystems",
                       u"МСФильтровПоИмениДляПодсистем1",
                       u"МСФильтровПоИмениДляПодсистем2",
                       u"МСМодулиНеПрочитаны",
                       u"TableAddProperties"};
  for (int64_t i = 0; i < kAnalyserStateEntries; ++i) {
    // Setting the cursor's index reads the entries by position, so a key in the wrong place fails
    // as well as a missing one.
    state->cursor->index = i;
    EXPECT_EQ(state->cursor->GetKeyS(), keys[i]);
  }
  // Addresses are compared: the state only points to the analyser's objects, so a change in one is
  // seen in the other.
  EXPECT_EQ(state->GetV(u"ArrayUniqueWords"), analyser.ArrayUniqueWords);
  EXPECT_EQ(state->GetV(u"TableParameters"), analyser.TableParameters);
  EXPECT_EQ(state->GetV(u"МСМодулиНеПрочитаны"), analyser.ModulesNotRead);
  // The last entry is a table that carries plain values, one Property and Value row for each,
  // since a number or a moment is no object that could have a key of its own.
  const auto* added = static_cast<const ValueTreeRow*>(state->GetV(u"TableAddProperties"));
  ASSERT_EQ(added->RowCount(), 2);
  EXPECT_EQ(RowAt(added, 0)->GetS(names::Property), u"IntervalExecution");
  EXPECT_EQ(RowAt(added, 0)->GetL(names::Value), 1500);
  EXPECT_EQ(RowAt(added, 1)->GetS(names::Property), u"LastChangedModules");
  EXPECT_EQ(RowAt(added, 1)->GetL(names::Value), At(2024, 2, 3, 4, 5, 6));
  // Only what was made for the state may go here. Freeing the shared objects too would leave the
  // analyser with dangling pointers, which the reading of the word below would hit.
  FreeAnalyserState(state);
  // The analyser's objects outlive the state.
  EXPECT_EQ(analyser.GetWordText(id), u"StateWord");
}

// A state as a value-file reader would give it: new objects under the fourteen keys.
Structure* NewState(const ClassRMT& current, int extraParameterRows, Type64 interval, Type64 changed) {
  auto* state = new Structure;
  InitMap(state);
  // The kind is set by hand after InitMap, for this structure and for the nested one below.
  state->kind = KindStructure;
  Array* words = NewArray();
  // Words are held as interned texts. As the first entry this one has the id 1, which the
  // restoring test reads back.
  words->values.Add(StrToType64(u"Restored"));
  state->SetV(u"ArrayUniqueWords", words);
  auto* defined = new Structure;
  InitMap(defined);
  defined->kind = KindStructure;
  state->SetV(u"StructureDifinedWords", defined);
  state->SetV(u"TableUniqueWords", NewValueTable(u"BeginWord,TV"));
  ValueTreeRow* configuration = NewValueTable(u"Name,VT");
  // One named row is enough to tell the saved configuration from the empty one of a fresh
  // analyser.
  configuration->AddRow(-1)->SetS(names::Name, u"Catalog");
  state->SetV(u"TableConfiguration", configuration);
  state->SetV(u"CoincidencesTree", NewValueTree(u"Type"));
  ValueTreeRow* checks = NewValueTable(u"Error");
  checks->AddRow(-1)->SetS(names::Error, u"Saved error");
  state->SetV(u"TableCheckModules", checks);
  state->SetV(u"TableCommonFunctions", NewValueTable(u"Module"));
  // A copy gives the state a table of its own, equal to the current one, so without extra rows a
  // restore finds no difference.
  ValueTreeRow* parameters = current.TableParameters->Copy(u"");
  // Each extra row makes the saved table longer than the current one and so different from it.
  for (int i = 0; i < extraParameterRows; ++i) parameters->AddRow(-1)->SetS(names::Name, u"Extra");
  state->SetV(u"TableParameters", parameters);
  state->SetV(u"AVTypesForReferences", NewArray());
  state->SetV(u"AVFilterByMetadataSubsystems", NewArray());
  state->SetV(u"МСФильтровПоИмениДляПодсистем1", NewArrayStrings());
  state->SetV(u"МСФильтровПоИмениДляПодсистем2", NewArrayStrings());
  ArrayStrings* notRead = NewArrayStrings();
  notRead->Add(u"Broken.bsl");
  state->SetV(u"МСМодулиНеПрочитаны", notRead);
  // The same two columns and property names that MakeAnalyserState writes.
  ValueTreeRow* added = NewValueTable(u"Property,Value");
  ValueTreeRow* row = added->AddRow(-1);
  row->SetS(names::Property, u"IntervalExecution");
  // The value is stored as it comes, so a test can pass a number such as 7 or an interned text
  // such as "2024-02-03 04:05:06" and try both forms.
  row->SetL(names::Value, interval);
  row = added->AddRow(-1);
  row->SetS(names::Property, u"LastChangedModules");
  row->SetL(names::Value, changed);
  state->SetV(u"TableAddProperties", added);
  return state;
}

// Counts over the whole message table. Messages pile up over several restores in one test, so the
// expected numbers are running totals.
int64_t DifferenceMessages(const ClassRMT& analyser) {
  int64_t count = 0;
  for (int64_t i = 0; i < analyser.TableMessages->RowCount(); ++i) {
    if (RowAt(analyser.TableMessages, i)->GetS(names::Message) ==
        u"The current parameters differ from the previously saved ones!") {
      ++count;
    }
  }
  return count;
}

// Restores three states one after another into the same analyser: one with equal parameters, one
// with an extra row and one with a single changed cell.
TEST(AnalyserState, RestoringTakesTheSavedObjectsOverAndKeepsTheCurrentParameters) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  // A word that the saved dictionary lacks, so that a replaced dictionary can be told from a
  // merged one.
  analyser.GetWordId(u"Current");
  ValueTreeRow* parameters = analyser.TableParameters;

  // Interval and moment are given as texts here. The no-break space between the thousands must not
  // stop "1 500" from being read as 1500.
  ASSERT_EQ(RestoreAnalyserState(analyser, NewState(analyser, 0, StrToType64(u"1\u00A0500"),
                                                    StrToType64(u"2024-02-03 04:05:06"))),
            1);
  // One word in all: "Restored" has taken the place of "Current" and did not join it.
  EXPECT_EQ(analyser.WordCount(), 1);
  EXPECT_EQ(analyser.GetWordText(1), u"Restored");
  EXPECT_EQ(RowAt(analyser.TableCheckModules, 0)->GetS(names::Error), u"Saved error");
  EXPECT_EQ(analyser.ModulesNotRead->Get(0), u"Broken.bsl");
  EXPECT_EQ(analyser.TableConfiguration->RowCount(), 1);
  // The same address as before: the saved parameters are only compared, and the user's current
  // ones stay in force.
  EXPECT_EQ(analyser.TableParameters, parameters);
  EXPECT_EQ(analyser.IntervalExecution, 1500);
  EXPECT_EQ(analyser.LastChangedModules, At(2024, 2, 3, 4, 5, 6));
  EXPECT_EQ(DifferenceMessages(analyser), 0);

  // A saved parameter table with one row more: the difference is told once.
  ASSERT_EQ(RestoreAnalyserState(analyser, NewState(analyser, 1, 7, EmptyMoment)), 1);
  // The first restore left no message, so this single one comes from the extra row.
  EXPECT_EQ(DifferenceMessages(analyser), 1);
  // The extra row is reported but not taken over.
  EXPECT_EQ(analyser.TableParameters->RowCount(), 38);
  EXPECT_EQ(analyser.IntervalExecution, 7);
  EXPECT_EQ(analyser.LastChangedModules, EmptyMoment);

  // One cell that differs as text is a difference too.
  Structure* state = NewState(analyser, 0, 0, EmptyMoment);
  // The state is altered before it is handed over, since after the restore its objects are no
  // longer the test's to touch.
  auto* saved = static_cast<ValueTreeRow*>(state->GetV(u"TableParameters"));
  // The row counts are equal this time, so only a comparison of the cells can find the difference.
  RowAt(saved, 3)->SetS(names::Value, u"D:\\Other");
  ASSERT_EQ(RestoreAnalyserState(analyser, state), 1);
  // A running total: one message from the second restore and one from this.
  EXPECT_EQ(DifferenceMessages(analyser), 2);
}

// Hands over three states, each broken in a different way, and checks that a refused one changes
// nothing.
TEST(AnalyserState, AnIncompleteStateIsNoStateAndLeavesTheAnalyserAlone) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  analyser.GetWordId(u"Current");
  // Taken before the first attempt, to be compared after the last.
  const int64_t words = analyser.WordCount();
  const ValueTreeRow* checks = analyser.TableCheckModules;

  // A key missing (the entry count is then 13).
  Structure* state = NewState(analyser, 0, 0, EmptyMoment);
  const int64_t at = state->IndexOfKey(StrToType64(u"CoincidencesTree"));
  // The object is freed before its entry goes, because once the key and the value are deleted
  // nothing in the state leads to it.
  DeleteObject1C(Type64ToObject(state->values->values.items[at]));
  // Keys and values are parallel lists, so the same position must be deleted from both; otherwise
  // each later key would be paired with its neighbour's object.
  state->keys->values.Del(at);
  state->values->values.Del(at);
  EXPECT_EQ(RestoreAnalyserState(analyser, state), 0);

  // An object of another kind under a key.
  state = NewState(analyser, 0, 0, EmptyMoment);
  // The Array is freed by hand before its key gets an object of another kind. The state still has
  // 14 entries, so only a check of the kinds can refuse it.
  DeleteObject1C(state->GetV(u"ArrayUniqueWords"));
  state->SetV(u"ArrayUniqueWords", NewArrayStrings());
  EXPECT_EQ(RestoreAnalyserState(analyser, state), 0);

  // One object under two keys.
  state = NewState(analyser, 0, 0, EmptyMoment);
  DeleteObject1C(state->GetV(u"AVFilterByMetadataSubsystems"));
  // The count and the kinds are right here. Accepting the state would give two fields of the
  // analyser the same Array, which would then be freed twice.
  state->SetV(u"AVFilterByMetadataSubsystems", state->GetV(u"AVTypesForReferences"));
  EXPECT_EQ(RestoreAnalyserState(analyser, state), 0);

  // Checked once after all three attempts: word count, check table and messages are as they were,
  // so a refusal has to come before anything is taken over.
  EXPECT_EQ(analyser.WordCount(), words);
  EXPECT_EQ(analyser.TableCheckModules, checks);
  EXPECT_EQ(DifferenceMessages(analyser), 0);
}

}  // namespace
}  // namespace kovra
