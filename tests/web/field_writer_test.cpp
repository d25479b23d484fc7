// Fields and their widgets: caption, binding, value and display text, widget code by type and
// kind, long texts, choice lists, the Period field with its buttons, selection, type and view
// buttons, widths, tooltips, read-only marks, and the escaping of the view link.
#include <gtest/gtest.h>

#include "answer_test_support.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/unique_strings.h"
#include "web/element_properties.h"
#include "web/field_widget.h"
#include "web/field_writer.h"
#include "web/form_tree.h"
#include "web/form_writer.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::AnswerList;
using kovra::testing::AnswerOf;
using kovra::testing::AnswerValue;
using kovra::testing::FormPageTest;

namespace {

using FieldWriter = FormPageTest;
using FieldWidget = FormPageTest;

// Writes one field element of the given name and Properties at the key "f".
AnswerList WriteField(TWebContext& context, const char16_t* name, const char16_t* properties,
                      const char16_t* type = u"Field") {
  // Each call adds one more element under the root row of the page, so a test may write several
  // fields in turn. The element is written directly at "f" and not through its parent, so its
  // place among the others does not show in the keys.
  ValueTreeRow* field = AddFormElement(context, context.RootFormRow, type, name, properties);
  OwnedStructure parsed;
  ParseElementProperties(field, parsed.get());
  // The answer is emptied only after the element is added and its Properties are parsed. The
  // returned list then holds the keys of this one field, without those of BeginFormPage or of an
  // earlier WriteField on the same page.
  context.AnswerParameters->Clear();
  WriteFieldElement(context, field, u"f", parsed.get());
  return AnswerOf(context);
}

TEST_F(FieldWriter, PeriodFieldWithItsButtons) {
  BeginFormPage(context(), u"");
  // The expected answer has "b:c" as 0 and no command entries, so the table has to be empty before
  // the form is written.
  context().CommandsTable->DeleteAllRows();
  ValueTreeRow* field =
      AddFormElement(context(), Root(), u"Field", u"Period", u"Title=Period", u"Period", u"2024");
  // The button is a child of the field and not of the root. It therefore continues the field's own
  // button numbers: the Period field takes 0 to 6, this one becomes "g:0:b:7", and the root still
  // counts one child in "g:c".
  AddFormElement(context(), field, u"Button", u"Compare", u"Title=Compare;Picture=cmp");
  context().AnswerParameters->Clear();
  WriteFormElement(context(), Root(), u"g");
  const AnswerList expected = {
      {"g:t", "g"},
      {"g:c", "1"},
      {"b:c", "0"},
      {"g:0", "Period"},
      {"g:0:t", "s"},
      {"g:0:n", "p:Period"},
      {"g:0:w", "0"},
      {"g:0:ht", "Period"},
      {"g:0:v", "2024"},
      {"g:0:b:0", "<"},
      {"g:0:b:0:v", "sperleft:Period"},
      {"g:0:b:1", ">"},
      {"g:0:b:1:v", "sperpright:Period"},
      {"g:0:b:2", "CY"},
      {"g:0:b:2:ht", "Current year"},
      {"g:0:b:2:v", "spercy:Period"},
      {"g:0:b:3", "ТМ"},
      {"g:0:b:3:ht", "Current month"},
      {"g:0:b:3:v", "spercm:Period"},
      {"g:0:b:4", "CD"},
      {"g:0:b:4:ht", "Current day"},
      {"g:0:b:4:v", "spercd:Period"},
      {"g:0:b:5", "..."},
      {"g:0:b:5:v", "select:Period"},
      {"g:0:b:6", "x"},
      {"g:0:b:6:v", "selclear:Period"},
      {"g:0:b", "8"},  // the field writer's 7, replaced in place after the child button
      {"g:0:b:7", "Compare"},
      {"g:0:b:7:v", "Compare"},
      {"g:0:b:7:i", "cmp"},
  };
  // The lists are compared as ordered pairs, so a changed order fails just as a missing key does.
  // That is why "g:0:b" is expected before the keys of button 7: the count keeps the place where
  // it was first written and only its value changes from 7 to 8.
  EXPECT_EQ(AnswerOf(context()), expected);
  // The buttons spell "ТМ" with two Cyrillic capitals.
  EXPECT_EQ(Utf8ToAStr(AnswerValue(context(), "g:0:b:3")), u"\u0422\u041C");
}

// Kind=File leaves out the binding key "f:n" and the tooltip "f:ht" that other fields get. The
// width also differs: without WidthColumn there is no "f:w" at all, where an ordinary field writes
// 0.
TEST_F(FieldWriter, FileFieldWritesOnlyItsCaptionCodeValueAndWidth) {
  BeginFormPage(context(), u"");
  const AnswerList expected = {{"f", "Report"}, {"f:t", "tf"}, {"f:v", "report.txt"}, {"f:w", "40"}};
  EXPECT_EQ(WriteField(context(), u"Report", u"Kind=File;Value=report.txt;WidthColumn=40"), expected);
  const AnswerList bare = {{"f", "Annual report"}, {"f:t", "tf"}};
  EXPECT_EQ(WriteField(context(), u"AnnualReport", u"Kind=File"), bare);
}

TEST_F(FieldWriter, CaptionAndBindingComeFromTheName) {
  BeginFormPage(context(), u"");
  WriteField(context(), u"DateOfBirth", u"DataType=String");
  // The expected caption is computed with PresentationFromName itself, so this line checks that
  // the field uses that function for its caption, whatever spelling the function returns.
  EXPECT_EQ(Utf8ToAStr(AnswerValue(context(), "f")), PresentationFromName(u"DateOfBirth"));
  EXPECT_EQ(AnswerValue(context(), "f:n"), "p:DateOfBirth");
  // The field declared its tab property.
  EXPECT_NE(FindPropertyRow(context().CurrentTabProperties, u"DateOfBirth"), nullptr);
  WriteField(context(), u"Other", u"Title=;DataPath=Customer");
  EXPECT_EQ(AnswerValue(context(), "f"), "<absent>");  // an empty Title is a given Title
  EXPECT_EQ(AnswerValue(context(), "f:n"), "p:Customer");
}

// A field its page did not bind shows its "Value=": in place of a value posted earlier, which
// stays only for a field without one; without a tab it is shown and nothing is declared.
TEST_F(FieldWriter, UnboundFieldShowsItsValueProperty) {
  // The two Cut rows mark the border between a missing and an empty "Value=". Without it the
  // posted L stays and is shown. With "Value=" the empty text counts as given, so "f:v" is not
  // written and the tab property holds an empty text.
  const struct {
    const char16_t* name;
    const char16_t* properties;
    const char16_t* posted;  // stored in the tab before; null for none
    bool tab;
    const char* shown;
    const char* stored;  // the tab property afterwards; null for none
  } cases[] = {
      {u"Size", u"Kind=List;Values=S,M,L;Value=M", nullptr, true, "M", "M"},
      {u"Fit", u"Kind=List;Values=S,M,L;Value=M", u"L", true, "M", "M"},
      {u"Cut", u"Kind=List;Values=S,M,L", u"L", true, "L", "L"},
      {u"Cut", u"Kind=List;Values=S,M,L;Value=", nullptr, true, "<absent>", ""},
      {u"Hem", u"Kind=List;Values=S,M,L;Value=S", nullptr, false, "S", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.name) + " " + AStrToUtf8(c.properties));
    BeginFormPage(context(), u"");
    const AStr tab = context().CurrentTab;
    if (c.posted != nullptr) SetTabPropertyRow(context().CurrentTabProperties, c.name, c.posted, u"", u"", u"", u"");
    // Only the tab key is emptied, and only while the field is written. It is put back straight
    // afterwards, so the checks and the next round run with the page's own tab again.
    if (!c.tab) context().CurrentTab.clear();
    WriteField(context(), c.name, c.properties);
    context().CurrentTab = tab;
    EXPECT_EQ(AnswerValue(context(), "f:t"), "e");
    EXPECT_EQ(AnswerValue(context(), "f:v"), c.shown);
    const ValueTreeRow* row = FindPropertyRow(context().CurrentTabProperties, c.name);
    // This has to be an ASSERT. It stops the test when a row exists although none was expected,
    // and so keeps the null in "stored" out of the text comparison below.
    ASSERT_EQ(row != nullptr, c.stored != nullptr);
    if (row != nullptr) {
      EXPECT_EQ(AStrToUtf8(CellText(row, names::Value)), c.stored);
    }
  }
}

