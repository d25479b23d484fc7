// The module parsers: a written 1C module, C++ source and header parsed by a fresh analyser and
// compared row by row; the edge cases of both parsers as rows of a table; and seeded random
// texts cut from the parsers' own tokens, which must end and give their text back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analyser/analyser_test_helpers.h"
#include "analyser/cpp_parser.h"
#include "analyser/module_parser.h"
#include "runtime/message_log.h"
#include "runtime/string_list.h"
#include "support/temp_folder.h"
#include "words/tokenizer.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Cuts at line feeds only and keeps empty pieces: a text with n line feeds gives n + 1 lines, so
// "a\n" becomes "a" and "". An empty text gives one empty line, not an empty list.
StringList LinesOf(AStrView text) {
  StringList lines;
  size_t from = 0;
  for (size_t at = text.find(u'\n'); at != AStrView::npos; at = text.find(u'\n', from)) {
    lines.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  lines.emplace_back(text.substr(from));
  return lines;
}

StringList FixtureLines(const std::string& name) {
  TextDocument document;
  document.Read(Utf8ToAStr(FixturePath(name)));
  return document.lines;
}

AStr Property(ClassRMT& analyser, const ValueTreeRow* row, AStrView key) {
  return analyser.GetFromPropertyStructureString(row, key);
}

// One row as "Type Name@Line", then " p=" and the parameters (a default value marked "-"),
// " e" when exported, " b=" and the word at the body start, " d=" the directive and " c=" the
// class. The 1C body start counts in the row's text, the C++ one in the whole text.
AStr Summary(ClassRMT& analyser, const ValueTreeRow* row, const Array* whole) {
  AStr text = row->GetSByName(u"Type") + u" " + row->GetSByName(u"Name") + u"@" + Property(analyser, row, u"LineNumber");
  if (const Array* parameters = GetPropertyWordArray(row, u"ParametersFunction")) {
    text += u" p=";
    for (int64_t i = 0; i < parameters->values.count; ++i) {
      const int64_t id = parameters->values.items[i];
      if (i > 0) text += u",";
      // A parameter with a default value is stored as the negated word id, so the sign gives the
      // "-" and has to be taken off before the lookup.
      text += (id < 0 ? u"-" : u"") + analyser.GetWordText(id < 0 ? -id : id);
    }
  }
  if (Property(analyser, row, u"Export") == u"1") text += u" e";
  const Type64 body = GetPropertyValueRaw(row, StrToType64(u"BeginningBodyFunction"));
  // The body start is stored as a negated word index: a stored -12 means word 12, hence the -body
  // below. Zero means that no body start is there, so " b=" is left out; the rows Area and
  // EndModule of a 1C module show this.
  if (body != 0) {
    const Array* words = whole != nullptr ? whole : CellArray(row, u"TextWords");
    text += u" b=" + analyser.GetWordText(words->values.GetL(-body));
  }
  if (const AStr directive = Property(analyser, row, u"Directive"); !directive.empty()) text += u" d=" + directive;
  if (const AStr cls = Property(analyser, row, u"Class"); !cls.empty()) text += u" c=" + cls;
  return text;
}

std::vector<AStr> Summaries(ClassRMT& analyser, const ValueTreeRow* group, const Array* whole = nullptr) {
  std::vector<AStr> rows;
  for (int64_t i = 0; i < group->RowCount(); ++i) rows.push_back(Summary(analyser, ChildAt(group, i), whole));
  return rows;
}

// No separator is put between the rows, so their line breaks have to be in the row texts; a word
// lost or taken twice at a border shows when the result is compared with the module.
AStr JoinedRowTexts(const ClassRMT& analyser, const ValueTreeRow* group) {
  AStr text;
  for (int64_t i = 0; i < group->RowCount(); ++i) text += WordsText(analyser, CellArray(ChildAt(group, i), u"TextWords"));
  return text;
}

AStr FirstLine(const ClassRMT& analyser, const ValueTreeRow* row) {
  const AStr text = WordsText(analyser, CellArray(row, u"TextWords"));
  // Without a line break find gives npos, and substr then returns the whole text; a row with no
  // words gives an empty line.
  return text.substr(0, text.find(u"\r\n"));
}

// The log lines added since the mark.
std::vector<AStr> LogSince(int64_t mark) {
  std::vector<AStr> lines;
  for (int64_t i = mark; i < LogCount(); ++i) {
    const AStr line = LogLine(i);
    // Drops what stands before the message, up to and including the four characters ") - ", so the
    // expected texts hold the message alone. A line without that mark is kept whole.
    const size_t at = line.find(u") - ");
    lines.push_back(at == AStr::npos ? line : line.substr(at + 4));
  }
  return lines;
}

// The whole word text of lines, as the parsers receive it.
Array* Tokenised(ClassRMT& analyser, const StringList& lines, int mode) {
  // The caller frees this array. The mode has to fit the kind of module parsed, because body
  // starts are looked up in it by index and other word borders would move them.
  Array* words = NewArray();
  int64_t last = 0;
  TokenizeLines(analyser, words, lines, 1, last, mode);
  return words;
}

}  // namespace

