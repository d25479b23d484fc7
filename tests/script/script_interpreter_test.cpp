// Tests of the interpreter object around the runs: start and restart, the child interpreters and
// their release when the modules are read again, the message log of Message and of failed
// module calls, the global-context words without a built-in, ExecuteModule, and the records a
// run keeps its values in.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "runtime/message_log.h"
#include "runtime/value_array.h"
#include "script/builtin_functions.h"
#include "script/console_keywords.h"
#include "words/predefined_words.h"
#include "script_test_support.h"

namespace kovra {
namespace {

struct ScriptInterpreterTest : ScriptFixture {
  std::vector<AStr> LogLines() {
    std::vector<AStr> lines;
    for (int64_t i = 0; i < LogCount(); ++i) lines.push_back(LogLine(i));
    return lines;
  }
  // The log lines without their time stamps ("yyyy-mm-dd hh:mm:ss (N) - ").
  std::vector<AStr> LogTexts() {
    std::vector<AStr> texts;
    for (const AStr& line : LogLines()) {
      const size_t at = line.find(u") - ");
      texts.push_back(at == AStr::npos ? line : line.substr(at + 4));
    }
    return texts;
  }
};

TEST_F(ScriptInterpreterTest, AnInterpreterNeverStartedHasNoScript) {
  TScriptInterpreter fresh;
  TableHolder table(NewValueTable(u"Old"));
  EXPECT_EQ(fresh.RunScript(u"Return 1;", table), u"Error in Script");
  EXPECT_EQ(table->RowCount(), 0);
  EXPECT_EQ(table->ColumnCount(), 0);
}

TEST_F(ScriptInterpreterTest, StartAgainRebuildsTheContextAndDropsTheChildren) {
  ASSERT_EQ(Run(u"Return Utils.Quad(1);").rows, std::vector<AStr>{u"4 | "});
  ASSERT_EQ(interpreter.TableModules.size(), 1u);  // Utils; Helpers is a child of Utils' child
  EXPECT_EQ(interpreter.TableModules[0].DataProcessor->TableModules.size(), 1u);
  const Array* kinds = interpreter.ReferenceKinds;
  interpreter.Start(analyser.get());
  EXPECT_TRUE(interpreter.TableModules.empty());
  ASSERT_NE(interpreter.ReferenceKinds, nullptr);
  EXPECT_EQ(interpreter.ReferenceKinds->values.count, 9);
  EXPECT_EQ(interpreter.DataKinds->values.count, 7);
  (void)kinds;  // freed by the second Start (the leak checker sees the first one's otherwise)
  EXPECT_EQ(Run(u"Return Utils.Quad(2);").rows, std::vector<AStr>{u"8 | "});
}

TEST_F(ScriptInterpreterTest, AMissingModuleIsLookedUpOnce) {
  Run(u"x = Gone.F();");
  Run(u"x = Gone.G();");
  ASSERT_EQ(interpreter.TableModules.size(), 1u);
  EXPECT_EQ(interpreter.TableModules[0].STVModule, nullptr);
  EXPECT_EQ(interpreter.TableModules[0].IdModule, analyser->GetWordId(u"Gone"));
}

TEST_F(ScriptInterpreterTest, ModulesReadAgainDropTheKeptModuleRows) {
  ASSERT_EQ(Run(u"Return Utils.Double(1);").rows, std::vector<AStr>{u"2 | "});
  ASSERT_EQ(interpreter.TableModules.size(), 1u);
  // The configuration is read again: the old rows are freed and new ones made.
  NoteModulesReread();
  InitAnalyser(*analyser, false);
  analyser->InitPredefinedWords();
  AddFixtureModules(*analyser);
  EXPECT_EQ(Run(u"Return Utils.Double(5);").rows, std::vector<AStr>{u"10 | "});
  ASSERT_EQ(interpreter.TableModules.size(), 1u);
  EXPECT_EQ(interpreter.TableModules[0].STVModule, GetModule(*analyser, u"CommonModule", u"Utils"));
}

TEST_F(ScriptInterpreterTest, MessageAndFailedCallsWriteTheMessageLog) {
  LogClear();
  EXPECT_EQ(Run(u"Message(\"hello\");").answer, u"Execution result (1)");
  EXPECT_EQ(LogTexts(), std::vector<AStr>{u"hello"});

  LogClear();
  Run(u"Return Utils.Check(0);");
  EXPECT_EQ(LogTexts(), (std::vector<AStr>{u"Execution errors Utils.Check:",
                                           u"Construction - Check, The variable is not defined - Missing"}));

  LogClear();
  Run(u"x = Gone.F();");
  EXPECT_EQ(LogTexts(), (std::vector<AStr>{u"Execution errors Gone.F:",
                                           u"ExecutingCommonFunction - Execution, Module not found Gone"}));
}

TEST_F(ScriptInterpreterTest, EveryOtherGlobalContextWordIsInDevelopment) {
  const Array* words = analyser->GlobalContextWords;
  ASSERT_NE(words, nullptr);
  int64_t tried = 0;
  for (int64_t i = 0; i < words->values.count; ++i) {
    const int64_t word = words->values.items[i];
    if (FindBuiltInFunction(word) != nullptr) continue;
    const AStr name = analyser->GetWordText(word);
    SCOPED_TRACE(AStrToUtf8(name));
    const ScriptOutcome outcome = Run(name + u"();");
    EXPECT_EQ(outcome.rows, (std::vector<AStr>{u"BuiltFunction - Execution, In development - " + name,
                                               u"Construction - Execution, Error when calling the function - " + name}));
    ++tried;
  }
  EXPECT_EQ(tried, words->values.count - static_cast<int64_t>(BuiltInFunctions().size()));
}

TEST_F(ScriptInterpreterTest, TheBuiltInTableNamesGlobalContextWordsOnce) {
  std::vector<int64_t> seen;
  for (const TBuiltInFunction& entry : BuiltInFunctions()) {
    EXPECT_TRUE(ArrayHasValue(analyser->GlobalContextWords, entry.word)) << AStrToUtf8(analyser->GetWordText(entry.word));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), entry.word), 0);
    seen.push_back(entry.word);
    EXPECT_EQ(FindBuiltInFunction(entry.word), &entry);
  }
}

