// The common-function checks. The table of export functions is mirrored in an index while a
// check runs: rows by function name, by (module, function) and per module, so that marking the
// rows a module may call walks the module's word set once, and a call finds its row at once.
#include "checks/common_function_checks.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analyser/class_rmt.h"
#include "checks/analyser_run.h"
#include "checks/check_state.h"
#include "checks/check_words.h"
#include "checks/module_checks.h"
#include "runtime/builtins_strings.h"
#include "runtime/table_operations.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// One row of TableCommonFunctions while the check runs; the counts go back into the row's cells
// before the table is sorted.
struct ExportFunction {
  ValueTreeRow* row = nullptr;
  int64_t idModule = 0;
  int64_t idFunction = 0;
  int64_t cntParameters = 0;
  int64_t cntParametersMin = 0;
  bool global = false;
  bool marked = false;
  int64_t used = 0;
  int64_t usedAsWord = 0;
  int64_t repeatDefinitions = 0;
};

struct PairHash {
  size_t operator()(const std::pair<int64_t, int64_t>& key) const {
    return std::hash<int64_t>()(key.first * 1000003 ^ key.second);
  }
};

struct ModuleEntry {
  int32_t rows = 0;     // export functions of the module in the table
  bool global = false;  // the module is global
  int32_t marked = 0;   // of them, marked for the module being scanned
};

// The sorted word set of a module row (its TextWords), copied and sorted when it is not marked as
// sorted.
class SortedWords {
 public:
  explicit SortedWords(const Array* words) {
    if (words == nullptr) return;
    begin_ = words->values.items;
    end_ = begin_ + words->values.count;
    if (words->sorted == 0 && !std::is_sorted(begin_, end_)) {
      copy_.assign(begin_, end_);
      std::sort(copy_.begin(), copy_.end());
      begin_ = copy_.data();
      end_ = begin_ + copy_.size();
    }
  }
  bool Has(int64_t id) const { return std::binary_search(begin_, end_, id); }
  const int64_t* begin() const { return begin_; }
  const int64_t* end() const { return end_; }

 private:
  const int64_t* begin_ = nullptr;
  const int64_t* end_ = nullptr;
  std::vector<int64_t> copy_;
};

bool IsFunctionType(AStrView type) { return type == u"Function" || type == u"Procedure"; }

bool IsPseudoFunction(AStrView name) { return name == u"BeginModule" || name == u"EndModule"; }

ValueTreeRow* RowAt(const ValueTreeRow* node, int64_t i) { return (*node->rows)[static_cast<size_t>(i)]; }

// The word id of the common module's name written between the quotes on the right side of the
// assignment whose "=" stands just before from; 0 when the right side holds no one-word string.
int64_t QuotedNameAfter(const Array* text, int64_t from) {
  const int64_t n = TextLength(text);
  for (int64_t p = from; p < n; ++p) {
    const int64_t w = WordAt(text, p);
    if (w == wid::Semicolon) break;
    if (w == wid::Quote) return WordAt(text, p + 2) == wid::Quote ? WordAt(text, p + 1) : 0;
  }
  return 0;
}

class CommonFunctionCheck {
 public:
  CommonFunctionCheck(ClassRMT& a, bool checkCalls, int useMode)
      : a_(a), checkCalls_(checkCalls), useMode_(useMode) {}

