// Bound tab properties: the types offered for a choice, a property declared for a tab, the
// login-wide remembered value, the default, forced values and the long-text store.
#include <gtest/gtest.h>

#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

using BoundTabProperties = LoadedContext;

TEST(TypesToChoose, OfferedTypesOfATypeText) {
  TWebContext context;
  struct Case {
    const char16_t* type;
    const char16_t* offered;
    const char16_t* kind;  // ChoiceTypesAndKind's kind when nothing is offered
  } cases[] = {
      {u"String\r\nNumber", u"String,Number", nullptr},
      {u"String,Number", u"String,Number", nullptr},
      {u"CatalogRef.Goods", u"", u"CatalogRef"},
      {u"Catalog", u"Catalog", nullptr},
      {u"String", u"", u"String"},
      {u"catalog", u"", u"catalog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.type));
    EXPECT_EQ(context.TypesToChoose(c.type), c.offered);
    AStr kind = u"unchanged";
    EXPECT_EQ(context.ChoiceTypesAndKind(c.type, kind), c.offered);
    EXPECT_EQ(kind, c.kind == nullptr ? AStr(u"unchanged") : AStr(c.kind));
  }
}

TEST_F(BoundTabProperties, TabValueThenLoginWideValueThenDefault) {
  Ask(u"S1");
  // First declaration in a new tab: the default, kept in the tab and login-wide.
  EXPECT_EQ(context_->DefineTabProperty(u"Period", u"Period", u"2024", false, false), u"2024");
  EXPECT_EQ(GetTabProperty(context_->CurrentTabProperties, u"Period", u""), u"2024");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Period"), u"2024");
  const ValueTreeRow* formRow = FindPropertyRow(context_->FormDataTable, u"Period");
  ASSERT_NE(formRow, nullptr);
  EXPECT_EQ(CellText(formRow, names::Value), u"2024");
  EXPECT_EQ(CellText(formRow, names::TypesForChoose), u"Period");

  // The tab's value wins over a new default and is copied login-wide.
  SetTabProperty(context_->CurrentTabProperties, u"Period", u"2023", u"", u"Period", u"");
  EXPECT_EQ(context_->DefineTabProperty(u"Period", u"Period", u"2025", false, false), u"2023");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Period"), u"2023");

  // A fresh tab starts from the default again; the login-wide row keeps the last value.
  Ask(u"S1");
  EXPECT_EQ(context_->DefineTabProperty(u"Period", u"Period", u"2025", false, false), u"2025");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Period"), u"2025");
}

TEST_F(BoundTabProperties, KeepOutLeavesTheLoginWideRowAlone) {
  Ask(u"S1");
  context_->SetLoginWideProperty(u"f", u"", u"login");
  EXPECT_EQ(context_->DefineTabProperty(u"f", u"String", u"tab", false, true), u"tab");
  EXPECT_EQ(context_->GetLoginWideProperty(u"f"), u"login");
  EXPECT_EQ(context_->SetTabPropertyValue(u"f", u"String", u"set"), u"set");
  EXPECT_EQ(GetTabProperty(context_->CurrentTabProperties, u"f", u""), u"set");
  EXPECT_EQ(context_->GetLoginWideProperty(u"f"), u"login");
}

TEST_F(BoundTabProperties, TypeAndNameOfADefiniteReferenceType) {
  Ask(u"S1");
  context_->DefineTabProperty(u"Owner", u"CatalogRef.Goods", u"", false, false);
  const ValueTreeRow* row = FindPropertyRow(context_->CurrentTabProperties, u"Owner");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellText(row, names::Type), u"CatalogRef");
  EXPECT_EQ(CellText(row, names::Name), u"Goods");
  EXPECT_EQ(CellText(row, names::TypesForChoose), u"");

  context_->DefineTabProperty(u"Any", u"Catalog\r\nDocument", u"", false, false);
  row = FindPropertyRow(context_->CurrentTabProperties, u"Any");
  EXPECT_EQ(CellText(row, names::Type), u"");
  EXPECT_EQ(CellText(row, names::TypesForChoose), u"Catalog,Document");
  EXPECT_EQ(CellText(FindPropertyRow(context_->FormDataTable, u"Any"), names::TypesForChoose),
            u"Catalog,Document");
}

TEST_F(BoundTabProperties, LongTextsLiveInTheLongTextStore) {
  Ask(u"S1");
  EXPECT_EQ(context_->DefineTabProperty(u"Code", u"Text", u"first\r\ntext", false, false),
            u"1");  // a new text: its position is the value
  ASSERT_EQ(context_->LongTextStore->Count(), 2);
  EXPECT_EQ(context_->LongTextStore->values[1], u"first\r\ntext");
  EXPECT_EQ(context_->LongTextStore->presentations[1], u"S1");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Code"), u"");  // long texts are not remembered

  // Declared again: the text itself, the form data holding its position.
  EXPECT_EQ(context_->DefineTabProperty(u"Code", u"Text", u"other", false, false),
            u"first\r\ntext");
  EXPECT_EQ(context_->LongTextStore->Count(), 2);
  EXPECT_EQ(CellValue(FindPropertyRow(context_->FormDataTable, u"Code"), names::Value), 1);

  // A forced value takes the place of the field's text.
  EXPECT_EQ(context_->SetTabPropertyValue(u"Code", u"HTML", u"<b>x</b>"), u"1");
  EXPECT_EQ(context_->DefineTabProperty(u"Code", u"HTML", u"", false, false), u"<b>x</b>");
  EXPECT_EQ(context_->LongTextStore->Count(), 2);
}

