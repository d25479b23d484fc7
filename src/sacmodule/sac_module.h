// TSearchByFilesConfigurationsModule: the built-in web module "SearchByFilesConfigurations". One
// object answers one question: Answer settles the settings variant (or file-library directory)
// and its analyser, interprets the action and calls exactly one page builder; every page builder
// is an operation of this class reading the fields Answer sets.
//
// Ownership: the object owns its name sets and texts. Context, Analyser and DirectoryRow are
// borrowed (the analysers belong to the module registry and live as long as the process).
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;
class TWebContext;
struct ArrayStrings;

// The parts of a question text split at "." with empty parts kept: part 1 (index 0) the kind
// ("SAC" or "Dir"), part 2 the variant or directory, part 3 the metadata kind, part 4 the object,
// then the object's sub-pages.
using QuestionParts = std::vector<AStr>;

// The registry name of the analyser behind the example page. It holds characters no settings
// file name can hold, so no variant shares its parameters.
inline constexpr char16_t kExampleAnalyserName[] = u"*Example*";

class TSearchByFilesConfigurationsModule {
 public:
  TSearchByFilesConfigurationsModule();
  ~TSearchByFilesConfigurationsModule();
  TSearchByFilesConfigurationsModule(const TSearchByFilesConfigurationsModule&) = delete;
  TSearchByFilesConfigurationsModule& operator=(const TSearchByFilesConfigurationsModule&) = delete;

  // ---- The seventeen name sets (interned texts, in the order appended; never sorted). ----
  Array* ActionsShownAsViews = nullptr;
  Array* ParameterViews = nullptr;
  Array* RereadActions = nullptr;
  Array* FixModulePathKeys = nullptr;
  Array* CheckSwitchKeys = nullptr;
  Array* ShowOnlyActions = nullptr;
  Array* RegisterLinkNames = nullptr;
  Array* CallSchemeViews = nullptr;
  Array* PatternTrimKinds = nullptr;
  Array* ModuleKinds = nullptr;
  Array* ServiceKinds = nullptr;
  Array* RecordSetKinds = nullptr;
  Array* KindsWithoutAttributeType = nullptr;
  Array* KindsWithoutTypeColumn = nullptr;
  Array* RegisterKinds = nullptr;
  Array* LinkedPropertyKeys = nullptr;
  Array* MediaFileKinds = nullptr;

  // ---- Fields of the question being answered. ----
  TWebContext* Context = nullptr;   // borrowed
  ClassRMT* Analyser = nullptr;     // borrowed from the module registry
  AStr FindString;                  // the search string of the current tab
  int64_t FindLine = 0;             // the line of the search hit the tab was opened at; 0: none
  AStr ModuleName;                  // "SearchByFilesConfigurations" while answering
  AStr LinkPrefix;                  // "SAC." + variant + "." or "Dir." + directory + "."
  ValueTreeRow* DirectoryRow = nullptr;  // the directory's external-files node (borrowed)
  int64_t DirectoryNumber = 0;      // 1-based position among the file-library directories
  int MainConfiguration = 0;        // 1 for the main configuration
  AStr VariantName;                 // the settings variant (or directory) name
  AStr SettingsFolder;              // "SearchAndCheck" or "SearchOnFiles"

  // Answers one question; the result is the answer text of the page.
  AStr Answer(TWebContext& context);
  // The picture name of a kind's collection ("Catalog" -> "Catalogs"), "" for most kinds.
  static AStr KindPictureName(AStrView kind);
  // True when the text is one of the set's members.
  static bool InSet(const Array* set, AStrView text);

  // ---- Variants, engine and rereads (sac_variants.cpp). ----
  // The variant list of "SearchAndCheck": "" when exactly one variant exists (it becomes
  // VariantName), else "SAC - Variants Parameters" with the list page built.
  AStr VariantListPage();
  // Sets Analyser to the current variant's analyser, loading its settings text and running it
  // when needed; leaves it unset when the variant has no settings text (and create is off) or
  // the name cannot name a settings file.
  void OpenAnalyser(bool create, bool noRun);
  // The administrator's reread of every variant of "SearchOnFiles" and "SearchAndCheck";
  // returns the number of variants visited.
  int64_t RereadAllVariants(AStrView action);
  // The settings text path of a variant in SettingsFolder; "" when the name is not a safe name
  // for a settings file (see IsSafeVariantName) or no settings directory is set.
  AStr VariantSettingsPath(AStrView name) const;
  // The error row of a variant's missing settings text: the page names it by its place in the
  // settings folder, the log keeps the whole path.
  void AddMissingSettingsError(AStrView path);

