// Shared fixture of the page tests: a module registry and a served base over a fresh temporary
// folder, opened as a configuration analysis, with a small configuration model in the registry
// laid out as a reading of a configuration dump leaves it, logins of known passwords, a rights
// profile that grants part of the model, and questions asked the way every transport asks them:
// question lines into the served base, answer lines out.
//
// The configuration "Trade" 2.1:
//   Subsystems  Sales (shown, Catalog.Goods, Document.Sale), Stock "Warehouse stock" (shown,
//               Catalog.Goods, Catalog.Stores), Hidden (not shown, Catalog.Secret), Finance
//               (shown, Catalog.Accounts; nested Payments (shown, Document.Payment) and Archive
//               (not shown, Document.Old))
//   Catalogs    Goods "Goods and services", Stores, Secret, Accounts
//   Documents   Sale, Payment, Old
//   Enums       Colours
//   Modules     the four built-in web modules the registry always lists
// Records: Catalog.Goods 1250, Document.Sale 7, Catalog.Stores 0 (no parameter).
// Logins: Administrator ("adm"), Bob ("bob"), Carol ("carol", AllFunctions=1) and Sam ("sam").
// Sam has the profile Sellers: the subsystems Stock and Hidden and the file-library directory
// DirectoryForTest, so no document at all.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "script/service_tables.h"
#include "support/served_base_test.h"

namespace kovra::testing {

class PagesTest : public ServedBaseTest {
 protected:
  void SetUp() override {
    PrepareBase();
    folder_.MakeFolder("dump");
    registry_.ConfigurationPath = folder_.Path("dump");
    ConnectBase();
    ASSERT_EQ(context().ConfigurationCode, u"CMS");
    FillConfiguration();

    context().TableLogins->DeleteAllRows();
    AddLogin(u"Administrator", u"adm", u"1", u"Administrator", u"");
    AddLogin(u"Bob", u"bob", u"1", u"Browse", u"");
    AddLogin(u"Carol", u"carol", u"1", u"Browse", u"AllFunctions=1");
    SetServiceParameter(context(), u"ObjectCount.Catalog.Goods", u"1250", u"Number.10", u"1");
    SetServiceParameter(context(), u"ObjectCount.Document.Sale", u"7", u"Number.10", u"1");
    WriteProfile(u"Sellers", {{u"Subsystem", u"Stock"},
                              {u"Subsystem", u"Hidden"},
                              {u"Dir", u"DirectoryForTest"}});
    AddLogin(u"Sam", u"sam", u"1", u"Sellers", u"");
  }
  void TearDown() override {
    ServiceTableHook = nullptr;
    ServedBaseTest::TearDown();
  }

  // The kinds and objects of the configuration, its root properties and the counts of objects
  // per kind, as the reading of the dump fills them.
  void FillConfiguration() {
    ValueTable* subsystems = AddKind(u"Subsystem", u"Subsystems");
    AddObject(subsystems, u"Subsystem", u"Sales", u"", u"Catalog.Goods\r\nDocument.Sale", true);
    AddObject(subsystems, u"Subsystem", u"Stock", u"Warehouse stock",
              u"Catalog.Goods\r\nCatalog.Stores", true);
    AddObject(subsystems, u"Subsystem", u"Hidden", u"", u"Catalog.Secret", false);
    ValueTreeRow* finance =
        AddObject(subsystems, u"Subsystem", u"Finance", u"", u"Catalog.Accounts", true);
    // Nested subsystems stand under the group row "Subsystems" of their parent.
    ValueTreeRow* nested =
        analyser().FindOrAddObjectRow(finance, u"Subsystems", u"Subsystems", false);
    AddObject(nested, u"Subsystem", u"Payments", u"", u"Document.Payment", true);
    AddObject(nested, u"Subsystem", u"Archive", u"", u"Document.Old", false);
    ValueTable* catalogs = AddKind(u"Catalog", u"Catalogs");
    AddObject(catalogs, u"Catalog", u"Goods", u"Goods and services");
    for (const char16_t* name : {u"Stores", u"Secret", u"Accounts"}) {
      AddObject(catalogs, u"Catalog", name, u"");
    }
    ValueTable* documents = AddKind(u"Document", u"Documents");
    for (const char16_t* name : {u"Sale", u"Payment", u"Old"}) {
      AddObject(documents, u"Document", name, u"");
    }
    AddObject(AddKind(u"Enum", u"Enums"), u"Enum", u"Colours", u"");
    CountObjects();
    registry_.SetRootProperty(u"Name", u"TradeConfiguration");
    registry_.SetRootProperty(u"Synonym", u"Trade");
    registry_.SetRootProperty(u"Version", u"2.1");
  }

  ClassRMT& analyser() { return *registry_.GetMainAnalyser(); }

  // The kind row of the configuration tree with its dump folder; its objects table.
  ValueTable* AddKind(AStrView kind, AStrView collection) {
    registry_.GetKindRow(StrToType64(kind), collection)->SetSByName(u"Catalogue", collection);
    return registry_.GetKindTable(collection);
  }
  // An object row as the reading of its description leaves it: Presentation its synonym (its
  // name without one), the synonym, the content (one item a line) and the mark of the command
  // interface as properties.
  ValueTreeRow* AddObject(ValueTreeRow* parent, AStrView type, AStrView name, AStrView synonym,
                          AStrView content = u"", bool inCommandInterface = false) {
    ValueTreeRow* row = analyser().FindOrAddObjectRow(parent, type, name, false);
    if (!synonym.empty()) {
      analyser().SetPropertyText(row, u"Synonym", synonym);
      row->SetSByName(u"Presentation", synonym);
    }
    analyser().SetPropertyText(row, u"Content", content);
    if (inCommandInterface) row->SetPropertyNumber(u"IncludeInCommandInterface", 1);
    return row;
  }
  // Every kind's Count becomes the number of its objects.
  void CountObjects() {
    ValueTable* kinds = analyser().TableConfiguration;
    for (int64_t i = 0; i < kinds->RowCount(); ++i) {
      ValueTreeRow* kind = (*kinds->rows)[static_cast<size_t>(i)];
      const auto* objects = static_cast<const ValueTable*>(kind->GetVByName(u"VT"));
      kind->SetLByName(u"Count", objects == nullptr ? 0 : objects->RowCount());
    }
  }

  // The context's answer parameters whose names begin with the prefix, as lines: what a page
  // builder called directly wrote.
  std::string BuiltLines(const std::string& prefix) {
    std::string out;
    const ValueList* answer = context().AnswerParameters;
    for (int64_t i = 0; i < answer->Count(); ++i) {
      const std::string name = AStrToUtf8(answer->presentations[static_cast<size_t>(i)]);
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      out += name + "=" + AStrToUtf8(answer->values[static_cast<size_t>(i)]) + "\n";
    }
    return out;
  }
};

}  // namespace kovra::testing
