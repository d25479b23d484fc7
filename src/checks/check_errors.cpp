// The error table of the checks: AddCheckError, the reporting pass that finds known rows through
// a hash of their key and puts a pass's new rows in front of the table in one insertion, the
// hashed word sets and metadata keys the checks test words against, and run progress.
#include <algorithm>
#include <cstdlib>

#include "analyser/class_rmt.h"
#include "checks/check_state.h"
#include "checks/module_checks.h"
#include "runtime/builtins_dates.h"
#include "runtime/message_log.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"
#include "words/word_texts.h"

namespace kovra {

// ---- WordSet ----

namespace {
// The walk compares raw ids, so it is used only when no analyser is given and the count is below
// 16; with an analyser even a tiny set goes through the hash, because case variants must meet
// there.
constexpr int64_t kWalkLimit = 16;  // sets this small are walked
}

// Drops the sign, then replaces a case variant of a built-in word by the built-in id; a 0 from the
// lookup means there is no such word and the plain id stands.
int64_t WordSet::Canonical(int64_t id) const {
  const int64_t plain = std::llabs(id);
  // Predefined words are no case variants of anything.
  if (analyser_ == nullptr || plain <= wid::kLastPredefined) return plain;
  const int64_t builtIn = analyser_->BuiltInIdOfVariant(plain);
  return builtIn != 0 ? builtIn : plain;
}

// Buckets hold positions, not ids, and the key ignores the sign, so Negate can flip an entry
// without making the index stale. Positions are pushed in ascending order, which lets Negate find
// the first match first. Entries 700 and -700 at positions 0 and 1 share the bucket {0, 1}.
void WordSet::BuildIndex() const {
  indexed_ = true;
  where_.clear();
  for (int64_t i = 0; i < array_->values.count; ++i) where_[Canonical(array_->values.items[i])].push_back(i);
}

// An entry matches a wanted id when it has the id's sign and spells the same word.
bool WordSet::Has(int64_t id) const {
  // Zero carries no sign, and the sign test below would take it for a negative id.
  if (array_ == nullptr || id == 0) return false;
  const TInts64& v = array_->values;
  if (analyser_ == nullptr && v.count < kWalkLimit) return std::find(v.items, v.items + v.count, id) != v.items + v.count;
  if (!indexed_) BuildIndex();
  const auto found = where_.find(Canonical(id));
  if (found == where_.end()) return false;
  for (int64_t at : found->second) {
    if ((v.items[at] > 0) == (id > 0)) return true;
  }
  return false;
}

bool WordSet::HasEitherSign(int64_t id) const { return Has(id) || Has(-id); }

// Marks one entry per call, so a duplicated id needs one call for each copy. Entries already
// negative are passed over, and zero or negative ids are refused.
bool WordSet::Negate(int64_t id) {
  if (array_ == nullptr || id <= 0) return false;
  TInts64& v = array_->values;
  if (analyser_ == nullptr && v.count < kWalkLimit) {
    for (int64_t i = 0; i < v.count; ++i) {
      if (v.items[i] == id) {
        v.items[i] = -id;
        return true;
      }
    }
    return false;
  }
  if (!indexed_) BuildIndex();
  const auto found = where_.find(Canonical(id));
  if (found == where_.end()) return false;
  for (int64_t at : found->second) {
    if (v.items[at] > 0) {
      v.items[at] = -v.items[at];
      return true;
    }
  }
  return false;
}

// ---- State ----

CheckState::CheckState()
    : LocalVariableIds(NewArray()), FunctionParameterIds(NewArray()), BlockCounters(NewArray()) {}

// The three lists are owned here, made in the constructor; copying is deleted so that they are
// freed once.
CheckState::~CheckState() {
  FreeArray(LocalVariableIds);
  FreeArray(FunctionParameterIds);
  FreeArray(BlockCounters);
}

void FreeCheckState(CheckState* state) { delete state; }

CheckState& ChecksOf(ClassRMT& analyser) {
  if (!analyser.Checks) analyser.Checks.reset(new CheckState);
  return *analyser.Checks;
}

// ---- Reporting pass ----

namespace {

// The separator keeps neighbouring fields apart: "ab" and "c" give a different key from "a" and
// "bc". The source text is left out, so a report whose text alone changed still finds its earlier
// row.
std::u16string ErrorKey(int64_t line, AStrView type, AStrView name, AStrView location, AStrView variable,
                        AStrView error) {
  std::u16string key = Utf8ToAStr(std::to_string(line));
  for (AStrView part : {type, name, location, variable, error}) {
    key += u'\x1f';
    key += part;
  }
  return key;
}

// A table without columns counts as missing and is prepared too.
void EnsureErrorTable(ClassRMT& analyser) {
  if (analyser.TableCheckModules == nullptr || analyser.TableCheckModules->ColumnCount() == 0) {
    analyser.PrepareAnalyserTable(u"TableCheckModules", false);
  }
}

// The index of the table as the pass begins: the first row of each key wins, as a walk from the
// top would find it.
void BuildIndex(ClassRMT& analyser, CheckState& state) {
  state.indexBuilt = true;
  state.known.clear();
  state.tableRows.clear();
  ValueTreeRow* table = analyser.TableCheckModules;
  const int64_t count = table->RowCount();
  state.tableRows.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    state.tableRows.push_back(row);
    const Type64 line = row->GetL(names::LineNumber);
    state.known.emplace(ErrorKey(line, row->GetS(names::Type), row->GetS(names::Name), row->GetS(names::Location),
                                 row->GetS(names::Variable), row->GetS(names::Error)),
                        i);
  }
}

}  // namespace

