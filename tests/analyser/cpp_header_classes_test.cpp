// Class declarations of C++ headers: members, properties and member functions by access part,
// constructors left out, several classes in one header, and the headers whose shape the walk
// reads in its own way (namespaces, structs, forward declarations, a property without a value).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/cpp_header_classes.h"
#include "analyser/metadata_test_helpers.h"
#include "analyser/module_parser.h"
#include "runtime/text_helpers.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The header text as lines, read whole under the header row's "Content" row.
void SetHeaderText(ClassRMT& analyser, ValueTreeRow* headerRow, const std::string& text) {
  std::vector<AStr> lines;
  // Empty lines are kept, so each line stays at its own position in the text, counted from 1 in
  // the call below.
  SplitToListKeepEmpty(Utf8ToAStr(text), u"\n", lines);
  int64_t last = 0;
  ParseModuleText(analyser, headerRow, lines, 1, last, kCppHeaderModule, u"Functions");
}

// Each class row under "Classes" as "Name:Type" followed by its properties.
std::vector<AStr> ClassLines(ClassRMT& analyser, const ValueTreeRow* sourceRow) {
  std::vector<AStr> lines;
  const ValueTreeRow* classes = ChildNamed(sourceRow, u"Classes");
  // Without a "Classes" row the result is an empty list, the same as for a row with no children.
  // The test of the empty header therefore looks for the row itself.
  if (classes == nullptr) return lines;
  for (int64_t i = 0; i < classes->RowCount(); ++i) {
    const ValueTreeRow* row = ChildAt(classes, i);
    lines.push_back(row->GetSByName(u"Name") + u":" + row->GetSByName(u"Type"));
    // The indent sets properties apart from class rows in the flat list, so an expected list reads
    // as a class followed by what belongs to it.
    for (const AStr& line : PropertyLines(analyser, row)) lines.push_back(u"  " + line);
  }
  return lines;
}

struct HeaderCase {
  const char* what;
  std::string header;
  std::vector<AStr> classes;
};

// The list is a local static, built once on the first call. The expected classes show the walk's
// own rules, not those of C++: members before any access word count as exported, and private in
// class B still holds for c1 and g in class C.
const std::vector<HeaderCase>& HeaderCases() {
  // Lists are handed over when a class closes. The struct's s1 is still waiting when K closes, so
  // K gets s1|k1|. In class P the walk stops before the closing brace, so even the member before
  // the property is lost and only the class name remains.
  static const std::vector<HeaderCase> cases = {
      // Words stand in their clean form: "count" and "total" are spellings of built-in words.
      {"access parts, constructor and properties",
       "class TForm : public TBase\n"
       "{\n"
       "  int hidden;   // public: the base list said so\n"
       "private:\n"
       "  int count;\n"
       "  void Helper();\n"
       "  __property int Size = {read=count};\n"
       "public:\n"
       "  TForm(int a);\n"
       "  int total;\n"
       "  int Run(int x, const char* s = \"(;)\");\n"
       "  void Stop();\n"
       "  __property AnsiString Caption = {read=GetCaption};\n"
       "  __property int Items[int i] = {read=GetItem};\n"
       "};\n",
       {u"TForm:Class", u"  VariablesModule=Count|Size|", u"  VariablesModuleExport=hidden|Total|Caption|Items|",
        u"  ФункцииМодуляЭкспорт=Run|Stop|", u"  ФункцииМодуля=Helper|"}},
      {"members before any access word are public; access carries into the next class",
       "class A {\n  int a1;\n  void f();\n};\n"
       "class B {\nprivate:\n  int b1;\n};\n"
       "class C {\n  int c1;\n  void g();\n};\n",
       {u"A:Class", u"  VariablesModuleExport=a1|", u"  ФункцииМодуляЭкспорт=f|", u"B:Class", u"  VariablesModule=b1|",
        u"C:Class", u"  VariablesModule=c1|", u"  ФункцииМодуля=g|"}},
      {"a class in a namespace lists nothing",
       "namespace N {\nclass Inner {\n  int x;\n  void g();\n};\n}\n",
       {u"Inner:Class"}},
      {"a struct's members go to the next class that closes",
       "struct S {\n  int s1;\n};\nclass K {\n  int k1;\n};\n",
       {u"K:Class", u"  VariablesModuleExport=s1|k1|"}},
      {"a forward declaration makes a row without properties",
       "class Fwd;\nclass Real {\n  int r;\n};\n",
       {u"Fwd:Class", u"Real:Class", u"  VariablesModuleExport=r|"}},
      {"a property with neither \"=\" nor \"[\" ends the walk",
       "class P {\n  int before;\n  __property int X;\n  int after;\n};\n",
       {u"P:Class"}},
      {"literals and comments hide their words",
       "class Q {\n  /* int hidden; */\n  void Say(const char* s = \"x; y(\");\n  int z;\n};\n",
       {u"Q:Class", u"  VariablesModuleExport=z|", u"  ФункцииМодуляЭкспорт=Say|"}},
  };
  return cases;
}

}  // namespace