TEST_F(FieldWriter, WidgetCodeByTypeAndKind) {
  // The rows pin which rule wins when several could apply. HTML gives "tc" even with Kind=List,
  // while Kind=List or Catalogs overrules String and Number. Number.1 is a check box by itself,
  // but Number.10 needs Kind=Check. Text becomes "ta" only with Kind=Text, and an enumeration
  // falls back to "s" when the page is read-only.
  struct Case {
    const char16_t* properties;
    int readOnly;
    const char* code;
  } cases[] = {
      {u"DataType=String", 0, "s"},
      {u"DataType=String;Kind=List", 0, "e"},
      {u"DataType=Number.10;Kind=Catalogs", 0, "e"},
      {u"DataType=Boolean", 0, "ch"},
      {u"DataType=Number.1", 0, "ch"},
      {u"DataType=Number.10;Kind=Check", 0, "ch"},
      {u"DataType=EnumRef.Colors", 0, "e"},
      {u"DataType=EnumRef.Colors", 1, "s"},
      {u"DataType=CatalogRef.Goods", 0, "r"},
      {u"DataType=DocumentRef.Sale", 0, "r"},
      {u"DataType=ChartOfCharacteristicTypesRef.Kinds", 0, "r"},
      {u"DataType=ChartOfAccountsRef.Main", 0, "s"},
      {u"DataType=Date", 0, "s"},
      {u"DataType=Text", 0, "s"},
      {u"DataType=Text;Kind=Text", 0, "ta"},
      {u"DataType=String;Kind=Text", 0, "ta"},
      {u"DataType=HTML", 0, "tc"},
      {u"DataType=HTML;Kind=List", 0, "tc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.properties) + " ro=" + std::to_string(c.readOnly));
    // The flag is set in every round, before the page begins, so a read-only row cannot affect the
    // rows after it.
    context().ReadOnly = c.readOnly;
    BeginFormPage(context(), u"");
    WriteField(context(), u"Value", c.properties);
    EXPECT_EQ(AnswerValue(context(), "f:t"), c.code);
  }
}

TEST_F(FieldWriter, ValueAndDisplayComeFromTheTab) {
  BeginFormPage(context(), u"");
  // A reference field whose type list is offered: code "r", the type button, the chosen object.
  context().DefineTabProperty(u"Customer", u"Catalog", u"", false, false);
  // The stored row supplies the parts that are joined with dots later. Catalog and Partners make
  // the tooltip "Catalog.Partners", and adding the identifier 6a1f gives the target of the view
  // link, "Catalog.Partners.6a1f". The visible text is Acme alone.
  SetTabPropertyRow(context().CurrentTabProperties, u"Customer", u"Acme", u"6a1f", u"Catalog",
                    u"Partners", u"Catalog");
  WriteField(context(), u"Customer", u"");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "r");
  EXPECT_EQ(AnswerValue(context(), "f:ht"), "Catalog.Partners");
  EXPECT_EQ(AnswerValue(context(), "f:v"), "Acme");
  // Buttons: "..." (the type has a "."), "x", the view button to the object, then the type.
  EXPECT_EQ(AnswerValue(context(), "f:b:0:v"), "select:Customer");
  EXPECT_EQ(AnswerValue(context(), "f:b:1:v"), "selclear:Customer");
  EXPECT_EQ(AnswerValue(context(), "f:b:2:v"), "view:Customer");
  EXPECT_EQ(AnswerValue(context(), "f:b:2:hr"), "rb-form.php?q=Catalog.Partners.6a1f");
  EXPECT_EQ(AnswerValue(context(), "f:b:3"), "Т");
  EXPECT_EQ(AnswerValue(context(), "f:b:3:v"), "seltype:Customer");
  // The count is one more than the last button number, since buttons start at 0: numbers 0 to 3
  // give 4.
  EXPECT_EQ(AnswerValue(context(), "f:b"), "4");

  // A String value with a double quote passes it on as "&quot".
  context().DefineTabProperty(u"Note", u"String", u"say \"hi\"", false, false);
  WriteField(context(), u"Note", u"");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "s");
  EXPECT_EQ(AnswerValue(context(), "f:v"), "say &quothi&quot");
}