TEST(ParseModuleText, WrittenModuleGivesItsRowsAndItsTextBack) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* owner = OwnerRow(*analyser, u"Goods");
  const StringList lines = FixtureLines("module.bsl");
  ASSERT_EQ(lines.size(), 28u);
  const int64_t mark = LogCount();
  int64_t lastLine = 0;

  // The result counts the Procedure and Function rows, BeginModule and EndModule among them, but
  // not the directives: 8 rows are made here, and Area and EndRegion are not counted, which leaves
  // 6.
  EXPECT_EQ(ParseModuleText(*analyser, owner, lines, 1, lastLine, 0, u"Functions"), 6);
  EXPECT_EQ(lastLine, 28);
  EXPECT_EQ(analyser->LinesRead, 28);
  ASSERT_EQ(owner->RowCount(), 1);
  const ValueTreeRow* group = ChildAt(owner, 0);
  EXPECT_EQ(group->GetSByName(u"Type"), u"Functions");
  EXPECT_EQ(group->GetSByName(u"Presentation"), u"Functions");
  EXPECT_EQ(analyser->GetWordText(group->GetLByName(u"IdName")), u"Functions");

  struct Expected {
    AStr summary;
    AStr firstLine;
  };
  const std::vector<Expected> expected = {
      {u"Procedure BeginModule@1", u"// Module of the test"},
      {u"Procedure Fill@5 p=Source,-Target e b=Text d=AtServer", u"// Comment over the first routine"},
      {u"Area Internal@15", u"#Area Internal"},
      {u"Function Total@17 p=A,B b=Return", u"Function Total(A, B)"},
      {u"Procedure Unfinished@21 b=Flag", u"Procedure Unfinished()"},
      {u"Function Next@24 e b=Return", u"Function Next() Export"},
      {u"EndRegion @28", u"#EndRegion"},
      {u"Procedure EndModule@28", u""},
  };
  const std::vector<AStr> rows = Summaries(*analyser, group);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], expected[i].summary) << i;
    EXPECT_EQ(FirstLine(*analyser, ChildAt(group, static_cast<int64_t>(i))), expected[i].firstLine) << i;
  }
  EXPECT_EQ(ChildAt(group, 2)->GetLByName(u"IdName"), analyser->GetWordId(u"Internal"));
  EXPECT_EQ(ChildAt(group, 6)->GetLByName(u"IdName"), 0);

  // The unterminated routine keeps the keyword that ends it; the rest is the module exactly.
  const AStr unfinished = WordsText(*analyser, CellArray(ChildAt(group, 4), u"TextWords"));
  EXPECT_TRUE(unfinished.ends_with(u"\r\n\r\nFunction")) << unfinished.size();
  AStr module = JoinStrings(lines, u"\r\n");
  // The keyword Function that ends the unterminated routine is in that row and again at the start
  // of the next one. The rows are joined without a separator, so the module text gets the same
  // doubling before the comparison; 8 is the length of "Function".
  module.replace(module.find(u"Function Next"), 8, u"FunctionFunction");
  EXPECT_EQ(JoinedRowTexts(*analyser, group), module);

  // The multi-line string holds "//" and "Procedure" as plain text.
  EXPECT_NE(WordsText(*analyser, CellArray(ChildAt(group, 1), u"TextWords")).find(u"|Procedure inside the string\";"),
            AStr::npos);
  // The module's variables are the group's, not the owner's.
  EXPECT_EQ(Property(*analyser, group, u"VariablesModule"), u"Cache\r\nFlag\r\n");
  EXPECT_EQ(Property(*analyser, group, u"VariablesModuleExport"), u"Counter\r\n");
  EXPECT_EQ(Property(*analyser, owner, u"VariablesModule"), u"");
  EXPECT_TRUE(LogSince(mark).empty());

  // A second parse replaces the rows of the same group, and its variables: none are declared now.
  const std::vector<AStr> second = {u"Procedure A()", u"EndProcedure"};
  // lastLine is started again for each parse, while LinesRead goes on adding: 28 and 2 give the 30
  // checked at the end.
  lastLine = 0;
  EXPECT_EQ(ParseModuleText(*analyser, owner, second, 1, lastLine, 0, u"Functions"), 1);
  // The group row is found and filled again, not added a second time; group, taken before the
  // parse, is used after it for that reason.
  ASSERT_EQ(owner->RowCount(), 1);
  EXPECT_EQ(Summaries(*analyser, ChildAt(owner, 0)), std::vector<AStr>{u"Procedure A@1 b=EndProcedure"});
  EXPECT_EQ(Property(*analyser, group, u"VariablesModule"), u"");
  EXPECT_EQ(Property(*analyser, group, u"VariablesModuleExport"), u"");
  EXPECT_EQ(analyser->LinesRead, 30);
}