  // Mirrors the table; false when it has no rows.
  bool Load() {
    const ValueTreeRow* table = a_.TableCommonFunctions;
    if (table == nullptr || table->RowCount() == 0) return false;
    functions_.reserve(static_cast<size_t>(table->RowCount()));
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* row = RowAt(table, i);
      ExportFunction f;
      f.row = row;
      f.idModule = row->GetL(names::IdModule);
      f.idFunction = row->GetL(names::IdFunction);
      f.cntParameters = row->GetL(names::CntParameters);
      f.cntParametersMin = row->GetL(names::CntParametersMin);
      f.global = row->GetL(names::Global) == 1;
      functions_.push_back(f);
    }
    for (size_t k = 0; k < functions_.size(); ++k) {
      const ExportFunction& f = functions_[k];
      const auto index = static_cast<int32_t>(k);
      byFunction_[f.idFunction].push_back(index);
      byPair_[{f.idModule, f.idFunction}].push_back(index);
      if (f.global) globalByFunction_[f.idFunction].push_back(index);
      ModuleEntry& module = modules_[f.idModule];
      ++module.rows;
      module.global = module.global || f.global;
    }
    return true;
  }

  // The modules of the run (ModuleRows) are checked. Calls are counted in every module of the
  // configuration whatever the run checks: a run that checks only the external modules (nothing
  // newer was read) counts the same calls as the run that read the configuration, so the rarely
  // called functions it reports are the same.
  void ScanModules() {
    const Array* rows = a_.ModuleRows;
    const int64_t checked = rows == nullptr ? 0 : rows->values.count;
    std::vector<ValueTreeRow*> modules;
    modules.reserve(static_cast<size_t>(checked));
    for (int64_t k = 0; k < checked; ++k) modules.push_back(static_cast<ValueTreeRow*>(rows->values.GetV(k)));
    std::unordered_set<const ValueTreeRow*> checkedModules;
    if (useMode_ == kCountCalls) {
      checkedModules.insert(modules.begin(), modules.end());
      Array* all = NewArray();
      const ValueTreeRow* table = a_.TableConfiguration;
      for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
        const auto* tree = static_cast<const ValueTreeRow*>(RowAt(table, i)->GetV(names::VT));
        if (tree != nullptr && tree->RowCount() > 0) CollectSubtreeModuleRows(tree, all);
      }
      for (int64_t k = 0; k < all->values.count; ++k) {
        auto* module = static_cast<ValueTreeRow*>(all->values.GetV(k));
        if (!checkedModules.contains(module)) modules.push_back(module);
      }
      FreeArray(all);
    }
    const auto total = static_cast<int64_t>(modules.size());
    for (int64_t k = 0; k < total; ++k) {
      ReportRunProgress(a_, u"Checking common functions", k, total);
      ValueTreeRow* module = modules[static_cast<size_t>(k)];
      ValueTreeRow* object = module == nullptr ? nullptr : module->owner;
      if (object == nullptr) continue;
      reportCalls_ = checkCalls_ && k < checked;
      ScanModule(module, object);
    }
    reportCalls_ = checkCalls_;
    ReportRunProgress(a_, u"Checking common functions", total, total);
  }

  // Counts the methods of scheduled jobs as calls; reports those that name no export function.
  void CheckScheduledJobs() {
    const ValueTreeRow* table = a_.TableConfiguration;
    if (table == nullptr || table->ColumnByKey(names::Catalogue) == nullptr) return;
    const ValueTreeRow* kind = table->FindRowByS(u"ScheduledJobs", names::Catalogue);
    const auto* jobs = kind == nullptr ? nullptr : static_cast<const ValueTreeRow*>(kind->GetV(names::VT));
    for (int64_t i = 0; jobs != nullptr && i < jobs->RowCount(); ++i) {
      const ValueTreeRow* job = RowAt(jobs, i);
      const Array* method = GetPropertyWordArray(job, u"MethodName");
      if (method == nullptr || method->values.count != 5) continue;
      const int64_t moduleId = method->values.items[2];
      const int64_t functionId = method->values.items[4];
      if (ExportFunction* f = FirstOf(byPair_, std::pair<int64_t, int64_t>{moduleId, functionId}, false)) {
        ++f->used;
        continue;
      }
      a_.CurrentType = job->GetS(names::Type);
      a_.CurrentName = job->GetS(names::Name);
      a_.CurrentLocation = u"Properties.MethodName";
      a_.CurrentFunction.clear();
      AddCheckError(a_, nullptr, 0, u"",
                    u"Common function not found " + WordTextOf(a_, moduleId) + u"." + WordTextOf(a_, functionId), u"");
    }
  }

  // Puts the flags and counts back into the table's rows.
  void StoreCounts() {
    for (const ExportFunction& f : functions_) {
      f.row->SetL(names::Marked, f.marked ? 1 : 0);
      f.row->SetL(names::Used, f.used);
      if (useMode_ == kCountingMode) {
        f.row->SetL(names::UsedAsWord, f.usedAsWord);
        f.row->SetL(names::CountRepeatDefinition, f.repeatDefinitions);
      }
    }
  }

 private:
  // The first row of the index entry, only a marked one when markedOnly is set; null when none.
  template <typename Map, typename Key>
  ExportFunction* FirstOf(const Map& map, const Key& key, bool markedOnly) {
    const auto found = map.find(key);
    if (found == map.end()) return nullptr;
    for (int32_t index : found->second) {
      ExportFunction& f = functions_[static_cast<size_t>(index)];
      if (!markedOnly || f.marked) return &f;
    }
    return nullptr;
  }

  // Marks the rows whose calls the module's words make possible; true when the module is worth
  // scanning. ownModule tells whether the module is a (non-global) common module of the table.
  bool MarkRows(const SortedWords& words, int64_t ownId, bool& ownModule) {
    for (int32_t index : markedList_) functions_[static_cast<size_t>(index)].marked = false;
    markedList_.clear();
    for (ModuleEntry* entry : touchedModules_) entry->marked = 0;
    touchedModules_.clear();
    const auto own = modules_.find(ownId);
    ownModule = ownId != 0 && own != modules_.end() && !own->second.global;
    const bool hasDot = words.Has(wid::Dot);
    for (const int64_t w : words) {
      const auto found = byFunction_.find(w);
      if (found == byFunction_.end()) continue;
      for (int32_t index : found->second) {
        ExportFunction& f = functions_[static_cast<size_t>(index)];
        bool marked = false;
        if (f.global || (ownModule && f.idModule == ownId)) {
          marked = true;
        } else {
          marked = hasDot && words.Has(f.idModule);
        }
        if (!marked) continue;
        f.marked = true;
        markedList_.push_back(index);
        ModuleEntry& entry = modules_[f.idModule];
        if (entry.marked++ == 0) touchedModules_.push_back(&entry);
      }
    }
    if (!markedList_.empty()) return true;
    if (!hasDot) return false;
    // A module named in the text with some export function not marked: calls of functions it
    // does not export are possible.
    for (const int64_t w : words) {
      const auto module = modules_.find(w);
      if (module == modules_.end() || module->second.global || (ownModule && w == ownId)) continue;
      if (module->second.marked < module->second.rows) return true;
    }
    return false;
  }

  void ScanModule(ValueTreeRow* module, const ValueTreeRow* object) {
    const SortedWords words(ArrayInCell(module, names::TextWords));
    const AStr objectType = object->GetS(names::Type);
    const int64_t objectId = object->GetL(names::IdName);
    bool ownModule = false;
    const bool worth = MarkRows(words, objectType == u"CommonModule" ? objectId : 0, ownModule);
    if (worth) {
      SetModuleContext(object, objectType);
      ScanCalls(module, 0);
      if (useMode_ > kNoCounting && ownModule) ScanCalls(module, objectId);
    }
    if (useMode_ == kCountingMode) CountWords(module, objectId);
  }

  void SetModuleContext(const ValueTreeRow* object, AStrView objectType) {
    if (objectType == u"Form") {
      const ValueTreeRow* above = object->owner;
      if (above != nullptr && above->GetS(names::Name) == u"Forms" && above->owner != nullptr) above = above->owner;
      a_.CurrentType = above == nullptr ? AStr() : above->GetS(names::Type);
      a_.CurrentName = above == nullptr ? AStr() : above->GetS(names::Name);
      a_.CurrentLocation = object->GetS(names::Name);
    } else {
      a_.CurrentType = AStr(objectType);
      a_.CurrentName = object->GetS(names::Name);
      a_.CurrentLocation = u"Functions";
    }
  }

  // The calls in every function of the module; ownId 0 for the ordinary pass, else the common
  // module's own id (its own functions called without a module name are counted).
  void ScanCalls(ValueTreeRow* module, int64_t ownId) {
    std::unordered_set<int64_t> ownNames;
    if (ownId != 0) {
      for (int64_t i = 0; i < module->RowCount(); ++i) {
        const ValueTreeRow* row = RowAt(module, i);
        const AStr name = row->GetS(names::Name);
        if (IsFunctionType(row->GetS(names::Type)) && !IsPseudoFunction(name)) ownNames.insert(a_.GetWordId(name));
      }
    }
    for (int64_t r = 0; r < module->RowCount(); ++r) {
      ValueTreeRow* fn = RowAt(module, r);
      if (!IsFunctionType(fn->GetS(names::Type))) continue;
      a_.CurrentFunction = fn->GetS(names::Name);
      a_.CurrentFunctionRow = fn;
      BuildCleanCode(a_, fn, false);
      a_.CurrentLineStarts = ArrayInCell(fn, names::MPS);
      const Array* text = ArrayInCell(fn, names::CleanCode);
      if (TextLength(text) < 5) continue;
      const Array* parameters = GetPropertyWordArray(fn, u"ParametersFunction");
      ScanFunction(text, parameters, ownId, ownNames);
    }
  }

  bool IsModuleVariable(int64_t id) const {
    return id > 0 && id <= a_.WordCount() && a_.WordTextView(id).starts_with(u"Module");
  }

  void ScanFunction(const Array* text, const Array* parameters, int64_t ownId,
                    const std::unordered_set<int64_t>& ownNames) {
    assigned_.clear();
    moduleVariables_.clear();
    const int64_t n = TextLength(text);
    const int64_t* c = text->values.items;
    bool inString = false;
    for (int64_t i = 3; i < n - 1; ++i) {
      const int64_t w = c[i];
      if (w == wid::Quote) {
        inString = !inString;
        continue;
      }
      if (inString) continue;
      if (w == wid::Equals) {
        const int64_t name = c[i - 1];
        if (c[i - 2] != wid::Dot && name != wid::CloseBracket && name != wid::CloseParen) {
          assigned_.insert(name);
          // The nearest assignment decides what a "Module..." variable stands for.
          if (IsModuleVariable(name)) {
            const int64_t quoted = QuotedNameAfter(text, i + 1);
            moduleVariables_[name] = quoted != 0 ? quoted : name;
          }
        }
        continue;
      }
      if (w != wid::OpenParen && w != wid::EmptyParens) continue;
      const int64_t function = c[i - 1];
      if (ownId != 0) {
        if (c[i - 2] != wid::Dot && ownNames.contains(function)) {
          if (ExportFunction* f = FirstOf(byPair_, std::pair<int64_t, int64_t>{ownId, function}, true)) ++f->used;
        }
        continue;
      }
      int64_t m = 0;
      if (c[i - 2] == wid::Dot) {
        m = c[i - 3];
        if (i >= 4 && c[i - 4] == wid::Dot) continue;  // a chain of two dots
      }
      if (m != 0 && IsModuleVariable(m)) {
        const auto resolved = moduleVariables_.find(m);
        if (resolved != moduleVariables_.end()) m = resolved->second;
      }
      if (m != 0 && (assigned_.contains(m) || ArrayHasValueOrNegated(parameters, m))) continue;
      ExportFunction* f = m == 0 ? FirstOf(globalByFunction_, function, true)
                                 : FirstOf(byPair_, std::pair<int64_t, int64_t>{m, function}, true);
      if (f != nullptr) {
        if (reportCalls_) CheckArguments(*f, text, i);
        if (useMode_ > kNoCounting) ++f->used;
      } else if (reportCalls_ && m != 0 && modules_.contains(m)) {
        AddCheckError(a_, text, i, u"",
                      u"Common function not found " + WordTextOf(a_, m) + u"." + WordTextOf(a_, function), u"");
      }
    }
  }

  void CheckArguments(const ExportFunction& f, const Array* text, int64_t i) {
    const int64_t count = WordAt(text, i) == wid::EmptyParens ? 0 : CountCallArguments(text, i + 1);
    if (count > f.cntParameters) {
      AddCheckError(a_, text, i, u"",
                    u"Common function should be called with fewer parameters (" + IntToAStr(count) + u">" +
                        IntToAStr(f.cntParameters) + u")",
                    u"");
    } else if (count < f.cntParametersMin) {
      AddCheckError(a_, text, i, u"",
                    u"Common function should be called with a large number of parameters (" + IntToAStr(count) +
                        u"<" + IntToAStr(f.cntParametersMin) + u")",
                    u"");
    }
  }

  // Counting mode: every occurrence of an export function's name in the module's rows is a
  // repeated definition (the name of a function of another module) or a use as a word.
  void CountWords(ValueTreeRow* module, int64_t objectId) {
    for (int64_t r = 0; r < module->RowCount(); ++r) {
      ValueTreeRow* fn = RowAt(module, r);
      if (ArrayInCell(fn, names::CleanCode) == nullptr && ArrayInCell(fn, names::TextWords) != nullptr) {
        BuildCleanCode(a_, fn, false);
      }
      const Array* text = ArrayInCell(fn, names::CleanCode);
      const int64_t own = fn->GetL(names::IdName);
      bool flag = false;
      for (int64_t p = 0; p < TextLength(text); ++p) {
        const int64_t h = text->values.items[p];
        const auto found = byFunction_.find(h);
        if (found == byFunction_.end()) continue;
        for (int32_t index : found->second) {
          ExportFunction& f = functions_[static_cast<size_t>(index)];
          if (!flag && h == own) {
            if (f.idModule != objectId) {
              ++f.repeatDefinitions;
              flag = true;
            }
          } else {
            ++f.usedAsWord;
          }
        }
      }
    }
  }

  ClassRMT& a_;
  const bool checkCalls_;
  const int useMode_;
  bool reportCalls_ = checkCalls_;  // calls of the module scanned are checked (it is one of ModuleRows)
  std::vector<ExportFunction> functions_;
  std::unordered_map<int64_t, std::vector<int32_t>> byFunction_;
  std::unordered_map<int64_t, std::vector<int32_t>> globalByFunction_;
  std::unordered_map<std::pair<int64_t, int64_t>, std::vector<int32_t>, PairHash> byPair_;
  std::unordered_map<int64_t, ModuleEntry> modules_;
  std::vector<int32_t> markedList_;
  std::vector<ModuleEntry*> touchedModules_;  // modules with marked rows for the current module
  std::unordered_set<int64_t> assigned_;
  std::unordered_map<int64_t, int64_t> moduleVariables_;
};