// May also run inside an open pass: the depth is left alone, and clearing indexBuilt makes the
// next report index the table again, now with the rows just inserted.
void FlushReportPass(ClassRMT& analyser) {
  CheckState& state = ChecksOf(analyser);
  if (!state.pending.empty()) {
    EnsureErrorTable(analyser);
    ValueTreeRow* table = analyser.TableCheckModules;
    const auto count = static_cast<int64_t>(state.pending.size());
    table->InsertRows(0, count);
    for (int64_t i = 0; i < count; ++i) {
      // Reversed so that the newest report comes first: with three pending, row 0 takes pending[2]
      // and row 2 takes pending[0].
      const PendingError& e = state.pending[static_cast<size_t>(count - 1 - i)];
      ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      row->kind = KindValueTableRow;
      row->SetS(names::Type, e.type);
      row->SetS(names::Name, e.name);
      row->SetS(names::Location, e.location);
      row->SetS(names::Variable, e.variable);
      row->SetS(names::Error, e.error);
      row->SetL(names::MomentDiscovery, e.moment);
      row->SetL(names::LineNumber, e.line);
      row->SetS(names::String, e.string);
      row->SetL(names::CountErrors, 1);
    }
  }
  state.pending.clear();
  state.known.clear();
  state.tableRows.clear();
  state.indexBuilt = false;
}

ReportPass::ReportPass(ClassRMT& analyser) : analyser_(analyser) { ++ChecksOf(analyser).passDepth; }

ReportPass::~ReportPass() {
  CheckState& state = ChecksOf(analyser_);
  if (--state.passDepth == 0) FlushReportPass(analyser_);
}

// Works out the line and its source text, then looks the report up by key. A new key is queued in
// pending, while a known one only has its text refreshed, in the table or in the queue.
void AddCheckError(ClassRMT& analyser, const Array* text, int64_t position, AStrView variable, AStrView error,
                   AStrView string) {
  ReportPass pass(analyser);  // a report outside any pass is a pass of its own
  CheckState& state = ChecksOf(analyser);
  EnsureErrorTable(analyser);

  AStr location = analyser.CurrentLocation;
  if (!analyser.CurrentFunction.empty()) location += u"." + analyser.CurrentFunction;
  int64_t base = 0;
  if (analyser.CurrentFunctionRow != nullptr) {
    base = std::llabs(GetPropertyValueRaw(analyser.CurrentFunctionRow, names::LineNumber));
  }

  int64_t line = base;
  AStr source;
  if (text != nullptr) {
    const Array* starts = analyser.CurrentLineStarts;
    const int64_t startCount = starts == nullptr ? 0 : starts->values.count;
    const int64_t* first = starts == nullptr ? nullptr : starts->values.items;
    // Counts the line starts at or before position, so the starts must be ascending. With starts
    // 10, 20, 30 and position 20, i is 2, the line is base + 2 and the text runs from 20 to 29.
    // Position 5 gives i = 0 and the range 0 to 9. Without starts the whole text is taken as one
    // line.
    const int64_t i = startCount == 0 ? 0 : std::upper_bound(first, first + startCount, position) - first;
    line = base + i;
    const int64_t from = i == 0 ? 0 : first[i - 1];
    const int64_t to = i == startCount ? text->values.count - 1 : first[i] - 1;
    // An empty or out-of-range span, such as that of an empty text, leaves source empty.
    if (from <= to && from >= 0 && to < text->values.count) source = WordsToText(analyser, text, from, to, true);
  } else {
    source = AStr(string);
  }

  // Built at the first report, so a pass that reports nothing never walks the table.
  if (!state.indexBuilt) BuildIndex(analyser, state);
  const std::u16string key = ErrorKey(line, analyser.CurrentType, analyser.CurrentName, location, variable, error);
  const auto found = state.known.find(key);
  if (found == state.known.end()) {
    PendingError e{analyser.CurrentType, analyser.CurrentName, location, AStr(variable), AStr(error), source,
                   line, CurrentDate()};
    state.pending.push_back(std::move(e));
    // Stored after the push, so the first pending report gets -1 and the second -2, and none
    // collides with table row 0.
    state.known.emplace(key, -static_cast<int64_t>(state.pending.size()));
    ++analyser.NewErrorCount;
  } else if (found->second >= 0) {
    // Goes through the rows saved at the start of the pass, to which the stored index refers. Only
    // the text is updated; the discovery moment stays.
    ValueTreeRow* row = state.tableRows[static_cast<size_t>(found->second)];
    if (row->GetS(names::String) != source) {
      row->SetS(names::String, source);
      ++analyser.NewErrorCount;
    }
  } else {
    // Undoes the encoding: -1 leads to pending[0], -2 to pending[1].
    PendingError& e = state.pending[static_cast<size_t>(-found->second - 1)];
    if (e.string != source) {
      e.string = source;
      ++analyser.NewErrorCount;
    }
  }
  // Counts every report, repeats included, whereas NewErrorCount rises only for a new key or a
  // changed text.
  ++analyser.ErrorCount;
}

