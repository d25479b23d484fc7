// Fuzz target: a script text run by RunScript on an analyser with two common modules (one with
// functions that recurse, fail and make arrays; one named by the common-function table but
// missing). The limits are small, so every input ends fast whatever it does: few walked words,
// little time, little text, few objects. A run never raises, always answers "Execution result",
// lists error lines or values as rows within the caps, and leaves no run behind. The records
// that scripts write into the analyser are removed after each input.
#include <memory>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/value_tree.h"
#include "script/script_interpreter.h"
#include "support/fuzz_support.h"
#include "words/word_texts.h"

using namespace kovra;

namespace {

struct FunctionText {
  AStrView name;
  AStrView text;
};

constexpr FunctionText kUtils[] = {
    {u"Double", u"Function Double(x) Export\nReturn x * 2;\nEndFunction"},
    {u"Check", u"Function Check(n) Export\nIf n = 0 Then\nx = Missing;\nEndIf;\nReturn n;\nEndFunction"},
    {u"Params", u"Function Params(a, b = 5) Export\nReturn a + b;\nEndFunction"},
    {u"Deep", u"Function Deep(n) Export\nReturn Utils.Deep(n + 1);\nEndFunction"},
    {u"Self", u"Function Self(n) Export\nReturn Self(n + 1);\nEndFunction"},
    {u"Parts", u"Function Parts(t) Export\nReturn StrSplit(t, \",\");\nEndFunction"},
};

struct Kept {
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  TScriptInterpreter interpreter;
  ValueTreeRow* result = nullptr;
};

void AddModules(ClassRMT& analyser) {
  analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  analyser.PrepareAnalyserTable(u"TableCommonFunctions", false);
  ValueTreeRow* kind = analyser.TableConfiguration->AddRow(-1);
  kind->kind = KindValueTableRow;
  kind->SetSByName(u"Name", u"CommonModule");
  kind->SetLByName(u"IdType", analyser.GetWordId(u"CommonModule"));
  ValueTreeRow* items = NewValueTree(kConfigurationItemColumns);
  kind->SetOByName(u"VT", items);
  ValueTreeRow* module = items->AddRow(-1);
  module->SetSByName(u"Name", u"Utils");
  module->SetLByName(u"IdName", analyser.GetWordId(u"Utils"));
  ValueTreeRow* functions = module->AddRow(-1);
  functions->SetSByName(u"Name", u"Functions");
  for (const FunctionText& function : kUtils) {
    ValueTreeRow* row = functions->AddRow(-1);
    row->SetSByName(u"Name", function.name);
    row->SetLByName(u"IdName", analyser.GetWordId(function.name));
    ReplaceTextWords(analyser, row, function.text);
  }
  for (AStrView name : {AStrView(u"Utils"), AStrView(u"Gone")}) {
    ValueTreeRow* row = analyser.TableCommonFunctions->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetLByName(u"IdModule", analyser.GetWordId(name));
  }
}

Kept* MakeKept() {
  auto* kept = new Kept;
  InitAnalyser(*kept->analyser, false);
  kept->analyser->InitPredefinedWords();
  AddModules(*kept->analyser);
  kept->interpreter.Start(kept->analyser.get());
  TScriptLimits& limits = kept->interpreter.Limits;
  limits.maxWords = 20'000;
  limits.maxMilliseconds = 250;
  limits.maxDepth = 100;
  limits.maxTextUnits = 2'048;
  limits.maxObjects = 200;
  limits.maxElements = 2'000;
  limits.maxErrorLines = 50;
  limits.maxMessages = 50;
  limits.maxScriptUnits = 16'384;
  limits.loopPasses = 1'000;
  kept->result = NewValueTable(u"");
  // The first run makes the script item; later runs only replace its text.
  kept->interpreter.RunScript(u"Return 1;", kept->result);
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  Kept& kept = fuzz::KeptState(MakeKept);
  const AStr script = fuzz::Utf8Text(fuzz::Bytes(data, size));
  TScriptInterpreter& interpreter = kept.interpreter;
  const TScriptLimits& limits = interpreter.Limits;

  const AStr answer = interpreter.RunScript(script, kept.result);
  fuzz::Check(answer.starts_with(u"Execution result"), "a run answers its result text", answer);
  fuzz::Check(interpreter.Run() == nullptr, "no run is left behind");
  const ValueTreeRow* table = kept.result;
  const bool failed = table->ColumnByNameText(u"Result") != nullptr;
  fuzz::Check(failed || table->ColumnByNameText(u"Value") != nullptr, "the rows are error lines or values");
  if (failed) {
    fuzz::Check(table->RowCount() >= 1, "a failure lists its lines");
    // The kept lines, the line of the limit that ended the run and a failure of the library.
    fuzz::Check(table->RowCount() <= limits.maxErrorLines + 2, "error lines stay within their cap");
  } else {
    fuzz::Check(table->RowCount() <= std::max<int64_t>(limits.maxElements, 1), "values stay within the caps");
  }
  fuzz::Check(LogCount() <= limits.maxMessages, "the message log gets at most the capped lines");
  table = nullptr;
  kept.result->ClearAll();
  // The records a run's scripts wrote stay in the analyser; the next input starts without them.
  if (kept.analyser->TableData != nullptr) kept.analyser->TableData->DeleteAllRows();
  fuzz::EndRun();
  return 0;
}
