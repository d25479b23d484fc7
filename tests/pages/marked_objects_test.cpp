// Batch actions on marked objects: the action sent to the data side by kind, action and rights,
// the commands offered, a mark forged through a posted link, and the all-rows mark.
#include "pages/marked_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages_test_support.h"
#include "script/service_tables.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::PagesTest;
using kovra::testing::Params;

namespace {

// What the fake data side was asked: "kind.name action=<action> rows=<Type.Name.UI,...>".
std::vector<std::string> requests;

void RecordRequest(ValueTable* result, ValueTable*, AStrView kind, AStrView name, Array*,
                   Structure* request, ValueTable* filters) {
  // Only the batch requests (they carry an action, possibly empty); the list page's own
  // requests are not the subject here.
  Type64 action = 0;
  if (!request->GetL(u"CurrentActions", action)) return;
  std::string rows;
  result->AddMissingColumns(u"Ref,DeletionMark");
  for (int64_t i = 0; i < filters->RowCount(); ++i) {
    const ValueTreeRow* row = (*filters->rows)[static_cast<size_t>(i)];
    rows += (i > 0 ? "," : "") + AStrToUtf8(row->GetSByName(u"Type")) + "." +
            AStrToUtf8(row->GetSByName(u"Name")) + "." + AStrToUtf8(row->GetSByName(u"UI"));
    AppendTableRow(result)->SetSByName(u"Ref", row->GetSByName(u"UI"));
  }
  requests.push_back(AStrToUtf8(kind) + "." + AStrToUtf8(name) +
                     " action=" + AStrToUtf8(request->GetS(u"CurrentActions")) + " rows=" + rows);
  request->SetS(u"Presentation", u"Marked " + AStr(name));
}

class MarkedObjects : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    requests.clear();
    ServiceTableHook = RecordRequest;
    WriteProfile(u"Writers", {{u"Catalog", u"Goods"}, {u"Document", u"Sale"},
                              {u"InformationRegister", u"Prices"}});
    AddLogin(u"Wes", u"", u"1", u"Writers", u"");
    WriteProfile(u"Readers", {{u"Catalog", u"Goods"}, {u"Document", u"Sale"}}, u"1");
    AddLogin(u"Rita", u"", u"1", u"Readers", u"");
  }

  // A list tab of the login with marked rows (Type, Name, UI); returns the tab.
  std::string ListWithMarks(const std::u16string& login, AStrView list,
                            std::initializer_list<const char16_t*> uis) {
    Answer(As(login, {{u"q", AStr(list)}}));
    const std::string tab = Value("idps");
    ValueTable* table = context().GetTabPropertiesTable(kSession, Utf8ToAStr(tab));
    const AStr kind = AStr(list).substr(0, AStr(list).find(u'.'));
    const AStr name = AStr(list).substr(AStr(list).find(u'.') + 1);
    for (const char16_t* ui : uis) SetTabProperty(table, u"List", u"1", ui, kind, name);
    return tab;
  }
  std::string Commands() {
    std::string out;
    for (const auto& [key, value] : Pairs()) {
      if (key.size() > 4 && key.compare(0, 2, "b:") == 0 && key.compare(key.size() - 2, 2, ":v") == 0) {
        out += (out.empty() ? "" : ",") + value;
      }
    }
    return out;
  }
};