// ---- Metadata keys ----

namespace {

// Keeps the key sets while the table pointer and row count stay the same; an edit in place changes
// neither and triggers no rebuild. The initial row count of -1 forces the first build, even for a
// null table, which yields empty sets.
void EnsureMetadataKeys(ClassRMT& analyser, CheckState& state) {
  const ValueTreeRow* table = analyser.TableMetadata;
  const int64_t rows = table == nullptr ? 0 : table->RowCount();
  if (state.metadataTable == table && state.metadataRows == rows) return;
  state.metadataTable = table;
  state.metadataRows = rows;
  state.metadataStrings.clear();
  state.metadataLinesMn.clear();
  for (int64_t i = 0; i < rows; ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    state.metadataStrings.insert(row->GetSByName(u"String"));
    state.metadataLinesMn.insert(row->GetSByName(u"LinesMn"));
  }
}

}  // namespace

bool MetadataHasString(ClassRMT& analyser, AStrView key) {
  CheckState& state = ChecksOf(analyser);
  EnsureMetadataKeys(analyser, state);
  return state.metadataStrings.contains(std::u16string(key));
}

bool MetadataHasLinesMn(ClassRMT& analyser, AStrView key) {
  CheckState& state = ChecksOf(analyser);
  EnsureMetadataKeys(analyser, state);
  return state.metadataLinesMn.contains(std::u16string(key));
}

// ---- Progress ----

namespace {
// One hook serves all analysers in the process; being a local static, it is constructed before its
// first use.
RunProgressHook& ProgressHook() {
  static RunProgressHook hook;
  return hook;
}
}  // namespace

void SetRunProgressHook(RunProgressHook hook) { ProgressHook() = std::move(hook); }

void StartRunProgress(ClassRMT& analyser) {
  CheckState& state = ChecksOf(analyser);
  state.runStart = std::chrono::steady_clock::now();
  state.lastProgress = state.runStart;
  state.progressLogged = false;
}

// A hook receives every call with no time limit; the one-second spacing applies to the log only.
void ReportRunProgress(ClassRMT& analyser, AStrView phase, int64_t done, int64_t total) {
  if (const RunProgressHook& hook = ProgressHook()) {
    hook(phase, done, total, analyser.ErrorCount);
    return;
  }
  CheckState& state = ChecksOf(analyser);
  const auto now = std::chrono::steady_clock::now();
  const auto second = std::chrono::seconds(1);
  // With reports at 0.4, 1.2, 1.9 and 2.3 seconds, only those at 1.2 and 2.3 are logged. The last
  // report of a run gets no exception.
  if (now - state.runStart < second || (state.progressLogged && now - state.lastProgress < second)) return;
  state.lastProgress = now;
  state.progressLogged = true;
  LogMessage(AStr(phase) + u": " + IntToAStr(done) + u" of " + IntToAStr(total) + u", errors " +
             IntToAStr(analyser.ErrorCount));
}

}  // namespace kovra
