// Accessible objects of rights profiles, the object lists, the per-login tables and the object
// counts kept as service parameters.
#include "users/accessible_objects.h"

#include <gtest/gtest.h>

#include "analyser/class_rmt.h"
#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "script/service_tables.h"
#include "store_fixture.h"
#include "users/object_counts.h"
#include "users/settings_save.h"

using namespace kovra;
using kovra::testing::StoreTest;

namespace {

// The objects table of a kind in the registry, with the Comment column a 1C base's collections
// carry.
ValueTable* AddKind(TModuleRegistry& registry, AStrView kind, AStrView collection) {
  // The returned row is dropped because the call is made for its effect; the table is then asked
  // for by the collection name alone.
  registry.GetKindRow(StrToType64(kind), collection);
  ValueTable* objects = registry.GetKindTable(collection);
  // AddObject writes a Comment cell into the rows of this table, so the column is added before any
  // object.
  objects->AddMissingColumns(u"Comment");
  return objects;
}

// An object row; the subsystem properties Content and IncludeInCommandInterface are kept as the
// analyser keeps properties.
ValueTreeRow* AddObject(TModuleRegistry& registry, ValueTreeRow* table, AStrView name,
                        AStrView presentation, AStrView content = u"",
                        AStrView inInterface = u"") {
  ValueTreeRow* row = table->AddRow();
  row->SetSByName(u"Name", name);
  row->SetSByName(u"Presentation", presentation);
  // The comment is derived from the name: Sales gets "Sales comment", the text the ObjectLists
  // test expects back.
  row->SetSByName(u"Comment", AStr(name) + u" comment");
  ClassRMT& analyser = *registry.GetMainAnalyser();
  row->SetLByName(u"IdName", analyser.GetWordId(name));
  // Both texts are stored through the analyser and not as plain cells. Catalogs and documents
  // leave them empty.
  analyser.SetPropertyText(row, u"Content", content);
  analyser.SetPropertyText(row, u"IncludeInCommandInterface", inInterface);
  return row;
}

// Counts the objects of each kind, as a reading of the configuration does.
void CountObjects(TModuleRegistry& registry) {
  ValueTable* kinds = registry.GetMainAnalyser()->TableConfiguration;
  for (int64_t i = 0; i < kinds->RowCount(); ++i) {
    ValueTreeRow* kind = (*kinds->rows)[static_cast<size_t>(i)];
    const auto* objects = static_cast<const ValueTable*>(kind->GetVByName(u"VT"));
    // A kind without an object table counts 0. The count is a stored number, so it goes stale when
    // objects are added after this runs.
    kind->SetLByName(u"Count", objects == nullptr ? 0 : objects->RowCount());
  }
}

}  // namespace

// Gives each test a small configuration of two subsystems, one nested subsystem, one catalog and
// two documents, with a store loaded over it. The registry and the served base are reached through
// global pointers, so the fixture owns the objects and sets and clears the pointers around each
// test.
class ObjectsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ModuleRegistry = &registry_;
    ServedBase = &base_;
    registry_.Reset();
    ValueTable* subsystems = AddKind(registry_, u"Subsystem", u"Subsystems");
    ValueTable* catalogs = AddKind(registry_, u"Catalog", u"Catalogs");
    ValueTable* documents = AddKind(registry_, u"Document", u"Documents");
    AddKind(registry_, u"Enum", u"Enums");  // no objects: not a type
    // Report.Sales names a kind that SetUp never registers, so it tests that content without a
    // matching object is left out of a profile's rows.
    ValueTreeRow* sales = AddObject(registry_, subsystems, u"Sales", u"Sales",
                                    u"Catalog.Goods,Document.Sale,Report.Sales", u"1");
    AddObject(registry_, subsystems, u"Stock", u"Stock", u"Catalog.Goods,Catalog.Stores");
    // Sales holds the nested subsystem Returns two levels below it.
    ValueTreeRow* group = sales->AddRow();
    group->SetSByName(u"Name", u"Subsystems");
    ValueTreeRow* returns = group->AddRow();
    returns->SetSByName(u"Name", u"Returns");
    // Document.Sale is also in the content of Sales itself, so walking both subsystems meets it
    // twice.
    registry_.GetMainAnalyser()->SetPropertyText(returns, u"Content",
                                                 u"Document.Return,Document.Sale");
    AddObject(registry_, catalogs, u"Goods", u"Goods list");
    AddObject(registry_, documents, u"Sale", u"Sale");
    AddObject(registry_, documents, u"Return", u"Return");
    // Runs after the last AddObject, because the counts are taken once: Catalog gets 1, Document 2
    // and Enum 0.
    CountObjects(registry_);
    // The served base's interpreter answers the subsystems' content, as once the base serves.
    base_.GetScriptInterpreter()->Start(registry_.GetMainAnalyser());
    Load(store_);
  }
  // The pointers lead to members of this fixture and must not outlive it. The hook is cleared here
  // too, so a test that sets it need not restore it, even when an ASSERT ends it early.
  void TearDown() override {
    ModuleRegistry = nullptr;
    ServedBase = nullptr;
    ServiceTableHook = nullptr;
    StoreTest::TearDown();
  }
  TModuleRegistry registry_;
  TDataBaseServer base_;
  TWebContext store_;
};

