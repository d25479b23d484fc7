// The module checks through the real module parser and driver: the text checks of 1C functions
// as a table of cases, the error table's identity rules, handler exemptions by module kind, the
// C++ variable checks, metadata references, the first-lines rule, call arguments and the C++
// include table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checks/check_state.h"
#include "checks/include_table.h"
#include "runtime/objects.h"
#include "support/check_fixture.h"
#include "analyser/name_translation.h"
#include "words/clean_code.h"
#include "words/tokenizer.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

namespace kovra {
namespace {

using testing::CheckFixture;
using Strings = std::vector<std::string>;

// For tests where the order of reports does not matter. Duplicates are kept, so an error reported
// twice still differs from one reported once. The list is taken by value and the caller's own
// stays as it was.
Strings Sorted(Strings v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Bits to be joined with "|" in a case. kSyntax is zero and adds nothing to such a mask: it stands
// for the checks that run with all these switches off, which is why "Assignment error" also turns
// up in a case that sets only kUnusedVariables.
enum Switch : unsigned {
  kSyntax = 0,
  kReturns = 1u << 0,
  kRequests = 1u << 1,
  kEmptyFunctions = 1u << 2,
  kEmptyConstructions = 1u << 3,
  kUnusedVariables = 1u << 4,
  kParameters = 1u << 5,
  kUnusedFunctions = 1u << 6,
  kColumns = 1u << 7,
  kMetadata = 1u << 8,
};

// Writes all the flags, not only those in the mask, so a check that is not named is off whatever
// the analyser starts with. A new bit in Switch has no effect until it gets its line here.
void Apply(ClassRMT& a, unsigned switches) {
  a.CheckFunctionReturns = (switches & kReturns) != 0;
  a.CheckRequests = (switches & kRequests) != 0;
  a.CheckEmptyFunctions = (switches & kEmptyFunctions) != 0;
  a.CheckEmptyConstructions = (switches & kEmptyConstructions) != 0;
  a.CheckUnusedVariables = (switches & kUnusedVariables) != 0;
  a.CheckFunctionParameters = (switches & kParameters) != 0;
  a.CheckUnusedFunctions = (switches & kUnusedFunctions) != 0;
  a.CheckIncorrectColumnNames = (switches & kColumns) != 0;
  a.CheckMissingConfigurationMetadata = (switches & kMetadata) != 0;
}

struct TextCase {
  const char* what;
  unsigned switches;
  const char16_t* module;
  // The message texts are compared to the letter, including leading blanks as in " No condition".
  Strings errors;  // "Error|Variable|line", any order
};

// Every function is exported unless a case is about unused functions, so that only the behaviour
// under test reports.
const TextCase kTextCases[] = {
    {"if without condition", kSyntax,
     u"Procedure P() Export\n  If () Then\n    A = 1;\n  EndIf;\nEndProcedure",
     {" No condition - If () Then|If|2"}},
    {"if with condition", kSyntax, u"Procedure P(X) Export\n  If (X) Then\n    X = 2;\n  EndIf;\nEndProcedure", {}},
    {"keyword after dot and in string count nothing", kSyntax,
     u"Procedure P(X) Export\n  X.If = \"EndIf Return\";\n  X.EndDo();\nEndProcedure", {}},
    {"missing return", kReturns, u"Function F() Export\n  A = 1;\nEndFunction",
     {"In function no word Return||1"}},
    {"return present", kReturns, u"Function F() Export\n  Return 1;\nEndFunction", {}},
    {"procedure needs no return", kReturns, u"Procedure P() Export\nEndProcedure", {}},
    {"self assignment", kSyntax, u"Procedure P(X) Export\n  X = X;\n  A.X = X;\n  X = X + 1;\nEndProcedure",
     {"Assignment error|X|2"}},
    {"find without argument", kSyntax, u"Procedure P(T) Export\n  R = T.Find();\nEndProcedure",
     {" .Find() is not looking for anything|T|2"}},
    {"find at the text's start has no object", kSyntax, u"Procedure Find() Export\nEndProcedure",
     {" .Find() is not looking for anything||1"}},
    {"unclosed quote", kSyntax, u"Procedure P() Export\n  A = \"text;\nEndProcedure",
     {"The double quotation mark is not closed||2"}},
    {"unclosed if", kSyntax, u"Procedure P(X) Export\n  If X Then\n    X = 1;\nEndProcedure",
     {"Not a closed construction If||2"}},
    {"unclosed loop", kSyntax, u"Procedure P(X) Export\n  While X Do\n    X = 1;\nEndProcedure",
     {"Not a closed construction For||2"}},
    {"unclosed bracket stops the final steps", kSyntax, u"Procedure P(X) Export\n  X = F((1);\nEndProcedure",
     {"Not closed bracket (||2"}},
    {"unopened bracket", kSyntax, u"Procedure P(X) Export\n  X = F(1));\nEndProcedure",
     {"TNot open bracket )||2"}},
    {"empty procedure", kEmptyFunctions, u"Procedure P() Export\nEndProcedure", {"Function is empty||1"}},
    {"empty condition and loop", kEmptyConstructions,
     u"Procedure P(X) Export\n  If X Then\n  // nothing\n  EndIf;\n  While X Do\n  EndDo;\nEndProcedure",
     {"In function empty condition||2", "In function empty loop||5"}},
    {"unused local", kUnusedVariables, u"Procedure P() Export\n  X = 1;\nEndProcedure", {"Variable is not used|X|1"}},
    {"used local", kUnusedVariables, u"Function F() Export\n  X = 1;\n  Return X;\nEndFunction", {}},
    {"self assignment is no use", kUnusedVariables, u"Procedure P() Export\n  X = 1;\n  X = X;\nEndProcedure",
     {"Variable is not used|X|1", "Assignment error|X|3"}},
    {"assigned parameter counts as used", kUnusedVariables, u"Procedure P(Par) Export\n  Par = 1;\nEndProcedure", {}},
    {"unused parameter of an exported function", kUnusedVariables,
     u"Procedure P(Par) Export\n  A = 1;\n  Message(A);\nEndProcedure", {"Function parameter is not used|Par|1"}},
    {"member and index writes declare nothing", kUnusedVariables,
     u"Procedure P(Obj) Export\n  Obj.Prop = 1;\n  Obj[1] = 2;\n  If Obj = 1 Then\n  EndIf;\nEndProcedure", {}},
    {"form properties are never locals", kUnusedVariables, u"Procedure P() Export\n  Title = 1;\nEndProcedure", {}},
    {"ElsIf, the other spelling of ElseIf, in any letter case", kUnusedVariables | kParameters | kSyntax,
     // Mode, Value and Local are read only in the conditions after ElsIf.
     u"Var Mode;\nProcedure Choose(Kind, Value) Export\n  Local = Kind + 1;\n  If Kind = \"a\" Then\n"
     u"    Message(1);\n  ElsIf Mode = \"b\" Then\n    Message(2);\n  ELSIF Value = \"c\" Then\n    Message(3);\n"
     u"  elsif Local = 2 Then\n    Message(4);\n  ElseIf Kind = 5 Then\n    Message(5);\n  EndIf;\nEndProcedure",
     {}},
    {"an empty branch before ElsIf", kEmptyConstructions,
     u"Procedure P(X) Export\n  If X = 1 Then\n  ElsIf X = 2 Then\n    X = 3;\n  EndIf;\nEndProcedure",
     {"In function empty condition||2"}},
    {"unused function", kUnusedFunctions,
     u"Procedure Used()\nEndProcedure\nProcedure Unused()\nEndProcedure\nProcedure Main() Export\n  Used();\nEndProcedure",
     {"Function not used||3"}},
    {"idle handler named in a string is called", kUnusedFunctions,
     u"Procedure Tick()\nEndProcedure\nProcedure Main() Export\n  AttachIdleHandler(\"Tick\", 1);\nEndProcedure", {}},
    {"sort by unknown column", kColumns,
     u"Procedure P() Export\n  Q = New Query(\"SELECT Code AS Code FROM X\");\n  T = Query.Execute().Unload();\n"
     u"  T.Sort(\"Date\");\nEndProcedure",
     {"Date - Incorrect column name in method Sort|T|4"}},
    {"sort after a star query", kColumns,
     u"Procedure P() Export\n  Q = New Query(\"SELECT * FROM X\");\n  T = Query.Execute().Unload();\n"
     u"  T.Sort(\"Date\");\nEndProcedure",
     {}},
    {"query naming a missing catalog", kRequests | kMetadata,
     u"Procedure P() Export\n  Q = \"SELECT Code FROM Catalog.Goods WHERE Catalog.Other\";\nEndProcedure",
     {"No in configuration metadata|Catalog.Goods|2"}},
    {"grouped query with an open parenthesis", kRequests,
     u"Procedure P() Export\n  Q = \"SELECT Sum(A FROM T GROUP BY A\";\nEndProcedure",
     {"In request not closed parentheses||2"}},
};

TEST(TextChecks, TableOfCases) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case, so that neither switches nor rows of the error table pass
    // from one case to the next.
    CheckFixture f;
    Apply(f.analyser, c.switches);
    f.Module(f.Item(u"CommonModule", u"Tools"), c.module);
    f.CheckAll();
    // The full list is compared, so a case fails on an unexpected report just as it does on a
    // missing one. This is what makes the cases with an empty list worth having.
    EXPECT_EQ(Sorted(f.Errors()), Sorted(c.errors));
  }
}

TEST(TextChecks, ErroneousWordsAndPhrases) {
  CheckFixture f;
  f.analyser.SetParameterValueAndMark(u"ErroneousWords", u"Bad", 1);
  f.analyser.SetParameterValueAndMark(u"ErroneousPhrases", u"Documents.Operation", 1);
  f.Module(f.Item(u"CommonModule", u"Tools"),
           u"Procedure P(X) Export\n  X = Bad;\n  X.Bad = \"Bad\";\n  D = Documents.Operation;\n"
           u"  S = \"Documents.Operation\";\n  E = Documents.Other;\nEndProcedure");
  f.CheckAll();
  // The phrase is reported with a line break after it, so the break belongs to the expected
  // Variable cell.
  const Strings phrase = {"Wrong phrase|Documents.Operation\r\n|4", "Wrong phrase|Documents.Operation\r\n|5",
                          "Wrong word|Bad|2"};
  EXPECT_EQ(Sorted(f.Errors()), Sorted(phrase));
}

TEST(TextChecks, EmptyFunctionStopsLaterChecksOfThatFunctionOnly) {
  CheckFixture f;
  Apply(f.analyser, kEmptyFunctions | kUnusedVariables);
  f.Module(f.Item(u"CommonModule", u"Tools"),
           u"Procedure Empty(Par) Export\nEndProcedure\nProcedure Full() Export\n  X = 1;\nEndProcedure");
  f.CheckAll();
  EXPECT_EQ(Sorted(f.Errors()), Sorted({"Function is empty||1", "Variable is not used|X|3"}));
}

// ---- Error table ----

class ErrorTable : public ::testing::Test {
 protected:
  // AddCheckError is given no type, name or location; these come from the analyser's Current
  // fields and belong to what identifies a row. They have to be set before the first report, and
  // the table has to exist by then.
  void SetUp() override {
    f.analyser.PrepareAnalyserTable(u"TableCheckModules", false);
    f.analyser.CurrentType = u"CommonModule";
    f.analyser.CurrentName = u"Tools";
    f.analyser.CurrentLocation = u"Functions";
  }
  CheckFixture f;
};

// Both reports raise ErrorCount, but only the first makes a row and raises NewErrorCount, hence 2
// against 1.
TEST_F(ErrorTable, SameErrorTwiceInAPassIsOneRow) {
  {
    // The inner block matters: the pass adds its rows when it ends, so the table may be counted
    // only after this object is destroyed.
    ReportPass pass(f.analyser);
    AddCheckError(f.analyser, nullptr, 0, u"X", u"E", u"line");
    AddCheckError(f.analyser, nullptr, 0, u"X", u"E", u"line");
  }
  EXPECT_EQ(f.analyser.TableCheckModules->RowCount(), 1);
  EXPECT_EQ(f.analyser.ErrorCount, 2);
  EXPECT_EQ(f.analyser.NewErrorCount, 1);
}

// No pass is open here, so each report reaches the table at once. A report with the same place,
// error and variable finds its old row; a changed source line replaces the String cell and counts
// as new, while an unchanged one does not.
TEST_F(ErrorTable, KnownRowKeepsPlaceAndMomentOnlyStringFollows) {
  AddCheckError(f.analyser, nullptr, 0, u"A", u"E", u"old");
  AddCheckError(f.analyser, nullptr, 0, u"B", u"E", u"b");
  ValueTreeRow* table = f.analyser.TableCheckModules;
  // Row 1 is A, because B was inserted above it. The moment is noted before the repeats, to be
  // compared with the one left afterwards.
  const Type64 moment = (*table->rows)[1]->GetL(names::MomentDiscovery);
  // Set back to zero so that the next two expectations count only the repeated reports of A.
  f.analyser.NewErrorCount = 0;
  AddCheckError(f.analyser, nullptr, 0, u"A", u"E", u"old");
  EXPECT_EQ(f.analyser.NewErrorCount, 0) << "an unchanged line changes nothing";
  AddCheckError(f.analyser, nullptr, 0, u"A", u"E", u"new");
  EXPECT_EQ(f.analyser.NewErrorCount, 1);
  EXPECT_EQ(f.Column(u"Variable"), Strings({"B", "A"})) << "newest first, the known row stays second";
  EXPECT_EQ(f.Column(u"String"), Strings({"b", "new"}));
  EXPECT_EQ((*table->rows)[1]->GetL(names::MomentDiscovery), moment);
  // A was reported three times by now, yet its count remains 1.
  EXPECT_EQ((*table->rows)[1]->GetL(names::CountErrors), 1);
}

TEST_F(ErrorTable, MovedLineIsANewRowAndAPassInsertsNewestFirst) {
  ValueTreeRow* fn = f.Item(u"CommonModule", u"Tools");
  fn->SetPropertyNumber(u"LineNumber", 10);
  f.analyser.CurrentFunctionRow = fn;
  AddCheckError(f.analyser, nullptr, 0, u"X", u"E", u"");
  fn->SetPropertyNumber(u"LineNumber", 12);
  {
    ReportPass pass(f.analyser);
    AddCheckError(f.analyser, nullptr, 0, u"X", u"E", u"");
    AddCheckError(f.analyser, nullptr, 0, u"Y", u"E", u"");
    EXPECT_EQ(f.analyser.TableCheckModules->RowCount(), 1) << "a pass adds its rows at its end";
  }
  // Y was reported after X within the pass and still ends up above it, so rows collected in a pass
  // keep the same newest-first order as rows added singly.
  EXPECT_EQ(f.Errors(), Strings({"E|Y|12", "E|X|12", "E|X|10"}));
}

TEST_F(ErrorTable, LineAndStringComeFromTheLineStarts) {
  Array* text = NewArray();
  for (int64_t id : {wid::If, wid::Digit1, wid::Then, wid::Digit2, wid::Semicolon, wid::EndIf}) text->values.Add(id);
  Array* starts = NewArray();
  starts->values.Add(3);  // line 2 begins at "2"
  starts->values.Add(5);  // line 3 at "EndIf"
  f.analyser.CurrentLineStarts = starts;
  AddCheckError(f.analyser, text, 0, u"a", u"E", u"");
  AddCheckError(f.analyser, text, 4, u"b", u"E", u"");
  AddCheckError(f.analyser, text, 5, u"c", u"E", u"");
  EXPECT_EQ(f.Errors(), Strings({"E|c|2", "E|b|1", "E|a|0"}));
  // An empty source line was passed, so the text is put together from the words of the line around
  // the position.
  EXPECT_EQ(f.Column(u"String"), Strings({"EndIf", "2;", "If 1 Then"}));
  // The test frees both arrays itself. The analyser outlives them until the fixture is destroyed,
  // so its pointer to the starts is cleared first.
  f.analyser.CurrentLineStarts = nullptr;
  FreeArray(text);
  FreeArray(starts);
}

// ---- Handler exemptions and module reports ----

struct HandlerCase {
  const char* what;
  const char16_t* kind;
  // The group decides which module of the object is meant: "Functions" is the object module,
  // "Manager" the manager module.
  const char16_t* group;
  const char16_t* name;
  bool reported;
};

// The functions are neither exported nor called, so only the exemption for handlers can keep them
// from being reported. It depends on the kind and the group together: ProcessingPosting is
// reported in a document's manager module, and OnStart in an ordinary common module.
TEST(ModuleReports, HandlersOfTheModuleKindAreNeverUnused) {
  const HandlerCase cases[] = {
      {"catalog object handler", u"Catalog", u"Functions", u"BeforeWrite", false},
      {"catalog object non-handler", u"Catalog", u"Functions", u"Helper", true},
      {"manager form handler", u"Report", u"Manager", u"FormGetProcessing", false},
      {"document handler in the manager is no handler", u"Document", u"Manager", u"ProcessingPosting", true},
      {"common module event", u"CommonModule", u"Functions", u"OnStart", true},
      {"register object handler", u"InformationRegister", u"Functions", u"OnWrite", false},
  };
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.what);
    CheckFixture f;
    f.analyser.CheckUnusedFunctions = 1;
    f.Module(f.Item(c.kind, u"Obj"), u"Procedure " + AStr(c.name) + u"()\nEndProcedure", c.group);
    f.CheckAll();
    // The module has a single function and only the check for unused functions is switched on, so
    // the count alone tells whether the name was exempt.
    EXPECT_EQ(f.Errors().size(), c.reported ? 1u : 0u);
  }
  // The kind and the function name are those of the reported case above; only the module's name
  // differs, and that is enough to make OnStart a handler.
  CheckFixture app;
  app.analyser.CheckUnusedFunctions = 1;
  app.Module(app.Item(u"CommonModule", u"OrdinaryApplicationModule"), u"Procedure OnStart()\nEndProcedure");
  app.CheckAll();
  EXPECT_TRUE(app.Errors().empty()) << "OnStart of the application module is its event";
}

