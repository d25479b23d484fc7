// ClassRMT: the module analyser, one per settings variant. A plain record of collections, texts,
// values and switches that the readers, the checks, the search, the interpreter and the pages
// work on; its own operations make and free those fields, give its tables their columns, keep
// its message table, read and write the named properties of its rows, and run its word
// dictionary (the dictionary's methods live in words/word_dictionary.cpp).
//
// Ownership: the analyser owns every collection it holds, except the four borrowed references
// CurrentFunctionRow, CurrentLineStarts, ModuleExportVariables and ConfigurationRow, which point
// into its tables. Rows added to its tables belong to those tables.
//
// Texts are AStr, integers and switches int64_t, moments and raw values Type64. A field that
// is not made yet holds null; the object builds its tables and name sets when constructed and
// leaves the work sets to the analyser's initialisation.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/array_strings.h"
#include "runtime/astr.h"
#include "runtime/beneath_files.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "runtime/values.h"

namespace kovra {

struct WordLookup;
struct NameTranslation;
void FreeNameTranslation(NameTranslation* translation);
struct CheckState;
void FreeCheckState(CheckState* state);

class ClassRMT {
 public:
  ClassRMT();
  ~ClassRMT();
  ClassRMT(const ClassRMT&) = delete;
  ClassRMT& operator=(const ClassRMT&) = delete;

  // ---- Fields, in the analyser's order ----

  // Name sets, made and filled by construction (interned names, unsorted).
  Array* NamesReferenceTypes = nullptr;        // CatalogRef, DocumentRef, ПланСчетовСсылка, EnumRef
  Array* NamesRegisterKinds = nullptr;         // the four register kinds
  Array* NamesReferenceKinds = nullptr;        // kinds with the standard reference attributes
  Array* NamesRegisterKinds2 = nullptr;        // the four register kinds again, same order
  Array* TypesForQuickSearch = nullptr;        // row types whose words the quick search takes
  Array* TypesForQuickSearchNested = nullptr;  // of those, the types merged on their own first
  Array* NamesPathParameters = nullptr;        // parameters whose single path must exist
  Array* NamesExclusionParameters = nullptr;   // parameters that allow "!" once

  AStr UnpackedFolder;  // the folder the unpack tool fills

  // The item under check or search.
  AStr CurrentType;
  AStr CurrentName;
  AStr CurrentLocation;
  AStr CurrentLocationDetail;  // appended to the location after a separator
  AStr CurrentSection;         // the part of the item, such as "Properties"
  Type64 CurrentId = 0;        // the id of the item under search

  AStr Language;  // "ru" once initialised: the name-translation templates are loaded

  ValueTreeRow* CurrentFunctionRow = nullptr;  // borrowed: the function row under check
  Array* CurrentLineStarts = nullptr;          // borrowed: its MPS, word positions of its lines
  int64_t ErrorCount = 0;                      // errors added since TableCheckModules was cleared
  int64_t HasErroneousWords = 0;               // ErroneousWordIds is not empty
  Array* ModuleExportVariables = nullptr;      // borrowed: export variables of the module under check

  // The seven exclusion and handler sets of the checks (word ids), rebuilt before every run.
  Array* ExcludedVariableIds = nullptr;        // names excluded from CheckUnusedVariables
  Array* ExcludedParameterIds = nullptr;       // from CheckFunctionParameters
  Array* ExcludedUnusedFunctionIds = nullptr;  // from CheckUnusedFunctions
  Array* ObjectModuleHandlerIds = nullptr;     // object event handler names
  Array* ManagerModuleHandlerIds = nullptr;    // manager event handler names
  Array* FillCheckHandlerIds = nullptr;        // the fill-check handler name
  Array* ExcludedEmptyFunctionIds = nullptr;   // names excluded from CheckEmptyFunctions

  // Word ids of the metadata collection names (Constants, Catalogs, ...) and of the object kinds
  // (Catalog, Document, ...): FillMetadataWordSets. The checks call them the collection-name and
  // object-kind id sets.
  Array* MetadataCollectionWords = nullptr;
  Array* MetadataKindWords = nullptr;

  Array* ModuleRows = nullptr;  // the module rows collected for one run

  // Erroneous words and phrases, rebuilt from the parameters before a run.
  Array* ErroneousWordIds = nullptr;         // the erroneous words
  Array* ErroneousPhraseTexts = nullptr;     // one word-id Array per phrase (owned with it)
  Array* ErroneousPhraseFirstIds = nullptr;  // the first word id of each phrase

