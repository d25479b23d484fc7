// Running code: a script text (in either keyword set of the console) as the function "Execution"
// of the script item with its outcome listed as rows, the body of a function row with its
// parameters and Return, and a named function of a configuration module.
#include <exception>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/builtins.h"
#include "runtime/exception.h"
#include "runtime/unique_strings.h"
#include "script/console_keywords.h"
#include "script/script_interpreter.h"
#include "script/word_classes.h"
#include "words/clean_code.h"
#include "words/row_cells.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// The stage of a failure of the program's own library met during a run.
constexpr char16_t kRuntimeStage[] = u"Runtime";

ValueTreeRow* AppendResultRow(ValueTable* table) {
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  return row;
}

// The function text a script runs as.
AStr WrappedScript(AStrView text) {
  // The script "A = 2;" becomes the header line, "A = 2;", "Return 1;" and "EndFunction", each on
  // its own line. The default Return is added only when the text holds no Return word at all; one
  // inside a branch is enough to leave it out.
  AStr wrapped = u"Function Execution()\n";
  wrapped += text;
  wrapped += u"\n";
  if (!HoldsReturnWord(text)) wrapped += u"Return 1;";
  wrapped += u"\nEndFunction";
  return wrapped;
}

}  // namespace

// ---- RunScript ----

AStr TScriptInterpreter::RunScript(AStrView text, ValueTable* result) {
  // Cleared before the checks below, so that a refused run leaves no errors, function words or
  // rows of the run before it.
  Errors.clear();
  ModuleFunctionWords.clear();
  moduleFunctionBits_.clear();
  functionRows_.clear();
  if (result != nullptr) result->ClearAll();
  if (!started_ || Analyser == nullptr || result == nullptr) return u"Error in Script";

  // Declared outside the try block because the listing further down still asks this run which
  // objects it can reach.
  TRunState run(Limits);
  TRunScope scope(*this, &run, this);
  TResult outcome;
  int64_t seconds = 0;
  try {
    RefreshIfModulesReread();
    classes_->Build(*Analyser);  // the number words are found afresh in every run
    ValueTreeRow* item = GetScriptObjectRow(*Analyser);
    CurrentFunctions = ChildRowNamed(item, u"Functions");
    CurrentFunction = ChildRowNamed(CurrentFunctions, u"Execution");
    if (CurrentFunctions == nullptr || CurrentFunction == nullptr) return u"Error in Script";

    if (static_cast<int64_t>(text.size()) > run.limits.maxScriptUnits) {
      LimitReached(u"The script text is too long", 0);
    } else {
      // The words come first, since the keyword reading works on the TextWords cell this call
      // fills. The clean code is built again only when that reading answers true.
      ReplaceTextWords(*Analyser, CurrentFunction, WrappedScript(text));
      // A console script may be written with the Russian keywords as well.
      if (ReadConsoleKeywords(*Analyser, ArrayInCell(CurrentFunction, names::TextWords))) {
        BuildCleanCode(*Analyser, CurrentFunction, true);
      }
      const Type64 started = CurrentMoment();
      // The returned code is not looked at: whether errors or a value are listed depends on Errors
      // alone.
      ExecuteFunction(outcome);
      seconds = (MomentSeconds(CurrentMoment()) - MomentSeconds(started));
    }
  } catch (const Exception& error) {
    // A failure becomes an error line instead of leaving the method, so it is listed in the same
    // way as an error of the script.
    AppendErrorLine(kRuntimeStage, error.Message(), 0);
  } catch (const std::exception& error) {
    AppendErrorLine(kRuntimeStage, Utf8ToAStr(error.what()), 0);
  } catch (...) {
    AppendErrorLine(kRuntimeStage, u"Unknown failure", 0);
  }

  try {
    // A single error line is enough to suppress the value: the table then lists only the errors,
    // under Result instead of Value.
    if (!Errors.empty()) {
      result->AddMissingColumns(u"Result,Type");
      for (const AStr& line : Errors) {
        ValueTreeRow* row = AppendResultRow(result);
        row->SetSByName(u"Result", line);
        row->SetSByName(u"Type", u"String");
      }
    } else {
      result->AddMissingColumns(u"Value,Type");
      // An object the run can no longer reach (a row freed by Delete or Clear) lists as nothing.
      const auto reachable = [&run](Type64 v) {
        return !IsObjectValue(v) || Type64ToObject(v) == nullptr || run.Reaches(Type64ToObject(v));
      };
      // Only the Value key goes. IdType stays, so the row shows an empty Value beside the type
      // name the script returned.
      if (outcome.Has(kKeyValue) && !reachable(outcome.value)) outcome.Remove(kKeyValue);
      // The type word and the kind of the object itself must both say Array before the cast is
      // made; anything else is listed as one row.
      const Array* array = outcome.Has(kKeyValue) && outcome.Has(kKeyIdType) && outcome.idType == wid::Array
                               ? static_cast<const Array*>(ObjectOfKindIn(outcome.value, KindArray))
                               : nullptr;
      if (array != nullptr) {
        for (int64_t i = 0; i < array->values.count; ++i) {
          // An unreachable element is listed as 0 with an empty Type, so the rows still match the
          // array's indexes.
          const Type64 element = reachable(array->values.items[i]) ? array->values.items[i] : 0;
          ValueTreeRow* row = AppendResultRow(result);
          row->SetSByName(u"Value", Type64ToStr(element));
          row->SetSByName(u"Type", element == 0 ? AStr() : Type64ToStr(TypeOf(element)));
        }
      } else {
        ValueTreeRow* row = AppendResultRow(result);
        row->SetSByName(u"Value", outcome.Has(kKeyValue) ? TrimAll(Type64ToStr(outcome.value)) : AStr());
        row->SetSByName(u"Type", outcome.Has(kKeyIdType) ? WordText(outcome.idType) : AStr());
      }
    }
  } catch (const Exception& error) {
    // Drops the rows listed so far, so that the table holds either a whole listing or this one
    // error, never a mix.
    result->ClearAll();
    result->AddMissingColumns(u"Result,Type");
    ValueTreeRow* row = AppendResultRow(result);
    row->SetSByName(u"Result", AStr(kRuntimeStage) + u" - " + error.Message());
    row->SetSByName(u"Type", u"String");
  }

  AStr answer = u"Execution result" + NumberInParentheses(result->RowCount());
  if (seconds >= 1) answer += u" (" + IntToString(seconds) + u" sec)";
  return answer;
}