TEST_F(FieldWriter, ReferenceFlagReachesTheWidgetWhateverTheCode) {
  BeginFormPage(context(), u"");
  // Two types separated by a comma make the property composite. The widget code still follows
  // Kind=List and is "e", yet the type button appears, so the reference flag must reach the widget
  // separately from the code.
  context().DefineTabProperty(u"Owner", u"String,Number", u"", false, false);
  WriteField(context(), u"Owner", u"Kind=List;Values=a,b");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "e");
  // The composite type writes no value button; the type button is button 0.
  EXPECT_EQ(AnswerValue(context(), "f:b:0"), "Т");
  EXPECT_EQ(AnswerValue(context(), "f:b"), "1");
  // A read-only enumeration keeps the reference code.
  context().ReadOnly = 1;
  BeginFormPage(context(), u"");
  context().DefineTabProperty(u"Color", u"", u"", false, false);
  // The type comes from the tab row here and not from a DataType property. That is the difference
  // from the read-only EnumRef.Colors row in WidgetCodeByTypeAndKind, which expects "s" where this
  // field expects "r".
  SetTabPropertyRow(context().CurrentTabProperties, u"Color", u"Red", u"", u"EnumRef", u"Colors", u"");
  WriteField(context(), u"Color", u"");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "r");
  EXPECT_EQ(AnswerValue(context(), "f:b:3:v"), "seltype:Color");
}

