// Rights of access of a profile to an object or a whole kind, and the flags they leave.
#include "pages/rights_access.h"

#include <gtest/gtest.h>

#include <array>

#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/web_test_support.h"

using namespace kovra;

namespace {

class RightsAccess : public kovra::testing::LoadedContext {
 protected:
  // The profile's accessible objects: rows "Type:Name:ReadOnly".
  void Grant(AStrView profile, std::initializer_list<std::array<const char16_t*, 3>> rows) {
    ValueTable* objects = GetRightsAccessibleObjects(*context_, profile);
    objects->DeleteAllRows();
    for (const auto& [type, name, readOnly] : rows) {
      ValueTreeRow* row = AppendTableRow(objects);
      SetCellByName(row, u"Type", type);
      SetCellByName(row, u"Name", name);
      SetCellByName(row, u"ReadOnly", readOnly);
    }
  }
  // "result access readOnly" of one decision from the given flags.
  std::string Decide(AStrView kind, AStrView name, int access, int readOnly,
                     AStrView profile = u"P") {
    const int result = RightsAccessWithFlags(*context_, kind, name, profile, access, readOnly);
    return std::to_string(result) + " " + std::to_string(access) + " " + std::to_string(readOnly);
  }
};

TEST_F(RightsAccess, ObjectsAndKindsOfAProfile) {
  struct Case {
    const char16_t* kind;
    const char16_t* name;
    int access;    // AllFunctions of the login
    int readOnly;  // read-only profile
    const char* decision;
  };
  // One catalog by name.
  Grant(u"P", {{{u"Catalog", u"Goods", u""}}});
  for (const Case& c : std::initializer_list<Case>{
           {u"Catalog", u"Goods", 0, 0, "2 1 0"},
           {u"Catalog", u"Other", 0, 0, "0 0 1"},
           {u"Catalog", u"", 0, 0, "1 1 1"},  // a whole kind is never granted in full
           {u"Catalog", u"Goods", 0, 1, "1 1 1"},  // a read-only profile never gets 2
           {u"Catalog", u"Other", 1, 0, "1 1 1"},  // AllFunctions: at least read only
           {u"Document", u"", 0, 0, "0 0 1"},
       }) {
    EXPECT_EQ(Decide(c.kind, c.name, c.access, c.readOnly), c.decision)
        << AStrToUtf8(c.kind) << "." << AStrToUtf8(c.name);
  }
  // A whole-kind row grants every object of the kind.
  Grant(u"P", {{{u"Catalog", u"", u""}}});
  EXPECT_EQ(Decide(u"Catalog", u"Anything", 0, 0), "2 1 0");
  EXPECT_EQ(Decide(u"Document", u"Sale", 0, 0), "0 0 1");
  // A named read-only row is found before the whole-kind row.
  Grant(u"P", {{{u"Catalog", u"Goods", u"1"}}, {{u"Catalog", u"", u""}}});
  EXPECT_EQ(Decide(u"Catalog", u"Goods", 0, 0), "1 1 1");
  EXPECT_EQ(Decide(u"Catalog", u"Other", 0, 0), "2 1 0");
  EXPECT_EQ(Decide(u"Catalog", u"Other", 0, 1), "1 1 1");
  // An empty table.
  Grant(u"P", {});
  EXPECT_EQ(Decide(u"Catalog", u"Goods", 1, 0), "1 1 1");
  EXPECT_EQ(Decide(u"Catalog", u"Goods", 0, 0), "0 0 1");
}

TEST_F(RightsAccess, RequestFlagsAndTheGuestProfile) {
  Grant(u"Guest", {{{u"Document", u"Sale", u""}}});
  context_->ObjectAccessible = 0;
  context_->ReadOnly = 0;
  // An empty profile name is the profile Guest.
  EXPECT_EQ(GetRightsAccess(*context_, u"Document", u"Sale", u""), 2);
  EXPECT_EQ(context_->ObjectAccessible, 1);
  EXPECT_EQ(context_->ReadOnly, 0);
  EXPECT_EQ(GetRightsAccess(*context_, u"Document", u"Order", u"  Guest "), 1);  // flag kept
  EXPECT_EQ(context_->ReadOnly, 1);
}

TEST_F(RightsAccess, LookingUpUnknownTextsAddsNothing) {
  Grant(u"P", {{{u"Catalog", u"Goods", u""}}});
  const int64_t before = InternedCount();
  EXPECT_EQ(Decide(u"Kind-never-seen-7f3", u"Name-never-seen-7f3", 0, 0), "0 0 1");
  EXPECT_EQ(Decide(u"Catalog", u"Name-never-seen-7f4", 0, 0), "0 0 1");
  EXPECT_EQ(InternedCount(), before);
}

TEST_F(RightsAccess, LoginMayOpenLeavesTheRequestFlags) {
  Grant(u"P", {{{u"Catalog", u"Goods", u"1"}}});
  ValueTreeRow* login = AppendTableRow(context_->TableLogins);
  SetCellByName(login, u"Description", u"Lena");
  SetCellByName(login, u"Rights", u"P");
  context_->LoginRow = login;
  context_->ThisAdministrator = 0;
  context_->ObjectAccessible = 1;
  context_->ReadOnly = 0;
  EXPECT_TRUE(LoginMayOpen(*context_, u"Catalog", u"Goods"));
  EXPECT_FALSE(LoginMayOpen(*context_, u"Catalog", u"Stores"));
  SetCellByName(login, u"Properties", u"AllFunctions=1");
  EXPECT_TRUE(LoginMayOpen(*context_, u"Catalog", u"Stores"));
  SetCellByName(login, u"Properties", u"");
  context_->ThisAdministrator = 1;
  EXPECT_TRUE(LoginMayOpen(*context_, u"Document", u"Sale"));
  EXPECT_EQ(context_->ObjectAccessible, 1);
  EXPECT_EQ(context_->ReadOnly, 0);
}

}  // namespace
