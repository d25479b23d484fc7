// The module registry: the main analyser and its configuration tree, the variant analysers, and
// the questions the pages ask of the configuration.
#include "datasource/module_registry.h"

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/analyser_run.h"
#include "checks/coloured_text.h"
#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "words/tokenizer.h"

namespace kovra {

// Answers questions about the configuration from one table, the main analyser's
// TableConfiguration, and keeps the variant analysers beside it. Lookups through GetKindRow and
// GetKindTable add a missing kind, while the functions that go through ConfigurationOf only read
// what is there. The configuration's own properties live apart, on the analyser's root row, which
// is null until the analyser is first initialised. The free functions test ModuleRegistry first
// and fall back to null, an empty text or an empty result. Operations that replace or free
// analyser data call NoteModulesReread before they touch it.
TModuleRegistry* ModuleRegistry = nullptr;

namespace {

// The configuration root of an analyser; null before its first initialisation.
ValueTreeRow* RootOf(ClassRMT* analyser) {
  return analyser == nullptr ? nullptr : analyser->ConfigurationRow;
}

// A null analyser needs no test of its own: RootOf gives null for it, so the analyser is
// dereferenced only when a root exists.
AStr RootPropertyText(ClassRMT* analyser, AStrView name) {
  const ValueTreeRow* root = RootOf(analyser);
  return root == nullptr ? AStr() : analyser->GetFromPropertyStructureString(root, name);
}

// The objects table a kind row holds; null when its VT cell holds none.
ValueTable* ObjectsOf(const ValueTreeRow* kindRow) {
  const Type64 cell = kindRow->GetLByName(u"VT");
  // The cell is a tagged 64-bit word, so it must be known to hold an object before it is turned
  // into a pointer.
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  const int64_t kind = object == nullptr ? KindNone : KindOfObject(object);
  // A value tree is accepted as well and handled through the same pointer type; an object of
  // another kind counts as no table.
  return kind == KindValueTable || kind == KindValueTree ? static_cast<ValueTable*>(object)
                                                          : nullptr;
}

// A Count cell that holds no integer reads as 0, so callers treat such a kind as having no
// objects.
int64_t ObjectCountOf(const ValueTreeRow* kindRow) {
  const Type64 count = kindRow->GetLByName(u"Count");
  return IsInteger(count) ? count : 0;
}

const ValueTable* ConfigurationOf(const TModuleRegistry* registry) {
  if (registry == nullptr) return nullptr;
  // The cast is needed only because GetMainAnalyser is not const. Unlike ConfigurationTable, this
  // path prepares no columns and can return null, which is why the callers test the table in their
  // loop conditions.
  ClassRMT* analyser = const_cast<TModuleRegistry*>(registry)->GetMainAnalyser();
  return analyser == nullptr ? nullptr : analyser->TableConfiguration;
}

}  // namespace

// ---- The registry ----

TModuleRegistry::TModuleRegistry() : mainAnalyser_(std::make_unique<ClassRMT>()) {}

TModuleRegistry::~TModuleRegistry() { FreeVariantAnalysers(); }

ValueTable* TModuleRegistry::ConfigurationTable() {
  // A new analyser's table has no columns yet, and freed data leaves none.
  const ValueTable* table = mainAnalyser_->TableConfiguration;
  if (table == nullptr || table->ColumnCount() == 0) {
    mainAnalyser_->PrepareAnalyserTable(u"TableConfiguration", false);
  }
  // Read from the analyser again, because the local pointer may still be the null seen before the
  // table was prepared.
  return mainAnalyser_->TableConfiguration;
}

void TModuleRegistry::Reset() {
  NoteModulesReread();
  InitAnalyser(*mainAnalyser_, false);
  mainAnalyser_->CatalgModulesConfiguration = ExpandProgramPath(ConfigurationPath);
  // The root is looked up after InitAnalyser, since there may be none before the first
  // initialisation.
  if (ValueTreeRow* root = RootOf(mainAnalyser_.get())) root->ClearStructureProperties();
}

void TModuleRegistry::ReloadModules() {
  ClassRMT& analyser = *mainAnalyser_;
  NoteModulesReread();
  InitAnalyser(analyser, false);
  // Cleared first so that a reload without a configuration path does not keep the folder of the
  // previous one.
  analyser.CatalgModulesConfiguration.clear();
  if (!ConfigurationPath.empty()) {
    analyser.ParseParametersText(SettingsLines, false);
    // Assigned after the settings lines are parsed, so ConfigurationPath decides the folder
    // whatever the parsing left in this field, and before the run that uses it.
    analyser.CatalgModulesConfiguration = ExpandProgramPath(ConfigurationPath);
    RunAnalyser(analyser, 0);
    const ValueTable* messages = analyser.TableMessages;
    for (int64_t i = 0; messages != nullptr && i < messages->RowCount(); ++i) {
      LogMessage((*messages->rows)[static_cast<size_t>(i)]->GetSByName(u"Message"));
    }
  } else {
    analyser.InitPredefinedWords();
  }

  ValueTreeRow* modules = GetKindRow(names::Module, u"Modules");
  ValueTable* objects = ObjectsOf(modules);
  // The built-in names are only a fallback: when the run has found modules, those rows stay as
  // they are and nothing is added.
  if (objects->RowCount() == 0) {
    for (const char16_t* name : kRegistryModuleNames) {
      ValueTreeRow* row = objects->AddRow(-1);
      row->SetS(names::Name, name);
      row->SetS(names::Presentation, PresentationFromName(name));
    }
  }
  // Written in both cases, because ObjectCountOf reads this cell and not the table itself. After
  // the fallback it becomes 4.
  modules->SetL(names::Count, objects->RowCount());
}

// Without a root the text is dropped silently, so the analyser must have been initialised before.
void TModuleRegistry::SetRootProperty(AStrView name, AStrView text) {
  if (ValueTreeRow* root = RootOf(mainAnalyser_.get())) {
    mainAnalyser_->SetPropertyText(root, name, text);
  }
}

AStr TModuleRegistry::GetRootPropertyText(AStrView name) {
  return RootPropertyText(mainAnalyser_.get(), name);
}

AStr TModuleRegistry::GetConfigurationSynonym() {
  const AStr synonym = RootPropertyText(mainAnalyser_.get(), u"Synonym");
  return synonym.empty() ? RootPropertyText(mainAnalyser_.get(), u"Name") : synonym;
}

ValueTreeRow* TModuleRegistry::GetKindRow(Type64 kindName, AStrView collection) {
  ValueTable* table = ConfigurationTable();
  if (ValueTreeRow* row = table->FindRowByName(kindName)) return row;
  ValueTreeRow* row = table->AddRow(-1);
  row->SetL(names::Name, kindName);
  row->SetS(names::NameMetadata, collection);
  // The word ids of the kind and its collection, as a reading of the configuration gives them,
  // so that the interpreter finds the kind's objects.
  row->SetL(names::IdType, mainAnalyser_->GetWordId(Type64ToStr(kindName)));
  row->SetL(names::IdMeta, mainAnalyser_->GetWordId(collection));
  row->SetO(names::VT, NewValueTable(kKindObjectColumns));
  return row;
}

ValueTable* TModuleRegistry::GetKindTable(AStrView collection) {
  ValueTable* table = ConfigurationTable();
  // The match is on NameMetadata, not Name, so a row that GetKindRow made for "Modules" is found
  // here by that same text.
  ValueTreeRow* row = table->FindRowByS(collection, names::NameMetadata);
  if (row == nullptr) {
    row = table->AddRow(-1);
    row->SetS(names::Name, collection);
    row->SetS(names::NameMetadata, collection);
    row->SetO(names::VT, NewValueTable(u""));
  }
  ValueTable* objects = ObjectsOf(row);
  if (objects == nullptr) {
    // A kind row whose objects table was never made gets one now.
    objects = NewValueTable(u"");
    row->SetO(names::VT, objects);
  }
  // Applied to found tables as well as new ones; a table that already has a property column key
  // keeps it.
  if (objects->propertyColumnKey == 0) objects->propertyColumnKey = names::StructureProperties;
  return objects;
}

void TModuleRegistry::RerunMainAnalyser() {
  NoteModulesReread();
  RunAnalyser(*mainAnalyser_, 0);
}

ClassRMT* TModuleRegistry::GetVariantAnalyser(AStrView variantName, AStrView settingsPath) {
  for (const Variant& variant : variants_) {
    if (variant.name == variantName) return variant.analyser.get();
  }
  Variant variant{AStr(variantName), std::make_unique<ClassRMT>()};
  variant.analyser->SettingsFilePath = AStr(settingsPath);
  variants_.push_back(std::move(variant));
  // The local was moved from, so the pointer is taken from the stored element. It stays valid when
  // the vector grows, since the analyser is held by its own unique_ptr, and ends with
  // FreeVariantAnalysers.
  return variants_.back().analyser.get();
}

void TModuleRegistry::FreeVariantAnalysers() {
  NoteModulesReread();
  // Each analyser's data is released before clear() destroys the analysers. The main analyser
  // loses only its data and remains usable: ConfigurationTable prepares its columns again on the
  // next request.
  for (Variant& variant : variants_) variant.analyser->FreeAnalyserData();
  variants_.clear();
  mainAnalyser_->FreeAnalyserData();
}

// The flag selects the source, a counter or a table's rows. With newFlag 0, a main table of 5
// rows, one variant without a table and one with 2 rows give 5 + 0 + 2 = 7.
int64_t TModuleRegistry::CountErrors(int newFlag) {
  auto errorsOf = [newFlag](const ClassRMT& analyser) -> int64_t {
    if (newFlag != 0) return analyser.ErrorCount;
    return analyser.TableCheckModules == nullptr ? 0 : analyser.TableCheckModules->RowCount();
  };
  int64_t count = errorsOf(*mainAnalyser_);
  for (const Variant& variant : variants_) count += errorsOf(*variant.analyser);
  return count;
}

void TModuleRegistry::GetDefaultParametersText(StringList& list) {
  list = mainAnalyser_->ExampleParametersText();
}

// ---- Questions of the pages ----

ValueTable* RegistryGetKindTable(AStrView collection) {
  return ModuleRegistry == nullptr ? nullptr : ModuleRegistry->GetKindTable(collection);
}

// Asking for an unknown collection still adds an empty kind to the configuration tree, through
// GetKindTable, before null is returned.
ValueTreeRow* FindObjectRow(AStrView collection, AStrView objectName) {
  const ValueTable* objects = RegistryGetKindTable(collection);
  return objects == nullptr ? nullptr : objects->FindRowByS(objectName, names::Name);
}

AStr GetKindCatalogue(AStrView kind) {
  const ValueTreeRow* row = FindKindRow(ConfigurationOf(ModuleRegistry), kind);
  return row == nullptr ? AStr() : row->GetSByName(u"Catalogue");
}

Array* GetKindsWithObjects(int allFlag) {
  Array* kinds = NewArray();
  const ValueTable* table = ConfigurationOf(ModuleRegistry);
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (ObjectCountOf(row) <= 0) continue;
    const AStr name = row->GetSByName(u"Name");
    if (allFlag == 0 && (name == u"Subsystem" || name == u"Module")) continue;
    // The raw cell is added, not the text compared above, so an interned name stays interned. With
    // allFlag 0, Subsystem counting 3, Catalog 12 and another kind 0, the result holds Catalog
    // alone.
    kinds->values.Add(row->GetLByName(u"Name"));
  }
  return kinds;
}

