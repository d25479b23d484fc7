// Page helpers: link markup and anchors, Properties texts, type texts, text helpers, kind names,
// search matching, the answer's rows, the sort by the question's sort text, table operations and
// the objects of a kind.
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/unique_strings.h"
#include "datasource/module_registry.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

// The texts of one column of a table, joined with ",".
std::string Column(const ValueTable* table, const char16_t* name) {
  // No rows give an empty text, while an empty cell still gets its separator: ",,1,2" stands for
  // four rows whose first two cells are empty.
  std::string out;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    if (i > 0) out += ",";
    out += AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(name));
  }
  return out;
}

// Builds a table from cells given in column order; the caller must delete it. A row may have fewer
// cells than there are columns but not more, since each cell takes the next entry of Cols.
ValueTable* TableOf(const char16_t* columns, std::initializer_list<std::initializer_list<const char16_t*>> rows) {
  ValueTable* table = NewValueTable(columns);
  for (const auto& cells : rows) {
    ValueTreeRow* row = AppendTableRow(table);
    int64_t c = 0;
    for (const char16_t* cell : cells) row->SetL((*table->Cols)[static_cast<size_t>(c++)]->nameKey, StrToType64(cell));
  }
  return table;
}

// ---- Links ----

TEST(LinkMarkup, MarkupAndAnchors) {
  EXPECT_EQ(MakeLinkMarkup(u"Catalog.Goods", u""), u"<a[Catalog.Goods]>Catalog.Goods</a>");
  // Brackets in a caption could be taken for link markers, so they become character codes, with
  // the closing ";" written as "#&". LinkMarkupToAnchors turns "&#91#&" back into "&#91;".
  EXPECT_EQ(MakeLinkMarkup(u"Catalog.Goods", u"Goods [old]"),
            u"<a[Catalog.Goods]>Goods &#91#&old&#93#&</a>");
  EXPECT_EQ(LinkMarkupToAnchors(u"<a[Catalog.Goods]>Goods &#91#&old&#93#&</a>", u"0", false),
            u"<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods\">Goods &#91;old&#93;</a>");
  EXPECT_EQ(LinkMarkupToAnchors(u"<a[Menu]>Home</a>", u"1", false),
            u"<a href=\"rb-form.php?q=Menu\">Home</a>");
  // Dashed markers leave plain brackets of the text alone.
  EXPECT_EQ(LinkMarkupToAnchors(u"x[1] <a[--Menu--]>Home</a>", u"0", true),
            u"x[1] <a target=\"_blank\" href=\"rb-form.php?q=Menu\">Home</a>");
}

TEST(LinkMarkup, TextToLinks) {
  EXPECT_EQ(TextToLinks(u"https://a.org/x", u"A"), u"<a target=\"_blank\" href=\"https://a.org/x\">A</a>");
  EXPECT_EQ(TextToLinks(u"www.a.org", u"A"), u"<a target=\"_blank\" href=\"http://www.a.org\">A</a>");
  EXPECT_EQ(TextToLinks(u"WWW.a.org", u"A"), u"<a[WWW.a.org]>A</a>");
  EXPECT_EQ(TextToLinks(u"Catalog.Goods", u"Goods"), u"<a[Catalog.Goods]>Goods</a>");
}

// ---- Texts ----

TEST(PageTexts, ParseProperties) {
  Structure structure;
  InitMap(&structure);
  structure.kind = KindStructure;
  // Put in beforehand because parsing must empty the structure first; otherwise this key would
  // still read "1" below.
  structure.SetS(u"stale", u"1");
  // Two keys remain: Title, whose second value replaces the first, and Hint. "=skip" has no key
  // and "noequals" no "=", so both are dropped. "#&" stays as it is in Hint, unlike in Title
  // further down.
  EXPECT_EQ(ParseProperties(u" Title=a#&b;Hint=c#&d;=skip;noequals;Title=again ", &structure, u";", u"="),
            2);
  EXPECT_EQ(structure.GetS(u"Title"), u"again");
  EXPECT_EQ(structure.GetS(u"Hint"), u"c#&d");
  EXPECT_EQ(structure.GetS(u"stale"), u"");
  EXPECT_EQ(ParseProperties(u"Title=a#&b", &structure, u";", u"="), 1);
  EXPECT_EQ(structure.GetS(u"Title"), u"a;b");
  EXPECT_EQ(ParseProperties(u"   ", &structure, u";", u"="), 0);
  EXPECT_EQ(structure.Count(), 0);
  DestroyMap(&structure);
}