TEST(CppHeaderClasses, ClassesAndMembersByAccess) {
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.what);
    // Each case has its own analyser, so neither rows nor access state can pass from one header to
    // the next.
    auto analyser = FreshAnalyser();
    ValueTreeRow* source = OwnerRow(*analyser, u"Form");
    analyser->SetPropertyText(source, u"Extension", u"cpp");
    ValueTreeRow* header = OwnerRow(*analyser, u"FormHeader");
    analyser->SetPropertyText(header, u"Extension", u"h");
    // The text has to be parsed under the header row first, because the walk takes its words from
    // there. A header row without text gives 0.
    SetHeaderText(*analyser, header, c.header);
    // The result tells that the header was read, not how many classes it had: the case with three
    // classes also returns 1.
    EXPECT_EQ(ParseCppHeaderClasses(*analyser, source, header), 1);
    // The class rows are looked up below the source row, although the text belongs to the header
    // row.
    EXPECT_EQ(ClassLines(*analyser, source), c.classes);
  }
}

TEST(CppHeaderClasses, ReadingAgainReplacesTheLists) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* source = OwnerRow(*analyser, u"Unit");
  ValueTreeRow* header = OwnerRow(*analyser, u"UnitHeader");
  analyser->SetPropertyText(header, u"Extension", u"h");
  SetHeaderText(*analyser, header, "class U {\n  int a;\n};\n");
  ASSERT_EQ(ParseCppHeaderClasses(*analyser, source, header), 1);
  // The header's text changes: the clean code is made again and the class row reused.
  SetHeaderText(*analyser, header, "class U {\n  int b;\n  int c;\n};\n");
  ASSERT_EQ(ParseCppHeaderClasses(*analyser, source, header), 1);
  // One row for U remains, with b and c only. The member a from the first reading is gone, so the
  // list is replaced and not added to.
  EXPECT_EQ(ClassLines(*analyser, source), (std::vector<AStr>{u"U:Class", u"  VariablesModuleExport=b|c|"}));
}

TEST(CppHeaderClasses, EmptyHeaderAddsNothing) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* source = OwnerRow(*analyser, u"Empty");
  ValueTreeRow* header = OwnerRow(*analyser, u"EmptyHeader");
  // The header row has no text at all here, while the second call has text in which a comment and
  // an include leave no class to find. Both return 0.
  EXPECT_EQ(ParseCppHeaderClasses(*analyser, source, header), 0);
  SetHeaderText(*analyser, header, "// only a comment\n#include <x.h>\n");
  EXPECT_EQ(ParseCppHeaderClasses(*analyser, source, header), 0);
  // The "Classes" row is made only when needed, so a header without classes leaves the source row
  // unchanged in this respect.
  EXPECT_EQ(ChildNamed(source, u"Classes"), nullptr);
}
