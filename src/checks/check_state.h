// The checks' working state kept with an analyser: the reporting pass that gathers new error
// rows and finds known ones through a hash of their six-field key, the word sets the checks
// test words against (hashed, so a test never walks a long list), the variable checks' lists
// and the progress of a run.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/astr.h"
#include "runtime/value_array.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// A word-id Array seen through a hash of its absolute values. Entries are negated to mark them
// (a variable found used, a function found called); Has tests the positive entry, HasEitherSign
// either. The Array must change only through Negate while the set is in use. A null Array is an
// empty set. Small Arrays are walked, larger ones hashed on first use.
//
// With an analyser, ids compare as the built-in words they spell: clean code carries a name that
// differs from a built-in word only in letter case as the built-in id, while the readers store
// the name's own id, and 1C names are not case-sensitive.
class WordSet {
 public:
  WordSet() = default;
  explicit WordSet(Array* array, const ClassRMT* analyser = nullptr) : array_(array), analyser_(analyser) {}
  Array* array() const { return array_; }
  int64_t Count() const { return array_ == nullptr ? 0 : array_->values.count; }
  bool Has(int64_t id) const;
  bool HasEitherSign(int64_t id) const;
  // The first positive entry equal to id becomes -id; false when there is none.
  bool Negate(int64_t id);

 private:
  void BuildIndex() const;
  int64_t Canonical(int64_t id) const;  // |id| as the built-in word it spells
  Array* array_ = nullptr;
  const ClassRMT* analyser_ = nullptr;
  mutable bool indexed_ = false;
  mutable std::unordered_map<int64_t, std::vector<int64_t>> where_;  // |id| -> positions
};

// One error report waiting for the end of its pass.
struct PendingError {
  AStr type, name, location, variable, error, string;
  int64_t line = 0;
  Type64 moment = 0;
};

// The phase, the modules done of their total and the errors reported so far.
using RunProgressHook = std::function<void(AStrView phase, int64_t done, int64_t total, int64_t errors)>;

struct CheckState {
  // The reporting pass. Open passes nest; the outermost one, when it ends, puts its new rows in
  // front of TableCheckModules in one insertion, newest first.
  int passDepth = 0;
  bool indexBuilt = false;
  // Key -> row of TableCheckModules (index >= 0: its position at the start of the pass) or
  // pending report (-1 - its place in pending).
  std::unordered_map<std::u16string, int64_t> known;
  std::vector<ValueTreeRow*> tableRows;  // the table's rows at the start of the pass
  std::vector<PendingError> pending;

  // Hashed keys of TableMetadata: its String and LinesMn columns, for the table and row count
  // they were made from.
  const ValueTreeRow* metadataTable = nullptr;
  int64_t metadataRows = -1;
  std::unordered_set<std::u16string> metadataStrings;
  std::unordered_set<std::u16string> metadataLinesMn;

  // The variable checks' lists of the current function.
  Array* LocalVariableIds = nullptr;
  Array* FunctionParameterIds = nullptr;
  Array* BlockCounters = nullptr;
  AStr currentBlock;  // the C++ code block the walk stands in ("1-2"; "" before the first brace)

  // Progress of the current run.
  std::chrono::steady_clock::time_point runStart{};
  std::chrono::steady_clock::time_point lastProgress{};
  bool progressLogged = false;

  CheckState();
  ~CheckState();
  CheckState(const CheckState&) = delete;
  CheckState& operator=(const CheckState&) = delete;
};

// The analyser's state, made on first use.
CheckState& ChecksOf(ClassRMT& analyser);

// Opens a reporting pass for its lifetime; the outermost one flushes its new rows at its end.
class ReportPass {
 public:
  explicit ReportPass(ClassRMT& analyser);
  ~ReportPass();
  ReportPass(const ReportPass&) = delete;
  ReportPass& operator=(const ReportPass&) = delete;

 private:
  ClassRMT& analyser_;
};

// Puts the pass's new rows in front of TableCheckModules and forgets the pass's index. Done by
// the outermost ReportPass; whoever deletes rows of the table inside a pass must call it first.
void FlushReportPass(ClassRMT& analyser);

// True when TableMetadata has a row whose String (or LinesMn) is the key.
bool MetadataHasString(ClassRMT& analyser, AStrView key);
bool MetadataHasLinesMn(ClassRMT& analyser, AStrView key);

// The hook a run reports its progress to. Without one, a run writes a message-log line at most
// once a second, and none during its first second.
void SetRunProgressHook(RunProgressHook hook);
void StartRunProgress(ClassRMT& analyser);
void ReportRunProgress(ClassRMT& analyser, AStrView phase, int64_t done, int64_t total);

}  // namespace kovra