// Reports the export functions called no more often than the threshold, the least called first.
void ReportRarelyCalled(ClassRMT& a, int useMode) {
  ValueTreeRow* table = a.TableCommonFunctions;
  SortRows(table, useMode == kCountingMode ? u"Module,Function" : u"Used,UsedAsWord,Module,Function");
  const int64_t threshold = a.CountUseCommonFunctionsAsBug != 0 ? 1 : 0;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = RowAt(table, i);
    const int64_t used = row->GetL(names::Used);
    if (used > threshold) break;
    a.CurrentType = u"CommonModule";
    a.CurrentName = row->GetS(names::Module);
    a.CurrentLocation = u"Functions";
    a.CurrentFunction = row->GetS(names::Function);
    if (useMode == kCountingMode) continue;
    const AStr message = used == 0 ? AStr(u"General function is not called from other modules")
                                   : u"General function is called only " + IntToAStr(used) + u" once";
    AddCheckError(a, nullptr, 0, u"", message, u"");
  }
}

}  // namespace

void AddExportFunctionsOfModule(ClassRMT& a, const ValueTreeRow* object) {
  const AStr name = object->GetS(names::Name);
  const AStr& filter = a.CommonModulesForCallChecks;
  if (!filter.empty()) {
    if (filter.front() == u'!') {
      AStr without = filter;
      std::erase(without, u'!');
      if (IsInCommaList(name, without)) return;
    } else if (!IsInCommaList(name, filter)) {
      return;
    }
  }
  const int64_t global = GetPropertyValueAbs(object, names::Global);
  const int64_t moduleId = object->GetL(names::IdName);
  if (a.TableCommonFunctions == nullptr || a.TableCommonFunctions->ColumnCount() == 0) {
    a.PrepareAnalyserTable(u"TableCommonFunctions", false);
  }
  ValueTreeRow* table = a.TableCommonFunctions;
  for (int64_t g = 0; g < object->RowCount(); ++g) {
    const ValueTreeRow* group = RowAt(object, g);
    if (group->GetS(names::Type) != u"Functions") continue;
    for (int64_t i = 0; i < group->RowCount(); ++i) {
      const ValueTreeRow* fn = RowAt(group, i);
      const AStr type = fn->GetS(names::Type);
      const AStr function = fn->GetS(names::Name);
      if (!IsFunctionType(type) || IsPseudoFunction(function) || PropertyStructureOf(fn) == nullptr) continue;
      if (GetPropertyValueAbs(fn, names::Export) != 1) continue;
      const Array* parameters = GetPropertyWordArray(fn, u"ParametersFunction");
      int64_t count = 0, required = 0;
      for (int64_t p = 0; parameters != nullptr && p < parameters->values.count; ++p) {
        ++count;
        if (parameters->values.items[p] > 0) ++required;
      }
      ValueTreeRow* row = table->AddRow(-1);
      row->kind = KindValueTableRow;
      row->SetL(names::Marked, 0);
      row->SetS(names::Module, name);
      row->SetS(names::Type, type);
      row->SetS(names::Function, function);
      row->SetL(names::IdModule, moduleId);
      row->SetL(names::Global, global);
      row->SetL(names::IdFunction, fn->GetL(names::IdName));
      row->SetL(names::CntParameters, count);
      row->SetL(names::CntParametersMin, required);
      row->SetL(names::Used, 0);
      row->SetL(names::UsedAsWord, 0);
      row->SetL(names::CountRepeatDefinition, 0);
    }
  }
}

