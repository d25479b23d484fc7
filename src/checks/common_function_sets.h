// The four sets of exported common-module functions that the coloured module text links to and
// the call schemes read: kept in the analyser's LinkSets, rebuilt from the configuration table.
#pragma once
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// The slots of ClassRMT::LinkSets.
enum CommonFunctionSet : int {
  kCommonFunctionIds = 0,          // sorted ids of exported functions of common modules not global
  kGlobalCommonFunctionIds = 1,    // sorted ids of exported functions of global common modules
  kCommonFunctionPairs = 2,        // (module id, function id) pairs, modules not global, in order met
  kGlobalCommonFunctionPairs = 3,  // the same for global common modules
};

// The set of the slot, made when missing.
Array* CommonFunctionSetOf(ClassRMT& analyser, CommonFunctionSet slot);

// Empties the four sets and fills them from the "CommonModules" row of TableConfiguration: for
// each common module, each of its "Functions" groups and each function row there whose "Export"
// is 1, the function's IdName joins the sorted set and the pair (module IdName, function IdName)
// the pair list of the module's kind ("Global" set or not). Without that row the sets stay empty.
void BuildCommonFunctionSets(ClassRMT& analyser);

}  // namespace kovra