TEST_F(MarkedObjects, ActionsByKindActionAndRights) {
  const struct {
    const char16_t* login;
    const char16_t* list;
    const char16_t* action;
    const char* sent;
    const char* message;
    const char* commands;
  } cases[] = {
      {u"Administrator", u"Catalog.Goods", u"MarkDel", "MarkDel", "Objects marked for deletion:",
       "Update,List,MarkDel,UnmarkDel,Compare"},
      {u"Wes", u"Catalog.Goods", u"UnmarkDel", "UnmarkDel", "Objects removed from deletion:",
       "Update,List,MarkDel,UnmarkDel,Compare"},
      {u"Wes", u"Document.Sale", u"Post", "Post", "Documents posted:",
       "Update,List,MarkDel,UnmarkDel,Post,Unpost,Compare"},
      {u"Wes", u"Document.Sale", u"Unpost", "Unpost", "Documents withdrawn from posted:",
       "Update,List,MarkDel,UnmarkDel,Post,Unpost,Compare"},
      // A catalog is not posted; a register takes no deletion mark; an unknown action is none.
      {u"Wes", u"Catalog.Goods", u"Post", "", "Selected objects:",
       "Update,List,MarkDel,UnmarkDel,Compare"},
      {u"Wes", u"InformationRegister.Prices", u"MarkDel", "", "Selected objects:",
       "Update,List,Compare"},
      {u"Wes", u"Catalog.Goods", u"DeleteForever", "", "Selected objects:",
       "Update,List,MarkDel,UnmarkDel,Compare"},
      // A read-only login sees the objects, never changes them.
      {u"Rita", u"Catalog.Goods", u"MarkDel", "", "Selected objects:", "Update,List,Compare"},
  };
  for (const auto& c : cases) {
    const std::string tab = ListWithMarks(c.login, c.list, {u"u1", u"u2"});
    requests.clear();
    Answer(As(c.login,
              {{u"idps", Utf8ToAStr(tab)}, {u"view", u"Checked"}, {u"action", AStr(c.action)}}));
    const std::string list = AStrToUtf8(c.list);
    ASSERT_EQ(requests.size(), 1u) << list;
    EXPECT_EQ(requests[0], list + " action=" + c.sent + " rows=" + list + ".u1," + list + ".u2")
        << AStrToUtf8(c.login);
    EXPECT_EQ(Value("g:0"), c.message) << list << " " << AStrToUtf8(c.action);
    EXPECT_EQ(Commands(), c.commands) << list << " " << AStrToUtf8(c.login);
    EXPECT_EQ(Text(), "Batch processing - " + list.substr(0, list.find('.')) + " - " +
                          list.substr(list.find('.') + 1) + " - Marked " +
                          list.substr(list.find('.') + 1));
  }
}

TEST_F(MarkedObjects, MarksForgedThroughAPostedLinkAreNotActedOn) {
  const std::string tab = ListWithMarks(u"Wes", u"Catalog.Goods", {u"u1", u"u2"});
  ValueTable* table = context().GetTabPropertiesTable(kSession, Utf8ToAStr(tab));
  int64_t first = -1;
  int64_t second = -1;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    if (CellText((*table->rows)[static_cast<size_t>(i)], names::Property) != u"List") continue;
    (first < 0 ? first : second) = i;
  }
  // The first mark is turned into an object of a catalog Wes may not change, and ticked again.
  Answer(As(u"Wes", {{u"idps", Utf8ToAStr(tab)},
                     {u"rt:List", u"Catalog.Secret.7c9e6679-7425-40de-944b-e07fc1f90ae7"},
                     {u"ch:List:" + IntToAStr(first), u"1"},
                     {u"ch:List:" + IntToAStr(second), u"1"},
                     {u"view", u"Checked"},
                     {u"action", u"MarkDel"}}));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "Catalog.Goods action=MarkDel rows=Catalog.Goods.u2");

  // Only forged marks left: nothing is sent at all (no filters would mean every object).
  requests.clear();
  Answer(As(u"Wes", {{u"idps", Utf8ToAStr(tab)},
                     {u"ch:List:" + IntToAStr(first), u"1"},
                     {u"view", u"Checked"},
                     {u"action", u"MarkDel"}}));
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(Value("g:0"), "Selected objects:");
}

TEST_F(MarkedObjects, AllRowsMarkOrNoMarks) {
  const std::string tab = ListWithMarks(u"Administrator", u"Catalog.Goods", {u"chall"});
  Answer(As(u"Administrator",
            {{u"idps", Utf8ToAStr(tab)}, {u"view", u"Checked"}, {u"action", u"MarkDel"}}));
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(Value("g:0"), "All objects marked (...)");
  EXPECT_EQ(Text(), "Batch processing - Catalog - Goods - ");

  // Without marks, and for the action List, the list is answered and the view cleared.
  Answer(As(u"Administrator", {{u"q", u"Document.Sale"}, {u"view", u"Checked"}}));
  EXPECT_EQ(Text(), "Document - ");
  const std::string marked = ListWithMarks(u"Administrator", u"Document.Sale", {u"d1"});
  Answer(As(u"Administrator",
            {{u"idps", Utf8ToAStr(marked)}, {u"view", u"Checked"}, {u"action", u"List"}}));
  EXPECT_EQ(Text(), "Document - ");
  EXPECT_TRUE(requests.empty());
  EXPECT_NE(AStrToUtf8(context().CurrrentView), "Checked");
}

}  // namespace
