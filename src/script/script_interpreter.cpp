// The interpreter object and its context: start, the word sets, the child interpreters, error
// lines, variables, the run's limits, the interned texts of results, and the skipping of words.
#include "script/script_interpreter.h"

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "datasource/module_registry.h"
#include "runtime/builtins_values.h"
#include "runtime/unique_strings.h"
#include "script/word_classes.h"

namespace kovra {

namespace {

// The stage of the lines of the run's limits.
constexpr char16_t kLimitStage[] = u"Limit";

// The set holds word ids of this analyser's dictionary, so it has to be rebuilt when the analyser
// changes. The caller owns it and gives it back through FreeWordSet.
Array* NewWordSet(ClassRMT& analyser, std::initializer_list<AStrView> words) {
  Array* set = NewArray();
  for (AStrView word : words) set->values.Add(analyser.GetWordId(word));
  return set;
}

// The pointer is taken by reference and set to null, so Clear followed by BuildContext or by the
// destructor does not free a set twice.
void FreeWordSet(Array*& set) {
  if (set != nullptr) FreeArray(set);
  set = nullptr;
}

// SkipToWord's walk, with a test called for each word (false ends the walk at end).
template <class StepFn>
int64_t SkipWords(const TCode& code, int64_t start, int64_t end, int64_t target, StepFn step) {
  bool inLiteral = false;
  int64_t parens = 0;
  int64_t brackets = 0;
  int64_t ifs = 0;
  int64_t loops = 0;
  // A negative start is read as 0, so the walk never asks for a word before the first one on its
  // account.
  for (int64_t p = start < 0 ? 0 : start; p < end; ++p) {
    if (!step()) return end;
    const int64_t w = code.At(p);
    // The quote word toggles the literal and is then passed over; words between two quotes neither
    // count nor match.
    if (w == wid::Quote) {
      inLiteral = !inLiteral;
      continue;
    }
    if (inLiteral) continue;
    // The test comes before the counting, so a closing target is met while its own depth is still
    // 0. From position 5, the words If x Then EndIf EndIf raise the depth at 5, lower it at 8 and
    // match at 9. The answer is 8, the word before the target, so one step forward lands on it.
    // For EndIf, an ElseIf or Else at the same depth ends the walk too.
    if (parens == 0 && brackets == 0 && ifs == 0 && loops == 0 &&
        (w == target || (target == wid::EndIf && (w == wid::ElseIf || w == wid::Else)))) {
      return p - 1;
    }
    switch (w) {
      case wid::OpenParen: ++parens; break;
      case wid::CloseParen: --parens; break;
      case wid::OpenBracket: ++brackets; break;
      case wid::CloseBracket: --brackets; break;
      case wid::If: ++ifs; break;
      // A stray EndIf must not push the depth below 0, since the test above asks for exactly 0 and
      // would then miss the target.
      case wid::EndIf: if (ifs > 0) --ifs; break;
      case wid::For:
      case wid::While: ++loops; break;
      case wid::EndDo: if (loops > 0) --loops; break;
      default: break;
    }
  }
  // The end means that the target was not found or that step refused; the caller cannot tell these
  // apart from the answer.
  return end;
}

}  // namespace

// ---- Construction, start and context ----

TScriptInterpreter::TScriptInterpreter() = default;

TScriptInterpreter::~TScriptInterpreter() { Clear(); }

// Drops everything built on the former analyser before taking the new one; null selects the main
// analyser. The answer is an empty text even when there is no analyser at all, in which case
// started_ stays false.
AStr TScriptInterpreter::Start(ClassRMT* analyser) {
  Clear();
  Analyser = analyser != nullptr ? analyser : GetMainAnalyser();
  Base1C = 0;
  classes_.reset();
  BuildContext();
  return AStr();
}

// Builds what depends on the analyser's words, and may be called again on a living interpreter.
// The function lists are only emptied here; CollectFunctionWords fills them once CurrentFunctions
// is set.
void TScriptInterpreter::BuildContext() {
  if (Analyser == nullptr) return;
  Analyser->InitPredefinedWords();
  ModuleFunctionWords.clear();
  moduleFunctionBits_.clear();
  functionRows_.clear();
  Errors.clear();
  // A child keeps the word sets its parent handed it; the top interpreter builds its own.
  if (classes_ == nullptr) {
    classes_ = std::make_shared<TWordClasses>();
    classes_->Build(*Analyser);
  }
  // The former sets are freed first, because the assignments below would lose their pointers.
  FreeWordSet(ReferenceKinds);
  FreeWordSet(DataKinds);
  ReferenceKinds = NewWordSet(*Analyser, {u"Catalog", u"Document", u"DocumentJournal", u"ChartOfAccounts",
                                          u"ChartOfCharacteristicTypes", u"ChartOfCalculationTypes",
                                          u"ExchangePlan", u"BusinessProcess", u"Task"});
  DataKinds = NewWordSet(*Analyser, {u"Constant", u"Catalog", u"Document", u"DocumentJournal",
                                     u"InformationRegister", u"AccumulationRegister", u"AccountingRegister"});
  // Remembers which reading of the modules this context belongs to; RefreshIfModulesReread
  // compares against it.
  modulesGeneration_ = ModulesGeneration();
  started_ = true;
}

// Returns the object to its state before Start, except that Analyser and Base1C keep their values.
// CurrentFunction and CurrentFunctions are merely forgotten, not freed.
void TScriptInterpreter::Clear() {
  ReleaseModuleInterpreters();
  ModuleFunctionWords.clear();
  moduleFunctionBits_.clear();
  functionRows_.clear();
  FreeWordSet(ReferenceKinds);
  FreeWordSet(DataKinds);
  Errors.clear();
  classes_.reset();
  CurrentFunction = nullptr;
  CurrentFunctions = nullptr;
  started_ = false;
}

// Lets go of the child interpreters. The module rows are not freed here, only their pointers are
// dropped.
void TScriptInterpreter::ReleaseModuleInterpreters() {
  for (TModuleEntry& entry : TableModules) {
    entry.STVModule = nullptr;
    entry.DataProcessor.reset();
  }
  TableModules.clear();
}

// Costs one comparison while the modules are unchanged. Otherwise the whole context is rebuilt,
// and Clear also empties Errors and CurrentFunction, so a caller in the middle of a function would
// lose both.
void TScriptInterpreter::RefreshIfModulesReread() {
  if (!started_ || modulesGeneration_ == ModulesGeneration()) return;
  // The kept module rows and function rows are gone with the old reading: start afresh.
  ClassRMT* analyser = Analyser;
  const int64_t base1C = Base1C;
  Clear();
  Analyser = analyser;
  Base1C = base1C;
  BuildContext();
}

// The static empty list gives the reference something lasting to point to when there are no word
// classes. Otherwise the reference lives no longer than classes_ does.
const std::vector<int64_t>& TScriptInterpreter::CommonModuleWords() const {
  static const std::vector<int64_t> kNone;
  return classes_ == nullptr ? kNone : classes_->CommonModules();
}

// Derives three views of CurrentFunctions: the ids in table order, a bit per id for a quick
// membership test, and the row of each id. They do not follow later changes, so this has to run
// again whenever CurrentFunctions is replaced.
void TScriptInterpreter::CollectFunctionWords() {
  ModuleFunctionWords.clear();
  moduleFunctionBits_.clear();
  functionRows_.clear();
  if (CurrentFunctions == nullptr) return;
  const ValueTableColumn* ids = CurrentFunctions->ColumnByKey(names::IdName);
  for (int64_t i = 0; ids != nullptr && i < CurrentFunctions->RowCount(); ++i) {
    const int64_t id = ids->values.items[i];
    ModuleFunctionWords.push_back(id);
    // Ids outside the dictionary stay in the plain list but get no bit and no row; an overlarge
    // one would otherwise blow up the bit vector.
    if (id <= 0 || id > Analyser->WordCount()) continue;
    // Each element holds 64 bits: id 130 goes to element 130 >> 6 = 2, bit 130 & 63 = 2, and the
    // vector grows to 3 elements.
    const size_t word = static_cast<size_t>(id) >> 6;
    if (moduleFunctionBits_.size() <= word) moduleFunctionBits_.resize(word + 1, 0);
    moduleFunctionBits_[word] |= uint64_t{1} << (id & 63);
    // When two functions share a name, the first row is kept.
    functionRows_.try_emplace(id, (*CurrentFunctions->rows)[static_cast<size_t>(i)]);
  }
}

// Null for an unknown id. The walk in ExecuteConstruction then skips the call and treats it as one
// without a result.
ValueTreeRow* TScriptInterpreter::ModuleFunctionRow(int64_t id) const {
  const auto found = functionRows_.find(id);
  return found == functionRows_.end() ? nullptr : found->second;
}

// Lets number words be tested before Start has run. It does not mark the interpreter as started.
void TScriptInterpreter::EnsureWordClasses() {
  if (classes_ != nullptr || Analyser == nullptr) return;
  classes_ = std::make_shared<TWordClasses>();
  classes_->Build(*Analyser);
}

bool TScriptInterpreter::IsNumberWord(int64_t id) {
  EnsureWordClasses();
  return classes_ != nullptr && classes_->IsNumberWord(id);
}

// ---- Texts and error lines ----

AStr TScriptInterpreter::WordText(int64_t id) const {
  if (id == 0 || Analyser == nullptr) return AStr();
  return Analyser->GetWordText(id);
}

// Type and category are joined without a separator, and the name follows a dot: texts A, B and C
// give AB.C, and without a name AB. Ids of 0 or less are left out.
AStr TScriptInterpreter::TypeNameText(const TTypeName& name) const {
  AStr text;
  if (name.idType > 0) text += WordText(name.idType);
  if (name.idCategory > 0) text += WordText(name.idCategory);
  if (name.idNam > 0) text += u"." + WordText(name.idNam);
  return text;
}

// Builds "stage - function, text - word", for example "Construction - Main, Usage error - OR".
// Outside a function the name is left empty. Nothing is charged here, which LimitReached depends
// on.
void TScriptInterpreter::AppendErrorLine(AStrView stage, AStrView text, int64_t word) {
  AStr line(stage);
  line += u" - ";
  if (CurrentFunction != nullptr) line += CurrentFunction->GetSByName(u"Name");
  line += u", ";
  line += text;
  if (word > 0) line += u" - " + WordText(word);
  Errors.push_back(std::move(line));
}

// Within a run each line is charged first. The line that exceeds the allowance is dropped, and the
// run is stopped instead.
void TScriptInterpreter::AddErrorLine(AStrView stage, AStrView text, int64_t word) {
  if (run_ != nullptr && !run_->ChargeErrorLine()) {
    LimitReached(u"Too many error lines", 0);
    return;
  }
  AppendErrorLine(stage, text, word);
}

// Stops the run and leaves one line about it: once the run is stopped, later limits are ignored,
// so the first cause is the one reported. The line goes to the root interpreter, even if a child
// hit the limit. It is appended directly, because AddErrorLine would charge it and could end up
// here again.
void TScriptInterpreter::LimitReached(AStrView text, int64_t word) {
  if (run_ == nullptr || run_->Stopped()) return;
  run_->Stop();
  TScriptInterpreter& root = runRoot_ != nullptr ? *runRoot_ : *this;
  // The word is named by its text: it belongs to the shared dictionary.
  root.AppendErrorLine(kLimitStage, word > 0 ? AStr(text) + u" - " + WordText(word) : AStr(text), 0);
}

// The answer is always false, so a step check can return it directly as its refusal.
bool TScriptInterpreter::BudgetSpent() {
  LimitReached(u"Interrupting a long execution", 0);
  return false;
}

bool TNesting::Refused(TScriptInterpreter& interpreter) const {
  if (!run_->Stopped()) interpreter.LimitReached(u"Nesting is too deep", 0);
  return false;
}

// ---- Runs ----

TRunScope::TRunScope(TScriptInterpreter& interpreter, TRunState* run, TScriptInterpreter* root)
    : interpreter_(interpreter), savedRun_(interpreter.run_), savedRoot_(interpreter.runRoot_) {
  interpreter.run_ = run;
  interpreter.runRoot_ = root;
}

// Being a destructor, this also runs when an exception leaves the run, so nested scopes always
// give the outer run back.
TRunScope::~TRunScope() {
  interpreter_.run_ = savedRun_;
  interpreter_.runRoot_ = savedRoot_;
}

// ---- Variables ----

TVariable& TScriptInterpreter::SetVariable(TVariables& vars, int64_t word, const TResult* source) {
  // Word 0 marks a nameless row and is never looked up. Each link of a chain such as v.a.b thus
  // gets a row of its own instead of overwriting the previous link.
  TVariable* row = word != 0 ? vars.Find(word) : nullptr;
  if (row == nullptr) row = &vars.Append(word);
  if (source != nullptr) AssignVariable(*row, *source);
  return *row;
}

// Only the parts the source has are copied; a source with just a value leaves the row's former
// type ids in place. typNam is rebuilt last, from the merged ids.
void TScriptInterpreter::AssignVariable(TVariable& row, const TResult& source) {
  if (source.Has(kKeyValue)) row.value = source.value;
  if (source.Has(kKeyIdType)) row.idType = source.idType;
  if (source.Has(kKeyIdCategory)) row.idCategory = source.idCategory;
  if (source.Has(kKeyIdNam)) row.idNam = source.idNam;
  row.typNam = TTypeName{row.idType, row.idCategory, row.idNam};
}

// An existing variable gets the new value but keeps its type ids; only a new one has its type
// worked out from the value.
void TScriptInterpreter::SetVariableValue(TVariables& vars, int64_t word, Type64 value) {
  if (TVariable* row = vars.Find(word)) {
    row->value = value;
    return;
  }
  TVariable& row = vars.Append(word);
  row.value = value;
  Type64 type = 0;
  // A value whose type cannot be named must not stop the assignment: the value is already stored,
  // and the type id is then left alone.
  try {
    type = TypeOf(value);
  } catch (const Exception&) {
    type = 0;
  }
  if (type != 0 && Analyser != nullptr) row.idType = Analyser->GetWordId(Type64ToStr(type), true);
}

// ---- Interned texts of results ----

bool TScriptInterpreter::InternText(AStrView text, Type64& value) {
  if (text.empty()) {
    value = EmptyString;
    return true;
  }
  // A text that is already interned costs the run nothing, so a loop producing the same text is
  // charged for it once at most.
  int64_t number = FindInternedNumber(text);
  if (number == 0) {
    // Charged before interning, so a refused text never enters the shared strings. On refusal
    // value is left as the caller set it.
    if (run_ != nullptr && !run_->ChargeTextUnits(static_cast<int64_t>(text.size()))) {
      LimitReached(u"Too much text", 0);
      return false;
    }
    number = InternString(text);
  }
  value = StringValue(number);
  return true;
}

// On false r is unchanged and the run has been stopped by InternText.
bool TScriptInterpreter::SetResultString(TResult& r, AStrView text) {
  Type64 value = 0;
  if (!InternText(text, value)) return false;
  r.SetTyped(wid::String, value);
  return true;
}

// Takes the array over in every case: on refusal it is freed here, so the caller must not touch it
// after false. Outside a run nothing is charged or registered, and the array is only stored in r.
bool TScriptInterpreter::SetResultArray(TResult& r, Array* array) {
  if (run_ != nullptr) {
    if (!run_->ChargeElements(array->values.count)) {
      FreeArray(array);
      LimitReached(u"Too many collection elements", 0);
      return false;
    }
    if (!run_->AddObject(array)) {
      FreeArray(array);
      LimitReached(u"Too many objects", 0);
      return false;
    }
  }
  r.SetTyped(wid::Array, ObjectValueOf(array));
  return true;
}

// ---- Words ----

int64_t SkipToWord(const TCode& code, int64_t start, int64_t end, int64_t target) {
  // The same walk as Skip but without a step budget, so it also works where there is no
  // interpreter.
  return SkipWords(code, start, end, target, [] { return true; });
}

// Each word passed costs a step of the run. A spent budget gives end, just like a missing target.
int64_t TScriptInterpreter::Skip(const TCode& code, int64_t start, int64_t end, int64_t target) {
  return SkipWords(code, start, end, target, [this] { return Step(); });
}

// The object words are the same ones ExecuteNew accepts after New, so a created object and its
// value agree on the type. Objects of other kinds give 0.
int64_t TypeWordOfValue(Type64 value) {
  if (IsInteger(value)) return wid::Number;
  if (IsStringValue(value)) return wid::String;
  if (IsMomentValue(value)) return wid::Date;
  if (IsObjectValue(value)) {
    switch (KindOfObject(Type64ToObject(value))) {
      case KindArray: return wid::Array;
      case KindMap: return wid::Map;
      case KindStructure: return wid::Structure;
      case KindValueList: return wid::ValueList;
      case KindValueTable: return wid::ValueTable;
      case KindValueTree: return wid::ValueTreeTypeName;
      default: return 0;
    }
  }
  return 0;
}

}  // namespace kovra