TEST_F(ObjectsTest, ProfilesWithAccessForNewGetEveryObject) {
  // No 1C in the program header and the code FLB: the expected rows below then hold no Module rows
  // and no objects brought in by subsystems.
  store_.HeaderProg = u"kovra-4-5-6";
  store_.ConfigurationCode = u"FLB";
  const ValueTable* admin = GetRightsAccessibleObjects(store_, u"Administrator");
  // Enum is registered but counts 0, so it gives no Type row. The nested subsystem Returns is not
  // listed either.
  EXPECT_EQ(RowsOf(admin, u"Type,Name,ReadOnly"),
            (std::vector<AStr>{u"Subsystem|Sales|", u"Subsystem|Stock|", u"Dir|DirectoryForTest|",
                               u"Type|Catalog|", u"Type|Document|"}));
  const ValueTable* browse = GetRightsAccessibleObjects(store_, u"Browse");
  // Browse sees the same number of rows as Administrator, five, but each is marked read-only.
  EXPECT_EQ(RowsOf(browse, u"ReadOnly"), std::vector<AStr>(5, u"1"));
  // The second request gives the cached table; the file was never written.
  EXPECT_EQ(GetRightsAccessibleObjects(store_, u" Administrator "), admin);
  EXPECT_FALSE(Exists(u"Rights/Administrator-Accessible.sft"));
}

TEST_F(ObjectsTest, OnA1CBaseSubsystemsBringTheirObjects) {
  store_.HeaderProg = u"kovra-4-5-6 - 1C 8.3";
  store_.ConfigurationCode = u"Trade";
  // The file has to be there before the first request for Sellers, since the table is cached from
  // then on.
  WriteTable(u"Rights/Sellers-Accessible.sft", u"Type,Name,ReadOnly",
             {{u"Subsystem", u"Sales", u""}});
  ValueTreeRow* profile = AppendTableRow(store_.TableRights);
  profile->SetSByName(u"Description", u"Sellers");
  profile->SetSByName(u"ReadOnly", u"1");
  // Sales brings Goods and Sale, then its nested Returns brings Return. The second Document.Sale
  // and the unknown Report.Sales add nothing. The row from the file keeps its blank ReadOnly,
  // while the added rows carry 1.
  EXPECT_EQ(RowsOf(GetRightsAccessibleObjects(store_, u"Sellers"), u"Type,Name,ReadOnly"),
            (std::vector<AStr>{u"Subsystem|Sales|", u"Catalog|Goods|1", u"Document|Sale|1",
                               u"Document|Return|1"}));

  // The same file on a file-library base: no rows added.
  TWebContext library;
  // A second store over the same directory has its own rights table, so Sellers needs a row here
  // as well.
  Load(library);
  library.ConfigurationCode = u"FLB";
  AppendTableRow(library.TableRights)->SetSByName(u"Description", u"Sellers");
  EXPECT_EQ(GetRightsAccessibleObjects(library, u"Sellers")->RowCount(), 1);

  // Built-in modules are listed on a 1C base.
  const ValueTable* admin = GetRightsAccessibleObjects(store_, u"Administrator");
  std::vector<AStr> modules;
  for (const AStr& row : RowsOf(admin, u"Type,Name")) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (row.rfind(u"Module|", 0) == 0) modules.push_back(row);
  }
  EXPECT_EQ(modules.size(), 9u);
}

