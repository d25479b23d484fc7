// The checks driver: walks the collected module rows, sets the check context for every item,
// module and function, decides which functions of a module may be reported as unused (event
// handlers of the module's kind never are), runs each function's text checks and reports unused
// functions, unused module variables and undefined form event handlers. Also the recheck of one
// item and the check of a standalone text.
//
// A module is checked against the variables it declares itself, which the parser keeps on the
// module's row: the object module and the manager module of one object each have their own.
#include <unordered_set>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/external_modules.h"
#include "analyser/module_access.h"
#include "analyser/module_rows.h"
#include "checks/check_state.h"
#include "checks/check_words.h"
#include "checks/module_checks.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// A word-id property of a row as an Array: the stored Array itself, or (for a single word kept
// as its raw id) a new one the holder frees.
struct PropertyWords {
  // Null when the property is missing. When owned is false the Array belongs to the row, and
  // changes made to it stay in the row.
  Array* array = nullptr;
  bool owned = false;
};

// A stored Array has precedence. A single id is wrapped in a new Array so that callers can treat
// both forms alike; a raw value of 0 or below counts as no property.
PropertyWords WordsProperty(const ValueTreeRow* row, AStrView key) {
  if (row == nullptr) return {};
  if (Array* stored = GetPropertyWordArray(row, key)) return {stored, false};
  const Type64 raw = GetPropertyValueRaw(row, StrToType64(key));
  if (raw > 0) {
    Array* single = NewArray();
    single->values.Add(raw);
    return {single, true};
  }
  return {};
}

// Keeps the Arrays a module's checks made for themselves until the module is done.
class TemporaryArrays {
 public:
  ~TemporaryArrays() {
    for (Array* array : arrays_) FreeArray(array);
  }
  // Registers only the Arrays made for the caller, and returns the Array in both cases. Ones
  // borrowed from a row pass through and are not freed here.
  Array* Take(const PropertyWords& words) {
    if (words.owned) arrays_.push_back(words.array);
    return words.array;
  }
  Array* Make() {
    arrays_.push_back(NewArray());
    return arrays_.back();
  }

 private:
  std::vector<Array*> arrays_;
};

// A null source adds nothing, but the target must exist.
void AppendIds(Array* target, const Array* source) {
  for (int64_t i = 0; source != nullptr && i < source->values.count; ++i) target->values.Add(source->values.items[i]);
}

bool IsRoutine(const ValueTreeRow* row) {
  const AStr type = row->GetS(names::Type);
  return type == u"Function" || type == u"Procedure";
}

int64_t ExportMark(const ValueTreeRow* row) { return GetPropertyValueRaw(row, names::Export); }

// The handler names of TableEventsModule as keys "Field1|Field2|Field3" and "Field1|Field2|*".
class EventHandlers {
 public:
  explicit EventHandlers(const ValueTreeRow* table) {
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const AStr f1 = row->GetSByName(u"Field1"), f2 = row->GetSByName(u"Field2"), f3 = row->GetSByName(u"Field3");
      // A row with both fields empty names no handler and would only add a key without content.
      if (f1.empty() && f2.empty()) continue;
      // A row "Document", "OnWrite", "Module" gives "Document|OnWrite|Module" and
      // "Document|OnWrite|*". The second lets a lookup without a third field be answered by the
      // same set.
      keys_.insert(f1 + u"|" + f2 + u"|" + f3);
      keys_.insert(f1 + u"|" + f2 + u"|*");
    }
  }
  bool Has(AStrView field1, AStrView field2) const { return keys_.contains(Key(field1, field2, u"*")); }
  bool Has(AStrView field1, AStrView field2, AStrView field3) const { return keys_.contains(Key(field1, field2, field3)); }

 private:
  static AStr Key(AStrView a, AStrView b, AStrView c) { return AStr(a) + u"|" + AStr(b) + u"|" + AStr(c); }
  std::unordered_set<AStr> keys_;
};