// ---- ExecuteFunction ----

int TScriptInterpreter::ExecuteFunction(TResult& args) {
  // The structure passed in works both ways: it brings the arguments of the call, and
  // ExecuteReturn writes the returned value into it.
  if (Analyser == nullptr || CurrentFunction == nullptr) return -1;
  EnsureWordClasses();
  std::unique_ptr<TRunState> ownRun;
  std::unique_ptr<TRunScope> scope;
  // Only an outermost call makes its own run; a nested one shares the running state and so its
  // limits. The scope is declared after the state, so it is destroyed first, while the state it
  // refers to still exists.
  if (run_ == nullptr) {
    ownRun = std::make_unique<TRunState>(Limits);
    scope = std::make_unique<TRunScope>(*this, ownRun.get(), this);
  }
  TNesting nesting(*this);
  if (!nesting.Allowed(*this)) return -1;

  // The clean code is built on the first call and kept in the function's row, so later calls and
  // recursion find it ready.
  const Array* clean = ArrayInCell(CurrentFunction, names::CleanCode);
  if (clean == nullptr) {
    BuildCleanCode(*Analyser, CurrentFunction, false);
    clean = ArrayInCell(CurrentFunction, names::CleanCode);
    if (clean == nullptr) return -1;
  }
  const TCode code{clean->values.items, clean->values.count};
  const int64_t end = code.count;
  TVariables vars;
  TResult body;
  // Each handler answers the position where it stopped, and the loop's ++p moves on from there.
  // One that gives up answers its bound, end - 1 for the statements, which brings the loop to its
  // end.
  for (int64_t p = 0; p < end; ++p) {
    if (!Step()) break;
    const int64_t w = code.At(p);
    if (w == wid::Function || w == wid::Procedure) {
      p = BindParameters(vars, args, code, p, end);
    } else if (w == wid::EndFunction || w == wid::EndProcedure) {
      break;
    } else if (w == wid::If) {
      p = ExecuteIf(vars, body, code, p + 1, end - 1);
    } else if (w == wid::While || w == wid::For) {
      p = ExecuteLoop(vars, body, code, p + 1, end - 1);
    } else if (w == wid::Try || w == wid::Blank || w == wid::Tab || w == wid::Semicolon || w == wid::LineBreak) {
      continue;
    } else if (w == wid::Return) {
      ExecuteReturn(vars, args, code, p, end);
      break;
    } else {
      p = ExecuteConstruction(vars, body, code, p, end - 1);
    }
  }
  // Errors is shared by the whole interpreter, so a line added by a nested call, or one already
  // there on entry, makes this call answer -1 as well.
  return Errors.empty() && !run_->Stopped() ? 1 : -1;
}

// A parameter is bound when the delimiter after it is reached, because only then is it known
// whether a default was given. For F(A, B = 5) the "(" makes A number 1, the "," binds A and makes
// B number 2, "=" notes where 5 stands, and ")" binds B from Value2 or, without it, from 5.
// Answers the last word of the header.
int64_t TScriptInterpreter::BindParameters(TVariables& vars, TResult& args, const TCode& code, int64_t p,
                                           int64_t end) {
  int64_t close = p + 2;
  if (code.At(p + 2) != wid::EmptyParens) {
    int64_t k = 0;
    int64_t name = 0;
    int64_t defaultAt = 0;
    int64_t i = p + 2;
    for (; i < end; ++i) {
      if (!Step()) return end;
      const int64_t w = code.At(i);
      if (w == wid::Equals) {
        defaultAt = i + 1;
        continue;
      }
      if (w != wid::OpenParen && w != wid::Comma && w != wid::CloseParen) continue;
      if (name != 0) {
        // Presence decides, not the value: an argument passed as 0 is kept and does not fall back
        // to the default.
        if (args.HasArgument(k)) {
          SetVariableValue(vars, name, args.Argument(k));
        } else if (defaultAt > 0) {
          TResult value;
          ExecuteConstruction(vars, value, code, defaultAt, end);
          SetVariable(vars, name, &value);
        }
      }
      if (w == wid::CloseParen) break;
      ++k;
      name = code.At(i + 1);
      SetVariable(vars, name, nullptr);
      // With the loop's own ++i this lands on the word after the name: "=", "," or ")".
      ++i;  // over the name
      defaultAt = 0;
    }
    close = i;
  }
  if (code.At(close + 1) == wid::Export) ++close;
  return close;
}

