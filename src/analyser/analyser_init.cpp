// Initialisation of an analyser, its default parameters, and the fourteen entries of its saved
// state.
#include "analyser/analyser_init.h"

#include <algorithm>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/str_to_number.h"
#include "runtime/templates.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

constexpr AStrView kTableAddProperties = u"TableAddProperties";
constexpr AStrView kParametersDiffer = u"The current parameters differ from the previously saved ones!";

void EnsureArray(Array*& array) {
  if (array == nullptr) array = NewArray();
}

void EnsureStrings(ArrayStrings*& strings) {
  if (strings == nullptr) strings = NewArrayStrings();
}

void EnsureText(TextDocument*& text) {
  if (text == nullptr) text = new TextDocument;
}

void EnsureTable(ValueTreeRow*& table) {
  if (table == nullptr) table = NewValueTable(u"");
}

void EnsureTree(ValueTreeRow*& tree) {
  if (tree == nullptr) tree = NewValueTree(u"");
}

Structure* NewStructure() {
  auto* structure = new Structure;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

// The work sets, the string lists and the scratch texts, each made when missing: all of them on
// the first initialisation, afterwards only those that FreeAnalyserData freed.
void EnsureWorkSets(ClassRMT& analyser) {
  for (Array** set :
       {&analyser.ModuleRows, &analyser.ParserModuleVariables, &analyser.ParserExportVariables,
        &analyser.ParserParameters, &analyser.TextFileExtensions, &analyser.AudioFileExtensions,
        &analyser.VideoFileExtensions, &analyser.PictureFileExtensions, &analyser.ArchiveFileExtensions,
        &analyser.XmlFileExtensions, &analyser.AVTypesForReferences, &analyser.GlobalContextWords,
        &analyser.MetadataCollectionWords, &analyser.MetadataKindWords, &analyser.EndFunctionWords,
        &analyser.ValWords, &analyser.AVFilterByMetadataSubsystems}) {
    EnsureArray(*set);
  }
  for (Array*& set : analyser.WorkSets) EnsureArray(set);
  for (Array*& set : analyser.LinkSets) EnsureArray(set);
  for (ArrayStrings** strings : {&analyser.SubsystemFilterRoots, &analyser.SubsystemFilterPaths,
                                 &analyser.TypeDescriptionParts, &analyser.ModulesNotRead}) {
    EnsureStrings(*strings);
  }
  EnsureText(analyser.ScratchText2);
  EnsureText(analyser.ScratchText);
  // Tables that a freeing of the analyser's data leaves absent.
  EnsureTable(analyser.TableCheckModules);
  EnsureTable(analyser.TableCommonFunctions);
  EnsureTree(analyser.CoincidencesTree);
}

// The template tables kept by the analyser, loaded once.
void LoadTemplateTables(ClassRMT& analyser) {
  if (analyser.Language != u"ru") return;
  if (analyser.TableForTranslationNames == nullptr) {
    analyser.TableForTranslationNames = TableFromTemplate(GetTemplate(u"ClassRMT.TableForTranslationNames"));
  }
  if (analyser.TableEventsModule == nullptr) {
    analyser.TableEventsModule = TableFromTemplate(GetTemplate(u"ClassRMT.TableEventsModule"));
  }
}

// The names of translated values, of values kept as word texts and of values kept as numbers:
// the filled cells of the three columns of ClassRMT.TableNamesForTranslationValues, in row order.
void LoadTranslatedValueNames(ClassRMT& analyser) {
  if (analyser.NamesTranslatedValues != nullptr) return;
  analyser.NamesTranslatedValues = NewArrayStrings();
  analyser.NamesWordTextValues = NewArrayStrings();
  analyser.NamesNumberValues = NewArrayStrings();
  ValueTreeRow* table = TableFromTemplate(GetTemplate(u"ClassRMT.TableNamesForTranslationValues"));
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    const struct {
      AStrView column;
      ArrayStrings* list;
    } columns[] = {{u"Field1", analyser.NamesTranslatedValues},
                   {u"Field2", analyser.NamesWordTextValues},
                   {u"Field3", analyser.NamesNumberValues}};
    for (const auto& [column, list] : columns) {
      const AStr name = row->GetSByName(column);
      if (!name.empty()) list->Add(name);
    }
  }
  DeleteObject1C(table);
}