// True when the function of the module may not be reported as unused, by the module's kind.
bool IsExemptHandler(const EventHandlers& handlers, const ValueTreeRow* owner, const ValueTreeRow* module,
                     const ValueTreeRow* fn) {
  const AStr ownerType = owner->GetS(names::Type);
  const AStr name = fn->GetS(names::Name);
  // For common modules the table is keyed by the module's own name instead of its kind, and the
  // third field doesn't matter.
  if (ownerType == u"CommonModule") return handlers.Has(owner->GetS(names::Name), name);
  if (ownerType == u"CommonCommand" || ownerType == u"Command") return name == u"CommandProcessing";
  // Forms get no exemption from the table; CheckModule takes their handlers from the form's own
  // event list.
  if (ownerType == u"Form") return false;
  if (module->GetS(names::Name) == u"Manager") {
    return name == u"FormGetProcessing" || handlers.Has(ownerType, name, u"Manager");
  }
  if (ownerType == u"WebService") {
    // Several operations are stored as an Array, a single one as its raw id, so both forms have to
    // be compared.
    const Array* operations = GetPropertyWordArray(owner, u"ProceduresOperations");
    const int64_t id = fn->GetLByName(u"IdName");
    return operations != nullptr ? ArrayHasValue(operations, id) || operations->Find(id) >= 0
                                 : GetPropertyValueRaw(owner, StrToType64(u"ProceduresOperations")) == id;
  }
  return handlers.Has(ownerType, name, u"Module");
}

bool HasErrorWithoutType(ClassRMT& a) {
  const ValueTreeRow* table = a.TableCheckModules;
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    if ((*table->rows)[static_cast<size_t>(i)]->GetS(names::Type).empty()) return true;
  }
  // Errors still pending are not yet in the table, so both places are searched.
  for (const PendingError& e : ChecksOf(a).pending) {
    if (e.type.empty()) return true;
  }
  return false;
}

EventHandlers& HandlersOf(ClassRMT& a) {
  // The template table is loaded once per analyser and never changes afterwards.
  static const ValueTreeRow* cachedFor = nullptr;
  static EventHandlers* cached = nullptr;
  // The cache is shared by all analysers and rebuilt when the table pointer differs, which ends
  // the life of the object returned before. A caller must not keep the reference across a call for
  // another analyser.
  if (cached == nullptr || cachedFor != a.TableEventsModule) {
    delete cached;
    cached = new EventHandlers(a.TableEventsModule);
    cachedFor = a.TableEventsModule;
  }
  return *cached;
}

}  // namespace

// The row itself is not tested, only what lies below it. A "Functions" row is taken and not
// searched further, since its children are the functions.
void CollectSubtreeModuleRows(const ValueTreeRow* row, Array* rows) {
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    const ValueTreeRow* child = (*row->rows)[static_cast<size_t>(i)];
    if (child->GetS(names::Type) == u"Functions") {
      rows->values.AddObject(child, child->kind);
    } else {
      CollectSubtreeModuleRows(child, rows);
    }
  }
}

int CheckFunctionText(ClassRMT& a, const Array* text, ValueTreeRow* variablesTable, int kind,
                      const FunctionSets& sets) {
  // Any one of the three settings needs the walk through the variables, because the same walk is
  // given the candidate functions and the module variables along with the text.
  const bool variables = a.CheckUnusedVariables != 0 || a.CheckFunctionParameters != 0 || a.CheckUnusedFunctions != 0;
  // Kind 3 is C++ and gets the variable check alone. The variables table is used only here, so the
  // other kinds may pass null for it.
  if (kind == 3) {
    if (variables) {
      CheckVariablesCpp(a, text, variablesTable, sets.candidates, sets.moduleVariables, sets.exportVariables);
    }
    return 1;
  }
  CheckSyntax1C(a, text);
  if (a.CheckEmptyFunctions != 0 || a.CheckEmptyConstructions != 0) {
    // A true result ends the work on this text, so the checks below are not run for it.
    if (CheckEmptyFunctionAndConstructions(a, text)) return 1;
  }
  if (variables) CheckVariables1C(a, text, sets);
  if (a.CheckIncorrectColumnNames != 0) CheckSortColumnNames(a, text);
  if (a.CheckMissingConfigurationMetadata != 0) CheckMetadataReferences(a, text);
  if (a.TableSubstitutionVariableModule != nullptr && a.TableSubstitutionVariableModule->RowCount() > 0) {
    CheckExternalModuleCalls(a, text);
  }
  return 1;
}