TEST_F(FieldWriter, LongTextsComeFromTheStore) {
  BeginFormPage(context(), u"");
  // The text covers two things at once: the line break must come back unchanged, and the marker
  // between "[--" and "--]" must turn into a link that opens in a new window.
  context().DefineTabProperty(u"Script", u"Text", u"line 1\r\n<a[--Menu--]>home</a>", false, false);
  WriteField(context(), u"Script", u"Kind=Text");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "ta");
  EXPECT_EQ(AnswerValue(context(), "f:v"),
            "line 1\r\n<a target=\"_blank\" href=\"rb-form.php?q=Menu\">home</a>");
  // A stale position (the store is not kept across restarts) is an error of the question.
  BeginFormPage(context(), u"");
  // The form data of a Text property holds a position in the store and not the text. Writing 99
  // directly names a position at which this test has stored nothing, so reading the field has to
  // throw.
  context().SetFormDataValue(u"Script", u"Text", u"99");
  EXPECT_THROW(WriteField(context(), u"Script", u""), Exception);
}

TEST_F(FieldWriter, ChoiceListsComeFromTheFormData) {
  BeginFormPage(context(), u"");
  context().DefineTabProperty(u"Size", u"", u"", false, false);
  // The row is looked up by name, and FindPropertyRow can return null, so DefineTabProperty has to
  // run first. The lines below use the pointer without a check.
  ValueTreeRow* data = FindPropertyRow(context().FormDataTable, u"Size");
  data->SetSByName(u"Value", u"M");
  // Values and presentations are lists with one entry per line, paired by position: the second
  // lines give Medium for M. Entries are numbered from 1 and "f:c" is one past the last, so three
  // sizes give 4. As this is a reference field, each value is written with its type, as in
  // "Sizes.M".
  data->SetSByName(u"VariantsValues", u"S\r\nM\r\nL");
  data->SetSByName(u"VariantsPresentations", u"Small\r\nMedium\r\nLarge");
  SetTabPropertyRow(context().CurrentTabProperties, u"Size", u"M", u"", u"Sizes", u"", u"");
  WriteField(context(), u"Size", u"");
  const AnswerList expected = {
      {"f", "Size"},   {"f:t", "r"},      {"f:n", "p:Size"}, {"f:w", "0"},  {"f:ht", "Sizes"},
      {"f:1", "Small"}, {"f:1:v", "Sizes.S"}, {"f:2", "Medium"}, {"f:2:v", "Sizes.M"},
      {"f:3", "Large"}, {"f:3:v", "Sizes.L"}, {"f:c", "4"},
      {"f:b:0", "x"},  {"f:b:0:v", "selclear:Size"}, {"f:b:1:v", "view:Size"},
      {"f:b:1:i", "view"}, {"f:b:1:hr", "rb-form.php?q=Sizes.M"},
      {"f:b:2", "Т"},  {"f:b:2:v", "seltype:Size"},  {"f:b", "3"},
  };
  EXPECT_EQ(AnswerOf(context()), expected);
}