void EnsureConfigurationObjectTree(ClassRMT& analyser) {
  if (analyser.ConfigurationObjectTree != nullptr) return;
  analyser.ConfigurationObjectTree =
      NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties");
  analyser.ConfigurationRow = analyser.ConfigurationObjectTree->AddRow(-1);
}

// ---- The saved state ----

// The fourteen keys in their order, with the kind of object each must hold. The parameter table
// and TableAddProperties are read apart; the others replace analyser fields.
struct StateEntry {
  AStrView key;
  int64_t kind;
};

const StateEntry kStateEntries[kAnalyserStateEntries] = {
    {u"ArrayUniqueWords", KindArray},
    {u"StructureDifinedWords", KindStructure},
    {u"TableUniqueWords", KindValueTable},
    {u"TableConfiguration", KindValueTable},
    {u"CoincidencesTree", KindValueTree},
    {u"TableCheckModules", KindValueTable},
    {u"TableCommonFunctions", KindValueTable},
    {u"TableParameters", KindValueTable},
    {u"AVTypesForReferences", KindArray},
    {u"AVFilterByMetadataSubsystems", KindArray},
    {u"МСФильтровПоИмениДляПодсистем1", KindArrayStrings},
    {u"МСФильтровПоИмениДляПодсистем2", KindArrayStrings},
    {u"МСМодулиНеПрочитаны", KindArrayStrings},
    {kTableAddProperties, KindValueTable},
};

Type64 ObjectOrNothing(const void* object) { return object == nullptr ? 0 : ObjectValueOf(object); }

// The object under the key when it is one of that kind; null otherwise.
void* EntryObject(const Structure* state, AStrView key, int64_t kind) {
  void* object = state->GetV(key);
  return object != nullptr && KindOfObject(object) == kind ? object : nullptr;
}

// Frees a state that is not taken over: every object it holds, then the Structure. Objects that
// tables hold in their rows are freed with those rows (the rows must own them).
void FreeLoadedState(Structure* state) {
  std::vector<void*> freed;  // an object held under two keys is freed once
  for (int64_t i = 0; i < state->Count(); ++i) {
    const Type64 value = state->values->values.items[i];
    if (!IsObjectValue(value)) continue;
    void* object = Type64ToObject(value);
    if (object == nullptr || std::find(freed.begin(), freed.end(), object) != freed.end()) continue;
    freed.push_back(object);
    const int64_t kind = KindOfObject(object);
    if (kind == KindValueTable || kind == KindValueTree) {
      static_cast<ValueTreeRow*>(object)->ClearStructureProperties();
    }
    DeleteObject1C(object);
  }
  DeleteObject1C(state);
}

bool SameParameters(const ValueTreeRow* current, const ValueTreeRow* saved) {
  if (current == nullptr || current->RowCount() != saved->RowCount() ||
      current->ColumnCount() != saved->ColumnCount()) {
    return false;
  }
  for (int64_t r = 0; r < current->RowCount(); ++r) {
    const ValueTreeRow* a = (*current->rows)[static_cast<size_t>(r)];
    const ValueTreeRow* b = (*saved->rows)[static_cast<size_t>(r)];
    for (int64_t c = 0; c < current->ColumnCount(); ++c) {
      if (a->GetS(c) != b->GetS(c)) return false;  // a key below the column count is a position
    }
  }
  return true;
}

int64_t WholeNumberOf(Type64 value, const AStr& text) {
  if (IsInteger(value)) return value;
  return StrToNumber(RemoveChars(text, u" \u00A0"));
}