// A command's module has its own handler, CommandProcessing, which must not be reported as unused.
// For the form, the listed names are checked against its functions: OnOpen is defined, Missing is
// not, and Exported is reported although it is defined, since it carries Export.
TEST(ModuleReports, CommandModuleAndFormEvents) {
  CheckFixture f;
  f.analyser.CheckUnusedFunctions = 1;
  ValueTreeRow* item = f.Item(u"Catalog", u"Goods");
  ValueTreeRow* command = f.Child(f.Child(item, u"Commands", u"Commands"), u"Command", u"Print");
  f.Module(command, u"Procedure CommandProcessing(P)\nEndProcedure");
  ValueTreeRow* form = f.Child(f.Child(item, u"Forms", u"Forms"), u"Form", u"ItemForm");
  // One handler name per line. Being listed also keeps OnOpen from being reported as unused,
  // although nothing in the module calls it.
  f.analyser.SetPropertyText(form, u"FormEnents", u"OnOpen\r\nMissing\r\nExported");
  f.Module(form, u"Procedure OnOpen(C)\nEndProcedure\nProcedure Exported() Export\nEndProcedure");
  f.CheckAll();
  EXPECT_EQ(Sorted(f.Errors()), Sorted({"Not defined event handler|Missing|0", "Not defined event handler|Exported|0"}));
  // The location holds the path below the catalog item, and the type in the next line is that of
  // the item, not of the form.
  EXPECT_EQ(f.Column(u"Location"), Strings({"Forms.ItemForm.Functions", "Forms.ItemForm.Functions"}));
  EXPECT_EQ(f.Column(u"Type"), Strings({"Catalog", "Catalog"}));
}