TEST(ParseModuleText, WrittenCppSourceAndHeader) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* owner = OwnerRow(*analyser, u"widget.cpp");
  const StringList lines = FixtureLines("widget.cpp");
  ASSERT_EQ(lines.size(), 24u);
  const int64_t mark = LogCount();
  int64_t lastLine = 0;
  EXPECT_EQ(ParseModuleText(*analyser, owner, lines, 1, lastLine, kCppSourceModule, u"Functions"), 5);
  const ValueTreeRow* group = ChildAt(owner, 0);

  Array* whole = Tokenised(*analyser, lines, kCppSource);
  // An EndModule row can stand before the last row: a braced block for which no name is found gets
  // this name, so it says nothing about the place in the source.
  EXPECT_EQ(Summaries(*analyser, group, whole),
            (std::vector<AStr>{u"Procedure BeginModule@1", u"Procedure Twice@7 p=value b={",
                               u"Procedure Draw@11 p=canvas,depth b={ c=Widget", u"Procedure EndModule@19 b={",
                               u"Procedure Count@24 b={ c=Widget"}));
  FreeArray(whole);
  EXPECT_EQ(FirstLine(*analyser, ChildAt(group, 1)), u"static int Twice(int value) {");
  EXPECT_EQ(FirstLine(*analyser, ChildAt(group, 2)), u"// Draws the widget");
  EXPECT_EQ(JoinedRowTexts(*analyser, group), JoinStrings(lines, u"\r\n"));
  EXPECT_EQ(Property(*analyser, group, u"VariablesModule"), u"");
  EXPECT_TRUE(LogSince(mark).empty());

  // The header is kept whole under "Content", again on a second read.
  ValueTreeRow* header = OwnerRow(*analyser, u"widget.h");
  const StringList headerLines = FixtureLines("widget.h");
  // The second pass shows that the Content row is replaced, since one row is expected both times;
  // the result is 0 because no routine rows are made.
  for (int pass = 0; pass < 2; ++pass) {
    lastLine = 0;
    EXPECT_EQ(ParseModuleText(*analyser, header, headerLines, 1, lastLine, kCppHeaderModule, u"Functions"), 0);
    ASSERT_EQ(header->RowCount(), 1);
    const ValueTreeRow* content = ChildAt(header, 0);
    EXPECT_EQ(content->GetSByName(u"Type"), u"Content");
    EXPECT_EQ(content->GetSByName(u"Name"), u"Content");
    EXPECT_EQ(content->GetLByName(u"IdName"), wid::Content);
    EXPECT_EQ(WordsText(*analyser, CellArray(content, u"TextWords")), JoinStrings(headerLines, u"\r\n"));
  }
}

// The 1C edge cases: a module text (lines at "\n") and its rows.
struct ModuleCase {
  // Shown with a failure. In the C++ test its beginning also decides which log lines are expected,
  // so the words "a struct" are more than a description.
  const char* what;
  AStrView text;
  std::vector<AStr> rows;
};