AStr GetObjectPropertyText(const ValueTreeRow* row, AStrView property) {
  if (row == nullptr) return AStr();
  ClassRMT* analyser = GetMainAnalyser();
  auto fromProperties = [&](AStrView name) {
    // Without an analyser each property reads as empty, so "Presentation" can still fall through
    // to the row's Name.
    return analyser == nullptr ? AStr() : analyser->GetFromPropertyStructureString(row, name);
  };
  if (property != u"Presentation") return fromProperties(property);
  AStr text = row->GetSByName(u"Presentation");
  if (text.empty()) text = fromProperties(u"Synonym");
  if (text.empty()) text = row->GetSByName(u"Name");
  return text;
}

Type64 GetObjectPropertyValue(const ValueTreeRow* row, AStrView property) {
  const Type64 value = GetPropertyValueRaw(row, StrToType64(property));
  // A stored -12 comes back as 12. The integer test comes first because negating the word of a
  // tagged value would corrupt it.
  return IsInteger(value) && value < 0 ? -value : value;
}

int64_t CountRowsWithName(const ValueTable* table, AStrView name) {
  int64_t count = 0;
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    if ((*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Name") == name) ++count;
  }
  return count;
}

Array* ChildRowsOfName(const ValueTable* table, AStrView name) {
  Array* children = NewArray();
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Name") != name) continue;
    for (int64_t k = 0; k < row->RowCount(); ++k) {
      // Only direct children are taken. The array refers to the table's own rows, so it is usable
      // only as long as those rows exist.
      children->values.Add(ObjectValueOf((*row->rows)[static_cast<size_t>(k)]));
    }
  }
  return children;
}