TEST_F(BoundTabProperties, ALongTextShownAgainInItsTabKeepsOneEntry) {
  ValueList* store = context_->LongTextStore;
  Ask(u"S1");  // tab 1
  const int64_t first = store->Count();
  const AStr page(27000, u'x');
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(context_->SetTabPropertyValue(u"FileContents", u"HTML", page + IntToAStr(i)),
              IntToAStr(first));
  }
  EXPECT_EQ(store->Count(), first + 1);
  EXPECT_EQ(context_->DefineTabProperty(u"FileContents", u"HTML", u"", false, false), page + u"299");

  // A text posted into the field takes the same entry.
  context_->QuestionParameters->Add(u"edited", u"p:FileContents");
  context_->ApplyPostedValues(0);
  EXPECT_EQ(store->Count(), first + 1);
  EXPECT_EQ(store->values[static_cast<size_t>(first)], u"edited");

  // Another tab shows the same field in an entry of its own; a row of it that names tab 1's
  // entry reads nothing and leaves that text alone.
  EXPECT_EQ(Ask(u"S1"), u"2");
  EXPECT_EQ(context_->SetTabPropertyValue(u"FileContents", u"HTML", u"tab 2"), IntToAStr(first + 1));
  SetTabProperty(context_->CurrentTabProperties, u"Borrowed", IntToAStr(first), u"", u"Text", u"");
  EXPECT_EQ(context_->DefineTabProperty(u"Borrowed", u"Text", u"", false, false), u"");
  EXPECT_EQ(context_->SetTabPropertyValue(u"Borrowed", u"Text", u"own"), IntToAStr(first + 2));
  EXPECT_EQ(store->values[static_cast<size_t>(first)], u"edited");

  // The entries go with their tab: tab 1 dropped by the tab limit gives its entry to the next
  // new text.
  ValueTreeRow* limit = FindOrAddPropertyRow(context_->TableGeneralParameters, kTabLimitSetting);
  SetCellText(limit, names::Value, u"2");
  EXPECT_EQ(Ask(u"S1"), u"3");
  EXPECT_EQ(store->values[static_cast<size_t>(first)], u"");
  EXPECT_EQ(context_->SetTabPropertyValue(u"FileContents", u"HTML", u"tab 3"), IntToAStr(first));
  EXPECT_EQ(store->Count(), first + 3);
  Ask(u"S1", u"2");
  EXPECT_EQ(context_->DefineTabProperty(u"FileContents", u"HTML", u"", false, false), u"tab 2");
}

TEST_F(BoundTabProperties, ALongTextAfterARestartReadsEmpty) {
  Ask(u"S1");
  context_->DefineTabProperty(u"Code", u"Text", u"t1", false, false);
  context_->DefineTabProperty(u"Code2", u"Text", u"t2", false, false);
  ASSERT_TRUE(SaveSettingsTables(*context_));

  CloseAndFree(context_);
  context_ = NewLoadedContext();  // a restart: the long-text store is new
  Ask(u"S1", u"1");
  EXPECT_EQ(context_->DefineTabProperty(u"Code2", u"Text", u"new default", false, false), u"");
  // The stale position stays in the tab until a new text is set.
  EXPECT_EQ(GetTabProperty(context_->CurrentTabProperties, u"Code2", u""), u"2");
  EXPECT_EQ(context_->LongTextStore->Count(), 1);
  EXPECT_EQ(context_->SetTabPropertyValue(u"Code2", u"Text", u"t3"), u"1");
  EXPECT_EQ(context_->DefineTabProperty(u"Code2", u"Text", u"", false, false), u"t3");
}

TEST_F(BoundTabProperties, NumbersAndFormDataValues) {
  Ask(u"S1");
  EXPECT_EQ(context_->DefineTabPropertyNumber(u"n", u"Number", u"", false), 0);
  EXPECT_EQ(context_->DefineTabPropertyNumber(u"m", u"Number", u"12", false), 12);
  EXPECT_EQ(context_->DefineTabPropertyNumber(u"m", u"Number", u"99", true), 99);

  context_->SetFormDataValue(u"m", u"A\r\nB", u"v");
  const ValueTreeRow* row = FindPropertyRow(context_->FormDataTable, u"m");
  EXPECT_EQ(CellText(row, names::TypesForChoose), u"A\r\nB");  // unchanged text
  EXPECT_EQ(CellText(row, names::Value), u"v");
  context_->SetFormDataValue(u"new", u"", u"w");
  EXPECT_EQ(context_->FormDataTable->RowCount(), 3);
}

}  // namespace