// Handles three forms: "Return;" empties the structure, "Return X;" with a single word is answered
// straight from the number or the variable, and anything longer is evaluated as an expression from
// the word after Return.
void TScriptInterpreter::ExecuteReturn(TVariables& vars, TResult& args, const TCode& code, int64_t p,
                                       int64_t end) {
  const int64_t x = code.At(p + 1);
  if (x == wid::Semicolon) {
    args.Clear();
  } else if (code.At(p + 2) == wid::Semicolon) {
    if (IsNumberWord(x)) {
      args.SetTyped(wid::Number, classes_->NumberOf(x));
    } else if (const TVariable* row = vars.Find(x)) {
      RowToResult(args, *row);
    } else {
      AddErrorLine(u"Function", u"The variable to return is not defined", x);
    }
  } else {
    // The expression is worked out in a structure of its own, so that its steps do not disturb
    // args, which still holds the call's arguments.
    TResult value;
    ExecuteConstruction(vars, value, code, p + 1, end);
    if (value.Has(kKeyValue)) CopyResult(args, value);
  }
}

// ---- ExecuteModule ----

int TScriptInterpreter::ExecuteModule(TResult& result, AStrView kind, AStrView module, AStrView function) {
  if (Analyser == nullptr) return -1;
  // Only a top-level call clears Errors and refreshes the modules. A call made from running code
  // must keep the lines collected so far, since the outer function's outcome depends on them.
  const bool topLevel = run_ == nullptr;
  std::unique_ptr<TRunState> ownRun;
  std::unique_ptr<TRunScope> scope;
  if (topLevel) {
    Errors.clear();
    RefreshIfModulesReread();
    EnsureWordClasses();
    ownRun = std::make_unique<TRunState>(Limits);
    scope = std::make_unique<TRunScope>(*this, ownRun.get(), this);
  }
  int outcome = -1;
  try {
    ValueTreeRow* moduleRow = GetModule(*Analyser, kind, module);
    if (moduleRow == nullptr) {
      AddErrorLine(u"ExecuteModule", u"Module not found " + AStr(module), 0);
    } else {
      CurrentFunctions = ChildRowNamed(moduleRow, u"Functions");
      // Reset first, so that a module without a Functions row is reported as "Function not found"
      // and does not run the function that was current before.
      CurrentFunction = nullptr;
      if (CurrentFunctions != nullptr) {
        CollectFunctionWords();
        CurrentFunction = ChildRowNamed(CurrentFunctions, function);
      }
      if (CurrentFunction != nullptr) outcome = ExecuteFunction(result);
      if (CurrentFunction == nullptr) {
        AddErrorLine(u"ExecuteModule", u"Function not found " + AStr(module) + u"." + AStr(function), 0);
      }
    }
  } catch (const Exception& error) {
    AppendErrorLine(kRuntimeStage, error.Message(), 0);
    // The failure may come at any point of the run, so the outcome is set back to -1 to reach the
    // logging below.
    outcome = -1;
  } catch (const std::exception& error) {
    AppendErrorLine(kRuntimeStage, Utf8ToAStr(error.what()), 0);
    outcome = -1;
  }
  // A value that refers to an object the run made does not outlive the run.
  if (topLevel && result.Has(kKeyValue) && IsObjectValue(result.value) &&
      ownRun->Owns(Type64ToObject(result.value))) {
    // Tested only at top level: in a nested call the run goes on and its objects remain usable by
    // the caller. The topLevel test also comes first because ownRun is null otherwise.
    result.Remove(kKeyValue);
  }
  if (outcome >= 0) return outcome;
  LogExecutionErrors(module, function, Errors);
  return -1;
}

void TScriptInterpreter::LogExecutionErrors(AStrView module, AStrView function, const std::vector<AStr>& lines) {
  // Inside a run each message, the heading included, is charged to the run. Once a charge is
  // refused, the remaining lines are left out of the log but stay in Errors.
  if (run_ != nullptr && !run_->ChargeMessage()) return;
  Message(u"Execution errors " + AStr(module) + u"." + AStr(function) + u":");
  for (const AStr& line : lines) {
    if (run_ != nullptr && !run_->ChargeMessage()) return;
    Message(line);
  }
}

}  // namespace kovra
