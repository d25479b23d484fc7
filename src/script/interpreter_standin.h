// Stand-in for the script interpreter until it is built: the interpreter object the served base
// owns, its data side (service tables and subsystem content) reduced to what the pages rely on,
// and the built-in web module "Script". The interpreter replaces this file.
//
// Until the interpreter exists no data side answers a service table of the program's own kinds:
// the result stays empty. A 1C infobase answers it through its main module. Tests may put a
// fake data side in place of both (ServiceTableHook).
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class ClassRMT;
class TWebContext;

// A data request of the pages: fills the result table and sets keys of the request Structure
// ("Error" among them).
using ServiceTableRequest = void (*)(ValueTable* result, ValueTable* tabTable, AStrView kind,
                                     AStrView name, Array* columns, Structure* request,
                                     ValueTable* filters);
// The fake data side of tests; null means that no data side answers.
extern ServiceTableRequest ServiceTableHook;

class TScriptInterpreter {
 public:
  TScriptInterpreter() = default;
  TScriptInterpreter(const TScriptInterpreter&) = delete;
  TScriptInterpreter& operator=(const TScriptInterpreter&) = delete;

  ClassRMT* Analyser = nullptr;  // the module registry's main analyser, bound by Start
  int Base1C = 0;                // 1 while the served base is a 1C infobase

  // Binds the main analyser; returns "".
  AStr Start(ClassRMT* mainAnalyser);
  // A data request: answered by ServiceTableHook when one is set, else by the main module of a
  // 1C infobase (Base1C), else nothing is filled.
  void GetServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind, AStrView name,
                       Array* columns, Structure* request, ValueTable* filters);
  // Appends to the table (given "Type,Name,Presentation" when it has no columns) one row per data
  // object named in the subsystem row's "Content" property (items kind + "." + name, taken only
  // for the data kinds and for objects the module registry holds), each object once per call;
  // level 1 also reads the content of the rows two levels below (the nested subsystems).
  void FillFormContent(ValueTable* table, const ValueTreeRow* subsystemRow, int level);
};

// The built-in web module "Script": the stand-in answers through the page builders' test hook
// when one is set, else with a text saying that the module is not built yet.
class TScriptModule {
 public:
  AStr Answer(AStr& result, TWebContext& context);
};

}  // namespace kovra