TEST(PageTexts, SmallTextHelpers) {
  AStr rest;
  // "=" is preferred even when a "." stands before it; the dot splits a text that has no "=".
  EXPECT_EQ(SplitAtEqualsOrDot(u"a.b=c", rest), u"a.b");
  EXPECT_EQ(rest, u"c");
  EXPECT_EQ(SplitAtEqualsOrDot(u"Catalog.Goods", rest), u"Catalog");
  EXPECT_EQ(rest, u"Goods");
  // With nothing before the "=", both parts come back empty, and the old "Goods" in rest is
  // cleared.
  EXPECT_EQ(SplitAtEqualsOrDot(u"=x", rest), u"");
  EXPECT_EQ(rest, u"");
  EXPECT_EQ(SplitAtEqualsOrDot(u"plain", rest), u"");

  EXPECT_EQ(TextInParentheses(u"  x "), u" (x)");
  EXPECT_EQ(TextInParentheses(u"  "), u"");
  EXPECT_EQ(WithTrailingSeparator(u""), u"/");
  EXPECT_EQ(WithTrailingSeparator(u"/a"), u"/a/");
  EXPECT_EQ(WithTrailingSeparator(u"/a/"), u"/a/");
  // Empty list items are skipped; if they counted, the next list would match too, as an empty text
  // is found in any text.
  EXPECT_TRUE(ContainsAnyOfList(nullptr, u"abc", u",x,,b"));
  EXPECT_FALSE(ContainsAnyOfList(nullptr, u"abc", u",x,,"));
  EXPECT_EQ(TodayText(), FormatMomentAs(CurrentMoment(), kFormYMD));
  EXPECT_EQ(ParseNumberText(u" 1 234,5"), 0);  // a decimal is no whole number
  // Blanks between digits are dropped, the no-break space U+00A0 included, so grouped numbers read
  // whole.
  EXPECT_EQ(ParseNumberText(u" 1 2\u00A034 "), 1234);
  EXPECT_EQ(ParseNumberText(u""), 0);
}

TEST(PageTexts, KindToCollectionName) {
  EXPECT_EQ(KindToCollectionName(u"Catalog"), u"Catalogs");
  EXPECT_EQ(KindToCollectionName(u"Account"), u"ChartsOfAccounts");
  EXPECT_EQ(KindToCollectionName(u"Journal"), u"DocumentJournals");
  EXPECT_EQ(KindToCollectionName(u"Dir"), u"Directories");
  EXPECT_EQ(KindToCollectionName(u" Catalog"), u"Catalog");  // compared before trimming
  EXPECT_EQ(KindToCollectionName(u"Unknown "), u"Unknown");
}

TEST(PageTexts, MatchesSearchString) {
  EXPECT_EQ(MatchesSearchString(u"goo", false, u"Goods", u"", u""), 1);
  // The result is the number of the first text that matches, 0 for none. Exact case passes over
  // "Goods" and finds "goods", hence 2.
  EXPECT_EQ(MatchesSearchString(u"goo", true, u"Goods", u"goods", u""), 2);
  EXPECT_EQ(MatchesSearchString(u"x", false, u"a", u"", u"X"), 3);
  EXPECT_EQ(MatchesSearchString(u"", false, u"a", u"b", u"c"), 0);
  EXPECT_EQ(MatchesSearchString(u"z", false, u"a", u"b", u"c"), 0);
}

// ---- Types ----