Type64 MomentOf(Type64 value, const AStr& text) {
  if (IsMomentValue(value)) return value;
  try {
    return StrToMoment(text);
  } catch (const Exception&) {
    return EmptyMoment;
  }
}

void ReadAddProperties(ClassRMT& analyser, const ValueTreeRow* table) {
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    const AStr property = row->GetSByName(u"Property");
    const Type64 value = row->GetLByName(u"Value");
    const AStr text = row->GetSByName(u"Value");
    if (property == u"IntervalExecution") analyser.IntervalExecution = WholeNumberOf(value, text);
    if (property == u"LastChangedModules") analyser.LastChangedModules = MomentOf(value, text);
  }
}

}  // namespace

// ---- Initialisation ----

void InitAnalyser(ClassRMT& analyser, bool restore) {
  analyser.Language = u"ru";
  analyser.SubsystemFilterOn = 0;
  if (analyser.SearchWordIds != nullptr) FreeArray(analyser.SearchWordIds);
  analyser.SearchWordIds = NewArray();

  EnsureWorkSets(analyser);
  LoadTemplateTables(analyser);
  EnsureConfigurationObjectTree(analyser);
  LoadTranslatedValueNames(analyser);

  // The configuration table's objects hold word arrays and properties: they go with its rows.
  analyser.FreeConfigurationTable();
  analyser.PrepareAnalyserTable(u"TableConfiguration", true);
  analyser.PrepareAnalyserTable(u"TableData", true);
  analyser.PrepareAnalyserTable(u"TableMessages", true);

  if (!restore) {
    analyser.LastChangedModules = EmptyMoment;
    analyser.TableCheckModules->DeleteAllRows();
  } else if (LoadAnalyserState(analyser) == 1) {
    return;
  }

  // The predefined words are not added here: the dictionary adds them on its next use, so ids
  // 1 to 738 stay the same in every analyser.
  analyser.ClearWordDictionary();

  if (analyser.TableParameters == nullptr || analyser.TableParameters->ColumnCount() == 0) {
    FillDefaultParameters(analyser);
  }
}

void FillDefaultParameters(ClassRMT& analyser) {
  analyser.PrepareAnalyserTable(u"TableParameters", true);
  ValueTreeRow* defaults = TableFromTemplate(GetTemplate(u"ClassRMT.TableParametersByDefault"));
  for (int64_t i = 0; i < defaults->RowCount(); ++i) {
    const ValueTreeRow* row = (*defaults->rows)[static_cast<size_t>(i)];
    if (!row->GetSByName(u"Field1").empty()) continue;  // a skipped row is no parameter
    analyser.SetParameterRow(row->GetSByName(u"Field2"), row->GetSByName(u"Field3"),
                             row->GetSByName(u"Field4"), 0, row->GetSByName(u"Field5"));
  }
  DeleteObject1C(defaults);
}

// ---- The saved state ----

AStr AnalyserStatePath(const ClassRMT& analyser) {
  return StrReplace(analyser.SettingsFilePath, u".ini", u".rdt");
}

Structure* MakeAnalyserState(const ClassRMT& analyser) {
  Structure* state = NewStructure();
  const void* objects[] = {analyser.ArrayUniqueWords,     analyser.StructureDifinedWords,
                           analyser.TableUniqueWords,     analyser.TableConfiguration,
                           analyser.CoincidencesTree,     analyser.TableCheckModules,
                           analyser.TableCommonFunctions, analyser.TableParameters,
                           analyser.AVTypesForReferences, analyser.AVFilterByMetadataSubsystems,
                           analyser.SubsystemFilterRoots, analyser.SubsystemFilterPaths,
                           analyser.ModulesNotRead};
  for (size_t i = 0; i < std::size(objects); ++i) {
    state->SetL(kStateEntries[i].key, ObjectOrNothing(objects[i]));
  }

  ValueTreeRow* added = NewValueTable(u"Property,Value");
  ValueTreeRow* interval = added->AddRow(-1);
  interval->kind = KindValueTableRow;
  interval->SetS(names::Property, u"IntervalExecution");
  interval->SetL(names::Value, analyser.IntervalExecution);
  ValueTreeRow* changed = added->AddRow(-1);
  changed->kind = KindValueTableRow;
  changed->SetS(names::Property, u"LastChangedModules");
  changed->SetL(names::Value,
                IsMomentValue(analyser.LastChangedModules) ? analyser.LastChangedModules : EmptyMoment);
  state->SetV(kTableAddProperties, added);
  return state;
}