TEST_F(ObjectsTest, BlankAndUnknownProfiles) {
  // Both calls must give the same table object, not just equal rows: a blank profile name stands
  // for Guest.
  EXPECT_EQ(GetRightsAccessibleObjects(store_, u"  "),
            GetRightsAccessibleObjects(store_, u"Guest"));
  // Counted after the blank request, so the one extra row below can come only from asking for
  // Temporary.
  const int64_t profiles = store_.TableRights->RowCount();
  const ValueTable* unknown = GetRightsAccessibleObjects(store_, u"Temporary");
  EXPECT_EQ(unknown->RowCount(), 0);
  EXPECT_EQ(store_.TableRights->RowCount(), profiles + 1);
  // The row added for an unknown profile is the last one and grants nothing by itself: both flags
  // stay blank.
  EXPECT_EQ(RowsOf(store_.TableRights, u"Description,ДоступДляНовых,ReadOnly").back(),
            u"Temporary||");
}

TEST_F(ObjectsTest, SavedObjectsAreReadByTheNextStore) {
  ValueTable* objects = GetRightsAccessibleObjects(store_, u"Guest");
  ValueTreeRow* row = AppendTableRow(objects);
  row->SetSByName(u"Type", u"Catalog");
  row->SetSByName(u"Name", u"Goods");
  SaveAccessibleObjects(store_, objects, u"Guest");
  // A new context has nothing cached, so the row it returns must have come from the file that was
  // just saved.
  TWebContext next;
  Load(next);
  next.ConfigurationCode = u"FLB";
  EXPECT_EQ(RowsOf(GetRightsAccessibleObjects(next, u"Guest"), u"Type,Name"),
            (std::vector<AStr>{u"Catalog|Goods"}));
}

TEST_F(ObjectsTest, ObjectLists) {
  store_.HeaderProg = u"kovra";
  ValueTable* modules = TableObjectsOfKind(store_, u"Modules");
  EXPECT_EQ(modules->RowCount(), 0);  // the registry has none
  // The caller owns a table from TableObjectsOfKind and frees it, unlike the cached tables of
  // GetRightsAccessibleObjects, which stay with the store.
  DeleteObject1C(modules);

  store_.HeaderProg = u"kovra - 1C 8.3";
  modules = TableObjectsOfKind(store_, u"Modules");
  const std::vector<AStr> rows = RowsOf(modules, u"Name,Presentation");
  // An ASSERT, because the rows are indexed up to 8 below.
  ASSERT_EQ(rows.size(), 9u);
  // The presentation is made from the name: it is split before each inner capital and the later
  // words are lowercased, so ActiveUsers becomes "Active users".
  EXPECT_EQ(rows[1], u"ActiveUsers|Active users");
  EXPECT_EQ(rows[4], u"SettingLogins|Setting logins");
  EXPECT_EQ(rows[8], u"SearchByFilesConfigurations|Search by files configurations");
  DeleteObject1C(modules);

  ValueTable* subsystems = TableObjectsOfKind(store_, u"Subsystems");
  // Only top-level subsystems are listed, so Returns is absent. Stock was added without an
  // interface flag and shows a blank.
  EXPECT_EQ(RowsOf(subsystems, u"Name,Presentation,Comment,IncludeInCommandInterface"),
            (std::vector<AStr>{u"Sales|Sales|Sales comment|1", u"Stock|Stock|Stock comment|"}));
  DeleteObject1C(subsystems);

  ValueTable* directories = TableObjectsOfKind(store_, u"Directories");
  EXPECT_EQ(RowsOf(directories, u"Name,Presentation,Comment"),
            (std::vector<AStr>{u"DirectoryForTest|Directory for test|C:/Temp"}));
  DeleteObject1C(directories);
}

TEST_F(ObjectsTest, SessionsAreGroupedBySessionAndTabInFileOrder) {
  // The row with the blank tab stands between rows of tab 2. Grouping must still collect a, b and
  // c into one row, and a blank tab is a group of its own.
  WriteTable(u"Logins/Ivan/TableParametersSessions.sft", kSavedSessionsColumns,
             {{u"1", u"2", u"a", u"1"},
              {u"1", u"", u"w", u"9"},
              {u"1", u"2", u"b", u"2"},
              {u"1", u"2", u"c", u"3"}});
  ValueTable* sessions = GetLoginSessionsTable(store_, u"Ivan");
  ASSERT_EQ(sessions->RowCount(), 2);
  const ValueTreeRow* first = (*sessions->rows)[0];
  const ValueTreeRow* second = (*sessions->rows)[1];
  EXPECT_EQ(first->GetSByName(u"Tab"), u"2");
  EXPECT_EQ(second->GetSByName(u"Tab"), u"");
  EXPECT_EQ(
      RowsOf(static_cast<ValueTable*>(first->GetVByName(u"TablePropertiesTab")), u"Property,Value"),
      (std::vector<AStr>{u"a|1", u"b|2", u"c|3"}));
  EXPECT_EQ(static_cast<ValueTable*>(second->GetVByName(u"TablePropertiesTab"))->RowCount(), 1);
  EXPECT_TRUE(IsMomentValue(first->GetLByName(u"MomentChange")));
  // Cached: the file is not read again.
  std::filesystem::remove(dir_ + "/Logins/Ivan/TableParametersSessions.sft");
  EXPECT_EQ(GetLoginSessionsTable(store_, u"Ivan"), sessions);
}