TEST(ModuleReports, UnusedModuleVariableAndItsMarksRestored) {
  CheckFixture f;
  f.analyser.CheckUnusedVariables = 1;
  ValueTreeRow* module =
      f.Module(f.Item(u"CommonModule", u"Tools"), u"Var Used;\nVar Idle;\nProcedure P() Export\n  Message(Used);\nEndProcedure");
  f.CheckAll();
  EXPECT_EQ(f.Errors(), Strings({"Module variable not used|Idle|0"}));
  const Array* vars = GetPropertyWordArray(module, u"VariablesModule");
  // The loop reads through this pointer, so the test has to stop here if the list is absent.
  ASSERT_NE(vars, nullptr);
  // After the checks the list must hold plain positive word ids again, including the one for Idle,
  // which was reported.
  for (int64_t i = 0; i < vars->values.count; ++i) EXPECT_GT(vars->values.items[i], 0);
}

// Export variables that another module sees: an ordinary form those of its object's module (not
// of the manager module), every module those of the application module.
TEST(ModuleReports, ExportVariablesSeenFromAnotherModule) {
  // Each case changes only where Shared is exported. The third keeps the document's export in the
  // manager module, which the second has shown to be invisible to the form, so the silence can
  // come from the application module alone.
  const struct {
    const char* what;
    const char16_t* group;  // the module of the document that exports Shared
    const char16_t* application;
    Strings errors;
  } cases[] = {
      {"the object module's export is the form's", u"Functions", u"", {}},
      {"the manager module's export is not", u"Manager", u"", {"Variable is not used|Shared|1"}},
      {"the application module's export is everyone's", u"Manager", u"Var Shared Export;\nProcedure OnStart()\nEndProcedure",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckFixture f;
    f.analyser.CheckUnusedVariables = 1;
    ValueTreeRow* item = f.Item(u"Document", u"Sale");
    // This module assigns and also reads Shared, so it gives no report of its own and whatever is
    // reported comes from the form.
    f.Module(item, u"Var Shared Export;\nProcedure Posting(Cancel) Export\n  Shared = Cancel;\n  Message(Shared);\nEndProcedure",
             c.group);
    ValueTreeRow* form = f.Child(f.Child(item, u"Forms", u"Forms"), u"Form", u"DocumentForm");
    f.analyser.SetPropertyText(form, u"FormType", u"Moderate");
    f.Module(form, u"Procedure Fill() Export\n  Shared = 1;\nEndProcedure");
    // An empty text means the configuration has no application module at all, rather than one
    // without variables.
    if (*c.application != u'\0') f.Module(f.Item(u"CommonModule", u"OrdinaryApplicationModule"), c.application);
    f.CheckAll();
    EXPECT_EQ(f.Errors(), c.errors);
  }
}

// The variable is declared as value and read as Value, the procedure is defined as count and
// called as COUNT. With both switches on, a comparison that minds letter case would report each of
// them as unused.
TEST(ModuleReports, NamesMatchWhateverTheirLetterCase) {
  CheckFixture f;
  f.analyser.CheckUnusedVariables = 1;
  f.analyser.CheckUnusedFunctions = 1;
  f.Module(f.Item(u"CommonModule", u"Tools"),
           u"Var value;\nProcedure count()\nEndProcedure\nProcedure P() Export\n  Message(Value);\n  COUNT();\nEndProcedure");
  f.CheckAll();
  EXPECT_TRUE(f.Errors().empty()) << ::testing::PrintToString(f.Errors());
}

// ---- C++ variables ----

struct CppCase {
  const char* what;
  const char16_t* body;
  Strings errors;
};

// Deleting a pointer is not a use: "new then deleted" loses the report on the missing delete but
// keeps "Variable is not used". Returning the pointer settles both. In the case with many siblings
// the eleventh block declares a just as the first does, and only the block nested inside it may
// count as a repeat.
TEST(CppVariables, TableOfCases) {
  const CppCase cases[] = {
      {"unused int", u"void F() {\n  int n = 0;\n}", {"Variable is not used|n|1"}},
      {"new never deleted", u"void F() {\n  T * p = new T;\n}",
       {"Variable is not used|p|1", "Variable was created but not deleted|p|1"}},
      {"new then deleted", u"void F() {\n  T * p = new T;\n  delete p;\n}", {"Variable is not used|p|1"}},
      {"new then returned", u"T * F() {\n  T * p = new T;\n  return p;\n}", {}},
      {"sibling blocks are not nested",
       u"void F() {\n  {\n    int a = 1;\n    g(a);\n  }\n  {\n    int a = 2;\n    g(a);\n  }\n}", {}},
      {"tenth sibling is no child of the first",
       u"void F() {\n {int a=1;g(a);}{int b=1;g(b);}{int c=1;g(c);}{int d=1;g(d);}{int e=1;g(e);}\n"
       u" {int f=1;g(f);}{int h=1;g(h);}{int i=1;g(i);}{int j=1;g(j);}{int k=1;g(k);}\n"
       u" {int a=1;g(a);{int a=3;g(a);}}\n}",
       {"Repeat ad in block|a|1", "Variable is not used|a|1"}},
      {"redeclared in an enclosed block", u"void F() {\n  int a = 1;\n  {\n    int a = 2;\n    g(a);\n  }\n  g(a);\n}",
       {"Repeat ad in block|a|1"}},
      {"reference parameter assigned", u"void F(int & r) {\n  r = 1;\n}", {}},
  };
  for (const CppCase& c : cases) {
    SCOPED_TRACE(c.what);
    CheckFixture f;
    f.analyser.CheckUnusedVariables = 1;
    f.analyser.CheckFunctionParameters = 1;
    // A new item for each case, marked as C++ by its Extension, unlike the 1C modules above which
    // have none.
    ValueTreeRow* item = f.Item(u"ExternalModule", u"Unit1");
    f.analyser.SetPropertyText(item, u"Extension", u"cpp");
    f.Module(item, c.body, u"Functions", 3);
    f.CheckAll();
    EXPECT_EQ(Sorted(f.Errors()), Sorted(c.errors));
  }
}

// Only the members of TForm, the last class row, are compared with the names in the function. The
// variable other is a member of TOther alone, and other2 in TForm's list is a different name, so
// it goes unreported.
TEST(CppVariables, NamesOfTheLastClassMembersAreHidden) {
  CheckFixture f;
  ValueTreeRow* item = f.Item(u"ExternalModule", u"Unit1");
  f.analyser.SetPropertyText(item, u"Extension", u"cpp");
  ValueTreeRow* classes = f.Child(item, u"Classes", u"Classes");
  ValueTreeRow* first = f.Child(classes, u"Class", u"TOther");
  f.analyser.SetPropertyText(first, u"VariablesModule", u"other");
  ValueTreeRow* last = f.Child(classes, u"Class", u"TForm");
  f.analyser.SetPropertyText(last, u"VariablesModule", u"secret\r\nother2");
  f.analyser.SetPropertyText(last, u"VariablesModuleExport", u"zeta");
  f.analyser.CheckFunctionParameters = 1;
  f.Module(item, u"void TForm::Run(int secret) { int zeta = 1; int other = 2; g(zeta, secret, other); }",
           u"Functions", 3);
  f.CheckAll();
  EXPECT_EQ(Sorted(f.Errors()), Sorted({"Parameter intersects with a class property|secret|1",
                                        "Variable intersects with a class property|zeta|1"}));
  // For these two errors the String column holds the access of the hidden member and not the
  // source line: secret comes from VariablesModule, zeta from VariablesModuleExport.
  EXPECT_EQ(Sorted(f.Column(u"String")), Sorted({"private", "public"}));
}

// A block's path joins its numbers with dashes. A block encloses itself and whatever continues its
// path after a dash, and the empty path encloses everything. "1-23" begins with the characters of
// "1-2" but is a later sibling, so comparing bare prefixes would be wrong.
TEST(CppVariables, BlockEnclosesComparesWholeElements) {
  EXPECT_TRUE(BlockEncloses(u"1-2", u"1-2"));
  EXPECT_TRUE(BlockEncloses(u"1-2", u"1-2-1"));
  EXPECT_TRUE(BlockEncloses(u"", u"1"));
  EXPECT_FALSE(BlockEncloses(u"1-2", u"1-23"));
  EXPECT_FALSE(BlockEncloses(u"1-2-1", u"1-2"));
}

// ---- Metadata references ----

TEST(MetadataReferences, KnownAndMissingObjects) {
  // Cases with an empty text are no references to an object: Find, CreateSet and AllRefsType are
  // methods called on the collection, and in Y.Catalogs.Goods the name Catalogs is a member of Y.
  // The others are reported as written, except that PredefinedValue gets "Metadata." in front of
  // the first two parts of its string.
  const struct {
    const char16_t* code;
    const char* missing;  // expected report without Goods in the table ("" none either way)
  } cases[] = {
      {u"X = Catalogs.Goods;", "No in configuration metadata|Catalogs.Goods|2"},
      {u"X = Metadata.Catalogs.Goods;", "No in configuration metadata|Metadata.Catalogs.Goods|2"},
      {u"X = PredefinedValue(\"Catalog.Goods.EmptyRef\");", "No in configuration metadata|Metadata.Catalog.Goods|2"},
      {u"X = Type(\"CatalogRef.Goods\");", "No in configuration metadata|CatalogRef.Goods|2"},
      {u"X = Type(\"ПланСчетовСсылка.Goods\");", "No in configuration metadata|ПланСчетовСсылка.Goods|2"},
      {u"X = Metadata.Catalogs.Find(1);", ""},
      {u"X = Constants.CreateSet();", ""},
      {u"X = Catalogs.AllRefsType();", ""},
      {u"X = Y.Catalogs.Goods;", ""},
  };
  // Each code runs without Goods and then with it. The second round shows that a report is due to
  // the missing row and not to the form of the expression.
  for (bool present : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(AStrToUtf8(c.code) + (present ? " (present)" : ""));
      CheckFixture f;
      f.analyser.CheckMissingConfigurationMetadata = 1;
      f.Module(f.Item(u"CommonModule", u"Tools"), u"Procedure P() Export\n  " + AStr(c.code) + u"\nEndProcedure");
      // The metadata table as a dump would give it; BuildTableMetadata keeps it without a dump
      // folder only when filled afterwards, so the driver runs with the switch read directly.
      CollectModuleRows(f.analyser, true);
      f.analyser.PrepareCheckSettings();
      // Emptied after the settings are prepared and before the rows are added by hand, so that the
      // table holds nothing but what this test puts in.
      f.analyser.PrepareAnalyserTable(u"TableMetadata", true);
      if (present) {
        // The second kind is there for the Russian spelling, which has to be matched to
        // ChartOfAccounts before Goods can be found.
        for (const char16_t* kind : {u"Catalog", u"ChartOfAccounts"}) {
          ValueTreeRow* row = f.analyser.TableMetadata->AddRow(-1);
          // String holds the singular form, as in "Catalog.Goods", and LinesMn the plural one,
          // "Catalogs.Goods", so that both ways of writing a reference find the object.
          row->SetSByName(u"String", AStr(kind) + u".Goods");
          row->SetSByName(u"LinesMn", AStr(kind) + u"s.Goods");
        }
      }
      ValueTreeRow* module = static_cast<ValueTreeRow*>(f.analyser.ModuleRows->values.GetV(0));
      ValueTreeRow* fn = (*module->rows)[0];
      f.analyser.CurrentFunctionRow = fn;
      // Has to come before the next two lines, which read the cells for the line starts and the
      // clean code from the same function row. The current function row is set as well, so that
      // reports get the line within the module.
      BuildCleanCode(f.analyser, fn, false);
      f.analyser.CurrentLineStarts = ArrayInCell(fn, names::MPS);
      CheckMetadataReferences(f.analyser, ArrayInCell(fn, names::CleanCode));
      const Strings expected = present || *c.missing == '\0' ? Strings{} : Strings{c.missing};
      EXPECT_EQ(f.Errors(), expected);
    }
  }
}