TEST_F(ScriptInterpreterTest, ExecuteModuleRunsAFunctionByName) {
  TResult args;
  args.SetParameterValue(0, 6, wid::Number);
  EXPECT_EQ(interpreter.ExecuteModule(args, u"CommonModule", u"Utils", u"Double"), 1);
  ASSERT_TRUE(args.Has(kKeyValue));
  EXPECT_EQ(args.value, 12);

  LogClear();
  TResult none;
  EXPECT_EQ(interpreter.ExecuteModule(none, u"CommonModule", u"Nowhere", u"F"), -1);
  // The line names the function row still current: the one of the call before.
  EXPECT_EQ(interpreter.Errors, std::vector<AStr>{u"ExecuteModule - Double, Module not found Nowhere"});
  EXPECT_EQ(interpreter.ExecuteModule(none, u"CommonModule", u"Utils", u"Nothing"), -1);
  EXPECT_EQ(interpreter.Errors, std::vector<AStr>{u"ExecuteModule - , Function not found Utils.Nothing"});
  EXPECT_EQ(LogTexts().front(), u"Execution errors Nowhere.F:");

  // An Array the run made does not outlive the run.
  TResult made;
  EXPECT_EQ(interpreter.ExecuteModule(made, u"CommonModule", u"Utils", u"MakeArray"), 1);
  EXPECT_FALSE(made.Has(kKeyValue));
}

TEST_F(ScriptInterpreterTest, ARunFreesOnlyWhatItMade) {
  // The caller's Array goes in as the argument and comes back as the procedure's result: the run
  // must leave it alone (the sanitizers see a use after free otherwise).
  Array* mine = NewArray();
  mine->AddS(u"kept");
  TResult args;
  args.SetParameterValue(0, ObjectValue(mine, KindArray), wid::Array);
  EXPECT_EQ(interpreter.ExecuteModule(args, u"CommonModule", u"Utils", u"NoReturn"), 1);
  ASSERT_TRUE(args.Has(kKeyValue));
  EXPECT_EQ(args.value, ObjectValue(mine, KindArray));
  EXPECT_EQ(mine->values.count, 1);
  EXPECT_EQ(mine->values.items[0], StrToType64(u"kept"));
  FreeArray(mine);
}

TEST_F(ScriptInterpreterTest, ForToLimitsAddNoWords) {
  // The inner limits 7, 14 and 21 are computed: only 7 is a word of the text. A limit kept as a
  // word would leave 14 and 21 in the dictionary, and a new word per run for each new limit.
  const AStr script = u"n = 0; For j = 1 To 3 Do For i = 1 To j * 7 Do n = n + 1; EndDo; EndDo; Return n;";
  EXPECT_EQ(Run(script).rows, std::vector<AStr>{u"42 | Number"});
  const int64_t words = analyser->WordCount();
  EXPECT_EQ(Run(script).rows, std::vector<AStr>{u"42 | Number"});
  EXPECT_EQ(analyser->WordCount(), words);
  EXPECT_EQ(analyser->GetWordId(u"14"), words + 1);  // new only now
  EXPECT_EQ(analyser->GetWordId(u"21"), words + 2);
}

TEST_F(ScriptInterpreterTest, AnErrorLineWithoutACurrentFunctionHasAnEmptyName) {
  interpreter.CurrentFunction = nullptr;
  interpreter.Errors.clear();
  interpreter.AddErrorLine(u"Construction", u"The variable is not defined", analyser->GetWordId(u"Counter"));
  EXPECT_EQ(interpreter.Errors, std::vector<AStr>{u"Construction - , The variable is not defined - Counter"});
}