  // ---- Help and search history (sac_help_history.cpp). ----
  AStr HelpPage();
  AStr SearchHistoryPage();
  // The login's history table "Moment,StringSearch,Count,Type,VariantParameters"; caller frees.
  ValueTable* LoadSearchHistory();
  // Records the current search (question kind, VariantName, FindString) with its count.
  void AddSearchToHistory(int64_t count);

  // ---- Configuration structure page (sac_structure.cpp). ----
  AStr StructurePage();
  // Rows of the analyser's error table by type, name, location and search text; a new table
  // the caller frees, or null (a name without a type, or no analyser).
  ValueTable* CheckErrorRows(AStrView type, AStrView name, AStrView location, AStrView search);

  // ---- Result-table links and column helpers (sac_result_tables.cpp). ----
  // A new table (caller frees) with the rows of the error table, Name and Location as links.
  ValueTable* LinkCheckErrorRows(const ValueTable* errors);
  // Lines naming a configuration object ("Catalog.Goods") become page links, in place.
  void LinkMetadataLines(ArrayStrings* lines);
  // Marks the text in every cell of the table (link captions only, never link targets).
  int HighlightInTable(ValueTable* table, AStrView text);

  // ---- Parameter editor (sac_parameters_page.cpp). ----
  AStr ParametersPage();

  // ---- Common functions and output fields pages (sac_output_pages.cpp). ----
  AStr CommonFunctionsUsePage(AStr& answerText, const QuestionParts& parts);
  AStr OutputFieldsPage(AStr& answerText, const QuestionParts& parts);

  // ---- Search, similar words, checks, metadata, call-scheme and comparison pages. ----
  // Runs the string search for FindString (within the results of the earlier search string
  // when number is not 0) and adds the results under the page's root; returns the context's
  // answer text, which it sets with the page title.
  AStr SearchPage(ValueTreeRow* group, int64_t number, bool withoutComments,
                  bool withoutMetadata, AStrView kindFilter);
  // The rows of the current piece of a search result table (tableName names the piece state)
  // ready to show: Location a link to the hit, the found line escaped with every occurrence
  // marked. A new table the caller owns.
  ValueTable* FoundRowsPiece(const ValueTable* found, AStrView tableName);
  // The value of a "findstr=" (or other question) parameter inside a link target: "%", "&",
  // "#", "+", "=", "?", "<", ">", the quotes and the brackets become their percent codes, so
  // the text neither ends the value or the link nor changes on its way back to the page.
  static AStr QuestionValueText(AStrView text);
  AStr SimilarWordsPage();
  AStr CheckModulesPage(AStr& answerText, ValueTable* errors);
  AStr MetadataKindPage(const QuestionParts& parts);
  // The columns of the metadata table from a saved column choice (a comma list the login's
  // posted marks made): its items that can name a property (letters, digits, "_"), each once,
  // with "Presentation" and then "Name" put first when missing.
  static StringList MetadataColumnChoice(AStrView savedText);
  // The call-scheme views of a module group row (object page) or a function row (function page).
  AStr CallSchemePage(AStr& answerText, const QuestionParts& parts, ValueTreeRow* row);
  // The module table of an object read from C++ sources (the include table in the view
  // "SchemeCallsInclude"); a new table the caller owns.
  ValueTable* IncludeSchemeTable(ValueTreeRow* objectRow, AStrView question);
  AStr CompareWithSameTypePage(AStr& answerText, ValueTreeRow* functionRow);
  // Marks FindString in every cell of the table, in place.
  void HighlightSearchTextInTable(ValueTable* table);

  // ---- Object page and the module views. ----
  AStr ObjectPage(const QuestionParts& parts);