TEST_F(FieldWriter, FiltersChildOfAnotherTypeIsBoundByItsName) {
  BeginFormPage(context(), u"");
  // The element is a Decoration without DataType or DataPath. Its name becomes the binding, and
  // Kind=Check alone makes the type Number.1, which shows up in the tooltip.
  WriteField(context(), u"OnlyMine", u"Kind=Check;Value=1", u"Decoration");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "ch");
  EXPECT_EQ(AnswerValue(context(), "f:n"), "p:OnlyMine");
  EXPECT_EQ(AnswerValue(context(), "f:ht"), "Number.1");
  WriteField(context(), u"Search", u"Value=abc", u"Decoration");
  EXPECT_EQ(AnswerValue(context(), "f:t"), "s");
  EXPECT_EQ(AnswerValue(context(), "f:v"), "abc");  // the display text of an empty String value
}

// ---- The widget writer on its own ----

struct WidgetCall {
  // The defaults describe a plain editable String widget without value, choices or reference flag.
  // A test sets only the members it is about, and a call object that is used again keeps whatever
  // earlier steps put into it.
  const char16_t* type = u"String";
  const char16_t* code = u"s";
  // The display text does more than stand in for an empty String value. It is also compared with
  // the choice values to find the selected entry, and it forms the end of the view link.
  const char16_t* display = u"";
  const char16_t* property = u"P";
  // The flag is passed as text. With "1" the widget gets the type button, and its choice values
  // are written with the type in front.
  const char16_t* reference = u"0";
  const char16_t* properties = u"";
  const char16_t* value = u"";
  const char16_t* kind = u"";
  const char16_t* values = u"";
  const char16_t* presentations = u"";
};

AnswerList Widget(TWebContext& context, const WidgetCall& call) {
  OwnedStructure properties;
  ParsePropertiesText(call.properties, properties.get());
  // Clearing here lets one test call Widget many times, even after a call that threw halfway,
  // without finding old keys in the next answer.
  context.AnswerParameters->Clear();
  WriteFieldWidget(context, call.type, u"k", call.code, call.display, call.property,
                   call.reference, properties.get(), call.value, call.kind, u"Caption",
                   call.values, call.presentations);
  return AnswerOf(context);
}