// ---- External module calls ----

TEST(ExternalModuleCalls, CallsAndPropertiesThroughASubstitutionVariable) {
  // Proc stands for the module MyProcessing. Run needs two arguments and takes a third, so calls
  // with two or three pass, and the message gives the number found against the bound broken, as in
  // "1<2" or "4>3". F(2, 3) and "a,b" are one argument each. Other is not mapped to a module, and
  // a name within a string is no access.
  const struct {
    const char16_t* code;
    const char* error;  // "" for none
  } cases[] = {
      {u"Proc.Run(1, 2);", ""},
      {u"Proc.Run(1, F(2, 3), \"a,b\");", ""},
      {u"Proc.Run(1);", "Function must be called with a large number of parameters (1<2)|Proc.Run|2"},
      {u"Proc.Run(1, 2, 3, 4);", "Function should be called with fewer parameters (4>3)|Proc.Run|2"},
      {u"Proc.One(1, 2);", "Function should be called with fewer parameters (2>1)|Proc.One|2"},
      {u"Proc.One();", "Function must be called with a large number of parameters (0<1)|Proc.One|2"},
      {u"Proc.Missing();", "In external module MyProcessing No function with that name|Proc.Missing|2"},
      {u"Proc.Internal();", "In external module MyProcessing This Function not export|Proc.Internal|2"},
      {u"X = Proc.Title;", ""},
      {u"X = Proc.Shared;", ""},
      {u"X = Proc.Unknown;", "In external module does not have a props/export variable with this name|Proc.Unknown|2"},
      {u"X = Other.Unknown;", ""},
      {u"X = \"Proc.Unknown\";", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.code));
    CheckFixture f;
    ValueTreeRow* external = f.Item(u"ExternalModule", u"MyProcessing");
    // Provides one name for each outcome: Shared as an exported variable, Run with an optional
    // parameter, Internal without Export, and One with exactly one parameter.
    f.Module(external,
             u"Var Shared Export;\nFunction Run(A, B, C = 1) Export\n  Return A;\nEndFunction\n"
             u"Function Internal()\nEndFunction\nFunction One(A) Export\nEndFunction");
    // Title is no variable of the module; it is accepted because it stands in this list of
    // attributes, one to a line.
    f.analyser.SetPropertyText(external, u"Attributes", u"Title\r\nCode");
    f.analyser.SetParameterValueAndMark(u"SubstitutionVariableModule", u"Proc->MyProcessing", 1);
    f.Module(f.Item(u"CommonModule", u"Tools"), u"Procedure P(X) Export\n  " + AStr(c.code) + u"\nEndProcedure");
    f.CheckAll();
    Strings errors;
    for (const std::string& e : f.Errors()) {
      // CheckAll may report other findings on these modules. Only messages with one of the two
      // phrases that the expected errors contain are kept, so a new message of this check needs
      // one of them too or it would go unnoticed here.
      if (e.find("external module") != std::string::npos || e.find("called with") != std::string::npos) errors.push_back(e);
    }
    EXPECT_EQ(errors, *c.error == '\0' ? Strings{} : Strings{c.error});
  }
}

