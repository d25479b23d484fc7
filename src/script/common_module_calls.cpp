// Calls of functions of common modules: each module gets a child interpreter on its first call,
// kept in TableModules with the module row, and runs its functions there with the caller's
// arguments, inside the caller's run.
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "script/script_interpreter.h"

namespace kovra {

int TScriptInterpreter::ExecutingCommonFunction(TResult& args, int64_t module, int64_t function) {
  if (run_ == nullptr || Analyser == nullptr) return -1;
  const AStr moduleName = WordText(module);
  const AStr functionName = WordText(function);

  TModuleEntry* entry = nullptr;
  for (TModuleEntry& row : TableModules) {
    if (row.IdModule == module) {
      entry = &row;
      break;
    }
  }
  if (entry == nullptr) {
    auto child = std::make_unique<TScriptInterpreter>();
    child->Analyser = Analyser;
    child->Base1C = Base1C;
    child->classes_ = classes_;
    child->Limits = Limits;
    child->BuildContext();
    ValueTreeRow* moduleRow = GetModule(*Analyser, u"CommonModule", moduleName);
    if (moduleRow != nullptr) {
      child->CurrentFunctions = ChildRowNamed(moduleRow, u"Functions");
      child->CollectFunctionWords();
    }
    TableModules.push_back(TModuleEntry{module, std::move(child), moduleRow});
    entry = &TableModules.back();
  }

  if (entry->STVModule == nullptr) {
    AddErrorLine(u"ExecutingCommonFunction", u"Module not found " + moduleName, 0);
    LogExecutionErrors(moduleName, functionName, Errors);
    return -1;
  }
  TScriptInterpreter& child = *entry->DataProcessor;
  ValueTreeRow* functionRow = child.ModuleFunctionRow(function);
  if (functionRow == nullptr) {
    AddErrorLine(u"ExecutingCommonFunction", u"Function not found " + moduleName + u"." + functionName, 0);
    LogExecutionErrors(moduleName, functionName, Errors);
    return -1;
  }

  int outcome = -1;
  {
    // The child works in this run: its words, depth, objects and limits are the caller's.
    TRunScope scope(child, run_, runRoot_ != nullptr ? runRoot_ : this);
    child.CurrentFunction = functionRow;
    child.Errors.clear();
    outcome = child.ExecuteFunction(args);
    if (outcome < 0) LogExecutionErrors(moduleName, functionName, child.Errors);
  }
  return outcome < 0 ? -1 : outcome;
}

}  // namespace kovra
