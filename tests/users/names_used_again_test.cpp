// A rights profile made through the logins and rights pages under the name of one that was
// deleted or renamed away starts with no objects, in memory as on disk, whether or not the store
// was saved and loaded again in between; a login given it reaches none of the old objects.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin_module_fixture.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/settings_store.h"

using namespace kovra;
using kovra::testing::AdminModuleTest;

namespace {

class NamesUsedAgain : public AdminModuleTest {
 protected:
  // Saves what the store holds and loads it again from its folder, as a restart of the base does.
  void Reload() {
    SaveLoginsTable(context());
    CloseAndFree(context_);
    context_ = NewLoadedContext();
    tabs_.clear();
  }
  // The Properties of the page's decorations, joined by ";".
  std::string Decorations(const ValueTreeRow* from = nullptr) {
    if (from == nullptr) from = context().FormTree;
    std::string out;
    for (int64_t i = 0; i < from->RowCount(); ++i) {
      const ValueTreeRow* row = (*from->rows)[i];
      std::string found = row->GetSByName(u"Type") == u"Decoration"
                              ? AStrToUtf8(row->GetSByName(u"Properties"))
                              : Decorations(row);
      if (!found.empty()) out += (out.empty() ? "" : ";") + found;
    }
    return out;
  }
};

TEST_F(NamesUsedAgain, AProfileMadeUnderAGoneProfilesNameHasNoObjects) {
  enum class Gone { Deleted, Renamed };
  enum class ReloadAt { Never, AfterObjects, AfterGone };
  const struct {
    const char* name;
    Gone gone;
    ReloadAt reload;
  } cases[] = {
      {"deleted", Gone::Deleted, ReloadAt::Never},
      {"deleted, reloaded once it had objects", Gone::Deleted, ReloadAt::AfterObjects},
      {"deleted, reloaded after the deletion", Gone::Deleted, ReloadAt::AfterGone},
      {"renamed away", Gone::Renamed, ReloadAt::Never},
      {"renamed away, reloaded after the renaming", Gone::Renamed, ReloadAt::AfterGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Admin({{u"q", u"Logins"}, {u"action", u"ДобавитьПрава"}});
    ASSERT_NE(Profile(u"Browse2"), nullptr);
    // Its objects, given on its editing page: every catalog.
    Admin({{u"q", u"Right.Browse2"}, {u"action", u"ChangeCompositionSubsystems"}});
    Admin({{u"q", u"Right.Browse2"},
           {u"ch:PossibleSubsystemsType:Catalog", u"1"},
           {u"action", u"WriteAndClose"}});
    ASSERT_EQ(Column(u"AvailableSubsystems", u"Name"), "Catalog");
    if (c.reload == ReloadAt::AfterObjects) Reload();

    if (c.gone == Gone::Deleted) {
      Admin({{u"q", u"Logins"}, {u"ch:ТаблицаПрав:Browse2", u"1"}, {u"action", u"УдалитьПрава"}});
    } else {
      Admin({{u"q", u"Right.Browse2"}});
      Admin({{u"q", u"Right.Browse2"},
             {u"action", u"Write"},
             {u"p:Description", u"Sales"},
             {u"p:ReadOnly", u"1"},
             {u"p:ДоступДляНовых", u""}});
      ASSERT_EQ(Errors(), "");
    }
    ASSERT_EQ(Profile(u"Browse2"), nullptr);
    if (c.reload == ReloadAt::AfterGone) Reload();

    Admin({{u"q", u"Logins"}, {u"action", u"ДобавитьПрава"}});
    ASSERT_NE(Profile(u"Browse2"), nullptr);
    EXPECT_EQ(GetRightsAccessibleObjects(context(), u"Browse2")->RowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Rights/Browse2-Accessible.sft"));
    Admin({{u"q", u"Right.Browse2"}});
    EXPECT_EQ(Decorations(), "Title=No objects available");

    AddLogin(u"Eve", u"eve", u"1", u"Browse2", u"");
    AskAs(u"Eve", u"eve", {{u"q", u"Catalog.Goods"}});
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Text(), "Catalog.Goods Not available to user Eve");

    if (c.gone == Gone::Renamed) {
      // The renamed profile kept what it was given.
      EXPECT_EQ(FileRows("Rights/Sales-Accessible.sft", u"Type,Name"), "Catalog|");
      AddLogin(u"Sam", u"sam", u"1", u"Sales", u"");
      AskAs(u"Sam", u"sam", {{u"q", u"Catalog.Goods"}});
      EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
    }
  }
}

}  // namespace