TEST(PageTypes, SplitTypeQualifierAndTests) {
  TWebContext context;
  struct Case {
    const char16_t* type;
    const char16_t* result;
    const char16_t* qualifier;
  } cases[] = {
      {u"Number.15.2", u"Number", u"15.2"},
      {u"String.50", u"String", u"50"},
      {u"Catalog.Goods", u"Catalog.Goods", u"-"},
      {u"Catalog.Goods.Extra", u"Catalog.Goods", u"Extra"},
      {u"ab.c", u"ab.c", u"-"},
      {u"Boolean", u"Boolean", u"-"},
      {u"", u"", u"-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.type));
    // Preset to "-" so that a case expecting "-" proves the argument is left untouched when
    // nothing is split off.
    AStr qualifier = u"-";
    // Number and String split at the first dot, so Number.15.2 gives 15.2; Catalog splits at the
    // second, so the object's name stays with the type.
    EXPECT_EQ(context.SplitTypeQualifier(c.type, qualifier), c.result);
    EXPECT_EQ(qualifier, c.qualifier);
  }
  EXPECT_EQ(context.TypeWithoutQualifier(u"Number.10"), u"Number");
  // An empty type, a list parted by comma or line break, the two Any types and a kind without an
  // object name all count; a named object type doesn't.
  for (const char16_t* yes : {u"", u"A,B", u"A\nB", u"Any", u"AnyRef", u"Catalog"}) {
    EXPECT_TRUE(context.IsReferenceOrCompositeType(yes)) << AStrToUtf8(yes);
  }
  EXPECT_FALSE(context.IsReferenceOrCompositeType(u"String"));
  EXPECT_FALSE(context.IsReferenceOrCompositeType(u"CatalogRef.Goods"));
}

TEST(PageTypes, ValuePresentationByType) {
  TWebContext context;
  struct Case {
    const char16_t* type;
    const char16_t* value;
    const char16_t* expected;
  } cases[] = {
      {u"Number", u"1 234", u"1234"},
      {u"Boolean", u"Yes", u"1"},
      {u"Boolean", u"no", u""},
      {u"String.3", u"abcdef", u"abc"},
      {u"String.0", u"abcdef", u"abcdef"},
      {u"Date", u"01.02.2024", u"2024-02-01"},
      {u"DateTime", u"20240201103005", u"2024-02-01 10:30:05"},
      {u"Moment", u"not a date", u"0001-01-01 00:00:00"},
      {u"Time", u"12:30", u"0001-01-01 12:30:00"},
      {u"Period", u"2024-I", u"2024-I"},
      {u"Catalog", u"x", u""},
      {u"Any", u"Number.12", u"12"},
      {u"", u"String", u""},
      {u"", u"abc", u"abc"},
      {u"", u"String.5.x", u"5.x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.type) + " / " + AStrToUtf8(c.value));
    // With type Any or none, the type is read from the value's own prefix: Number.12 gives 12.
    // String.3 cuts to three characters while String.0 sets no limit, a false Boolean is the empty
    // text, and an unreadable date becomes the empty moment.
    EXPECT_EQ(ValuePresentationByType(context, c.type, c.value), c.expected);
  }
}

// ---- Tables ----

TEST(PageTables, DeleteNumberAndFindByMask) {
  // The second row has Goods in Note rather than Name, to tell a search over several columns from
  // one over Name alone.
  ValueTable* table = TableOf(u"Name,Note,N", {{u"Goods", u"a", u""}, {u"x", u"Goods list", u""},
                                               {u"Goods", u"b", u""}, {u"Other", u"c", u""}});
  for (const char16_t* mask : {u"oods", u"*oods", u"oods*", u"*oods*"}) {
    // The result is a table of its own: it is deleted in each turn while the source is used
    // further.
    ValueTable* found = FindRowsByMask(table, mask);
    EXPECT_EQ(Column(found, u"Note"), "a,Goods list,b") << AStrToUtf8(mask);
    DeleteObject1C(found);
  }
  for (const char16_t* mask : {u"", u"*", u"  "}) {
    ValueTable* found = FindRowsByMask(table, mask);
    EXPECT_EQ(found->RowCount(), 0);
    EXPECT_EQ(found->ColumnCount(), 3);
    DeleteObject1C(found);
  }
  ValueTable* inner = FindRowsByMask(table, u"G*s");  // an inner star is literal
  EXPECT_EQ(inner->RowCount(), 0);
  DeleteObject1C(inner);

  EXPECT_EQ(DeleteRowsByValue(table, u"Name", u"Goods"), 2);
  EXPECT_EQ(Column(table, u"Name"), "x,Other");
  EXPECT_EQ(NumberRows(table, u"N"), 2);
  EXPECT_EQ(Column(table, u"N"), "1,2");
  DeleteObject1C(table);
}

using PageContext = LoadedContext;

TEST_F(PageContext, SortByTheQuestionsSortText) {
  ValueTable* table = TableOf(u"Name,Qty", {{u"b", u"2"}, {u"c", u"3"}, {u"a", u"1"}});
  context_->SortText = u"";
  EXPECT_EQ(context_->SortTableByRequest(table), 0);
  // Outer blanks are dropped and a name without a sign sorts upwards; "-" and "+" at the end
  // choose the direction.
  context_->SortText = u" Name ";
  EXPECT_EQ(context_->SortTableByRequest(table), 1);
  EXPECT_EQ(Column(table, u"Name"), "a,b,c");
  context_->SortText = u"Name-";
  EXPECT_EQ(context_->SortTableByRequest(table), 1);
  EXPECT_EQ(Column(table, u"Name"), "c,b,a");
  EXPECT_EQ(Column(table, u"Qty"), "3,2,1");  // rows move whole
  context_->SortText = u"Name+";
  EXPECT_EQ(context_->SortTableByRequest(table), 1);
  EXPECT_EQ(Column(table, u"Name"), "a,b,c");
  context_->SortText = u"Missing-";
  EXPECT_EQ(context_->SortTableByRequest(table), 0);
  EXPECT_EQ(Column(table, u"Name"), "a,b,c");
  DeleteObject1C(table);
}

TEST_F(PageContext, MessageLinkAndErrorRows) {
  context_->AddMessageRow(u"  Saved ", u" 3 rows ");
  context_->AddMessageRow(u"Plain", u"  ");
  // Both parts are trimmed and joined with " - "; a blank second part drops the joiner too.
  EXPECT_EQ(Column(context_->MessagesTable, u"Message"), "Saved - 3 rows,Plain");
  const ValueTreeRow* first = (*context_->MessagesTable->rows)[0];
  EXPECT_EQ(first->kind, KindValueTableRow);
  EXPECT_TRUE(IsMomentValue(CellValue(first, names::Moment)));

  ValueTable* more = TableOf(u"Moment,Message,Extra", {{u"2024-01-02 03:04:05", u"copied", u"x"}});
  context_->AppendMessages(more);
  // A moment text takes 19 characters and its comma one, so position 40 is where the third row
  // starts.
  EXPECT_EQ(Column(context_->MessagesTable, u"Moment").substr(40), "2024-01-02 03:04:05");
  DeleteObject1C(more);

  context_->AddLinkRow(u"Menu", u"", u" h ");
  context_->AddLinkRow(u"History", u" Hist ", u"");
  // Unlike messages, captions and hints keep their outer blanks; the empty caption shows as
  // "<..>".
  EXPECT_EQ(Column(context_->LinksTable, u"Capt"), "<..>, Hist ");
  EXPECT_EQ(Column(context_->LinksTable, u"Hint"), " h ,");

  context_->AddErrorRow(u" Failed ", u"");
  context_->AddErrorRow(u"Failed", u" why ");
  EXPECT_EQ(Column(context_->ErrorsTable, u"Error"), "Failed,Failed - why");
}

TEST_F(PageContext, ClearTabMarks) {
  context_->ClearTabMarks();  // no current tab: nothing
  Ask(u"S1");
  ValueTable* tab = context_->CurrentTabProperties;
  SetTabProperty(tab, u"Goods", u"1", u"k1", u"", u"");
  SetTabProperty(tab, u"Goods", u"1", u"chall", u"", u"");
  SetTabProperty(tab, u"Flag", u"1", u"", u"Number", u"");  // no UI: no mark
  SetTabProperty(tab, u"Goods", u"2", u"k2", u"", u"");      // not "1": no mark
  context_->ClearTabMarks();
  // Clearing empties the value but keeps the row, so four entries remain.
  EXPECT_EQ(Column(tab, u"Value"), ",,1,2");
}

TEST_F(PageContext, ObjectCountsFromServiceParameters) {
  ValueTreeRow* row = AppendTableRow(context_->TableServiceParameters);
  row->SetS(names::Property, u"ObjectCount.Goods");
  row->SetS(names::Value, u"1\u00A0500");
  row = AppendTableRow(context_->TableServiceParameters);
  row->SetS(names::Property, u"ObjectCount.Goods.IsFolder");
  row->SetS(names::Value, u"7");
  // 0 as the second argument reads ObjectCount.Goods, 1 reads the entry ending in .IsFolder; a
  // missing entry counts as 0.
  EXPECT_EQ(context_->GetObjectCount(u"Goods", 0), 1500);
  EXPECT_EQ(context_->GetObjectCount(u"Goods", 1), 7);
  EXPECT_EQ(context_->GetObjectCount(u"Other", 0), 0);
  EXPECT_FALSE(context_->FileExists(u""));
  EXPECT_FALSE(context_->FileExists(Utf8ToAStr(folder_.string())));  // a folder is no file
  { std::ofstream(folder_ / "present.txt") << "x"; }
  EXPECT_TRUE(context_->FileExists(Utf8ToAStr((folder_ / "present.txt").string())));
}

TEST_F(PageContext, ObjectsOfAKindThatAProfileMaySee) {
  TModuleRegistry registry;
  // The global points at a local object, so it must be reset before the test returns.
  ModuleRegistry = &registry;
  // A collection as a 1C base copies it: the columns Name, Presentation and Comment.
  ValueTable* catalogs = registry.GetKindTable(u"Catalogs");
  catalogs->AddMissingColumns(u"Name,Presentation,Comment");
  for (auto [name, presentation, comment] :
       {std::tuple{u"Goods", u"Goods and services", u"main"},
        std::tuple{u"Clients", u"Our clients", u""}, std::tuple{u"Zones", u"", u"regions"}}) {
    ValueTreeRow* row = AppendTableRow(catalogs);
    row->SetS(names::Name, name);
    row->SetS(names::Presentation, presentation);
    row->SetS(names::Comment, comment);
  }
  ValueTable* accessible = GetRightsAccessibleObjects(*context_, u"Sales");
  // Goods exists in the registry, Missing doesn't, Order is of another kind, and an empty name
  // grants the whole kind Report.
  for (auto [type, name] : {std::pair{u"Catalog", u"Goods"}, std::pair{u"Catalog", u"Missing"},
                            std::pair{u"Document", u"Order"}, std::pair{u"Report", u""}}) {
    ValueTreeRow* row = AppendTableRow(accessible);
    row->SetS(names::Type, type);
    row->SetS(names::Name, name);
  }
  // Starts without columns and serves all the calls below: filling adds the columns and replaces
  // the rows of the call before.
  ValueTable* result = NewValueTable(u"");
  EXPECT_EQ(context_->FillObjectsOfKind(result, u"Sales", u"Catalog", u"", false), 1);
  EXPECT_EQ(Column(result, u"Name"), "Goods");
  EXPECT_EQ(Column(result, u"Presentation"), "Goods and services");
  EXPECT_EQ(Column(result, u"Comment"), "main");

  // The whole kind for the guest profile, filtered by a search text.
  ValueTable* guest = GetRightsAccessibleObjects(*context_, u"");
  AppendTableRow(guest)->SetS(names::Type, u"Catalog");
  EXPECT_EQ(context_->FillObjectsOfKind(result, u"", u"Catalog", u"", false), 3);
  // "Guest" and the empty name reach the same rights. The search ignores case here and finds "Our
  // clients" by its presentation; "region" below is found in a comment.
  EXPECT_EQ(context_->FillObjectsOfKind(result, u"Guest", u"Catalog", u"our", false), 1);
  EXPECT_EQ(Column(result, u"Name"), "Clients");
  EXPECT_EQ(context_->FillObjectsOfKind(result, u"", u"Catalog", u"region", false), 1);
  EXPECT_EQ(Column(result, u"Name"), "Zones");
  EXPECT_EQ(context_->FillObjectsOfKind(result, u"", u"Catalog", u"Our", true), 1);

  // Kind "Type": the kinds accessible as a whole.
  EXPECT_EQ(context_->FillObjectsOfKind(result, u"Sales", u"Type", u"ignored", false), 1);
  // Report is the one row of Sales with an empty name, and the search text has no effect for this
  // kind.
  EXPECT_EQ(Column(result, u"Name"), "Report");

  ModuleRegistry = nullptr;
  DeleteObject1C(result);
}

}  // namespace