// ---- First lines ----

TEST(FirstLines, DeviationsAgainstTheFirstObject) {
  CheckFixture f;
  f.analyser.SetParameterValueAndMark(u"CheckMatchFirstLinesFunctions", u"Document.Object.Post=2", 1);
  const char16_t* reference = u"Procedure Post()\n  A = 1;\n  B = 2;\n  C = 3;\nEndProcedure";
  f.Module(f.Item(u"Document", u"D1"), reference);
  f.Module(f.Item(u"Document", u"D2"), u"Procedure Post()\n  A = 1;\n  B = 2;\n  Z = 9;\nEndProcedure");
  f.Module(f.Item(u"Document", u"D3"), u"Procedure Post()\n  A = 5;\nEndProcedure");
  f.Module(f.Item(u"Document", u"D4"), u"Procedure Post()\n  A = 1;\nEndProcedure");
  f.Module(f.Item(u"Document", u"D5"), u"Procedure Other()\nEndProcedure");
  // Called directly instead of through CheckAll, so the table holds the reports of this check
  // only.
  CheckFirstLinesOfFunctions(f.analyser);
  EXPECT_EQ(Sorted(f.Errors()), Sorted({"Deviation at the beginning of the function|5|2",
                                        "Deviation at the beginning of the function|EndProcedure|3"}))
      << "D2 differs after the compared lines, D4 is shorter, D5 lacks the function (limit 3)";
  EXPECT_EQ(f.Column(u"Location"), Strings({"Functions.Post", "Functions.Post"}));
}