TEST(ParseModuleFunctions, EdgeCases) {
  // In "Procedure P(Val A, B = 1) Export" the word Val names no parameter, and B is listed as "-B"
  // for its default. A routine with an empty body has its end keyword as body start, hence
  // "b=EndProcedure". Rows that hold no routine, such as BeginModule or a directive, have no body
  // start. Some of the last cases stop in the middle of a header: the parser must treat words past
  // the end as absent and still give a row for what it has.
  const ModuleCase cases[] = {
      {"no routine at all: one EndModule row, variables not stored", u"Var A;\nA = 1;", {u"Procedure EndModule@1"}},
      {"parameters, default value, export and directive",
       u"&AtServer\nProcedure P(Val A, B = 1) Export\n\tX = 1;\nEndProcedure",
       {u"Procedure P@1 p=A,-B e b=X d=AtServer"}},
      {"a header ending in () and the body on the next line", u"Procedure P()\n\tX = 1;\nEndProcedure",
       {u"Procedure P@1 b=X"}},
      {"empty brackets with a blank and a trailing comma name no parameter",
       u"Procedure P( )\nEndProcedure\nProcedure Q(A, )\nEndProcedure", {u"Procedure P@1 b=EndProcedure", u"Procedure Q@3 p=A b=EndProcedure"}},
      {"an end keyword after \".\" does not end, another letter case does",
       u"Procedure P()\n\tA.EndProcedure();\nENDPROCEDURE\nProcedure Q()\nEndProcedure",
       {u"Procedure P@1 b=A", u"Procedure Q@4 b=EndProcedure"}},
      {"a keyword after \".\" opens no routine", u"Procedure P()\n\tA.Procedure = 1;\nEndProcedure",
       {u"Procedure P@1 b=A"}},
      {"a routine without its end keyword ends before the next one",
       u"Procedure P()\n\tX = 1;\nFunction F()\nEndFunction", {u"Procedure P@1 b=X", u"Function F@3 b=EndFunction"}},
      {"a comment run right above the first routine belongs to it",
       u"Var A;\n// one\n// two\nProcedure P()\nEndProcedure", {u"Procedure BeginModule@1", u"Procedure P@2 b=EndProcedure"}},
      {"an empty line keeps the comment in the header",
       u"Var A;\n// one\n\nProcedure P()\nEndProcedure", {u"Procedure BeginModule@1", u"Procedure P@4 b=EndProcedure"}},
      {"a region of variables after the header joins BeginModule",
       u"Var A;\n#Area V\nVar B;\n#EndRegion\nProcedure P()\nEndProcedure",
       {u"Procedure BeginModule@1", u"Procedure P@5 b=EndProcedure"}},
      {"a region of variables at the top becomes BeginModule",
       u"#Area V\nVar B;\n#EndRegion\nProcedure P()\nEndProcedure",
       {u"Procedure BeginModule@1", u"Procedure P@4 b=EndProcedure"}},
      {"a region after the last routine becomes EndModule", u"Procedure P()\nEndProcedure\n#Area Tail\nX = 1;",
       {u"Procedure P@1 b=EndProcedure", u"Procedure EndModule@3"}},
      {"a closing directive after the last routine, then an empty EndModule",
       u"#Area R\nProcedure P()\nEndProcedure\n#EndRegion",
       {u"Area R@1", u"Procedure P@2 b=EndProcedure", u"EndRegion @4", u"Procedure EndModule@4"}},
      {"blank lines after the last end keyword make no EndModule", u"Procedure P()\nEndProcedure\n\n",
       {u"Procedure P@1 b=EndProcedure"}},
      {"a conditional directive between routines",
       u"Procedure P()\nEndProcedure\n#If Server Then \nProcedure Q()\nEndProcedure\n#EndIf",
       {u"Procedure P@1 b=EndProcedure", u"If Server Then@3", u"Procedure Q@4 b=EndProcedure", u"EndIf @6",
        u"Procedure EndModule@6"}},
      {"\"#\" with no word on its line is a row of Type \"#\"",
       u"Procedure P()\nEndProcedure\n# 1 2\nProcedure Q()\nEndProcedure\n#",
       {u"Procedure P@1 b=EndProcedure", u"# @3", u"Procedure Q@4 b=EndProcedure", u"# @6", u"Procedure EndModule@6"}},
      {"a comment on the last line without a line break", u"Procedure P()\nEndProcedure\n// tail",
       {u"Procedure P@1 b=EndProcedure", u"Procedure EndModule@3"}},
      {"\"//\" first on a line counts inside a literal, after \"|\" it does not",
       u"Procedure P()\n\tS = \"a\n// x \"\nProcedure Fake()\n\t|// c\";\nEndProcedure\nProcedure Q()\nEndProcedure",
       {u"Procedure P@1 b=S", u"Procedure Q@7 b=EndProcedure"}},
      {"an unterminated literal runs to the end", u"Procedure P()\n\tS = \"a\nEndProcedure\nProcedure Q()",
       {u"Procedure P@1 b=S"}},
      {"a keyword line break before the name is counted", u"Procedure\nP()\nEndProcedure\nProcedure Q()\nEndProcedure",
       {u"Procedure P@1 b=EndProcedure", u"Procedure Q@4 b=EndProcedure"}},
      {"words beyond the text are none: a keyword at the end", u"X = 1;\nProcedure", {u"Procedure BeginModule@1", u"Procedure EndModule@2"}},
      {"words beyond the text are none: an open header at the end", u"Procedure P(Val", {u"Procedure P@1"}},
      {"words beyond the text are none: a closing bracket at the end", u"Procedure P(A)", {u"Procedure P@1 p=A b=)"}},
      {"words beyond the text are none: \"&\" at the end", u"Procedure P()\nEndProcedure\n&",
       {u"Procedure P@1 b=EndProcedure", u"Procedure EndModule@3"}},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto analyser = FreshAnalyser();
    ValueTreeRow* owner = OwnerRow(*analyser, u"M");
    const StringList lines = LinesOf(c.text);
    int64_t lastLine = 0;
    ParseModuleText(*analyser, owner, lines, 1, lastLine, 0, u"Functions");
    const ValueTreeRow* group = ChildAt(owner, 0);
    EXPECT_EQ(Summaries(*analyser, group), c.rows);
    // Every text comes back, a keyword that ended an unterminated routine twice.
    AStr joined = JoinedRowTexts(*analyser, group);
    AStr module = JoinStrings(lines, u"\r\n");
    // Only the case with "Function F" doubles its keyword, in the way shown for the fixture
    // module. A difference in another case finds no such text, stays, and fails the check below.
    if (joined != module) {
      const size_t at = module.find(u"Function F");
      if (at != AStr::npos) module.replace(at, 8, u"FunctionFunction");
    }
    EXPECT_EQ(joined, module);
  }
}