// Works in three stages: gather the functions that could be unused, run the text checks of every
// function against these and the variable lists, then report what no text has used. The stages
// can't be swapped, as a function may be called from one that comes later in the module.
void CheckModule(ClassRMT& a, ValueTreeRow* module, Array* moduleVariables, Array* exportVariables,
                 Array* objectAttributes, Array* formAttributes, Array* formEvents, int kind) {
  ReportPass pass(a);
  const ValueTreeRow* owner = module->owner;
  const bool cpp = kind == 3;
  // Errors found before the first function is reached must not carry the name of a function from
  // an earlier module.
  a.CurrentFunctionRow = nullptr;
  a.CurrentFunction.clear();
  Array* candidates = NewArray();
  if (a.CheckUnusedFunctions != 0 || a.CheckFunctionParameters != 0 || a.CheckUnusedVariables != 0) {
    if (!cpp) {
      const EventHandlers& handlers = HandlersOf(a);
      for (int64_t i = 0; i < module->RowCount(); ++i) {
        const ValueTreeRow* fn = (*module->rows)[static_cast<size_t>(i)];
        const AStr name = fn->GetS(names::Name);
        if (!IsRoutine(fn) || name == u"BeginModule" || name == u"EndModule") continue;
        const int64_t exported = ExportMark(fn);
        // Both values mark an exported function, which other modules can call, so its use can't be
        // judged from this module.
        if (exported == 1 || exported == -1) continue;
        if (owner != nullptr && IsExemptHandler(handlers, owner, module, fn)) continue;
        candidates->values.Add(fn->GetLByName(u"IdName"));
      }
      // With candidates 10 and 20 and events 20 and 30, 20 leaves the list because the form calls
      // it, and 30 is reported since no candidate matches. Line break words in the event list are
      // no handlers.
      for (int64_t i = 0; formEvents != nullptr && i < formEvents->values.count; ++i) {
        const int64_t e = formEvents->values.items[i];
        if (e == wid::LineBreak) continue;
        bool removed = false;
        for (int64_t k = 0; k < candidates->values.count; ++k) {
          if (candidates->values.items[k] == e) {
            candidates->values.Del(k);
            removed = true;
            break;
          }
        }
        if (!removed) AddCheckError(a, nullptr, 0, WordTextOf(a, e), u"Not defined event handler", u"");
      }
    } else if (formEvents != nullptr) {
      // For C++ this parameter carries the function list of the class, which becomes the
      // candidates directly.
      AppendIds(candidates, formEvents);
    }
  }

  // One table serves all the functions of the module; it is emptied before each so that no
  // variable is carried into the next.
  ValueTreeRow* variables = NewValueTable(u"Type,Name,Used,Occurrences,Kind,IdName,CodeBlock,CreateDelete,Error");
  WordSet candidateSet(candidates, &a), moduleSet(moduleVariables, &a), exportSet(exportVariables, &a),
      objectSet(objectAttributes, &a), formSet(formAttributes, &a), eventSet(formEvents, &a);
  // Only the addresses of the sets are stored, so the sets must live until the last function has
  // been checked.
  const FunctionSets sets{&candidateSet, &moduleSet, &exportSet, &objectSet, &formSet, &eventSet};
  for (int64_t i = 0; i < module->RowCount(); ++i) {
    ValueTreeRow* fn = (*module->rows)[static_cast<size_t>(i)];
    const int64_t id = fn->GetLByName(u"IdName");
    if (!IsRoutine(fn) || id == wid::BeginModule || id == wid::EndModule) continue;
    a.CurrentFunction = fn->GetS(names::Name);
    a.CurrentFunctionRow = fn;
    // The clean code has to be built before the line starts and the code itself are read from the
    // row's cells.
    BuildCleanCode(a, fn, false);
    a.CurrentLineStarts = ArrayInCell(fn, names::MPS);
    variables->DeleteAllRows();
    CheckFunctionText(a, ArrayInCell(fn, names::CleanCode), variables, kind, sets);
  }
  DeleteObject1C(variables);

  if (a.CheckUnusedFunctions != 0) {
    for (int64_t k = 0; k < candidates->values.count; ++k) {
      const int64_t d = candidates->values.items[k];
      // Entries below 2 are not reported. Events are looked up only outside C++, because there the
      // event set is built from the same list as the candidates and would rule out every one of
      // them.
      if (d < 2 || (!cpp && eventSet.Has(d)) || ArrayHasValue(a.ExcludedUnusedFunctionIds, d)) continue;
      a.CurrentFunction = WordTextOf(a, d);
      a.CurrentFunctionRow = ChildRowNamed(module, a.CurrentFunction);
      // The error concerns the function as a whole and not a place in its text, so the line starts
      // of the last function checked must not be applied to it.
      a.CurrentLineStarts = nullptr;
      AddCheckError(a, nullptr, 0, u"", u"Function not used", u"");
    }
  }
  FreeArray(candidates);
  a.CurrentFunctionRow = nullptr;
  a.CurrentFunction.clear();
  a.CurrentLineStarts = nullptr;

  if (a.CheckUnusedVariables != 0 && moduleVariables != nullptr && moduleVariables->values.count > 0) {
    bool negated = false;
    // A negative entry marks a variable that was used. From 12 and -15 only 12 is reported, and
    // line break words are passed over.
    for (int64_t k = 0; k < moduleVariables->values.count; ++k) {
      const int64_t h = moduleVariables->values.items[k];
      if (h < 0) negated = true;
      if (h < 1 || h == wid::LineBreak) continue;
      AddCheckError(a, nullptr, 0, WordTextOf(a, h), u"Module variable not used", u"");
    }
    // The Array may belong to the module's row, so the marks are taken off again. If -15 stayed, a
    // later check would count variable 15 as used from the start.
    if (negated) {
      for (int64_t k = 0; k < moduleVariables->values.count; ++k) {
        int64_t& h = moduleVariables->values.items[k];
        if (h < 0) h = -h;
      }
    }
  }
}

