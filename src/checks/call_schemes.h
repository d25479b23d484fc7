// Call schemes and dependent common modules. A call scheme is the tree of the functions of one
// module that a function (or every function of the module) calls, each expanded once, with call
// counts and recursion marks, and optionally the export functions of common modules called. The
// dependent common functions of a module are the common-module functions it needs, directly or
// through other common-module functions, copied into one receiver file per common module.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/astr.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// The common-module functions listed in one scheme: (module id, function id) pairs in the order
// they were met, each once.
class IncludedCommonFunctions {
 public:
  // False when the pair is listed already; otherwise lists it.
  bool Add(int64_t module, int64_t function);
  bool Has(int64_t module, int64_t function) const;
  const std::vector<std::pair<int64_t, int64_t>>& Pairs() const { return pairs_; }
  bool Empty() const { return pairs_.empty(); }

 private:
  std::vector<std::pair<int64_t, int64_t>> pairs_;
  std::vector<uint64_t> seen_;  // an open-addressing set of the pairs, grown as needed
  size_t used_ = 0;
  static uint64_t Key(int64_t module, int64_t function);
};

// A new scheme tree (the caller owns it) of a function row or of a module group row ("Functions").
ValueTreeRow* BuildCallScheme(ClassRMT& analyser, ValueTreeRow* row, bool withCommonFunctions);

// A new scheme tree "Name,NumberCalls,Recursion,RecursionHidden,Export" (with "Module" when
// included is given) of the row. visited is the sorted set of the ids of the functions expanded
// (shared by the schemes of one collection), included the common functions listed (null: none are
// looked for), filter the ids of the module's functions to take as roots (null: all of them).
ValueTreeRow* BuildCallSchemeTree(ClassRMT& analyser, ValueTreeRow* row, Array* visited,
                                  IncludedCommonFunctions* included, const Array* filter);

// Adds the callees of the function under the scheme row, depth first, without recursion (a call
// chain of any length is expanded with a stack of its own).
void AddCallees(ClassRMT& analyser, ValueTreeRow* schemeRow, ValueTreeRow* function, Array* visited,
                IncludedCommonFunctions* included);

// Frees a scheme tree leaf by leaf, so that a scheme as deep as a long call chain is freed without
// a recursion as deep as the tree (freeing a tree as a whole recurses through its levels).
void FreeCallSchemeTree(ValueTreeRow* tree);

// True when an ancestor of the scheme row (not the row itself) has that Name.
bool HasAncestorNamed(const ValueTreeRow* schemeRow, AStrView name);

// The receiver row's name in TableConfiguration.
inline constexpr char16_t kCommonModuleReceiver[] = u"GeneralModuleReceiver";

// Collects the common functions the module group row (with wholeObject also the object's manager
// and form modules) depends on and copies them below folder (made absolute from the program
// folder when relative) as CommonModules/<module>/Ext/Module.bsl, each file written only when a
// function was added or changed. A new table "Module,Function,Export,Description" (the caller owns
// it), sorted by module and function; Description is "Added", "Same", "Изменена" or a failure.
ValueTreeRow* CollectDependentCommonFunctions(ClassRMT& analyser, ValueTreeRow* row, bool wholeObject,
                                             AStrView folder);

}  // namespace kovra