  // ---- Function and template pages and the fields and tables the object page shares. ----
  AStr FunctionPage(AStr& answerText, const QuestionParts& parts);
  AStr TemplatePage(AStr& answerText, const QuestionParts& parts);
  // The word text becomes the tab property ContentFileToEdit and an editable field under parent.
  void AddTextEditField(ValueTreeRow* parent, const Array* words);
  // The coloured word text (calls of the sorted names as links) becomes the tab property
  // TextFunction and a field under parent. The line of the search hit the tab was opened at is
  // marked; when it lies past the cut of a long text, the part holding it is shown, with a link
  // to beginningTarget (the page's path after "SAC." + variant + ".") that shows the text from
  // its beginning.
  void AddColouredTextField(ValueTreeRow* parent, const Array* words, const Array* names,
                            AStrView modulePath, AStrView beginningTarget);
  // The table "Name,ParametersFunction,Export,LineNumber" of the object row's functions; a new
  // table the caller owns.
  ValueTable* FunctionListTable(ValueTreeRow* objectRow, AStrView linkBase, bool functionsOnly);

  // ---- File library pages. ----
  AStr FolderPage(const QuestionParts& parts);
  // The page of a file row of the directory's tree (q "Dir." + directory + "." + Id).
  AStr FilePage(AStr& answerText, ValueTreeRow* tree, ValueTreeRow* row, const QuestionParts& parts);
  AStr FilePageBeneath(AStr& answerText, ValueTreeRow* tree, ValueTreeRow* row, const QuestionParts& parts);
  // A decoration under parent showing the path of a folder or file row as links to its folders.
  void AddPathDecoration(ValueTreeRow* parent, const ValueTreeRow* tree, const ValueTreeRow* row);
  // The table "Property,Value" of a row's StructureProperties: keys in the comma list
  // includeList only (when not empty), else none of the comma list excludeList. A new table the
  // caller owns.
  ValueTable* PropertyTable(ValueTreeRow* row, AStrView includeList, AStrView excludeList);
  // The "PathToFile" property of a row as a web user sees it, escaped: the file's place inside the
  // folder it was read from (ClassRMT::ShownPath), never a path of the server.
  AStr ShownPathToFile(const ValueTreeRow* row) const;

 private:
  // The example settings text page of "Module.SAC&view=ExampleSettingsFile".
  AStr ExamplePage();
  // Steps 13-16 of Answer: variant pages, file-library pages and the search form.
  AStr VariantPages(AStr& kindFilter);
  AStr DirectoryPages();
  AStr SearchForm(AStrView kindFilter);
  // True when the posted editor command may act: an administrator in a context that is not
  // read-only. Otherwise an error row is added.
  bool EditorCommandAllowed(AStrView action);

  // Set by the parameter editor when a save was refused: its page stays.
  bool saveRefused_ = false;
};

// The full kind of a short register kind of a question path: "Information" gives
// "InformationRegister", "Accumulation" "AccumulationRegister", "Accounting"
// "AccountingRegister"; any other text is returned unchanged.
AStr FullKindName(AStrView kind);

// True for a variant name that can name a settings file: a safe store name (one path element,
// not "." or "..") holding no "*", "?", CR or LF.
bool IsSafeVariantName(AStrView name);
// A posted parameter value as it may stand on one line of a settings text: CR and LF become
// blanks, so a value can never add a line (another parameter) to the text.
AStr SettingsLineValue(AStrView value);
// Deletes the table's columns named in the comma list; returns the number of entries that
// matched at least one column (empty entries ignored).
int64_t DeleteColumnsByNames(ValueTable* table, AStrView names);
// Link markup of a page link made from data: the target through EscapeLinkTargetText, the
// caption through EscapeMarkupText, so both show and work as written.
AStr DataLink(AStrView target, AStrView caption);
// A table bound to a new "Table" element whose ownership passes to the page (freed with it).
ValueTreeRow* AddOwnedTable(TWebContext& context, ValueTreeRow* parent, AStrView name,
                            AStrView properties, ValueTable* table, AStrView columns,
                            AStrView excluded);
// The child element of the form element with that Name; null when none.
ValueTreeRow* FindFormChild(const ValueTreeRow* parent, AStrView name);
// Appends the text to the element's Properties.
void AppendElementProperties(ValueTreeRow* element, AStrView text);
// A list of folders or files (items separated by any of the separators) as a web user sees it:
// each item by its own name, the items joined by the joiner.
AStr OwnNamesOfItems(AStrView list, AStrView separators, AStrView joiner = u"\n");

}  // namespace kovra