// ---- Object counts. ----

namespace {

// The hook is a plain function, so its input and what it records live in these variables. They
// keep their values from one test to the next, so each test that sets the hook first sets FakeRows
// and clears FakeError.
std::vector<std::vector<AStr>> FakeRows;
AStr FakeError;
AStr LastScript;
AStr LastFlags;  // "ShowNames" and "ThisAdministrator" of the last request, joined by "|"

// Takes the place of the service table query. It records what was asked, fills the result from
// FakeRows and reports FakeError through the request, so a failing answer can still carry rows.
void FakeCounts(ValueTable* result, ValueTable*, AStrView, AStrView, Array*, Structure* request,
                ValueTable*) {
  LastScript = request->GetS(u"TextScript");
  LastFlags = request->GetS(u"ShowNames") + u"|" + request->GetS(u"ThisAdministrator");
  result->AddMissingColumns(u"Type,Name,Count");
  for (const auto& cells : FakeRows) {
    ValueTreeRow* row = AppendTableRow(result);
    row->SetSByName(u"Type", cells[0]);
    row->SetSByName(u"Name", cells[1]);
    row->SetLByName(u"Count", StrToNumber(cells[2]));
  }
  if (!FakeError.empty()) request->SetS(u"Error", FakeError);
}

}  // namespace

TEST_F(ObjectsTest, CountsBecomeServiceParameters) {
  // Starts with a stored count of 5 for Old, so that the zero delivered below has something to
  // remove.
  SetServiceParameter(store_, u"ObjectCount.Catalog.Old", u"5", u"Number.10", u"1");
  ServiceTableHook = FakeCounts;
  FakeRows = {
      {u"Catalog", u"Old", u"0"}, {u"Catalog", u"New", u"7"}, {u"Catalog", u"Big", u"12345"}};
  FakeError.clear();
  CountObjectsOfTable(store_, u"Catalog");
  EXPECT_EQ(LastScript, u"SELECT * FROM Catalog");
  // Old came back as 0 and its parameter is gone, while New and Big were added in the order of the
  // answer.
  EXPECT_EQ(RowsOf(store_.TableServiceParameters, u"Property,Value,Type"),
            (std::vector<AStr>{u"ObjectCount.Catalog.New|7|Number.10",
                               u"ObjectCount.Catalog.Big|12345|Number.10"}));
  EXPECT_EQ(GetServiceParameter(store_, u"ObjectCount.Catalog.Big"), u"12345");
  EXPECT_EQ(GetServiceParameter(store_, u"ObjectCount.Catalog.Old"), u"");

  // The same data again changes nothing; a failure text becomes a page error.
  const std::vector<AStr> before = RowsOf(store_.TableServiceParameters, u"Property,Value,Type");
  FakeError = u"Query failed";
  // Each kind asked gets the same Catalog rows and the same error. The parameters therefore stay
  // as they were, and the eight error rows show eight requests, the last one for
  // AccountingRegister.
  UpdateObjectCounts(store_);
  EXPECT_EQ(RowsOf(store_.TableServiceParameters, u"Property,Value,Type"), before);
  EXPECT_EQ(RowsOf(store_.ErrorsTable, u"Error"), std::vector<AStr>(8, u"Query failed"));
  EXPECT_EQ(LastScript, u"SELECT * FROM AccountingRegister");
}

TEST_F(ObjectsTest, CountRequestsCarryTheLoginFlags) {
  ServiceTableHook = FakeCounts;
  FakeRows.clear();
  FakeError.clear();
  CountObjectsOfTable(store_, u"Catalog");
  // Flags that are not set travel as blanks and not as "0", which leaves only the separator.
  EXPECT_EQ(LastFlags, u"|");
  // Asked from a page of an administrator who sees internal names.
  store_.ShowNames = 1;
  store_.ThisAdministrator = 1;
  CountObjectsOfTable(store_, u"Catalog");
  EXPECT_EQ(LastFlags, u"1|1");
}