// D2 lacks Post and is reported because the rule asks for one line; with 2 lines, as in the test
// above, the missing function in D5 gives no report. The other two items, one without the expected
// parts and one with a kind that has no objects here, are passed over without a message.
TEST(FirstLines, MissingFunctionReportedOnlyForOneLine) {
  CheckFixture f;
  f.analyser.SetParameterValueAndMark(u"CheckMatchFirstLinesFunctions", u"Document.Object.Post=1,Bad.Rule,Nope.Object.X=1", 1);
  f.Module(f.Item(u"Document", u"D1"), u"Procedure Post()\n  A = 1;\nEndProcedure");
  f.Module(f.Item(u"Document", u"D2"), u"Procedure Other()\nEndProcedure");
  CheckFirstLinesOfFunctions(f.analyser);
  EXPECT_EQ(f.Errors(), Strings({"No function in the module||0"}));
}

// ---- Variables table and call arguments ----

TEST(VariablesTable, UsedAndUnusedLocals) {
  CheckFixture f;
  ValueTreeRow* module = f.Module(f.Item(u"CommonModule", u"Tools"),
                                  u"Function F()\n  A = 1;\n  B = 2;\n  Return A + A;\nEndFunction");
  ValueTreeRow* table = BuildVariablesTable(f.analyser, (*module->rows)[0]);
  // The row count has to stop the test if it is wrong, since the lines below index both rows
  // directly.
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ((*table->rows)[0]->GetS(names::Name), u"A");
  EXPECT_EQ((*table->rows)[0]->GetL(names::Used), 1);
  EXPECT_EQ((*table->rows)[0]->GetSByName(u"Occurrences"), u"3");
  EXPECT_EQ((*table->rows)[1]->GetS(names::Name), u"B");
  EXPECT_EQ((*table->rows)[1]->GetL(names::Used), 0);
  // The table is built for the caller, who has to delete it.
  DeleteObject1C(table);
}