TEST(ParseModuleFunctions, VariablesOfTheHeaderAndOfTopRegions) {
  struct Case {
    AStrView text;
    AStr variables, exported;
  };
  // One declaration can feed both lists: in "Var A Export, B;" A is exported and B is not. In the
  // third text the "Var" in a comment and the one in a literal count for nothing, so only B is
  // left. The last text has neither a routine nor a top region, and its A is not stored at all.
  const Case cases[] = {
      {u"Var A Export, B;\n\nProcedure P()\nEndProcedure", u"B\r\n", u"A\r\n"},
      {u"Var A;\n#Area V\nVar B Export;\n#EndRegion\nProcedure P()\nEndProcedure", u"A\r\n", u"B\r\n"},
      {u"#Area V\n// Var C;\nS = \"Var D;\";\nVar B;\n#EndRegion", u"B\r\n", u""},
      {u"Var A;\nA = 1;", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    auto analyser = FreshAnalyser();
    ValueTreeRow* owner = OwnerRow(*analyser, u"M");
    int64_t lastLine = 0;
    ParseModuleText(*analyser, owner, LinesOf(c.text), 1, lastLine, 0, u"Functions");
    const ValueTreeRow* group = ChildAt(owner, 0);
    EXPECT_EQ(Property(*analyser, group, u"VariablesModule"), c.variables);
    EXPECT_EQ(Property(*analyser, group, u"VariablesModuleExport"), c.exported);
  }
}

TEST(ParseModuleFunctions, TwoModulesOfOneOwnerKeepTheirOwnVariables) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* owner = OwnerRow(*analyser, u"Sale");
  // The group name decides which rows and lists a parse replaces, so two modules can live below
  // one owner.
  const auto parse = [&](AStrView text, AStrView group) {
    int64_t lastLine = 0;
    ParseModuleText(*analyser, owner, LinesOf(text), 1, lastLine, 0, group);
  };
  parse(u"Var Counter Export;\nProcedure P()\nEndProcedure", u"Functions");
  parse(u"Var Idle;\nProcedure Q()\nEndProcedure", u"Manager");
  const ValueTreeRow* object = ChildAt(owner, 0);
  const ValueTreeRow* manager = ChildAt(owner, 1);
  EXPECT_EQ(Property(*analyser, object, u"VariablesModuleExport"), u"Counter\r\n");
  EXPECT_EQ(Property(*analyser, object, u"VariablesModule"), u"");
  EXPECT_EQ(Property(*analyser, manager, u"VariablesModule"), u"Idle\r\n");
  EXPECT_EQ(Property(*analyser, manager, u"VariablesModuleExport"), u"");

  // The object module read again without declarations: its list goes, the manager's stays.
  parse(u"Procedure P()\nEndProcedure", u"Functions");
  EXPECT_EQ(Property(*analyser, object, u"VariablesModuleExport"), u"");
  EXPECT_EQ(Property(*analyser, manager, u"VariablesModule"), u"Idle\r\n");
}