void FillTableCommonFunctions(ClassRMT& a, const ArrayStrings* moduleNames) {
  a.PrepareAnalyserTable(u"TableCommonFunctions", true);
  const ValueTreeRow* table = a.TableConfiguration;
  if (table == nullptr || table->ColumnByKey(names::Catalogue) == nullptr) return;
  const ValueTreeRow* kind = table->FindRowByS(u"CommonModules", names::Catalogue);
  const auto* modules = kind == nullptr ? nullptr : static_cast<const ValueTreeRow*>(kind->GetV(names::VT));
  for (int64_t i = 0; modules != nullptr && i < modules->RowCount(); ++i) {
    const ValueTreeRow* module = RowAt(modules, i);
    if (moduleNames != nullptr && moduleNames->Find(module->GetS(names::Name)) < 0) continue;
    AddExportFunctionsOfModule(a, module);
  }
}

void CheckCommonFunctions(ClassRMT& a, bool checkCalls, int useMode, const ArrayStrings* moduleNames) {
  if (a.TableConfiguration == nullptr || a.TableConfiguration->RowCount() == 0) return;
  ReportPass pass(a);
  FillTableCommonFunctions(a, moduleNames);
  CommonFunctionCheck check(a, checkCalls, useMode);
  if (!check.Load()) return;
  if (!checkCalls && useMode == kCountingMode && moduleNames != nullptr) CollectModuleRows(a, true);
  check.ScanModules();
  a.CurrentFunctionRow = nullptr;
  a.CurrentLineStarts = nullptr;
  if (useMode > kNoCounting) check.CheckScheduledJobs();
  check.StoreCounts();
  if (useMode > kNoCounting) ReportRarelyCalled(a, useMode);
  a.CurrentType.clear();
  a.CurrentName.clear();
  a.CurrentLocation.clear();
}

}  // namespace kovra