// The call has three arguments: Name, G(1, 2) and the string. Counting every comma would give
// five.
TEST(CallArguments, CommasInsideBracketsAndStringsDoNotCount) {
  CheckFixture f;
  ValueTreeRow* module = f.Module(f.Item(u"CommonModule", u"Tools"),
                                  u"Procedure P()\n  Call(Name, G(1, 2), \"a,b\");\nEndProcedure");
  ValueTreeRow* fn = (*module->rows)[0];
  BuildCleanCode(f.analyser, fn, false);
  const Array* clean = ArrayInCell(fn, names::CleanCode);
  int64_t open = -1;
  for (int64_t i = 0; i < clean->values.count && open < 0; ++i) {
    // The head "P()" has an opening parenthesis of its own among the first words; the bound on i
    // passes over it so that the one after Call is found.
    if (clean->values.items[i] == wid::OpenParen && i > 3) open = i;
  }
  // Without a match open stays at -1 and counting would begin at the start of the text, which is a
  // different case.
  ASSERT_GT(open, 0);
  EXPECT_EQ(CountCallArguments(clean, open + 1), 3);
  // From the start of the text, all commas lie inside parentheses or the string, so nothing
  // separates arguments and the result is 1.
  EXPECT_EQ(CountCallArguments(clean, 0), 1);
}

