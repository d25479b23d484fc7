// ClassRMT: construction and destruction of its fields, the column lists of its tables, its
// message table, and the helpers that read and write the named properties of its rows.
#include "analyser/class_rmt.h"

#include <algorithm>
#include <initializer_list>

#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "words/tokenizer.h"
#include "words/word_dictionary.h"

namespace kovra {

namespace {

// The tables of the analyser that PrepareAnalyserTable knows, with their exact column lists.
struct TableSchema {
  // Compared exactly, case included, with the name given to PrepareAnalyserTable, so it is the key
  // by which callers select the table.
  AStrView name;
  // Pointer to the ClassRMT member that holds the table. It lets one constant entry serve every
  // analyser object, since PrepareAnalyserTable applies it to its own object with this->*.
  ValueTreeRow* ClassRMT::*field;
  AStrView columns;
  // Read only when the table has to be made again: true makes a ValueTree, false a ValueTable. It
  // does not convert a table that already exists.
  bool tree;
};

// TableUniqueWords, TableWords and TableSubstitutionVariableModule are built by the constructor
// but have no entry here, so PrepareAnalyserTable ignores their names. A new entry needs the
// field, the column list and the right tree flag together.
const TableSchema kTables[] = {
    {u"TableConfiguration", &ClassRMT::TableConfiguration,
     u"IdType,IdMeta,Name,NameMetadata,Presentation,Catalogue,Count,CountModules,CountFunctions,"
     u"LineCount,VT,NamesPropsForList,Tag,ModuleName",
     false},
    {u"TableData", &ClassRMT::TableData, u"IdType,IdNam,VT,TVV", false},
    {u"CoincidencesTree", &ClassRMT::CoincidencesTree,
     u"Type,Name,Presentation,Result,TextWords,NamesProcessors", true},
    {u"UnpackingTree", &ClassRMT::UnpackingTree, u"Type,Name,Level,Order", true},
    {u"TableCheckModules", &ClassRMT::TableCheckModules,
     u"Type,Name,Location,Variable,Error,String,LineNumber,CountErrors,MomentDiscovery", false},
    {u"TableParameters", &ClassRMT::TableParameters, u"Mark,Name,Presentation,Value,Comment,Order",
     false},
    {u"SearchTree", &ClassRMT::SearchTree, u"StringSearch,TimeSearch,FoundLines,TV", true},
    {u"MergeTable", &ClassRMT::MergeTable, u"Mark,Name1,Name2,Direction", false},
    {u"TableCommonFunctions", &ClassRMT::TableCommonFunctions,
     u"Marked,Module,Type,Function,IdModule,IdFunction,CntParameters,CntParametersMin,"
     u"CountFunctions,CountFunctionsLeft,Used,UsedAsWord,CountRepeatDefinition,Global",
     false},
    {u"TableMetadata", &ClassRMT::TableMetadata, u"Type,Name,String,LinesMn", false},
    {u"TableMessages", &ClassRMT::TableMessages, u"Moment,Message", false},
};

// Must equal the number of names in the TableParameters entry of kTables: Mark, Name,
// Presentation, Value, Comment and Order make 6. If the list grows and this does not, a complete
// table is taken for an incomplete one on each call.
constexpr int64_t kParameterColumns = 6;

// Adds the names in the order given and does not look for duplicates. The caller owns the new
// Array; the sets made in InitFields are freed in FreeFields.
Array* NewNameSet(std::initializer_list<AStrView> names) {
  Array* set = NewArray();
  for (AStrView name : names) set->AddS(name);
  return set;
}

// Takes the pointer by reference so that the field itself becomes null, which later code reads as
// "not made". FreeTable passes null on for an absent table, so DeleteObject1C has to accept null.
template <class T>
void FreeAndClear(T*& object) {
  DeleteObject1C(object);
  object = nullptr;
}

// Destroys a table or tree with its rows. The objects that the rows' property structures hold
// are freed first: destroying a row frees its structure but not what the structure refers to.
void FreeTable(ValueTreeRow*& table) {
  if (table != nullptr) table->ClearStructureProperties();
  FreeAndClear(table);
}

void FreeArrayField(Array*& array) {
  if (array != nullptr) FreeArray(array);
  array = nullptr;
}

void FreeStringsField(ArrayStrings*& strings) {
  if (strings != nullptr) FreeArrayStrings(strings);
  strings = nullptr;
}

void FreeTextField(TextDocument*& text) {
  delete text;
  text = nullptr;
}

// An Array whose elements refer to Arrays it owns (one word-id Array per phrase).
void FreeArrayOfArrays(Array*& array) {
  // The inner Arrays must go before the outer one, because their addresses are known only from its
  // elements. Elements that are not Arrays, such as plain numbers, are passed over.
  if (array == nullptr) return;
  for (int64_t i = 0; i < array->values.count; ++i) {
    const Type64 value = array->values.items[i];
    if (IsObjectValue(value) && KindOfObject(Type64ToObject(value)) == KindArray) {
      DeleteObject1C(Type64ToObject(value));
    }
  }
  FreeArrayField(array);
}

// The cell of the row in the owner's column with that name key; null when there is none.
Type64* CellOf(const ValueTreeRow* row, Type64 key) {
  // A row finds its cells through its owner: values are stored per column and the row's index
  // selects the element. A row without an owner therefore has no cells to reach.
  if (row == nullptr || row->owner == nullptr) return nullptr;
  ValueTableColumn* column = row->owner->ColumnByKey(key);
  // The index is checked against the length of this very column, so a column holding fewer values
  // than the table has rows gives null instead of a read past its end.
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return nullptr;
  return &column->values.items[row->index];
}

// Frees the object a cell refers to and sets the cell to 0. An object the row owns is taken off
// its owned list first, so the row never frees it a second time.
void FreeCellObject(ValueTreeRow* row, Type64 key) {
  // The cell pointer leads into the column's storage, so it stays usable here only because nothing
  // below adds rows or columns before the final write of 0.
  Type64* cell = CellOf(row, key);
  if (cell == nullptr || *cell == 0) return;
  if (IsObjectValue(*cell)) {
    void* object = Type64ToObject(*cell);
    if (row->ownedObjects != nullptr) std::erase(*row->ownedObjects, object);
    DeleteObject1C(object);
  }
  *cell = 0;
}

// The object of a Structure value, when it is one of that kind.
void* ObjectOfKind(Type64 value, int64_t kind) {
  // Tests the value before turning it into a pointer, and the pointer before asking its kind.
  // Callers can then cast the result directly, and null covers both "no object" and "object of
  // another kind".
  if (!IsObjectValue(value)) return nullptr;
  void* object = Type64ToObject(value);
  return object != nullptr && KindOfObject(object) == kind ? object : nullptr;
}

// The text of a key value, compared without interning anything.
bool KeyIsText(Type64 key, AStrView text) {
  if (IsStringValue(key)) {
    // A string number without interned text counts as the empty text, so such a key matches only
    // an empty search text.
    const AStr* interned = InternedText(StringNumberOf(key));
    return interned == nullptr ? text.empty() : *interned == text;
  }
  return Type64ToStr(key) == text;
}

// Index of the first entry whose key text equals the text; -1 when none.
int64_t EntryByText(const Structure* properties, AStrView key) {
  // Accepts null properties, so callers can pass the result of PropertyStructureOf unchecked; -1
  // then also tells them not to touch the properties.
  if (properties == nullptr || properties->keys == nullptr) return -1;
  const TInts64& keys = properties->keys->values;
  for (int64_t i = 0; i < keys.count; ++i) {
    if (KeyIsText(keys.items[i], key)) return i;
  }
  return -1;
}

// Keys and values are parallel lists in which position i of one belongs to position i of the
// other, so both deletions must use the same index. Nothing is freed here: the caller has to fetch
// an object held by the value beforehand.
void RemoveEntry(Structure* properties, int64_t at) {
  properties->keys->values.Del(at);
  properties->values->values.Del(at);
}

}  // namespace

// ---- Construction and destruction ----

ClassRMT::ClassRMT() { InitFields(); }

// The members Translations and Checks are destroyed after this body has run, so their deleters run
// when the tables are already freed and must not reach into them.
ClassRMT::~ClassRMT() { FreeFields(); }

// Assigns new objects without freeing what the fields held, so it is meant for fields that are
// still null; running it twice on one object would leak the first set.
void ClassRMT::InitFields() {
  // Texts start empty, switches and counters at 0, moments empty (member initialisers).
  NamesReferenceTypes = NewNameSet({u"CatalogRef", u"DocumentRef", u"ПланСчетовСсылка", u"EnumRef"});
  NamesRegisterKinds = NewNameSet({u"InformationRegister", u"AccumulationRegister",
                                   u"AccountingRegister", u"CalculationRegister"});
  NamesReferenceKinds = NewNameSet({u"Catalog", u"ChartOfAccounts", u"ChartOfCharacteristicTypes",
                                    u"ChartOfCalculationTypes", u"ExchangePlan", u"Task"});
  NamesRegisterKinds2 = NewNameSet({u"InformationRegister", u"AccumulationRegister",
                                    u"AccountingRegister", u"CalculationRegister"});
  TypesForQuickSearch = NewNameSet({u"Command", u"Form", u"Template", u"TabularSection",
                                    u"AccountingFlag", u"ExtDimensionAccountingFlag", u"Subsystem",
                                    u"ExternalModule", u"Class"});
  TypesForQuickSearchNested = NewNameSet({u"Command", u"Form", u"ExternalModule", u"Class"});
  NamesPathParameters = NewNameSet({u"CatalgModulesConfiguration", u"CatalogExternalModules",
                                    u"CatalogExternalFiles"});
  NamesExclusionParameters = NewNameSet({u"FilterByFileName", u"FilterByNameForConfigurationModules"});

  // Tables and trees, empty and without columns; the dictionary's Array and Structure stay
  // absent until it is first filled.
  TableCheckModules = NewValueTable(u"");
  CoincidencesTree = NewValueTree(u"");
  TableUniqueWords = NewValueTable(u"");
  TableWords = NewValueTable(u"");
  TableParameters = NewValueTable(u"");
  UnpackingTree = NewValueTree(u"");
  SearchTree = NewValueTree(u"");
  MergeTable = NewValueTable(u"");
  TableCommonFunctions = NewValueTable(u"");
  TableMetadata = NewValueTable(u"");
  TableConfiguration = NewValueTable(u"");
  TableMessages = NewValueTable(u"");
  TableSubstitutionVariableModule = NewValueTable(u"");
  TableData = NewValueTable(u"");

  // Stays allocated for the analyser's whole life. FreeAnalyserData empties it but keeps it, and
  // uses it without a null check.
  Lookup = new WordLookup;
}

// Each owned field is reset to null as it is freed. A new owning raw pointer in the class must be
// added to one of these lists, or it leaks with every analyser destroyed.
void ClassRMT::FreeFields() {
  for (Array** set : {&NamesReferenceTypes, &NamesRegisterKinds, &NamesReferenceKinds,
                      &NamesRegisterKinds2, &TypesForQuickSearch, &TypesForQuickSearchNested,
                      &NamesPathParameters, &NamesExclusionParameters}) {
    FreeArrayField(*set);
  }
  for (Array** set : {&ExcludedVariableIds, &ExcludedParameterIds, &ExcludedUnusedFunctionIds,
                      &ObjectModuleHandlerIds, &ManagerModuleHandlerIds, &FillCheckHandlerIds,
                      &ExcludedEmptyFunctionIds, &MetadataCollectionWords, &MetadataKindWords,
                      &ModuleRows, &ErroneousWordIds, &ErroneousPhraseFirstIds,
                      &ParserModuleVariables, &ParserExportVariables, &ParserParameters,
                      &TextFileExtensions, &AudioFileExtensions, &VideoFileExtensions,
                      &PictureFileExtensions, &ArchiveFileExtensions, &XmlFileExtensions,
                      &EndFunctionWords, &ValWords, &AVFilterByMetadataSubsystems,
                      &ArrayUniqueWords, &SearchWordIds, &AVTypesForReferences,
                      &GlobalContextWords}) {
    FreeArrayField(*set);
  }
  // Kept out of the list above because FreeArrayField frees just the outer Array; the word-id
  // Array of each phrase has to be freed as well.
  FreeArrayOfArrays(ErroneousPhraseTexts);
  // The loop variable is a reference to the pointer, so the array slot itself is set to null and
  // not a copy of it.
  for (Array*& set : WorkSets) FreeArrayField(set);
  for (Array*& set : LinkSets) FreeArrayField(set);

  for (ArrayStrings** strings : {&NamesTranslatedValues, &NamesWordTextValues, &NamesNumberValues,
                                 &TypeDescriptionParts, &ModulesNotRead, &SubsystemFilterRoots,
                                 &SubsystemFilterPaths}) {
    FreeStringsField(*strings);
  }
  FreeTextField(ScratchText);
  FreeTextField(ScratchText2);
  FreeAndClear(StructureDifinedWords);

  // TableConfiguration is absent from the list below because its rows hold nested tables in their
  // VT cells, with word arrays further down. This call frees those before the outer table.
  FreeConfigurationTable();
  for (ValueTreeRow** table : {&TableEventsModule, &ConfigurationObjectTree, &TableCheckModules,
                               &CoincidencesTree, &TableUniqueWords, &TableWords, &TableParameters,
                               &UnpackingTree, &SearchTree, &MergeTable, &TableCommonFunctions,
                               &TableMetadata, &TableMessages,
                               &TableSubstitutionVariableModule, &TableData,
                               &TableForTranslationNames, &TranslationWordPairs}) {
    FreeTable(*table);
  }
  delete Lookup;
  Lookup = nullptr;

  // Borrowed references point into freed tables: forget them, free nothing.
  CurrentFunctionRow = nullptr;
  CurrentLineStarts = nullptr;
  ModuleExportVariables = nullptr;
  ConfigurationRow = nullptr;
}

// ---- Tables ----

void ClassRMT::PrepareAnalyserTable(AStrView name, bool clear) {
  const TableSchema* schema = nullptr;
  for (const TableSchema& candidate : kTables) {
    // There is no early exit, so the last entry with the name would win; the names in kTables are
    // all different, so at most one matches.
    if (candidate.name == name) schema = &candidate;
  }
  if (schema == nullptr) return;
  ValueTreeRow*& table = this->*(schema->field);
  // The reference is to the field itself, so a table freed by FreeAnalyserData is made again in
  // place, at first without columns.
  if (table == nullptr) table = schema->tree ? NewValueTree(u"") : NewValueTable(u"");
  if (clear) {
    table->DeleteAllRows();
    // ErrorCount counts the rows added since the table was cleared, so it has to go back to 0
    // together with them.
    if (schema->field == &ClassRMT::TableCheckModules) ErrorCount = 0;
  }
  // True when columns have to be added. TableParameters with 5 columns gives 5 != 6 and is
  // completed, while another table with a single column is left as it is, because only a count of
  // 0 qualifies there.
  const bool complete = schema->field == &ClassRMT::TableParameters
                            ? table->ColumnCount() != kParameterColumns
                            : table->ColumnCount() == 0;
  if (complete) table->AddMissingColumns(schema->columns);
}

void ClassRMT::AddMessage(AStrView text, AStrView detail) {
  if (TableMessages == nullptr) TableMessages = NewValueTable(u"");
  // Covers a table fresh from the constructor, which has no columns yet; without them the two
  // writes below would have no cells to fill.
  if (TableMessages->ColumnCount() == 0) TableMessages->AddMissingColumns(u"Moment,Message");
  ValueTreeRow* row = TableMessages->AddRow(-1);
  row->kind = KindValueTableRow;
  AStr message = TrimAll(text);
  const AStr trimmedDetail = TrimAll(detail);
  // The detail is tested after trimming, so one made of blanks adds no dash. For example, " No
  // file " with " a.ini " gives "No file - a.ini", and with "  " just "No file".
  if (!trimmedDetail.empty()) message += u" - " + trimmedDetail;
  row->SetL(names::Moment, CurrentMoment());
  row->SetS(names::Message, message);
}

namespace {

// The parameters that name folders (or files) of the analyser, with the fields that hold them.
struct FolderParameter {
  const char16_t* name;
  AStr ClassRMT::*field;
};
// ShownFolders returns the folders in this order, and IsFolderParameter accepts exactly these
// names. The spelling is that of the parameter keys, so correcting it here alone would stop the
// match.
constexpr FolderParameter kFolderParameters[] = {
    {u"CatalgModulesConfiguration", &ClassRMT::CatalgModulesConfiguration},
    {u"CatalogExternalModules", &ClassRMT::CatalogExternalModules},
    {u"CatalogExternalFiles", &ClassRMT::CatalogExternalFiles},
    {u"CatalogForUploadingPartConfiguration", &ClassRMT::CatalogForUploadingPartConfiguration},
    {u"CatalogForFixedModules", &ClassRMT::CatalogForFixedModules},
    {u"CatalogModulesConfigurationTypicalForMerging", &ClassRMT::CatalogModulesConfigurationTypicalForMerging},
    {u"PathProcessingFixModules", &ClassRMT::PathProcessingFixModules},
};

}  // namespace

// Exact, case-sensitive comparison. It needs no analyser object, as only the fixed table of names
// is read.
bool ClassRMT::IsFolderParameter(AStrView name) {
  for (const FolderParameter& parameter : kFolderParameters) {
    if (name == parameter.name) return true;
  }
  return false;
}

// Builds the list afresh on each call from the current field values, so it follows a change of
// parameters at once. Duplicates are kept, and nothing checks that a folder exists.
std::vector<AStr> ClassRMT::ShownFolders() const {
  std::vector<AStr> folders;
  for (const FolderParameter& parameter : kFolderParameters) {
    std::vector<AStr> items;
    // One parameter may name several folders, separated by commas. From "dump, //old, ext" the
    // loop keeps "dump" and "ext", each expanded, and drops "//old" as switched off.
    SplitToList(this->*parameter.field, u",", items);
    for (const AStr& item : items) {
      const AStr trimmed = TrimAll(item);
      if (!trimmed.empty() && !trimmed.starts_with(u"//")) folders.push_back(ExpandProgramPath(trimmed));
    }
  }
  // The folder of the variant's settings text.
  if (!SettingsFilePath.empty()) folders.push_back(ExtractFolder(ExpandProgramPath(SettingsFilePath)));
  // The unpack work folder, the process's and the one this analyser was given.
  for (const AStr* work : {&UnpackedFolder, static_cast<const AStr*>(&UnpackFolder)}) {
    // The cast above gives both list elements the same type, const AStr*, which the braced list
    // needs for its type to be deduced.
    if (!work->empty()) folders.push_back(*work);
  }
  return folders;
}

AStr ClassRMT::ShownPath(AStrView path) const {
  // A relative path is the program folder's, as the settings read it.
  return ShownPathBelow(IsAbsolutePath(path) ? AStr(path) : ExpandProgramPath(path), ShownFolders());
}

AStr ClassRMT::ShownText(AStrView text) const { return ShownPathsInText(text, ShownFolders()); }

void ClassRMT::AddFileMessage(AStrView text, AStrView path, AStrView note) {
  // The two calls differ on purpose: the log gets the path as passed in, while the message table,
  // whose rows pages can show, gets the shortened form from ShownPath.
  LogMessageDetail(text, AStr(path) + AStr(note));
  AddMessage(text, ShownPath(path) + AStr(note));
}

// ---- Row properties ----

Structure* PropertyStructureOf(const ValueTreeRow* row) {
  // The structure sits in an ordinary cell of the row, so a missing column, a missing owner and an
  // empty cell all end in null here.
  const Type64* cell = CellOf(row, names::StructureProperties);
  return cell == nullptr ? nullptr : static_cast<Structure*>(ObjectOfKind(*cell, KindStructure));
}

AStr ClassRMT::GetFromPropertyStructureString(const ValueTreeRow* row, AStrView key) {
  const Structure* properties = PropertyStructureOf(row);
  // Looks the key up by its text, so asking for a property no row has ever had leaves the table of
  // interned strings as it was.
  const int64_t at = EntryByText(properties, key);
  if (at < 0) return AStr();
  const Type64 value = properties->values->values.items[at];
  if (value == 0) return AStr();
  // A plain integer is a word id when positive and a stored number when negative; GetWordText
  // tells the two apart by the sign.
  if (IsInteger(value)) return GetWordText(value);
  if (IsMomentValue(value)) return MomentToStr(value);
  if (const auto* words = static_cast<const Array*>(ObjectOfKind(value, KindArray))) {
    AStr text;
    // The words are joined without a separator, so whatever stood between them must itself be
    // among the stored words to appear again.
    for (int64_t i = 0; i < words->values.count; ++i) text += WordTextView(words->values.items[i]);
    return text;
  }
  LogMessage(u"Error in GetFromPropertyStructureString, type not processed!");
  return AStr();
}

void ClassRMT::SetPropertyText(ValueTreeRow* row, AStrView key, AStrView text) {
  if (PropertyStructureOf(row) == nullptr) {
    // Made by storing a placeholder and removing it again; raises without the column.
    row->SetPropertyNumber(key, 1);
    row->SetPropertyNumber(key, 0);
  }
  // Read again because the structure may have been created just above.
  Structure* properties = PropertyStructureOf(row);
  const Type64 keyValue = StrToType64(key);
  const int64_t at = properties->IndexOfKey(keyValue);
  if (at >= 0) {
    // The old Array must be fetched before RemoveEntry, which drops the only reference to it used
    // here. Removing the entry first also means that the properties never refer to a freed object.
    void* old = ObjectOfKind(properties->values->values.items[at], KindArray);
    RemoveEntry(properties, at);
    if (old != nullptr) DeleteObject1C(old);
  }
  // Comes after the removal, which is how an empty text deletes a property instead of leaving its
  // former value.
  if (text.empty()) return;

  // Word ids are positions in the dictionary, so the predefined words must take their fixed ids
  // before the tokenizer can add new ones.
  EnsurePredefinedWords();
  if (ScratchText == nullptr) ScratchText = new TextDocument;
  SetStringListText(ScratchText->lines, text);
  Array* words = NewArray();
  int64_t lastLine = 0;
  TokenizeLines(*this, words, ScratchText->lines, 1, lastLine, kModuleText);
  // The lines are shared scratch space and are emptied at once, so that a long text does not stay
  // in memory until the next call.
  ScratchText->lines.clear();
  // A single word is stored as its bare id and the temporary Array is freed. Otherwise the Array
  // passes to the row's properties, so it must not be freed here.
  if (words->values.count == 1) {
    properties->SetLByKey(keyValue, words->values.items[0]);
    FreeArray(words);
  } else {
    properties->SetLByKey(keyValue, ObjectValueOf(words));
  }
}

// Compares key values, not texts, so the key must be the interned form that was used for storing.
// A result of 0 can mean a missing property as well as a stored 0.
Type64 GetPropertyValueRaw(const ValueTreeRow* row, Type64 key) {
  const Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return 0;
  const int64_t at = properties->IndexOfKey(key);
  return at < 0 ? 0 : properties->values->values.items[at];
}

Type64 GetPropertyValueRawCopy(const ValueTreeRow* row, Type64 key) { return GetPropertyValueRaw(row, key); }

// The Array still belongs to the row's properties: the caller must not free it, and it becomes
// invalid once the property is replaced or cleared. A property holding a single word is stored as
// a bare id and so gives null here.
Array* GetPropertyWordArray(const ValueTreeRow* row, AStrView key) {
  const Structure* properties = PropertyStructureOf(row);
  const int64_t at = EntryByText(properties, key);
  if (at < 0) return nullptr;
  return static_cast<Array*>(ObjectOfKind(properties->values->values.items[at], KindArray));
}

// Frees an object of any kind, whereas SetPropertyText with an empty text frees an Array only.
// Null properties lead to index -1 and an early return.
void ClearRowProperty(ValueTreeRow* row, AStrView key) {
  Structure* properties = PropertyStructureOf(row);
  const int64_t at = EntryByText(properties, key);
  if (at < 0) return;
  void* old = IsObjectValue(properties->values->values.items[at]) ? Type64ToObject(properties->values->values.items[at])
                                                                   : nullptr;
  RemoveEntry(properties, at);
  if (old != nullptr) DeleteObject1C(old);
}

void ClearOwnProperties(ValueTreeRow* row) {
  Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return;
  // Frees the objects first and empties the lists afterwards, so the count and the positions stay
  // fixed during the loop.
  for (int64_t k = 0; k < properties->Count(); ++k) {
    const Type64 value = properties->values->values.items[k];
    if (IsObjectValue(value)) DeleteObject1C(Type64ToObject(value));
  }
  // Puts the cursor before the first entry, since the position it held would no longer exist in
  // the emptied lists. The Structure itself stays with the row for reuse.
  properties->cursor->index = -1;
  properties->keys->values.Clear();
  properties->values->values.Clear();
}

// ---- Rows of the configuration tables ----

ValueTreeRow* ClassRMT::FindOrAddObjectRow(ValueTreeRow* table, AStrView type, AStrView name, bool atTop) {
  // Only the name decides: a row found with another type is returned unchanged, and type and atTop
  // matter just for a new row.
  if (ValueTreeRow* found = table->FindRowByS(name, names::Name)) return found;
  ValueTreeRow* row = table->AddRow(atTop ? 0 : -1);
  row->SetS(names::Name, name);
  row->SetS(names::Type, type);
  // Copies the raw value just stored in Name, so both cells hold the same value without converting
  // the text again.
  row->SetL(names::Presentation, row->GetLByName(u"Name"));
  row->SetL(names::IdName, GetWordId(name, false));
  return row;
}

void ClassRMT::FreeRowWordArrays(ValueTreeRow* row) {
  if (row == nullptr) return;
  row->ClearStructureProperties();
  if (row->rows != nullptr) {
    for (ValueTreeRow* child : *row->rows) {
      // Goes down before freeing the child's own cells. The recursion deletes only rows below the
      // child, so the list being walked here does not change until DeleteAllRows at the end.
      if (child->RowCount() > 0) FreeRowWordArrays(child);
      for (Type64 key : {names::MPS, names::CleanCode, names::TextWords}) FreeCellObject(child, key);
    }
  }
  row->DeleteAllRows();
}

// Unlike FreeFields, this leaves a living analyser: freed tables are null until
// PrepareAnalyserTable or other code makes them again, and callers must expect that.
void ClassRMT::FreeAnalyserData() {
  FreeArrayField(ArrayUniqueWords);
  FreeAndClear(StructureDifinedWords);
  FreeTable(TableUniqueWords);
  Lookup->ClearWords();
  // The lookup is emptied and its word reference dropped in the same pass as the dictionary Array,
  // so it cannot answer from words that are gone.
  Lookup->words = nullptr;

  FreeConfigurationTable();
  FreeTable(CoincidencesTree);
  FreeTable(TableCheckModules);
  FreeTable(TableCommonFunctions);
  FreeArrayField(AVTypesForReferences);
  FreeArrayField(AVFilterByMetadataSubsystems);
  FreeStringsField(SubsystemFilterRoots);
  FreeStringsField(SubsystemFilterPaths);
  FreeStringsField(ModulesNotRead);
}

void ClassRMT::FreeConfigurationTable() {
  if (TableConfiguration != nullptr && TableConfiguration->rows != nullptr) {
    for (ValueTreeRow* classRow : *TableConfiguration->rows) {
      const Type64* cell = CellOf(classRow, names::VT);
      if (cell == nullptr) continue;
      auto* objects = static_cast<ValueTreeRow*>(ObjectOfKind(*cell, KindValueTable));
      // The VT cell may hold a table or a tree, and both are ValueTreeRow objects, so the second
      // kind is tried when the first does not fit. A cell with anything else is skipped.
      if (objects == nullptr) objects = static_cast<ValueTreeRow*>(ObjectOfKind(*cell, KindValueTree));
      if (objects == nullptr) continue;
      if (objects->rows != nullptr) {
        for (ValueTreeRow* objectRow : *objects->rows) FreeRowWordArrays(objectRow);
      }
      // Has to follow the loop over the nested rows, which are reachable only through this table.
      // It also zeroes the cell, so that FreeTable below does not meet a freed object.
      FreeCellObject(classRow, names::VT);
    }
  }
  FreeTable(TableConfiguration);
}

// ---- Free helpers ----

bool IsCppExtension(AStrView ext) { return ext == u"cpp" || ext == u"h"; }

// The caller owns the new table.
ValueTreeRow* NewTableOfColumnList(AStrView list) { return NewValueTable(list); }

}  // namespace kovra