// For each module the branches below work out two things by the kind of its owner: the type, name
// and location that errors are reported under, and the lists of variables, attributes and events
// that CheckModule compares with.
void CheckAllModules(ClassRMT& a) {
  {
    ReportPass pass(a);
    a.CheckResult.clear();
    a.PrepareCheckSettings();
    if (a.CheckMissingConfigurationMetadata != 0) BuildTableMetadata(a);
    // Reset first, so that a configuration without an ordinary application module doesn't keep the
    // list of an earlier run.
    a.ModuleExportVariables = nullptr;
    if (a.TableConfiguration != nullptr) {
      if (const ValueTreeRow* common = a.TableConfiguration->FindRowByS(u"CommonModule", names::Name)) {
        const auto* tree = static_cast<const ValueTreeRow*>(common->GetV(names::VT));
        if (tree != nullptr) {
          if (const ValueTreeRow* app = tree->FindRowByS(u"OrdinaryApplicationModule", names::Name)) {
            a.ModuleExportVariables = GetPropertyWordArray(ObjectModuleRow(app), u"VariablesModuleExport");
          }
        }
      }
    }
    a.ErrorCount = 0;
    const int64_t total = a.ModuleRows == nullptr ? 0 : a.ModuleRows->values.count;
    for (int64_t k = 0; k < total; ++k) {
      ReportRunProgress(a, u"Checking modules", k, total);
      auto* module = static_cast<ValueTreeRow*>(a.ModuleRows->values.GetV(k));
      ValueTreeRow* owner = module == nullptr ? nullptr : module->owner;
      if (owner == nullptr) continue;
      // ErrorCount runs on over all modules, so the errors of one module are the difference: 12
      // before and 15 after make 3.
      const int64_t before = a.ErrorCount;
      // Lives until the end of this pass of the loop, so the Arrays handed to CheckModule outlast
      // the call.
      TemporaryArrays temps;
      a.CurrentType = owner->GetS(names::Type);
      a.CurrentName = owner->GetS(names::Name);
      a.CurrentLocation = module->GetS(names::Name);
      // A copy is needed, because the branches for forms and commands overwrite CurrentType with
      // the type of the item above.
      const AStr ownerType = a.CurrentType;
      if (IsCppExtension(a.GetFromPropertyStructureString(owner, u"Extension"))) {
        const ValueTreeRow* lastClass = nullptr;
        for (int64_t i = 0; i < owner->RowCount(); ++i) {
          const ValueTreeRow* group = (*owner->rows)[static_cast<size_t>(i)];
          if (group->GetS(names::Type) != u"Classes") continue;
          // Ends with the last class of the "Classes" groups, whose properties supply the lists.
          // Without a class it stays null and WordsProperty gives no Arrays.
          for (int64_t c = 0; c < group->RowCount(); ++c) lastClass = (*group->rows)[static_cast<size_t>(c)];
        }
        CheckModule(a, module, temps.Take(WordsProperty(lastClass, u"VariablesModule")),
                    temps.Take(WordsProperty(lastClass, u"VariablesModuleExport")), nullptr, nullptr,
                    temps.Take(WordsProperty(lastClass, u"ФункцииМодуля")), 3);
      } else if (ownerType == u"Form" && owner->owner != nullptr && owner->owner->owner != nullptr) {
        // The rows are nested as item, forms, form, module. Errors are reported under the item, so
        // the location has to name the rest of the way: group name, form name and module name
        // joined by dots.
        const ValueTreeRow* forms = owner->owner;
        const ValueTreeRow* item = forms->owner;
        a.CurrentType = item->GetS(names::Type);
        a.CurrentName = item->GetS(names::Name);
        a.CurrentLocation = forms->GetS(names::Name) + u"." + owner->GetS(names::Name) + u"." + module->GetS(names::Name);
        Array* events = temps.Take(WordsProperty(owner, u"FormEnents"));
        if (a.GetFromPropertyStructureString(owner, u"FormType") == u"Moderate") {
          // An ordinary form also sees the exported variables of its object's module.
          Array* exports = temps.Make();
          AppendIds(exports, temps.Take(WordsProperty(module, u"VariablesModuleExport")));
          AppendIds(exports, temps.Take(WordsProperty(ObjectModuleRow(item), u"VariablesModuleExport")));
          Array* formAttributes = temps.Make();
          if (const Array* own = temps.Take(WordsProperty(owner, u"Attributes"))) {
            // The two extra words are added only when the form has attributes of its own,
            // otherwise the list stays empty.
            AppendIds(formAttributes, own);
            formAttributes->values.Add(wid::Title);
            formAttributes->values.Add(wid::Modified);
          }
          CheckModule(a, module, temps.Take(WordsProperty(module, u"VariablesModule")), exports,
                      temps.Take(WordsProperty(item, u"Attributes")), formAttributes, events, 0);
        } else {
          CheckModule(a, module, temps.Take(WordsProperty(module, u"VariablesModule")),
                      temps.Take(WordsProperty(module, u"VariablesModuleExport")), nullptr,
                      temps.Take(WordsProperty(owner, u"Attributes")), events, 0);
        }
      } else if (ownerType == u"Command" && owner->owner != nullptr && owner->owner->owner != nullptr) {
        const ValueTreeRow* commands = owner->owner;
        const ValueTreeRow* item = commands->owner;
        a.CurrentType = item->GetS(names::Type);
        a.CurrentName = item->GetS(names::Name);
        a.CurrentLocation =
            commands->GetS(names::Name) + u"." + owner->GetS(names::Name) + u"." + module->GetS(names::Name);
        // A command's module is checked without any lists, so neither module variables nor
        // attributes are compared.
        CheckModule(a, module, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
      } else if (ownerType == u"CommonForm") {
        // A common form has no item above it, so type and name stay those of the owner and there
        // are no object attributes.
        CheckModule(a, module, temps.Take(WordsProperty(module, u"VariablesModule")),
                    temps.Take(WordsProperty(module, u"VariablesModuleExport")), nullptr,
                    temps.Take(WordsProperty(owner, u"Attributes")), temps.Take(WordsProperty(owner, u"FormEnents")),
                    0);
      } else {
        CheckModule(a, module, temps.Take(WordsProperty(module, u"VariablesModule")),
                    temps.Take(WordsProperty(module, u"VariablesModuleExport")),
                    temps.Take(WordsProperty(owner, u"Attributes")), nullptr, nullptr, 0);
      }
      if (a.ErrorCount > before && CanHoldProperties(owner)) owner->SetPropertyNumber(u"CountErrors", a.ErrorCount - before);
    }
    ReportRunProgress(a, u"Checking modules", total, total);
    // Asked while the report pass is still open, which is why the search covers pending errors as
    // well.
    if (HasErrorWithoutType(a)) LogMessage(u"Error! There are errors without metadata type");
  }
}

// Rereads the item, replaces its errors in the table and returns the number of new ones.
// ModuleRows is left holding only the modules of this item, so a check of everything needs it
// filled again.
int64_t RereadAndCheckObject(ClassRMT& a, ValueTreeRow* item) {
  a.NewErrorCount = 0;
  a.InitPredefinedWords();
  // Type and name are copied before the rereading and serve afterwards to find the old errors.
  const AStr type = item->GetS(names::Type);
  const AStr name = item->GetS(names::Name);
  if (type == u"ExternalModule") {
    const StringList files{a.GetFromPropertyStructureString(item, u"PathToFile")};
    RefreshExternalModulesNode(a, files);
  } else if (!type.empty() && !name.empty() && a.TableConfiguration != nullptr) {
    if (ValueTreeRow* kindRow = a.TableConfiguration->FindRowByS(type, names::Name)) {
      // The call needs somewhere to put its counts; they are not used here.
      int64_t modules = 0, functions = 0, lines = 0;
      ReadConfigurationObject(a, item, kindRow, 0, modules, functions, lines);
    }
  }
  if (a.ModuleRows == nullptr) a.ModuleRows = NewArray();
  a.ModuleRows->values.Clear();
  // With nothing below the item, the function returns before the old errors are deleted, so they
  // stay in the table.
  if (item->RowCount() == 0) return a.NewErrorCount;
  CollectSubtreeModuleRows(item, a.ModuleRows);
  // Must come before the deletion, so that errors still waiting are already in the table when the
  // old rows of this item are removed.
  FlushReportPass(a);
  ValueTreeRow* table = a.TableCheckModules;
  // Runs from the end, since deleting a row moves the ones after it. Without a table the count
  // starts at -1 and the loop does not run.
  for (int64_t i = table == nullptr ? -1 : table->RowCount() - 1; i >= 0; --i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (row->GetS(names::Type) == type && row->GetS(names::Name) == name) table->DeleteRow(i);
  }
  CheckAllModules(a);
  return a.NewErrorCount;
}

// The text comes from ScratchText2. The caller receives one of the two word Arrays, the clean code
// or the full text, and has to free it; the other is freed here.
Array* CheckStandaloneText(ClassRMT& a, bool keepCleanCode) {
  ReportPass pass(a);
  if (a.ScratchText2 == nullptr) a.ScratchText2 = new TextDocument;
  Array* words = TextToWords(a, &a.ScratchText2->lines);
  Array* clean = NewArray();
  Array* starts = NewArray();
  MakeCleanCode(a, words, clean, starts, CodeLanguage::OneC);
  a.PrepareCheckSettings();
  // The text belongs to no module, so the context of an earlier check is cleared and its errors
  // carry no type, name or function.
  a.CurrentType.clear();
  a.CurrentName.clear();
  a.CurrentLocation.clear();
  a.CurrentFunction.clear();
  a.CurrentFunctionRow = nullptr;
  a.CurrentLineStarts = starts;
  // Kind 0 doesn't touch the variables table, so null will do. The empty sets mean that there are
  // no candidates, variables or attributes to compare with.
  CheckFunctionText(a, clean, nullptr, 0, FunctionSets{});
  // Cleared before the Array is freed, so that the analyser keeps no pointer to freed memory.
  a.CurrentLineStarts = nullptr;
  FreeArray(starts);
  if (keepCleanCode) {
    FreeArray(words);
    return clean;
  }
  FreeArray(clean);
  return words;
}

}  // namespace kovra