// The answer without the common keys (caption, code, name, width, check, tooltip).
AnswerList Tail(const AnswerList& answer) {
  // Order and repeated keys are kept, because the tests check both; a read-only Selection, for
  // instance, writes "k:ro" twice.
  AnswerList tail;
  for (const auto& entry : answer) {
    if (entry.first == "k" || entry.first == "k:t" || entry.first == "k:n" || entry.first == "k:w" ||
        entry.first == "k:ch" || entry.first == "k:ht") {
      continue;
    }
    tail.push_back(entry);
  }
  return tail;
}

TEST_F(FieldWidget, CommonKeysInOrder) {
  WidgetCall call;
  // The properties are given in a different order from the keys they produce, which shows that the
  // writer fixes the order. The tooltip joins the hint and the type, giving "Name of the client
  // (String)".
  call.properties = u"WidthColumn=12;Check=1;ToolTip=Name of the client;ReadOnly=1";
  call.value = u"Bob";
  const AnswerList expected = {
      {"k", "Caption"}, {"k:t", "s"}, {"k:n", "p:P"}, {"k:w", "12"}, {"k:ch", "1"},
      {"k:ht", "Name of the client (String)"}, {"k:ro", "1"}, {"k:v", "Bob"},
  };
  EXPECT_EQ(Widget(context(), call), expected);
}