TEST(ParseModuleFunctions, MessagesAndEmptyTexts) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* owner = OwnerRow(*analyser, u"Orders");
  int64_t lastLine = 0;
  EXPECT_EQ(ParseModuleText(*analyser, owner, StringList{}, 1, lastLine, 0, u"Functions"), 0);
  EXPECT_EQ(owner->RowCount(), 0);

  // A routine whose text begins with a line break: a call started by hand on a line break that
  // no earlier row took.
  const StringList lines = {u"X", u"", u"Procedure P()", u"EndProcedure"};
  ParseModuleText(*analyser, owner, lines, 1, lastLine, 0, u"Functions");
  ValueTreeRow* group = ChildAt(owner, 0);
  Array* words = Tokenised(*analyser, lines, kModuleText);
  const int64_t mark = LogCount();
  int64_t lineCounter = 1;
  // Word 0 is X, so index 1 is the line break after it. The result is the word index to go on
  // from; here the routine reaches the end of the text.
  EXPECT_EQ(ParseModuleFunctions(*analyser, group, words, 1, lineCounter), words->values.count);
  // Started at the end, the parser still moves on by one, so a loop over these calls has to test
  // for "less than the count", not for equality.
  EXPECT_EQ(ParseModuleFunctions(*analyser, group, words, words->values.count, lineCounter), words->values.count + 1);
  FreeArray(words);
  EXPECT_EQ(LogSince(mark), std::vector<AStr>{u"Error! Define Function in Module Function Name=P - Orders"});
}

// The C++ edge cases: a source text and its rows.
TEST(ParseCppFunctions, EdgeCases) {
  // In "void Widget::Draw(int a, int b)" the word before the bracket is the name, the one before
  // "::" the class, and the last word of each parameter its name. That rule is taken literally: a
  // blank before the bracket becomes the name, and "int f(x)" has no parameter since x stands
  // alone. A block with braces but no name is called EndModule.
  const ModuleCase cases[] = {
      {"a definition on the first line puts its first word into BeginModule",
       u"void Widget::Draw(int a, int b)\n{\n}\n",
       {u"Procedure BeginModule@1", u"Procedure Draw@1 p=a,b b={ c=Widget"}},
      {"a single word between the brackets is no parameter", u"int f(x) {\n}\n",
       {u"Procedure BeginModule@1", u"Procedure f@1 b={"}},
      {"a comment after the closing brace stays, the empty lines after it go along",
       u"int f(int a) {\n} // end\n\n\nint g(int b) {}\n",
       {u"Procedure BeginModule@1", u"Procedure f@1 p=a b={", u"Procedure g@5 p=b b={"}},
      {"a blank before the bracket is the name", u"int x;\nint f (int a) {}\n",
       {u"Procedure BeginModule@1", u"Procedure  @2 p=a b={"}},
      {"definitions without parameters are not found by the first scan", u"void f() {\n}\nvoid g() {\n}\n",
       {u"Procedure f@1 b={", u"Procedure g@3 b={"}},
      {"a declaration and a call are passed over",
       u"int f(int a);\nint v = g(1);\n// about h\nint h(int b) {\n}\n",
       {u"Procedure BeginModule@1", u"Procedure h@3 p=b b={"}},
      {"a struct without brackets is an EndModule row", u"struct S {\n  int x;\n};\nstruct T {\n};\n",
       {u"Procedure EndModule@1 b={", u"Procedure EndModule@4 b={"}},
      {"\"(\" as the first word of a call sets no name", u"int f(int a) {\n}\n(x) {\n}\n",
       {u"Procedure BeginModule@1", u"Procedure f@1 p=a b={", u"Procedure EndModule@3 b={"}},
      {"an unterminated literal hides the rest, its line breaks still count",
       u"int f(int a) {\n  s = \"abc\n}\nint g(int b) {\n}\n", {u"Procedure BeginModule@1", u"Procedure f@1 p=a b={"}},
      {"a missing closing brace runs to the end", u"int f(int a) {\n  {\n}\nint g(int b) {\n}\n",
       {u"Procedure BeginModule@1", u"Procedure f@1 p=a b={"}},
      {"a block comment counts its lines and hides its braces",
       u"int f(int a) /* {\n} */ {\n}\nint g(int b) {\n}\n",
       {u"Procedure BeginModule@1", u"Procedure f@1 p=a b={", u"Procedure g@4 p=b b={"}},
      {"look-behinds stop at the call's start", u"A::(int x) {\n}\n", {u"Procedure BeginModule@1", u"Procedure ::@1 p=x b={"}},
      {"a bracket closed with no name before it", u"(a) {\n}\n", {u"Procedure BeginModule@1", u"Procedure EndModule@1 p=a b={"}},
      {"an unclosed block comment runs to the end", u"int f(int a) { /* \n}\n", {u"Procedure BeginModule@1", u"Procedure f@1 p=a b={"}},
      {"a stray closing brace keeps every later brace below the body level", u"}\nint f(int a) {\n}\n", {u"Procedure EndModule@1"}},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto analyser = FreshAnalyser();
    ValueTreeRow* owner = OwnerRow(*analyser, u"s.cpp");
    const StringList lines = LinesOf(c.text);
    int64_t lastLine = 0;
    const int64_t mark = LogCount();
    ParseModuleText(*analyser, owner, lines, 1, lastLine, kCppSourceModule, u"Functions");
    const ValueTreeRow* group = ChildAt(owner, 0);
    Array* whole = Tokenised(*analyser, lines, kCppSource);
    EXPECT_EQ(Summaries(*analyser, group, whole), c.rows);
    FreeArray(whole);
    EXPECT_EQ(JoinedRowTexts(*analyser, group), JoinStrings(lines, u"\r\n"));
    const std::vector<AStr> log = LogSince(mark);
    if (std::string(c.what).starts_with("a struct")) {
      EXPECT_EQ(log, std::vector<AStr>{u"Error, cpp function name not defined, LineNumber=4"});
    } else {
      EXPECT_TRUE(log.empty()) << AStrToUtf8(log.empty() ? AStr() : log[0]);
    }
  }
}