void FreeAnalyserState(Structure* state) {
  if (state == nullptr) return;
  DeleteObject1C(EntryObject(state, kTableAddProperties, KindValueTable));
  DeleteObject1C(state);
}

int SaveAnalyserState(ClassRMT& analyser) {
  const AStr path = AnalyserStatePath(analyser);
  if (path.empty()) return 0;
  Structure* state = MakeAnalyserState(analyser);
  const bool saved = SaveValueToFile(ObjectValueOf(state), path);
  FreeAnalyserState(state);
  return saved ? 1 : 0;
}

int LoadAnalyserState(ClassRMT& analyser) {
  const AStr path = AnalyserStatePath(analyser);
  if (path.empty() || !FileExists(path)) return 0;
  void* loaded = LoadValueFromFile(path);
  if (loaded == nullptr) return 0;
  if (KindOfObject(loaded) != KindStructure) {
    DeleteObject1C(loaded);
    return 0;
  }
  return RestoreAnalyserState(analyser, static_cast<Structure*>(loaded));
}

int RestoreAnalyserState(ClassRMT& analyser, Structure* state) {
  if (state == nullptr) return 0;
  void* objects[kAnalyserStateEntries] = {};
  bool whole = state->Count() == kAnalyserStateEntries;
  for (size_t i = 0; whole && i < std::size(kStateEntries); ++i) {
    objects[i] = EntryObject(state, kStateEntries[i].key, kStateEntries[i].kind);
    // Each entry must be an object of its own: the analyser takes every one over.
    whole = objects[i] != nullptr && std::find(objects, objects + i, objects[i]) == objects + i;
  }
  if (!whole) {
    FreeLoadedState(state);
    return 0;
  }

  analyser.FreeAnalyserData();
  analyser.ArrayUniqueWords = static_cast<Array*>(objects[0]);
  analyser.StructureDifinedWords = static_cast<Structure*>(objects[1]);
  analyser.TableUniqueWords = static_cast<ValueTreeRow*>(objects[2]);
  analyser.TableConfiguration = static_cast<ValueTreeRow*>(objects[3]);
  analyser.CoincidencesTree = static_cast<ValueTreeRow*>(objects[4]);
  analyser.TableCheckModules = static_cast<ValueTreeRow*>(objects[5]);
  analyser.TableCommonFunctions = static_cast<ValueTreeRow*>(objects[6]);
  auto* savedParameters = static_cast<ValueTreeRow*>(objects[7]);
  analyser.AVTypesForReferences = static_cast<Array*>(objects[8]);
  analyser.AVFilterByMetadataSubsystems = static_cast<Array*>(objects[9]);
  analyser.SubsystemFilterRoots = static_cast<ArrayStrings*>(objects[10]);
  analyser.SubsystemFilterPaths = static_cast<ArrayStrings*>(objects[11]);
  analyser.ModulesNotRead = static_cast<ArrayStrings*>(objects[12]);
  auto* added = static_cast<ValueTreeRow*>(objects[13]);

  // The parameters in force stay; a difference from those saved with the state is only told.
  if (!SameParameters(analyser.TableParameters, savedParameters)) analyser.AddMessage(kParametersDiffer, u"");
  ReadAddProperties(analyser, added);

  DeleteObject1C(added);
  savedParameters->ClearStructureProperties();
  DeleteObject1C(savedParameters);
  DeleteObject1C(state);
  return 1;
}

}  // namespace kovra