// ---- Include table ----

// A C++ item as the source reader lays it out: the text before the first function in the
// "BeginModule" row of its "Functions" group, its header under "Files", its classes.
void SetCppText(CheckFixture& f, ValueTreeRow* row, AStrView text) {
  const StringList lines = testing::SplitLines(text);
  // The array is not freed here, since the row keeps it as its TextWords cell, where the include
  // table reads it.
  Array* words = NewArray();
  int64_t last = static_cast<int64_t>(lines.size());
  // Lines are numbered from 1 with the last one included, so the number of lines is also the last
  // line.
  TokenizeLines(f.analyser, words, lines, 1, last, kCppSourceModule);
  row->SetO(names::TextWords, words);
}

// The header is named after the item, which lets an include of "Unit2.h" lead to the item Unit2.
// The source head and the header are kept apart because the table lists their includes in separate
// columns.
ValueTreeRow* CppItem(CheckFixture& f, AStrView name, AStrView cppHead, AStrView header, AStrView cls) {
  ValueTreeRow* item = f.Item(u"ExternalModule", name);
  ValueTreeRow* begin = f.Child(f.Child(item, u"Functions", u"Functions"), u"Procedure", u"BeginModule");
  SetCppText(f, begin, cppHead);
  ValueTreeRow* file = f.Child(f.Child(item, u"Files", u"Files"), u"File", AStr(name) + u".h");
  SetCppText(f, FindOrAddChildById(f.analyser, file, wid::Content), header);
  f.Child(f.Child(item, u"Classes", u"Classes"), u"Class", cls);
  return item;
}

// From Unit1 the header leads to Base, Base's header to Unit2, and Unit2 back to Unit1, which is
// already listed, so the walk ends. Unit2 is also included by Unit1's source but gets no second
// row. vcl.h and Form1.cpp have no item here: they appear in the cell of includes without a row of
// their own.
TEST(IncludeTable, LocalHeadersFollowedAndCyclesEnd) {
  CheckFixture f;
  ValueTreeRow* unit1 = CppItem(f, u"Unit1",
                                u"#include <vcl.h>\n#include \"Unit2.h\"\n// #include \"Hidden.h\"\n"
                                u"/* #include \"Old.h\" */\nUSEFORM(\"Form1.cpp\", Form1);\n# include \"Spaced.h\"\n",
                                u"#include \"Base.h\"\n", u"TUnit1");
  CppItem(f, u"Unit2", u"#include \"Unit1.h\"\n", u"", u"TUnit2");
  CppItem(f, u"Base", u"", u"#include \"Unit2.h\"\n", u"TBase");
  // Exists as an item on purpose: if the commented include were taken for a real one, a row for
  // Hidden would appear.
  CppItem(f, u"Hidden", u"", u"", u"THidden");
  ValueTreeRow* table = BuildIncludeTable(f.analyser, unit1);
  std::vector<std::string> rows;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    rows.push_back(AStrToUtf8(row->GetSByName(u"ModuleName") + u"|" + row->GetSByName(u"IncludeInCpp") + u"|" +
                              row->GetSByName(u"IncludeInH") + u"|" + row->GetSByName(u"Classes")));
  }
  // The texts have been copied into rows, so the table can go before the comparison.
  DeleteObject1C(table);
  EXPECT_EQ(rows, Strings({"Unit1|vcl.h\n\"Unit2.h\"\n\"Form1.cpp\"|\"Base.h\"|TUnit1",
                           "Base||\"Unit2.h\"|TBase", "Unit2|\"Unit1.h\"||TUnit2"}))
      << "the header's includes first, each module once, Form1 and commented or spaced includes unknown";
}

}  // namespace
}  // namespace kovra