  TextDocument* ScratchText = nullptr;  // texts are tokenised through it; emptied after each use

  // Filled for each text the module parsers read.
  Array* ParserModuleVariables = nullptr;
  Array* ParserExportVariables = nullptr;
  Array* ParserParameters = nullptr;

  ValueTreeRow* TableEventsModule = nullptr;  // the event-handler template table

  // Property names whose values are translated, kept as word texts, kept as numbers.
  ArrayStrings* NamesTranslatedValues = nullptr;
  ArrayStrings* NamesWordTextValues = nullptr;
  ArrayStrings* NamesNumberValues = nullptr;

  Array* WorkSets[5] = {};  // word-id work sets of the checks and the string search

  ArrayStrings* TypeDescriptionParts = nullptr;  // used while an XML type description is read
  ArrayStrings* ModulesNotRead = nullptr;        // listed module files that could not be read
  ArrayStrings* SubsystemFilterRoots = nullptr;  // name filters derived from the subsystem filter
  ArrayStrings* SubsystemFilterPaths = nullptr;

  // Extension sets of the file kinds "txt", "ogg", "mkv", "jpg", "zip" and "xml".
  Array* TextFileExtensions = nullptr;
  Array* AudioFileExtensions = nullptr;
  Array* VideoFileExtensions = nullptr;
  Array* PictureFileExtensions = nullptr;
  Array* ArchiveFileExtensions = nullptr;
  Array* XmlFileExtensions = nullptr;

  Array* LinkSets[4] = {};  // common-module names and their functions, for links and call schemes

  // "EndFunction", "EndProcedure" and every word met that differs from one of them only in
  // letter case; "Val" and its case variants. The module parsers call them the routine-end and
  // by-value words.
  Array* EndFunctionWords = nullptr;
  Array* ValWords = nullptr;

  Array* AVFilterByMetadataSubsystems = nullptr;  // word ids of the subsystem filter

  // "Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties"
  ValueTreeRow* ConfigurationObjectTree = nullptr;
  int64_t SubsystemFilterOn = 0;

  // Parameter values of these names.
  AStr CatalgModulesConfiguration;
  AStr FilterByNameForConfigurationModules;
  AStr CatalogExternalModules;
  AStr FilterByFileName;
  // How many folder levels below CatalogExternalFiles are read ("MaxFolderDepth"); deeper
  // folders are left out, and the folder page and the log say so.
  int64_t MaxFolderDepth = kDefaultWalkDepth;
  // The folders the last read of CatalogExternalFiles left out below that depth.
  int64_t FoldersLeftOut = 0;

  // The 14 switches (on when their parameter row is marked).
  int64_t CheckDeviationsInSameFunctions = 0;
  int64_t CheckUnusedVariables = 0;
  int64_t CheckFunctionParameters = 0;
  int64_t CheckUnusedFunctions = 0;
  int64_t CheckIncorrectColumnNames = 0;
  int64_t ReadFormModules = 0;
  int64_t ReadTemplates = 0;
  int64_t CheckConfigurationModules = 0;
  int64_t CheckExternalModules = 0;
  int64_t CheckEmptyFunctions = 0;
  int64_t CheckEmptyConstructions = 0;
  int64_t CheckMissingConfigurationMetadata = 0;
  int64_t CheckRequests = 0;
  int64_t CheckCallsCommonFunctions = 0;

  AStr SearchText;  // handed to the string search

  ValueTreeRow* TableCheckModules = nullptr;  // check errors
  ValueTreeRow* CoincidencesTree = nullptr;   // tree

  // The word dictionary: every word (id = position + 1), built-in word -> id, the table form of
  // the index by first character ("BeginWord,TV"; see UniqueWordsTable), and the word list
  // "IdWord,Word,CodeWord,Used". The first two are absent until the dictionary is first filled.
  Array* ArrayUniqueWords = nullptr;
  Structure* StructureDifinedWords = nullptr;
  ValueTreeRow* TableUniqueWords = nullptr;
  ValueTreeRow* TableWords = nullptr;

  AStr SearchString;  // the string being searched

  ValueTreeRow* TableParameters = nullptr;  // the variant's parameters
  ValueTreeRow* UnpackingTree = nullptr;    // tree

  AStr CheckResult;           // "Verified" or the error count line of the last run
  int64_t LinesRead = 0;      // running count of text lines read
  ValueTreeRow* SearchTree = nullptr;  // tree
  int64_t IntervalExecution = 0;       // seconds taken by the last full run
  Type64 FilterByTimeChange = EmptyMoment;  // only sources changed after it are reread

