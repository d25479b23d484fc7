// The rights profile pages over a configuration: the groups of a profile with the subsystems'
// command-interface flag, and the editing page opening with the profile's current access marked.
#include <gtest/gtest.h>

#include "admin_module_fixture.h"
#include "analyser/class_rmt.h"
#include "datasource/module_registry.h"
#include "users/accessible_objects.h"

using namespace kovra;
using kovra::testing::AdminModuleTest;

namespace {

// Builds a small configuration of three kinds in its own registry and runs the rights profile
// pages of Browse against it. SetUp publishes the registry through the global ModuleRegistry,
// fills it by AddKind and AddObject, and then gives Browse one subsystem and one whole kind. The
// test reads the grouped profile page, switches its page, opens the editing page and posts marks
// back. The questions share one session, so their order matters: the last one relies on marks set
// by the one before it.
class ProfileOverConfiguration : public AdminModuleTest {
 protected:
  void SetUp() override {
    ModuleRegistry = &registry_;
    registry_.Reset();
    ValueTable* subsystems = AddKind(u"Subsystem", u"Subsystems");
    ValueTable* catalogs = AddKind(u"Catalog", u"Catalogs");
    ValueTable* documents = AddKind(u"Document", u"Documents");
    AddObject(subsystems, u"Sales", u"1");
    AddObject(subsystems, u"Stock", u"");
    AddObject(catalogs, u"Goods", u"");
    AddObject(documents, u"Sale", u"");
    ValueTable* kinds = registry_.GetMainAnalyser()->TableConfiguration;
    // The counts go on the kind rows once the objects are in place: 2 for Subsystem, 1 for Catalog
    // and 1 for Document. A kind row without an object table would get 0.
    for (int64_t i = 0; i < kinds->RowCount(); ++i) {
      ValueTreeRow* kind = (*kinds->rows)[i];
      const auto* objects = static_cast<const ValueTable*>(kind->GetVByName(u"VT"));
      kind->SetLByName(u"Count", objects == nullptr ? 0 : objects->RowCount());
    }
    AdminModuleTest::SetUp();
    // Rows the fixture gave Browse are dropped, so the page counts come from the three Allow calls
    // alone. These calls follow the base SetUp because the rows live in context().
    GetRightsAccessibleObjects(context(), u"Browse")->DeleteAllRows();
    Allow(u"Browse", u"Subsystem", u"Sales");
    Allow(u"Browse", u"Catalog", u"");
    Allow(u"Browse", u"Catalog", u"Goods");  // an object row: on no page
  }
  void TearDown() override {
    // The base tears down while ModuleRegistry still points at registry_. Clearing the pointer
    // afterwards keeps the global from outliving the member.
    AdminModuleTest::TearDown();
    ModuleRegistry = nullptr;
  }
  ValueTable* AddKind(AStrView kind, AStrView collection) {
    registry_.GetKindRow(StrToType64(kind), collection);
    ValueTable* objects = registry_.GetKindTable(collection);
    objects->AddMissingColumns(u"Comment");
    return objects;
  }
  void AddObject(ValueTable* table, AStrView name, AStrView inInterface) {
    ValueTreeRow* row = table->AddRow();
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Presentation", name);
    registry_.GetMainAnalyser()->SetPropertyText(row, u"IncludeInCommandInterface", inInterface);
  }
  TModuleRegistry registry_;
};

TEST_F(ProfileOverConfiguration, ProfilePageGroupsAndEditingPageMarks) {
  Admin({{u"q", u"Right.Browse"}});
  EXPECT_EQ(AStrToUtf8(context().CurrentPage), "Subsystem");
  EXPECT_EQ(ElementProperties(u"Subsystem", u"Page"), "Title=Subsystems (1)");
  EXPECT_EQ(ElementProperties(u"Type", u"Page"), "Title=Types (1)");
  EXPECT_EQ(Column(u"AvailableSubsystems", u"Name"), "Sales");
  EXPECT_EQ(Column(u"AvailableSubsystems", u"IncludeInCommandInterface"), "1");

  Admin({{u"q", u"Right.Browse"}, {u"page", u"Type"}});
  EXPECT_EQ(Column(u"AvailableSubsystems", u"Name"), "Catalog");
  EXPECT_EQ(PageTable(u"AvailableSubsystems")->ColumnByNameText(u"IncludeInCommandInterface"),
            nullptr);

  // A tab without marks opens the editing page with the current access marked.
  Admin({{u"q", u"Right.Browse"}, {u"page", u"Subsystem"},
         {u"action", u"ChangeCompositionSubsystems"}});
  EXPECT_EQ(Text(), "Editing available objects for rights - Browse");
  EXPECT_EQ(ElementProperties(u"Subsystem", u"Page"), "Title=Subsystems (2)");
  EXPECT_EQ(Column(u"PossibleSubsystemsSubsystem", u"Name"), "Sales,Stock");
  EXPECT_EQ(TabValue(u"PossibleSubsystemsSubsystem", u"Sales"), "1");
  EXPECT_EQ(TabValue(u"PossibleSubsystemsSubsystem", u"Stock"), "");
  EXPECT_EQ(TabValue(u"PossibleSubsystemsType", u"Catalog"), "1");
  EXPECT_EQ(TabValue(u"PossibleSubsystemsType", u"Document"), "");

  // All types marked: one whole-kind row per kind, with the profile's ReadOnly.
  Admin({{u"q", u"Right.Browse"}, {u"ch:PossibleSubsystemsType:all", u"1"},
         {u"action", u"WriteAndClose"}});
  // Sales keeps its row although this question does not post it: its mark was set in the tab when
  // the editing page opened. The single Catalog Goods row is not written back, since the whole
  // kind covers it.
  EXPECT_EQ(FileRows("Rights/Browse-Accessible.sft", u"Type,Name,ReadOnly"),
            "Subsystem|Sales|1;Catalog||1;Document||1");
}

}  // namespace
