// Module access on demand and the lookups of the configuration tree.
#include "analyser/module_access.h"

#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/external_modules.h"
#include "analyser/name_translation.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

namespace kovra {

namespace {

// Starts at 1 and grows by one with each noted reread, so a number kept from earlier that differs
// from the current one means that rows may have changed since.
uint64_t modulesGeneration = 1;

// The string value of a text already interned; 0 when the text was never interned (then no cell
// holds it). The empty text is the empty string.
Type64 KnownText(AStrView text) {
  if (text.empty()) return EmptyString;
  const int64_t number = FindInternedNumber(text);
  return number == 0 ? 0 : StringValue(number);
}

// The items tree held in a class row's VT cell; null when the cell holds no tree or table.
ValueTreeRow* ItemsTree(const ValueTreeRow* classRow) {
  // The kind is checked before the cast, so an object of another type in the cell is never walked
  // as rows.
  const Type64 cell = classRow->GetLByName(u"VT");
  if (!IsObjectValue(cell)) return nullptr;
  void* items = Type64ToObject(cell);
  if (items == nullptr) return nullptr;
  const int64_t kind = KindOfObject(items);
  return kind == KindValueTree || kind == KindValueTable ? static_cast<ValueTreeRow*>(items) : nullptr;
}

// The child row of the node named name (only its own rows); a child with an empty name answers
// the empty text.
ValueTreeRow* OwnChildNamed(const ValueTreeRow* node, AStrView name) {
  if (node == nullptr || node->RowCount() == 0) return nullptr;
  // An empty name is searched by comparing texts row by row; other names go through the name
  // lookup with their interned value.
  if (name.empty()) {
    for (ValueTreeRow* child : *node->rows) {
      if (child->GetS(names::Name).empty()) return child;
    }
    return nullptr;
  }
  const Type64 value = KnownText(name);
  // The value 0 means that the text was never interned, so no row can carry it and the lookup is
  // skipped.
  return value == 0 ? nullptr : node->FindRowByName(value);
}

ValueTreeRow* ClassRowNamed(const ClassRMT& analyser, AStrView className) {
  const ValueTreeRow* table = analyser.TableConfiguration;
  // A table without columns has not been prepared yet, which GetScriptObjectRow also tests for; it
  // is treated like a missing one.
  if (table == nullptr || table->ColumnCount() == 0) return nullptr;
  return OwnChildNamed(table, className);
}

bool HasChildOfType(const ValueTreeRow* row, AStrView type) {
  if (row->rows == nullptr) return false;
  for (const ValueTreeRow* child : *row->rows) {
    if (child->GetS(names::Type) == type) return true;
  }
  return false;
}

// Reads a counter cell defensively: a value that is negative, or 2^60 and above, is not taken as a
// count and gives 0, so Reread never adds to such a value.
int64_t CellCount(const ValueTreeRow* row, AStrView column) {
  const Type64 value = row->GetLByName(column);
  return value >= 0 && value < (int64_t(1) << 60) ? value : 0;
}

// Turns both reading switches on for its lifetime and puts their values back when it ends,
// however the reread ends.
class FullReadSwitches {
 public:
  // The old values are saved in the initializer list, before the body overwrites the switches. The
  // analyser is held by reference and must outlive this object.
  explicit FullReadSwitches(ClassRMT& analyser)
      : analyser_(analyser), forms_(analyser.ReadFormModules), templates_(analyser.ReadTemplates) {
    analyser_.ReadFormModules = 1;
    analyser_.ReadTemplates = 1;
  }
  // Runs on the early return for external modules and when an exception unwinds through Reread, so
  // the user's settings come back in both cases.
  ~FullReadSwitches() {
    analyser_.ReadFormModules = forms_;
    analyser_.ReadTemplates = templates_;
  }
  // A copy would put the switches back a second time, possibly after someone else had changed
  // them.
  FullReadSwitches(const FullReadSwitches&) = delete;
  FullReadSwitches& operator=(const FullReadSwitches&) = delete;

