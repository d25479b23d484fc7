// What the script tests share: a real analyser holding a configuration with two common modules
// (Utils and Helpers, whose functions are function rows with their clean code, as the
// configuration reader leaves them) and a third, Gone, that the common-function table names but
// the configuration lacks; an interpreter started on it; and a run of a script as its outcome
// rows.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "script/script_interpreter.h"
#include "support/test_values.h"
#include "words/word_texts.h"

namespace kovra {

// One function of a module: its name and its whole text.
struct FunctionText {
  AStrView name;
  AStrView text;
};

// The functions of the fixture's common modules.
inline const std::vector<std::pair<AStrView, std::vector<FunctionText>>>& FixtureModules() {
  static const std::vector<std::pair<AStrView, std::vector<FunctionText>>> modules = {
      {u"Utils",
       {{u"Double", u"Function Double(x) Export\nReturn x * 2;\nEndFunction"},
        {u"Check", u"Function Check(n) Export\nIf n = 0 Then\nx = Missing;\nEndIf;\nReturn n;\nEndFunction"},
        {u"Params", u"Function Params(a, b = 5) Export\nReturn a + b;\nEndFunction"},
        {u"TakesVal", u"Function TakesVal(Val X) Export\nReturn Val;\nEndFunction"},
        {u"Quad", u"Function Quad(x) Export\nReturn Helpers.Twice(Helpers.Twice(x));\nEndFunction"},
        {u"Local", u"Function Local(x) Export\nReturn Inner(x) + 1;\nEndFunction"},
        {u"Inner", u"Function Inner(x)\nReturn x * 10;\nEndFunction"},
        {u"Deep", u"Function Deep(n) Export\nReturn Utils.Deep(n + 1);\nEndFunction"},
        {u"Self", u"Function Self(n) Export\nReturn Self(n + 1);\nEndFunction"},
        {u"NoReturn", u"Procedure NoReturn(x) Export\ny = x;\nEndProcedure"},
        {u"MakeArray", u"Function MakeArray() Export\nReturn StrSplit(\"p,q\", \",\");\nEndFunction"}}},
      {u"Helpers", {{u"Twice", u"Function Twice(x) Export\nReturn x * 2;\nEndFunction"}}},
  };
  return modules;
}

// Puts the fixture's modules into the analyser's configuration: the kind row "CommonModule" with
// one item per module, each with its "Functions" row and function rows; every module of
// FixtureModules and the module Gone get a row of TableCommonFunctions.
inline void AddFixtureModules(ClassRMT& analyser) {
  analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  analyser.PrepareAnalyserTable(u"TableCommonFunctions", false);
  ValueTreeRow* kind = analyser.TableConfiguration->AddRow(-1);
  kind->kind = KindValueTableRow;
  kind->SetSByName(u"Name", u"CommonModule");
  kind->SetSByName(u"NameMetadata", u"CommonModules");
  kind->SetLByName(u"IdType", analyser.GetWordId(u"CommonModule"));
  ValueTreeRow* items = NewValueTree(kConfigurationItemColumns);
  kind->SetOByName(u"VT", items);
  for (const auto& [moduleName, functions] : FixtureModules()) {
    ValueTreeRow* module = items->AddRow(-1);
    module->SetSByName(u"Type", u"CommonModule");
    module->SetSByName(u"Name", moduleName);
    module->SetLByName(u"IdName", analyser.GetWordId(moduleName));
    ValueTreeRow* group = module->AddRow(-1);
    group->SetSByName(u"Name", u"Functions");
    for (const FunctionText& function : functions) {
      ValueTreeRow* row = group->AddRow(-1);
      row->SetSByName(u"Type", u"Function");
      row->SetSByName(u"Name", function.name);
      row->SetLByName(u"IdName", analyser.GetWordId(function.name));
      ReplaceTextWords(analyser, row, function.text);
    }
  }
  for (AStrView module : {AStrView(u"Utils"), AStrView(u"Helpers"), AStrView(u"Gone")}) {
    ValueTreeRow* row = analyser.TableCommonFunctions->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetSByName(u"Module", module);
    row->SetLByName(u"IdModule", analyser.GetWordId(module));
  }
}

// The outcome of one run: the answer text, whether the rows are error lines, and the rows
// ("value | type" for a success, the error line for a failure).
struct ScriptOutcome {
  AStr answer;
  bool failed = false;
  std::vector<AStr> rows;
};

inline ScriptOutcome RunAndList(TScriptInterpreter& interpreter, AStrView script) {
  TableHolder table(NewValueTable(u""));
  ScriptOutcome outcome;
  outcome.answer = interpreter.RunScript(script, table);
  outcome.failed = table->ColumnByNameText(u"Result") != nullptr;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    outcome.rows.push_back(outcome.failed ? row->GetSByName(u"Result")
                                          : row->GetSByName(u"Value") + u" | " + row->GetSByName(u"Type"));
  }
  return outcome;
}

// An analyser with the fixture's configuration and an interpreter started on it.
struct ScriptFixture : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  TScriptInterpreter interpreter;

  ScriptFixture() {
    InitAnalyser(*analyser, false);
    analyser->InitPredefinedWords();
    AddFixtureModules(*analyser);
    interpreter.Start(analyser.get());
    // No clock: a loaded machine under the sanitizers must not end a run early.
    interpreter.Limits.maxMilliseconds = 600'000;
  }
  ~ScriptFixture() override { LogClear(); }

  ScriptOutcome Run(AStrView script) { return RunAndList(interpreter, script); }
};

}  // namespace kovra