TEST_F(FieldWidget, WidthTooltipAndReadOnly) {
  // A missing WidthColumn writes 0, while an empty one asks for a width taken from the value: 20
  // characters give 25, and 15 characters give no key. In the tooltip a type made of blanks counts
  // as none, so "Hint" stands without brackets, and with neither hint nor type the key is left
  // out.
  struct Case {
    const char16_t* type;
    const char16_t* properties;
    const char16_t* value;
    const char* width;
    const char* tooltip;
  } cases[] = {
      {u"String", u"", u"01234567890123456789", "0", "String"},
      {u"String", u"WidthColumn=", u"01234567890123456789", "25", "String"},
      {u"String", u"WidthColumn=", u"012345678901234", "<absent>", "String"},
      {u"String", u"ToolTip=Hint", u"", "0", "Hint (String)"},
      {u"  ", u"ToolTip=Hint", u"", "0", "Hint"},
      {u"", u"", u"", "0", "<absent>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.properties) + "/" + AStrToUtf8(c.value));
    WidgetCall call;
    call.type = c.type;
    call.properties = c.properties;
    call.value = c.value;
    Widget(context(), call);
    EXPECT_EQ(AnswerValue(context(), "k:w"), c.width);
    EXPECT_EQ(AnswerValue(context(), "k:ht"), c.tooltip);
  }
  // A read-only page building an object's form writes every field read-only.
  WidgetCall call;
  call.type = u"Date";
  context().ReadOnly = 1;
  // The first call shows that the page flag alone is not enough: the Date keeps its "..." button
  // and gets no "k:ro". Only together with ObjectFormMode does the second call lock the field and
  // drop the button.
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:ro"), "<absent>");
  EXPECT_EQ(AnswerValue(context(), "k:b"), "1");
  context().ObjectFormMode = 1;
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:ro"), "1");
  EXPECT_EQ(AnswerValue(context(), "k:b"), "<absent>");
}

TEST_F(FieldWidget, ValueByType) {
  // Some values count as empty and write no "k:v": the date 01.01.0001 0:00:00 and the number 0.
  // Values are trimmed, so " 12 " becomes "12". A String shows its display text only when its own
  // value is empty, and a composite type writes no value at all. A dot in the type, as in
  // Sizes.Letters, brings the "..." button.
  struct Case {
    const char16_t* type;
    const char16_t* value;
    const char16_t* display;
    const char16_t* properties;
    AnswerList tail;
  } cases[] = {
      {u"Date", u"01.01.0001 0:00:00", u"", u"",
       {{"k:b:0", "..."}, {"k:b:0:v", "select:P"}, {"k:b", "1"}}},
      {u"DateTime.Full", u"05.03.2024 7:08:09", u"", u"ReadOnly=1",
       {{"k:ro", "1"}, {"k:v", "05.03.2024 7:08:09"}}},
      {u"Period", u"2024", u"", u"ReadOnly=1", {{"k:ro", "1"}, {"k:v", "2024"}}},
      {u"Number.10", u"0", u"", u"", {}},
      {u"Number.10", u" 12 ", u"", u"", {{"k:v", "12"}}},
      {u"String", u"", u"shown", u"", {{"k:v", "shown"}}},
      {u"String.50", u" typed ", u"shown", u"", {{"k:v", "typed"}}},
      {u"HTML", u" <b>x</b> ", u"", u"", {{"k:v", "<b>x</b>"}}},
      {u"String,Number", u"5", u"", u"", {}},
      {u"Sizes", u" M ", u"", u"", {{"k:v", "M"}}},
      {u"Sizes.Letters", u"M", u"", u"", {{"k:v", "M"}, {"k:b:0", "..."}, {"k:b:0:v", "select:P"}, {"k:b", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.type) + "=" + AStrToUtf8(c.value));
    WidgetCall call;
    call.type = c.type;
    call.value = c.value;
    call.display = c.display;
    call.properties = c.properties;
    EXPECT_EQ(Tail(Widget(context(), call)), c.tail);
  }
}

TEST_F(FieldWidget, EditablePeriodHasSevenButtonsAndCompositeTypeOnlyTheTypeButton) {
  WidgetCall call;
  call.type = u"Period";
  call.value = u"2024";
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:b"), "7");
  EXPECT_EQ(AnswerValue(context(), "k:b:6:v"), "selclear:P");

  call.type = u"CatalogRef.Goods,DocumentRef.Sale";
  // The comma in the type suppresses the value, select, clear and view buttons even though a
  // display text is set. With the flag on, the type button is the only one left and takes number
  // 0.
  call.reference = u"1";
  call.display = u"abc";
  const AnswerList tail = {{"k:b:0", "Т"}, {"k:b:0:v", "seltype:P"}, {"k:b", "1"}};
  EXPECT_EQ(Tail(Widget(context(), call)), tail);
}

TEST_F(FieldWidget, ChoiceEntries) {
  WidgetCall call;
  call.type = u"Sizes";
  // The values end with a line break and the presentations do not. The final break must not create
  // a fourth entry, so the count stays 4, one past entry 3.
  call.values = u"S\r\nM\r\nL\r\n";
  call.presentations = u"Small\r\nMedium\r\nLarge";
  call.display = u"M";
  call.property = u"Owner";
  // "k:v" stands directly after the entry that matched, since the selection is written while the
  // list is being walked. For M it therefore follows "k:2:v".
  const AnswerList byValue = {
      {"k:1", "Small"}, {"k:1:v", "S"}, {"k:2", "Medium"}, {"k:2:v", "M"}, {"k:v", "M"},
      {"k:3", "Large"}, {"k:3:v", "L"}, {"k:c", "4"},
      // No "x" for the property Owner; the view button is button 0 (the type has no ".").
      {"k:b:0:v", "view:Owner"}, {"k:b:0:i", "view"}, {"k:b:0:hr", "rb-form.php?q=Sizes.M"},
      {"k:b", "1"},
  };
  EXPECT_EQ(Tail(Widget(context(), call)), byValue);
  // The reference code selects the entry by its number.
  call.code = u"r";
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:v"), "2");
  // Values without presentations: numbers, and no presentation keys.
  call.code = u"s";
  call.presentations = u"";
  const AnswerList valuesOnly = {{"k:1:v", "S"}, {"k:2:v", "M"}, {"k:v", "2"}, {"k:3:v", "L"},
                                 {"k:c", "4"}};
  AnswerList tail = Tail(Widget(context(), call));
  // Only the choice keys matter here, so the buttons behind the first five pairs are cut off. An
  // answer with fewer pairs would be padded with empty ones and still fail the comparison.
  tail.resize(5);
  EXPECT_EQ(tail, valuesOnly);
  // With the reference flag each value carries its type.
  call.type = u"CatalogRef.Sizes";
  call.reference = u"1";
  // With the flag on, values are compared in their full form, so the display text must carry the
  // type as well. "CatalogRef.Sizes.L" matches the third entry and "k:v" becomes 3; the number is
  // written because there are no presentations.
  call.display = u"CatalogRef.Sizes.L";
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:3:v"), "CatalogRef.Sizes.L");
  EXPECT_EQ(AnswerValue(context(), "k:v"), "3");
  EXPECT_EQ(AnswerValue(context(), "k:b:0:v"), "select:Owner");
  EXPECT_EQ(AnswerValue(context(), "k:b:1:v"), "view:Owner");
  EXPECT_EQ(AnswerValue(context(), "k:b:2:v"), "seltype:Owner");
  // A missing presentation line is an error of the question.
  call.presentations = u"Small";
  EXPECT_THROW(Widget(context(), call), Exception);
}

TEST_F(FieldWidget, ListAndSelectionKinds) {
  WidgetCall call;
  call.kind = u"List";
  // The empty item between the commas writes no key but still uses up its number, so No is entry 3
  // and the count is 4. Unlike in a choice list, the value comes before the entries.
  call.properties = u"Values=Yes,,No";
  call.value = u"Yes";
  AnswerList tail = {{"k:v", "Yes"}, {"k:1", "Yes"}, {"k:3", "No"}, {"k:c", "4"}};
  EXPECT_EQ(Tail(Widget(context(), call)), tail);
  call.properties = u"";
  tail = {{"k:v", "Yes"}, {"k:c", "1"}};
  EXPECT_EQ(Tail(Widget(context(), call)), tail);

  call.kind = u"Selection";
  // Read-only does not remove the "..." button of a Selection, and the mark is written a second
  // time after the value. Both are part of the expected answer.
  call.properties = u"ReadOnly=1";
  call.value = u"x";
  tail = {{"k:ro", "1"}, {"k:v", "x"}, {"k:ro", "1"}, {"k:b:0", "..."}, {"k:b:0:v", "select:P"},
          {"k:b", "1"}};
  EXPECT_EQ(Tail(Widget(context(), call)), tail);
}

TEST_F(FieldWidget, DataGluedIntoLinksCannotCloseThem) {
  WidgetCall call;
  call.type = u"CatalogRef.Goods";
  // The display text is joined to the type to form the link. A plain double quote in it would end
  // the href attribute early, so it has to arrive as "&quot;". The field is read-only, which
  // leaves the view button as number 0.
  call.display = u"a\" onclick=\"x";
  call.properties = u"ReadOnly=1";
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:b:0:hr"),
            "rb-form.php?q=CatalogRef.Goods.a&quot; onclick=&quot;x");
  // An ordinary object keeps its link byte for byte.
  call.type = u"";
  // With an empty type the display text alone is the link target. The "&" must stay as it is,
  // because replacing it would change the question the link sends.
  call.display = u"Catalog.Goods.5f0c-11&idps=3";
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:b:0:hr"), "rb-form.php?q=Catalog.Goods.5f0c-11&idps=3");

  call.type = u"HTML";
  // The value has quotes in two places. Those inside the marker end up within href and are
  // replaced, while those around the word after the link are ordinary text and stay unchanged.
  call.value = u"<a[--Dir.\"x\"--]>f</a> \"quoted\"";
  Widget(context(), call);
  EXPECT_EQ(AnswerValue(context(), "k:v"),
            "<a target=\"_blank\" href=\"rb-form.php?q=Dir.&quot;x&quot;\">f</a> \"quoted\"");
}

}  // namespace