void FillConfigurationProperties(ValueTable* table) {
  ClassRMT* analyser = GetMainAnalyser();
  for (const char16_t* name : {u"Name", u"Synonym", u"Comment", u"Version", u"Vendor"}) {
    // The value goes first and the property name second, here and for the counts below.
    table->AddPropertyRow(RootPropertyText(analyser, name), name);
  }
  const ValueTable* kinds = ConfigurationOf(ModuleRegistry);
  for (int64_t i = 0; kinds != nullptr && i < kinds->RowCount(); ++i) {
    const ValueTreeRow* row = (*kinds->rows)[static_cast<size_t>(i)];
    const int64_t count = ObjectCountOf(row);
    if (count > 0) table->AddPropertyRow(IntToAStr(count), row->GetSByName(u"Name"));
  }
}

ClassRMT* GetMainAnalyser() {
  return ModuleRegistry == nullptr ? nullptr : ModuleRegistry->GetMainAnalyser();
}

void RerunMainAnalyser() {
  if (ModuleRegistry != nullptr) ModuleRegistry->RerunMainAnalyser();
}

ClassRMT* GetVariantAnalyser(AStrView variantName, AStrView settingsPath) {
  return ModuleRegistry == nullptr ? nullptr
                                   : ModuleRegistry->GetVariantAnalyser(variantName, settingsPath);
}

AStr ModuleTextToHtml(AStrView moduleText) {
  ClassRMT* analyser = GetMainAnalyser();
  if (analyser == nullptr) return u"<br>";
  StringList lines;
  SetStringListText(lines, moduleText);
  Array* words = TextToWords(*analyser, &lines);
  const AStr html = u"<br>" + ColourModuleText(*analyser, words, nullptr, u"", u"", u"");
  // The word array belongs to this function and is freed only once the markup has been built from
  // it.
  FreeArray(words);
  return html;
}

AStr WordIdToText(Type64 value) {
  if (value == 0) return AStr();
  // The sign separates the two forms: negative words are tagged values, positive ones are word ids
  // from 1 up to WordCount(). With 500 words, 500 gives the last word and 501 gives "".
  if (value < 0) return Type64ToStr(value);
  ClassRMT* analyser = GetMainAnalyser();
  if (analyser == nullptr || value > analyser->WordCount()) return AStr();
  return analyser->GetWordText(value);
}

}  // namespace kovra