  ValueTreeRow* MergeTable = nullptr;
  ValueTreeRow* TableCommonFunctions = nullptr;  // functions of common modules

  AStr SettingsFilePath;  // the variant's settings file (".ini"): its parameters file path

  ValueTreeRow* TableMetadata = nullptr;
  int64_t CheckUseCommonFunctions = 0;
  int64_t CountUseCommonFunctionsAsBug = 0;
  ValueTreeRow* TableConfiguration = nullptr;  // the configuration items
  AStr CommonModulesForCallChecks;  // the common-module filter of the common-function checks
  Type64 LastChangedModules = EmptyMoment;  // the latest modification among the sources read

  AStr FilterByNameToUnloadPartConfiguration;
  AStr CatalogForUploadingPartConfiguration;
  AStr PathProcessingFixModules;
  AStr CatalogForFixedModules;

  ValueTreeRow* TableMessages = nullptr;  // "Moment,Message": the analyser's own message log
  AStr ErroneousWords;
  // "Variable,Module": the substitution pairs of SubstitutionVariableModule as word ids.
  ValueTreeRow* TableSubstitutionVariableModule = nullptr;
  int64_t SearchHitLimit = 0;
  int64_t SearchHitLimitReached = 0;

  AStr CatalogExternalFiles;
  AStr CatalogModulesConfigurationTypicalForMerging;
  AStr WordsForSkipFunctionsOnMerge;
  int64_t CheckMatchFirstLinesFunctions = 0;
  int64_t MaxRepetitionsFunctionDefinitionsForCheckingDeviations = 0;
  int64_t CheckFunctionReturns = 0;

  // Word ids of the current search; also the list of matched spellings the string search fills.
  Array* SearchWordIds = nullptr;
  AStr FilterBySubsystem;
  ValueTreeRow* TableData = nullptr;  // "IdType,IdNam,VT,TVV": records that scripts write
  TextDocument* ScratchText2 = nullptr;
  ValueTreeRow* TableForTranslationNames = nullptr;  // pairs of built-in names (template)

  // "IdWord,IdWord2": the XML translation template as word ids; only while the language is
  // "ru". The readers call it the XML translation table.
  ValueTreeRow* TranslationWordPairs = nullptr;
  Array* AVTypesForReferences = nullptr;  // the translated XML names (the IdWord2 ids)
  // Ids of the global-context words; the interpreter copies it.
  Array* GlobalContextWords = nullptr;

  ValueTreeRow* ConfigurationRow = nullptr;  // borrowed: the first row of ConfigurationObjectTree

  // The dictionary's own search data (word_dictionary.h), made with the analyser.
  WordLookup* Lookup = nullptr;

  // The lookup tables of the name translation (analyser/name_translation.h), made on first use
  // from TableForTranslationNames, TranslationWordPairs and the property-name lists; freed with
  // the analyser.
  std::unique_ptr<NameTranslation, void (*)(NameTranslation*)> Translations{nullptr, &FreeNameTranslation};

  // ---- Check context and run figures (checks/) ----
  // ModuleRows are the module rows a check pass walks, CheckResult the run's summary and
  // ModuleExportVariables the export variables of the application module while a pass runs.
  AStr CurrentFunction;       // name of the function under check; "" between functions
  int64_t NewErrorCount = 0;  // error rows added or changed since the run (or recheck) began
  // The checks' working state (checks/check_state.h): the open reporting pass with its keyed
  // index of TableCheckModules, the variable checks' lists, the progress of a run. Made on
  // first use, freed with the analyser.
  std::unique_ptr<CheckState, void (*)(CheckState*)> Checks{nullptr, &FreeCheckState};

  // ---- Tables, messages and row properties (class_rmt.cpp) ----