TEST(ParseModuleText, DeepBracesAndLongTexts) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* owner = OwnerRow(*analyser, u"deep.cpp");
  // Deep enough that a parser calling itself once per bracket could run out of stack.
  constexpr size_t kDepth = 100000;
  StringList lines = {u"int f(int a) {" + AStr(kDepth, u'{') + AStr(kDepth, u'}') + u"}", u"int g(int b) {}"};
  int64_t lastLine = 0;
  EXPECT_EQ(ParseModuleText(*analyser, owner, lines, 1, lastLine, kCppSourceModule, u"Functions"), 3);
  EXPECT_EQ(ChildAt(ChildAt(owner, 0), 2)->GetSByName(u"Name"), u"g");

  // A 1C module of 100 000 nested brackets in its header and a long literal.
  lines = {u"Procedure P(" + AStr(kDepth, u'(') + u")", u"S = \"" + AStr(kDepth, u'x') + u"\";", u"EndProcedure"};
  lastLine = 0;
  // One closing bracket stands against 100 001 opening ones, so the header never closes; the
  // module must still give its one routine row.
  EXPECT_EQ(ParseModuleText(*analyser, owner, lines, 1, lastLine, 0, u"Functions"), 1);
}

TEST(FileHasRoutineEnd, FindsTheEndKeywordsAndAnswersFalseForMissingFiles) {
  EXPECT_TRUE(FileHasRoutineEnd(Utf8ToAStr(FixturePath("module.bsl"))));
  EXPECT_FALSE(FileHasRoutineEnd(Utf8ToAStr(FixturePath("widget.h"))));
  // A missing file after one that has the keywords: no lines of the earlier file are read again.
  EXPECT_FALSE(FileHasRoutineEnd(Utf8ToAStr(FixturePath("missing.bsl"))));
  TempFolder folder;
  // The keyword is found inside a longer word and inside a comment, so true means that the letters
  // occur, not that the file has a routine.
  folder.Write("f.bsl", "X = 1; // EndFunctionality\r\n");
  EXPECT_TRUE(FileHasRoutineEnd(folder.Path("f.bsl")));
}

