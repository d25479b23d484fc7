// The sets of exported common-module functions, rebuilt from the configuration table.
#include "checks/common_function_sets.h"

#include "analyser/class_rmt.h"
#include "runtime/value_tree.h"
#include "words/word_properties.h"

namespace kovra {

// Rebuilds the lookup data about exported functions of common modules from TableConfiguration. The
// four arrays live in LinkSets and are made on first request, so CommonFunctionSetOf never returns
// null for a slot. BuildCommonFunctionSets refills them in place: it walks modules, their function
// groups and the functions, and sends each exported one to the global or the other half.
Array* CommonFunctionSetOf(ClassRMT& analyser, CommonFunctionSet slot) {
  Array*& set = analyser.LinkSets[slot];
  if (set == nullptr) set = NewArray();
  return set;
}

void BuildCommonFunctionSets(ClassRMT& analyser) {
  Array* ids = CommonFunctionSetOf(analyser, kCommonFunctionIds);
  Array* globalIds = CommonFunctionSetOf(analyser, kGlobalCommonFunctionIds);
  Array* pairs = CommonFunctionSetOf(analyser, kCommonFunctionPairs);
  Array* globalPairs = CommonFunctionSetOf(analyser, kGlobalCommonFunctionPairs);
  for (Array* set : {ids, globalIds, pairs, globalPairs}) {
    // Clearing comes before any look at the table, so the early returns below leave empty sets,
    // not those of a previous configuration.
    set->values.Clear();
    set->sorted = 0;
  }
  ids->sorted = 1;
  globalIds->sorted = 1;

  const ValueTreeRow* table = analyser.TableConfiguration;
  if (table == nullptr || table->ColumnByNameText(u"Catalogue") == nullptr) return;
  const ValueTreeRow* commonModules = table->FindRowByS(u"CommonModules", StrToType64(u"Catalogue"));
  if (commonModules == nullptr) return;
  const auto* modules = static_cast<const ValueTreeRow*>(commonModules->GetVByName(u"VT"));
  if (modules == nullptr) return;

  const Type64 globalKey = StrToType64(u"Global");
  const Type64 exportKey = StrToType64(u"Export");
  for (int64_t i = 0; i < modules->RowCount(); ++i) {
    const ValueTreeRow* module = (*modules->rows)[static_cast<size_t>(i)];
    const Type64 moduleId = module->GetLByName(u"IdName");
    const bool global = GetPropertyValueAbs(module, globalKey) != 0;
    for (int64_t g = 0; g < module->RowCount(); ++g) {
      const ValueTreeRow* group = (*module->rows)[static_cast<size_t>(g)];
      if (group->GetSByName(u"Type") != u"Functions") continue;
      for (int64_t f = 0; f < group->RowCount(); ++f) {
        const ValueTreeRow* function = (*group->rows)[static_cast<size_t>(f)];
        if (GetPropertyValueAbs(function, exportKey) != 1) continue;
        // Two modules exporting the same name share one id but keep two pairs: modules 10 and 20
        // with function 7 give ids {7} and pairs (10,7), (20,7).
        const Type64 functionId = function->GetLByName(u"IdName");
        (global ? globalIds : ids)->FindOrAdd(functionId);
        (global ? globalPairs : pairs)->values.AddPair(moduleId, functionId);
      }
    }
  }
}

}  // namespace kovra