  // Empties the named table when clear is set (clearing TableCheckModules also zeroes
  // ErrorCount) and gives it its column list when it has no columns; TableParameters is
  // completed whenever it does not have exactly 6 columns. A table freed earlier is made again.
  // An unknown name changes nothing.
  void PrepareAnalyserTable(AStrView name, bool clear);
  // Appends a row to TableMessages: Moment now, Message the trimmed text, followed by " - " and
  // the trimmed detail when that is not empty. Never fails.
  void AddMessage(AStrView text, AStrView detail);
  // The folders this analyser's pages are about: the configuration dump, each folder (or file) of
  // external modules and of external files, the output folders, the folder of the settings text
  // and the unpack work folder.
  std::vector<AStr> ShownFolders() const;
  // True for the parameters that name those folders and files.
  static bool IsFolderParameter(AStrView name);
  // How a page names a file to a web user: its place inside one of those folders, else its own
  // name (ShownPathBelow); the same for every path a message text holds (ShownPathsInText).
  AStr ShownPath(AStrView path) const;
  AStr ShownText(AStrView text) const;
  // A message about a file: the log keeps the whole path (and the note), the message table gets
  // the text with the file's shown name, then the note.
  void AddFileMessage(AStrView text, AStrView path, AStrView note = u"");
  // The text of the row's property: a word-id Array joined back, a word id's text, a negated
  // number's grouped digits, a moment's "yyyy-mm-dd hh:mm:ss"; "" when the row has no such
  // property. Any other value logs "Error in GetFromPropertyStructureString, type not
  // processed!" and gives "". Only the first entry of that name is read.
  AStr GetFromPropertyStructureString(const ValueTreeRow* row, AStrView key);
  // Stores the text under the key tokenised into word ids: one word as its raw id, more as a
  // word-id Array that the row's properties own. An empty text removes the property (freeing an
  // Array stored there). Raises when the row's table has no "StructureProperties" column.
  void SetPropertyText(ValueTreeRow* row, AStrView key, AStrView text);
  // The row of the table whose Name is the name; when there is none, a new row (first when
  // atTop is set, else last) with Name, Type, Presentation (the name) and IdName (the name's
  // word id, added to the dictionary when new).
  ValueTreeRow* FindOrAddObjectRow(ValueTreeRow* table, AStrView type, AStrView name, bool atTop);
  // Frees the dictionary and the tables that a saved state replaces, each left null.
  void FreeAnalyserData();
  // Frees the property objects and word arrays (TextWords, CleanCode, MPS) held below the row
  // and deletes its child rows.
  void FreeRowWordArrays(ValueTreeRow* row);
  // Frees TableConfiguration with the word arrays and properties below its items; left null.
  void FreeConfigurationTable();

  // ---- Parameters of the variant (checks/analyser_parameters.cpp) ----
  // TableParameters "Mark,Name,Presentation,Value,Comment,Order": one row per parameter key; a
  // parameter counts only while its Mark is 1. The settings fields above that carry the keys'
  // names follow the table through ApplyParameters; the check settings of a pass through
  // PrepareCheckSettings (CommonModulesForCallChecks is the common-module filter,
  // TableSubstitutionVariableModule the substitution pairs).

  // The row of the key; null when there is none. Nothing is interned for an unknown key.
  ValueTreeRow* FindParameterRow(AStrView name) const;
  // The value of a marked parameter as the mode reads it; "" for a missing or unmarked one.
  // Mode 0: the value unless it begins with "!" (then ""); mode 1: a value beginning with "!"
  // with every "!" removed, else ""; any other mode (255): the value unchanged.
  AStr GetParameter(AStrView name, int mode) const;
  // Finds or appends the row of the key: a new row gets the value and the mark, an existing one
  // keeps them; the presentation and the comment are replaced in both cases. Returns the row.
  ValueTreeRow* SetParameterRow(AStrView name, AStrView presentation, AStrView value, int64_t mark,
                                AStrView comment);
  // Sets the value and the mark of an existing row and returns it; null (nothing changed) for an
  // unknown key.
  ValueTreeRow* SetParameterValueAndMark(AStrView name, AStrView value, int64_t mark);
  // The Mark of the key's row; defaultMark when there is no row.
  int64_t GetParameterMark(AStrView name, int64_t defaultMark) const;
  // Copies the table into the settings fields: the texts and paths by their modes (paths made
  // absolute from the program folder), FilterByTimeChange as the day of its date, the 17
  // switches and CountUseCommonFunctionsAsBug from the rows' marks (never their values),
  // MaxRepetitionsFunctionDefinitionsForCheckingDeviations and the common-module filter.
  void ApplyParameters();
  // True when one of the 14 check switches is on (CheckFunctionReturns, ReadFormModules and
  // ReadTemplates do not count).
  bool AnyCheckEnabled() const;
  // Rebuilds the check settings of a pass: the exclusion and handler id sets, the erroneous
  // words and phrases, and the substitution pairs.
  void PrepareCheckSettings();

  // ---- Settings text of the variant (checks/variant_settings_text.cpp) ----
  // SettingsFilePath is the settings text: "[ParametersCheckingModules]" and one line per
  // parameter, key "=" value " // " comment, an unmarked one behind "//".