 private:
  ClassRMT& analyser_;
  int64_t forms_;
  int64_t templates_;
};

AStr ClassFolderOf(const ClassRMT& analyser, const ValueTreeRow* classRow) {
  return JoinPath(analyser.CatalgModulesConfiguration, classRow->GetSByName(u"Catalogue"));
}

// Reads one object again with forms and templates included. The generation is raised first, before
// a row is touched. An external module is read from the path and extension in its own properties
// and leaves the class counters alone.
void Reread(ClassRMT& analyser, AStrView className, ValueTreeRow* classRow, ValueTreeRow* objectRow) {
  NoteModulesReread();
  FullReadSwitches switches(analyser);
  if (className == u"ExternalModule") {
    ReadExternalModule(analyser, objectRow, analyser.GetFromPropertyStructureString(objectRow, u"PathToFile"),
                       analyser.GetFromPropertyStructureString(objectRow, u"Extension"));
    return;
  }
  // The counters start at 0 for this object and are then added to the totals of the class: with 40
  // in CountModules and 2 in modules afterwards, the cell becomes 42.
  int64_t modules = 0, functions = 0, lines = 0;
  ReadConfigurationObject(analyser, objectRow, classRow, 0, modules, functions, lines);
  classRow->SetLByName(u"CountModules", CellCount(classRow, u"CountModules") + modules);
  classRow->SetLByName(u"CountFunctions", CellCount(classRow, u"CountFunctions") + functions);
  classRow->SetLByName(u"LineCount", CellCount(classRow, u"LineCount") + lines);
}

}  // namespace

// Finds the object, rereads it when needed, and only then follows the rest of the path.
// Goods.Forms.Main, for example, gives the name Goods and the rest Forms.Main. An unknown class or
// object answers null before any file is read.
ValueTreeRow* GetModule(ClassRMT& analyser, AStrView className, AStrView objectPath) {
  ValueTreeRow* classRow = ClassRowNamed(analyser, className);
  if (classRow == nullptr) return nullptr;
  AStr name(objectPath);
  AStr rest;
  if (objectPath.find(u'.') != AStrView::npos) name = SplitKeyValue(objectPath, rest);
  ValueTreeRow* objectRow = OwnChildNamed(ItemsTree(classRow), name);
  if (objectRow == nullptr) return nullptr;

  const AStr tag = classRow->GetSByName(u"Tag");
  if (tag.empty()) {
    // Only the external modules are read from a file of their own; other classes without a tag
    // (the external files, the script item) are never read here.
    if (className == u"ExternalModule" &&
        !analyser.GetFromPropertyStructureString(objectRow, u"Extension").empty()) {
      // The raw property value is compared with the file's current moment, so any difference
      // causes a reread, an older file included.
      const Type64 stored = GetPropertyValueRaw(objectRow, StrToType64(u"Changed"));
      const Type64 moment = GetSourceFileMoment(analyser, className, objectRow, ClassFolderOf(analyser, classRow));
      if (moment != stored) {
        // The new moment is stored before the reread, so the reader already finds it in the row.
        objectRow->SetPropertyMoment(u"Changed", moment);
        Reread(analyser, className, classRow, objectRow);
      }
    }
  } else {
    const AStr moduleName = classRow->GetSByName(u"ModuleName");
    // Objects of the configuration are reread because of missing parts, not because of file times.
    // With both switches on the test is skipped; with either one off, an object lacking its
    // Functions, Templates or Forms child is read in full.
    const bool partial = analyser.ReadFormModules == 0 || analyser.ReadTemplates == 0;
    const bool objectModule = moduleName == u"ObjectModule" || moduleName == u"RecordSetModule";
    if (partial && objectModule &&
        (!HasChildOfType(objectRow, u"Functions") || !HasChildOfType(objectRow, u"Templates") ||
         !HasChildOfType(objectRow, u"Forms"))) {
      Reread(analyser, className, classRow, objectRow);
    }
  }
  // The rest is resolved after the reread so that rows it added can be found. This relies on
  // objectRow itself staying in place during the reread.
  return rest.empty() ? objectRow : FindRowByDottedPath(analyser, objectRow, rest);
}

// An external module names its file itself, so classFolder is not used for it. For other classes
// the file is the object's name plus ".xml" in that folder, such as Goods.xml. An empty path gives
// EmptyMoment without asking the file system.
Type64 GetSourceFileMoment(ClassRMT& analyser, AStrView className, const ValueTreeRow* row, AStrView classFolder) {
  AStr path;
  if (className == u"ExternalModule") {
    path = analyser.GetFromPropertyStructureString(row, u"PathToFile");
  } else {
    path = JoinPath(classFolder, row->GetS(names::Name) + u".xml");
  }
  return path.empty() ? EmptyMoment : GetFileMoment(path);
}

// The object's Type cell serves as the class name. With the class folder Catalogs, the object
// Goods and the module name ObjectModule, the path ends in Catalogs/Goods/Ext/ObjectModule.bsl.
// The answer is empty when the class is unknown, has no module name, or the file does not exist.
AStr GetObjectModulePath(ClassRMT& analyser, const ValueTreeRow* objectRow) {
  const ValueTreeRow* classRow = ClassRowNamed(analyser, objectRow->GetS(names::Type));
  if (classRow == nullptr) return AStr();
  const AStr moduleName = classRow->GetSByName(u"ModuleName");
  if (moduleName.empty()) return AStr();
  const AStr folder = JoinPath(ClassFolderOf(analyser, classRow), objectRow->GetS(names::Name));
  const AStr path = JoinPath(JoinPath(folder, u"Ext"), moduleName + u".bsl");
  return FileExists(path) ? path : AStr();
}

// Finds or builds the class row, then the object under it, so repeated calls return the same
// object. The table is prepared first because the class row is added to it.
ValueTreeRow* GetScriptObjectRow(ClassRMT& analyser) {
  if (analyser.TableConfiguration == nullptr || analyser.TableConfiguration->ColumnCount() == 0) {
    analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  }
  ValueTreeRow* classRow = ClassRowNamed(analyser, u"Script");
  if (classRow == nullptr || ItemsTree(classRow) == nullptr) {
    classRow = analyser.TableConfiguration->AddRow(-1);
    classRow->kind = KindValueTableRow;
    classRow->SetSByName(u"Name", u"Script");
    classRow->SetSByName(u"Catalogue", u"");
    classRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    classRow->SetSByName(u"NameMetadata", u"Scripts");
    classRow->SetLByName(u"IdType", analyser.GetWordId(u"Script", true));
    classRow->SetLByName(u"IdMeta", analyser.GetWordId(u"Scripts", true));
  }
  ValueTreeRow* items = ItemsTree(classRow);
  // This return keeps a second call from adding another Script object with its own Execution
  // function.
  if (ValueTreeRow* existing = OwnChildNamed(items, u"Script")) return existing;

  ValueTreeRow* object = items->AddRow(-1);
  object->SetS(names::Name, u"Script");
  ValueTreeRow* functions = object->AddRow(-1);
  functions->SetS(names::Name, u"Functions");
  functions->SetS(names::Type, u"Functions");
  functions->SetS(names::Presentation, u"Functions");
  functions->SetL(names::IdName, analyser.GetWordId(u"Functions"));
  ValueTreeRow* execution = functions->AddRow(-1);
  execution->SetS(names::Type, u"Function");
  execution->SetS(names::Name, u"Execution");
  execution->SetS(names::Presentation, u"Execution");
  execution->SetL(names::IdName, analyser.GetWordId(u"Execution"));
  // Execution gets an empty word Array at once, so code that reads its TextWords finds a list and
  // not an empty cell.
  execution->SetO(names::TextWords, NewArray());
  return object;
}

// Tries the stored parameter ids first and falls back to the function's clean code, which also
// keeps default values. The two ways differ in layout: the first ends each name with a line break,
// the second puts a blank before a word and a line break only between parameters.
AStr GetParametersText(ClassRMT& analyser, ValueTreeRow* functionRow, bool rebuild) {
  AStr result;
  if (!rebuild) {
    const Array* params = GetPropertyWordArray(functionRow, u"ParametersFunction");
    if (params == nullptr) return result;
    bool defaultMet = false;
    for (int64_t i = 0; i < params->values.count; ++i) {
      const int64_t id = params->values.items[i];
      // An id below 1 is no word and stands for a default value, which the list cannot spell out.
      // The names gathered so far are dropped and the text is built from the code instead.
      if (id < 1) {
        defaultMet = true;
        break;
      }
      result += analyser.GetWordText(id);
      result += u'\n';
    }
    if (!defaultMet) return result;
    result.clear();
  }
  BuildCleanCode(analyser, functionRow, false);
  const Array* clean = ArrayInCell(functionRow, names::CleanCode);
  // The loop skips the first two words and the last one, so with three words or fewer there is
  // nothing to read.
  if (clean == nullptr || clean->values.count <= 3) return result;
  bool inString = false;
  bool inBrackets = false;
  // For words 2 onwards of "(", "A", ",", "B", "=", "5", ")" the result is " A", a line break,
  // then " B = 5". The closing bracket ends the loop.
  for (int64_t i = 2; i < clean->values.count - 1; ++i) {
    const int64_t w = clean->values.items[i];
    // Quotes are handled before brackets and commas, so that a comma or ")" inside a string
    // default is copied as text and neither splits nor ends the list. Words within a string are
    // joined without added blanks.
    if (w == wid::Quote) {
      result += analyser.GetWordText(w);
      inString = !inString;
    } else if (inString) {
      if (inBrackets) result += analyser.GetWordText(w);
    } else if (w == wid::OpenParen) {
      inBrackets = true;
    } else if (w == wid::CloseParen) {
      break;
    } else if (!inBrackets) {
      // An empty pair of brackets is a single word of its own, so it ends the search with an empty
      // result before an opening bracket is met.
      if (w == wid::EmptyParens) break;
    } else if (w == wid::Comma) {
      result += u'\n';
    } else {
      result += u' ';
      result += analyser.GetWordText(w);
    }
  }
  return result;
}

ValueTreeRow* FindObjectForm(ClassRMT& analyser, int64_t classWordId, int64_t objectWordId, AStrView formName) {
  // Both ids are range-checked before their texts are fetched; 0 or an id past the dictionary
  // simply finds no form.
  if (classWordId <= 0 || objectWordId <= 0 || classWordId > analyser.WordCount() ||
      objectWordId > analyser.WordCount()) {
    return nullptr;
  }
  const AStr className = analyser.GetWordText(classWordId);
  const AStr objectName = analyser.GetWordText(objectWordId);
  // The object's name alone: a "." in it would be read as a path below the object.
  if (objectName.find(u'.') != AStr::npos || objectName.find(u'=') != AStr::npos) return nullptr;
  // GetModule may reread the object with its forms switched on, so the Forms group must be looked
  // up after this call and not before it.
  ValueTreeRow* objectRow = GetModule(analyser, className, objectName);
  if (objectRow == nullptr) return nullptr;
  ValueTreeRow* forms = FindOrAddChildById(analyser, objectRow, wid::Forms);
  return OwnChildNamed(forms, formName);
}

// A pure lookup by word ids: unlike GetModule it never rereads a file, so it answers from what is
// loaded now. The class is matched by IdType and the object by IdName.
ValueTreeRow* FindConfigurationObject(ClassRMT& analyser, int64_t classWordId, int64_t objectWordId) {
  const ValueTreeRow* table = analyser.TableConfiguration;
  if (table == nullptr || table->ColumnCount() == 0 || table->RowCount() == 0) return nullptr;
  const ValueTreeRow* classRow = table->FirstRowByKey(StrToType64(u"IdType"), classWordId);
  if (classRow == nullptr) return nullptr;
  const ValueTreeRow* items = ItemsTree(classRow);
  if (items == nullptr || items->RowCount() == 0) return nullptr;
  return items->FirstRowByKey(names::IdName, objectWordId);
}

// Goes down one level for each part of the path, matching own child rows only. The first part not
// found answers null, and a null row does too.
ValueTreeRow* FindRowByDottedPath(ClassRMT& analyser, ValueTreeRow* row, AStrView path) {
  AStr head(path);
  AStr rest;
  if (path.find(u'.') != AStrView::npos) head = SplitKeyValue(path, rest);
  ValueTreeRow* child = OwnChildNamed(row, head);
  if (child != nullptr && !rest.empty()) return FindRowByDottedPath(analyser, child, rest);
  return child;
}

// Compares names as text, row by row, so it needs no interned value; a null table is allowed and
// finds nothing.
ValueTreeRow* FindKindRow(const ValueTable* configuration, AStrView kind) {
  for (int64_t i = 0; configuration != nullptr && i < configuration->RowCount(); ++i) {
    ValueTreeRow* row = (*configuration->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Name") == kind) return row;
  }
  return nullptr;
}

ValueTreeRow* ChildRowNamed(const ValueTreeRow* row, AStrView name) {
  if (row == nullptr) return nullptr;
  const Type64 value = KnownText(name);
  if (value == 0) return nullptr;
  // The row's own children win over a row of the same name in its "VT" tree, which is searched
  // only when no child matches.
  if (ValueTreeRow* child = row->FindRowByName(value)) return child;
  const ValueTreeRow* items = ItemsTree(row);
  return items == nullptr ? nullptr : items->FindRowByName(value);
}

ValueTreeRow* ObjectModuleRow(const ValueTreeRow* item) {
  for (int64_t i = 0; item != nullptr && i < item->RowCount(); ++i) {
    ValueTreeRow* child = ChildAt(item, i);
    // Both cells must match, so a child that is merely named Functions but has another type is
    // passed over.
    if (child->GetS(names::Type) == u"Functions" && child->GetS(names::Name) == u"Functions") return child;
  }
  return nullptr;
}

uint64_t ModulesGeneration() { return modulesGeneration; }

// Must be called whenever module rows are reread, since holders of an earlier generation number
// have no other sign of it here.
void NoteModulesReread() { ++modulesGeneration; }

}  // namespace kovra