TEST(CopyWordIds, SameIdsInANewArray) {
  Array* words = NewArray();
  // The ids are out of order and one is negative, so a copy that sorted them or dropped a sign
  // would differ.
  for (int64_t id : {5, -7, 1}) words->values.Add(id);
  Array* copy = CopyWordIds(words);
  ASSERT_NE(copy, words);
  EXPECT_FALSE(copy->Differs(*words));
  EXPECT_EQ(copy->sorted, 0);
  FreeArray(copy);
  FreeArray(words);
  // A null source gives a new empty array, so the caller can read and free the result the same way
  // in both cases.
  copy = CopyWordIds(nullptr);
  EXPECT_EQ(copy->values.count, 0);
  FreeArray(copy);
}

// Seeded texts cut from the parsers' tokens: every parse ends, every row's line lies in the
// text, and the rows' texts give the text back (a keyword that ends an unterminated 1C routine
// counted once).
TEST(ParseModuleText, SeededTokenTextsEndAndGiveTheirTextBack) {
  // The pieces are mostly those that steer the parsers: keywords, one in another letter case too,
  // quotes, comment marks, brackets and braces. The line feed is listed twice and so comes up
  // twice as often, which gives texts of more lines.
  const AStrView pieces[] = {
      u"Procedure", u"Function", u"EndProcedure", u"EndFunction", u"endprocedure", u"//", u"\"", u"#", u"&", u"Area",
      u"EndRegion", u"(", u")", u"()", u",", u"=", u"Val", u"Export", u"Var", u";", u".", u" ", u"\t", u"\n", u"\n",
      u"A", u"Имя", u"{", u"}", u"::", u"/*", u"*/", u"*", u"/", u"|", u"1",
  };
  // The seed is fixed and the values are taken by remainder, without a distribution, so the
  // generator gives the same texts on each platform and a failing round can be repeated.
  std::mt19937 random(27);
  auto analyser = FreshAnalyser();
  for (int round = 0; round < 3000; ++round) {
    // Even rounds parse as a 1C module, odd ones as C++ source; kind also serves as the
    // tokeniser's mode below.
    const int kind = round % 2 == 0 ? 0 : kCppSourceModule;
    AStr text;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(AStrToUtf8(text));
    const StringList lines = LinesOf(text);
    ValueTreeRow* owner = OwnerRow(*analyser, u"R");
    int64_t lastLine = 0;
    ParseModuleText(*analyser, owner, lines, 1, lastLine, kind, u"Functions");
    const ValueTreeRow* group = ChildAt(owner, 0);

    Array* whole = Tokenised(*analyser, lines, kind);
    // Holds the index in whole at which the next row has to begin; it grows by each row's length,
    // so a gap or an overlap between rows makes the match fail.
    int64_t at = 0;
    for (int64_t r = 0; r < group->RowCount(); ++r) {
      const ValueTreeRow* row = ChildAt(group, r);
      const Array* rowText = CellArray(row, u"TextWords");
      ASSERT_NE(rowText, nullptr);
      const int64_t length = rowText->values.count;
      // The length is tested first, so the comparison does not read past the end of whole. A row
      // without words matches at once, also at the very end.
      auto matches = [&](int64_t from) {
        return from + length <= whole->values.count &&
               std::equal(rowText->values.items, rowText->values.items + length, whole->values.items + from);
      };
      // A 1C row may begin with the keyword that ended the row before it.
      const int64_t first = length > 0 ? rowText->values.items[0] : 0;
      // The match at the expected place is tried first. Only a 1C row that opens with Procedure or
      // Function may begin one word earlier: if the row before ended with the Function at index
      // 12, at is 13, and the next row starts with that same word 12. Testing at > 0 first keeps
      // the index from going below zero.
      if (!matches(at) && kind == 0 && at > 0 && (first == wid::Procedure || first == wid::Function) && matches(at - 1)) {
        --at;
      }
      ASSERT_TRUE(matches(at)) << r;
      at += length;
      const AStr line = Property(*analyser, row, u"LineNumber");
      EXPECT_GE(std::stoll(AStrToUtf8(line)), 1);
      EXPECT_LE(std::stoll(AStrToUtf8(line)), static_cast<long long>(lines.size()));
    }
    // The rows have covered the text up to its last word; the loop alone would not notice words
    // missing at the end.
    EXPECT_EQ(at, whole->values.count);
    FreeArray(whole);
    // The word arrays are reached through the rows, so they are freed before the rows go.
    analyser->FreeRowWordArrays(owner);
    analyser->ConfigurationRow->DeleteAllRows();
  }
}