  // The settings text of the table: the section line, then one line per row in table order.
  StringList ParametersToText() const;
  // The example text: one inactive line per default parameter, with its example value and
  // comment; no section line.
  StringList ExampleParametersText() const;
  // Writes ParametersToText to SettingsFilePath: 1 written, 0 no path (nothing written), -1 the
  // write failed (its reason added to TableMessages).
  int SaveParametersFile();
  // Reads SettingsFilePath into the parameters (ParseParametersText): 1. No file: the defaults,
  // the message "No file" with the path, -1, and the settings fields stay as they were.
  int LoadParametersFile(bool check);
  // Reads settings lines into TableParameters from the defaults up, then ApplyParameters. Only
  // the lines of the section "[ParametersCheckingModules]" count; a key given again appends its
  // value; an unknown key adds "Parameter is not recognized" with the key. With check set, a
  // single path that does not exist and a "!" used twice in an exclusion list add messages too.
  void ParseParametersText(const StringList& lines, bool check);

  // ---- Word dictionary (words/word_dictionary.cpp) ----

  // The id of the word, adding it with the next id when it is new; 0 for the empty text.
  // Unless noVariantCheck is set, a new word whose upper-case form is that of a built-in word
  // (from "Val" on) is recorded as its case variant, and a variant of "EndFunction",
  // "EndProcedure" or "Val" joins EndFunctionWords or ValWords. An empty dictionary gets its
  // predefined words first. Finding a known word never allocates.
  int64_t GetWordId(AStrView word, bool noVariantCheck = false);
  // The id of a word already in the dictionary; 0 for the empty text or a word it lacks. Never
  // adds a word.
  int64_t FindWordId(AStrView word);
  // Makes the word a built-in word: its id (no variant check) recorded in StructureDifinedWords.
  // A word defined twice adds "Error, MOS already exists" with the word to TableMessages.
  int64_t DefineWord(AStrView word);
  // Fills an empty dictionary with the predefined ids 1-734, then the names of the XML
  // translation template (TranslationWordPairs and AVTypesForReferences); on a filled one it
  // only puts 57 into an empty ValWords and 59, 61 into an empty EndFunctionWords.
  void InitPredefinedWords();
  // The text of a word id; a negative value gives its absolute value with digit groups; 0 "".
  // An id above the word count raises the value array's index error.
  AStr GetWordText(int64_t id) const;
  // The same text without a copy, for positive ids; valid while the process lives.
  AStrView WordTextView(int64_t id) const;
  // Number of words (the highest id in use).
  int64_t WordCount() const;
  // Empties MetadataCollectionWords and MetadataKindWords and fills them again.
  void FillMetadataWordSets();
  // The built-in id that a recorded case variant stands for; 0 for any other id.
  int64_t BuiltInIdOfVariant(int64_t id) const;
  // TableUniqueWords brought up to date with the dictionary, and returned.
  ValueTreeRow* UniqueWordsTable();
  // Empties the dictionary (made when missing): no words, no built-in words, TableUniqueWords
  // without rows and with its columns, no case variants; ValWords and EndFunctionWords are
  // emptied too, since the ids they hold would name other words afterwards.
  void ClearWordDictionary();

 private:
  void InitFields();
  void FreeFields();
  // The dictionary's internal steps.
  void EnsurePredefinedWords();
  void SyncLookup();
  void RebuildLookup();
  void SyncBuiltInSpellings();
  void RecordCaseVariant(int64_t id, AStrView word);
  void FillTranslationWords();
};

// The raw value stored under the key (an interned name value) in the row's properties; 0 when
// the row has no properties or no such key.
Type64 GetPropertyValueRaw(const ValueTreeRow* row, Type64 key);
// The same operation under the name the search-and-check pages use.
Type64 GetPropertyValueRawCopy(const ValueTreeRow* row, Type64 key);
// The word-id Array stored under the key text, or null when the row has no properties, the key
// is absent or its value is no Array.
Array* GetPropertyWordArray(const ValueTreeRow* row, AStrView key);
// The row's property Structure, or null (no column, no properties, or no owner).
Structure* PropertyStructureOf(const ValueTreeRow* row);
// Removes the entry of the key text from the row's properties, freeing the object it held;
// nothing when there is none.
void ClearRowProperty(ValueTreeRow* row, AStrView key);
// Empties the row's own properties, freeing the objects they held; the rows below keep theirs.
void ClearOwnProperties(ValueTreeRow* row);
// True when ext is exactly "cpp" or "h".
bool IsCppExtension(AStrView ext);
// A new ValueTable whose columns are the parts of the comma list, empty parts included.
ValueTreeRow* NewTableOfColumnList(AStrView list);

}  // namespace kovra