TEST_F(ScriptInterpreterTest, NumberWords) {
  const struct {
    AStrView text;
    bool number;
  } cases[] = {{u"12", true}, {u"007", true}, {u"000", true}, {u"7", true}, {u"a1", false}, {u"1e3", false},
               {u"Value", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(interpreter.IsNumberWord(analyser->GetWordId(c.text)), c.number) << AStrToUtf8(c.text);
  }
}

TEST_F(ScriptInterpreterTest, SetVariableKeepsTypesAsThePartsSay) {
  TVariables vars;
  const int64_t x = analyser->GetWordId(u"x");
  // No Value and no type: Undefined with an empty TypNam.
  TResult empty;
  TVariable& made = interpreter.SetVariable(vars, x, &empty);
  EXPECT_EQ(made.value, 0);
  EXPECT_EQ(interpreter.TypeNameText(made.typNam), u"");
  // A typed value, then only a Value: the type stays and TypNam is made from it again.
  TResult typed;
  typed.SetTyped(wid::Catalog, 5);
  typed.idCategory = wid::Ref;
  typed.idNam = analyser->GetWordId(u"Items");
  typed.keys |= kKeyIdCategory | kKeyIdNam;
  interpreter.SetVariable(vars, x, &typed);
  EXPECT_EQ(interpreter.TypeNameText(vars.Find(x)->typNam), u"CatalogRef.Items");
  TResult valueOnly;
  valueOnly.SetValue(7);
  interpreter.SetVariable(vars, x, &valueOnly);
  EXPECT_EQ(vars.Find(x)->value, 7);
  EXPECT_EQ(vars.Find(x)->idType, wid::Catalog);
  EXPECT_EQ(vars.Count(), 1);
  // A string on a new name: IdType String, TypNam empty.
  const int64_t s = analyser->GetWordId(u"s");
  interpreter.SetVariableValue(vars, s, StrToType64(u"text"));
  EXPECT_EQ(vars.Find(s)->idType, wid::String);
  EXPECT_EQ(interpreter.TypeNameText(vars.Find(s)->typNam), u"");
}

TEST_F(ScriptInterpreterTest, ManyVariablesAreFoundByTheirIds) {
  TVariables vars;
  for (int64_t id = 1000; id < 1100; ++id) vars.Append(id).value = id * 2;
  vars.Append(0);  // anonymous rows are never found
  vars.Append(1050).value = -1;  // a second row of a name: the first is the one found
  for (int64_t id = 1000; id < 1100; ++id) {
    ASSERT_NE(vars.Find(id), nullptr);
    EXPECT_EQ(vars.Find(id)->value, id * 2);
  }
  EXPECT_EQ(vars.Find(0), nullptr);
  EXPECT_EQ(vars.Find(5000), nullptr);
}

TEST_F(ScriptInterpreterTest, SkipToWordCountsNestedConstructs) {
  // The ids of a clean code: If a Then While b Do EndDo; x = "EndIf"; EndIf; EndDo
  const int64_t a = analyser->GetWordId(u"a");
  const std::vector<int64_t> words = {wid::If, a, wid::Then, wid::While, a, wid::Do, wid::EndDo, wid::Semicolon,
                                      a, wid::Equals, wid::Quote, wid::EndIf, wid::Quote, wid::Semicolon,
                                      wid::EndIf, wid::Semicolon, wid::EndDo};
  const TCode code{words.data(), static_cast<int64_t>(words.size())};
  EXPECT_EQ(SkipToWord(code, 0, code.count, wid::EndDo), 15);  // the If and the inner loop are nested
  EXPECT_EQ(SkipToWord(code, 3, code.count, wid::EndIf), 13);  // the quoted EndIf does not count
  EXPECT_EQ(SkipToWord(code, 0, 10, wid::EndDo), 10);          // not found: the end
}

// Every built-in function the console runs can be called by its Russian name as well, and no
// Russian form stands for two words.
TEST(ConsoleKeywords, EveryBuiltInFunctionHasItsRussianForm) {
  std::map<int64_t, int> forms;
  std::set<AStr> texts;
  for (const ConsoleKeyword& keyword : ConsoleKeywords()) {
    ++forms[keyword.id];
    EXPECT_TRUE(texts.insert(AStr(keyword.text)).second) << AStrToUtf8(keyword.text);
    EXPECT_LE(keyword.id, wid::kLastPredefined);
  }
  for (const TBuiltInFunction& function : BuiltInFunctions()) {
    EXPECT_EQ(forms[function.word], 1) << AStrToUtf8(PredefinedWordText(function.word));
  }
}

}  // namespace
}  // namespace kovra
