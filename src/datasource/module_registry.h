// TModuleRegistry: the process-wide registry of what the served base publishes as a
// configuration. It holds the configuration path and the analyser settings lines the server
// window gives it, the main analyser whose configuration table is the tree of kinds and objects
// every page sees, and one further analyser per settings variant, made on first use. Page
// builders, the built-in modules and the interpreter ask it for kinds, objects, presentations
// and properties, for the counts of check errors, and for module texts as markup.
//
// The configuration tree is the main analyser's TableConfiguration: one row per kind, whose Name
// holds the kind's interned name ("Subsystem", "Dir", "Module", "Catalog", ...), NameMetadata the
// collection text ("Subsystems", "Directories", "Modules", "Catalogs", ...), Catalogue the dump
// folder of the kind, Count the number of objects and VT the kind's objects table. The root of
// the configuration (the analyser's ConfigurationRow) keeps the configuration's own properties
// (Name, Synonym, Comment, Version, Vendor) as word texts in its property structure.
//
// Ownership: the registry owns its analysers; each kind row owns its objects table.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;

// The columns of an objects table made for a kind by its interned name.
inline constexpr char16_t kKindObjectColumns[] =
    u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";
// The built-in web modules that the kind "Modules" lists, in order.
inline constexpr const char16_t* kRegistryModuleNames[] = {u"SettingLogins", u"Script",
                                                           u"ConsoleRequest",
                                                           u"SearchByFilesConfigurations"};

class TModuleRegistry {
 public:
  TModuleRegistry();
  ~TModuleRegistry();
  TModuleRegistry(const TModuleRegistry&) = delete;
  TModuleRegistry& operator=(const TModuleRegistry&) = delete;

  // Folder of a configuration dumped to files; empty in the file-library and search-and-check
  // modes.
  AStr ConfigurationPath;
  // The analyser settings lines: "[ParametersCheckingModules]" and the lines of the server
  // window's analyser settings box, set before each opening.
  StringList SettingsLines;

  // Initialises the main analyser afresh, gives it the configuration path made absolute, and
  // empties the properties of the configuration root and the rows below it.
  void Reset();
  // Reads the configuration again: with a configuration path the settings lines are parsed, the
  // analyser runs and its messages go to the message log; without one only the predefined words
  // are put into the dictionary. The kind "Modules" gets its four built-in modules when it has
  // none.
  void ReloadModules();

  // Stores a text property of the configuration root.
  void SetRootProperty(AStrView name, AStrView text);
  // The text of a property of the configuration root ("" when absent).
  AStr GetRootPropertyText(AStrView name);
  // The root's Synonym, or its Name when the synonym is empty.
  AStr GetConfigurationSynonym();
  // The kind row whose Name holds the kind's interned name; made (with NameMetadata = the
  // collection text and a new objects table of kKindObjectColumns) when missing.
  ValueTreeRow* GetKindRow(Type64 kindName, AStrView collection);
  // The objects table of the kind row whose NameMetadata is the collection text; a missing kind
  // is made with Name and NameMetadata = the text and an objects table without columns.
  ValueTable* GetKindTable(AStrView collection);

  ClassRMT* GetMainAnalyser() { return mainAnalyser_.get(); }
  // One full run of the main analyser.
  void RerunMainAnalyser();
  // The analyser of the settings variant, made with the settings file path on first use; an
  // existing one is returned unchanged, whatever path is given.
  ClassRMT* GetVariantAnalyser(AStrView variantName, AStrView settingsPath);
  // Frees every variant analyser, then the main analyser's reloadable data.
  void FreeVariantAnalysers();
  // With newFlag the count of new errors of the main and every variant analyser, else the rows
  // of their error tables.
  int64_t CountErrors(int newFlag);
  // The list becomes the main analyser's example settings text.
  void GetDefaultParametersText(StringList& list);

  // The number of variant analysers made so far.
  int64_t VariantCount() const { return static_cast<int64_t>(variants_.size()); }

 private:
  struct Variant {
    AStr name;
    std::unique_ptr<ClassRMT> analyser;
  };
  // The configuration table with its columns (made again when the analyser's data was freed).
  ValueTable* ConfigurationTable();

  std::unique_ptr<ClassRMT> mainAnalyser_;
  std::vector<Variant> variants_;
};

// The process-wide registry; null while none is made.
extern TModuleRegistry* ModuleRegistry;

// ---- Questions of the pages, answered from the process-wide registry (none: nothing). ----
// The objects table of the collection (made when missing); null without a registry.
ValueTable* RegistryGetKindTable(AStrView collection);
// The object row of that Name in the collection's objects table; null when there is none.
ValueTreeRow* FindObjectRow(AStrView collection, AStrView objectName);
// The Catalogue text of the kind row whose Name is the kind; "" when there is none.
AStr GetKindCatalogue(AStrView kind);
// A new Array (the caller frees it) of the Name of each kind with objects, in tree order;
// without allFlag the kinds "Subsystem" and "Module" are left out.
Array* GetKindsWithObjects(int allFlag);
// "Presentation": the row's Presentation, else its Synonym property, else its Name; any other
// property: its text in the row's property structure ("" when absent).
AStr GetObjectPropertyText(const ValueTreeRow* row, AStrView property);
// The value stored under the property in the row's property structure, a stored number given
// back positive; 0 when absent.
Type64 GetObjectPropertyValue(const ValueTreeRow* row, AStrView property);
// The number of rows of the table whose Name reads the name.
int64_t CountRowsWithName(const ValueTable* table, AStrView name);
// A new Array (the caller frees it, not the rows) of the child rows, as object values, of every
// row whose Name reads the name, in order.
Array* ChildRowsOfName(const ValueTable* table, AStrView name);
// Appends (Property, Value) rows to a "Property,Value" table: Name, Synonym, Comment, Version and
// Vendor of the configuration, then every kind with objects and its count.
void FillConfigurationProperties(ValueTable* table);
// The registry's analysers (null without a registry).
ClassRMT* GetMainAnalyser();
void RerunMainAnalyser();
ClassRMT* GetVariantAnalyser(AStrView variantName, AStrView settingsPath);
// "<br>" followed by the module text as coloured markup of the main analyser.
AStr ModuleTextToHtml(AStrView moduleText);
// The text of a value: "" for 0; the text form of a tagged value (an interned string, ...); the
// main analyser's word for a word id ("" for an id its dictionary does not hold).
AStr WordIdToText(Type64 value);

}  // namespace kovra
