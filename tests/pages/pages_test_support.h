// Shared fixture of the page tests: the dispatch fixture of the web tests (a loaded settings
// store with the logins Administrator, Bob, Carol and Dave) over a small configuration model
// held by the module registry, a rights profile that grants part of it, and the answer of a
// question as text lines.
//
// The configuration "Trade" 2.1:
//   Subsystems  Sales (shown, Catalog.Goods, Document.Sale), Stock "Warehouse stock" (shown,
//               Catalog.Goods, Catalog.Stores), Hidden (not shown, Catalog.Secret), Finance
//               (shown, Catalog.Accounts; nested Payments (shown, Document.Payment) and Archive
//               (not shown, Document.Old))
//   Catalogs    Goods "Goods and services", Stores, Secret, Accounts
//   Documents   Sale, Payment, Old
//   Enums       Colours
// Records: Catalog.Goods 1250, Document.Sale 7, Catalog.Stores 0 (no parameter).
// The login Sam (password "sam") has the profile Sellers: the subsystems Stock and Hidden and
// the file-library directory DirectoryForTest, so no document at all.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "datasource/module_registry_standin.h"
#include "pages/configuration_standin.h"
#include "runtime/collections.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/dispatch_test_support.h"

namespace kovra::testing {

class PagesTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    ModuleRegistry = &registry_;
    registry_.SetCollectionKind(u"Subsystems", u"Subsystem");
    registry_.SetCollectionKind(u"Catalogs", u"Catalog");
    registry_.SetCollectionKind(u"Documents", u"Document");
    registry_.SetCollectionKind(u"Enums", u"Enum");
    ValueTree* subsystems = registry_.GetKindTable(u"Subsystems");
    AddObject(subsystems, u"Sales", u"Sales", u"Catalog.Goods,Document.Sale", u"1");
    AddObject(subsystems, u"Stock", u"Warehouse stock", u"Catalog.Goods,Catalog.Stores", u"1");
    AddObject(subsystems, u"Hidden", u"Hidden", u"Catalog.Secret", u"");
    ValueTreeRow* finance =
        AddObject(subsystems, u"Finance", u"Finance", u"Catalog.Accounts", u"1");
    ValueTreeRow* nested = finance->AddRow();
    nested->SetSByName(u"Name", u"Subsystems");
    AddObject(nested, u"Payments", u"Payments", u"Document.Payment", u"1");
    AddObject(nested, u"Archive", u"Archive", u"Document.Old", u"");
    ValueTree* catalogs = registry_.GetKindTable(u"Catalogs");
    AddObject(catalogs, u"Goods", u"Goods and services");
    AddObject(catalogs, u"Stores", u"");
    AddObject(catalogs, u"Secret", u"");
    AddObject(catalogs, u"Accounts", u"");
    ValueTree* documents = registry_.GetKindTable(u"Documents");
    AddObject(documents, u"Sale", u"");
    AddObject(documents, u"Payment", u"");
    AddObject(documents, u"Old", u"");
    AddObject(registry_.GetKindTable(u"Enums"), u"Colours", u"");
    registry_standin::SetRootProperty(u"Name", u"TradeConfiguration");
    registry_standin::SetRootProperty(u"Synonym", u"Trade");
    registry_standin::SetRootProperty(u"Version", u"2.1");
    SetServiceParameter(context(), u"ObjectCount.Catalog.Goods", u"1250", u"Number.10", u"1");
    SetServiceParameter(context(), u"ObjectCount.Document.Sale", u"7", u"Number.10", u"1");
    WriteProfile(u"Sellers", {{u"Subsystem", u"Stock"},
                              {u"Subsystem", u"Hidden"},
                              {u"Dir", u"DirectoryForTest"}});
    AddLogin(u"Sam", u"sam", u"1", u"Sellers", u"");
  }
  void TearDown() override {
    registry_standin::ClearRootProperties();
    ModuleRegistry = nullptr;
    DispatchTest::TearDown();
  }

  // An object row of the registry: its name, presentation (synonym likewise), content and
  // IncludeInCommandInterface.
  static ValueTreeRow* AddObject(ValueTreeRow* parent, AStrView name, AStrView presentation,
                                 AStrView content = u"", AStrView inInterface = u"") {
    ValueTreeRow* row = parent->AddRow();
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Presentation", presentation);
    row->SetSByName(u"Synonym", presentation);
    row->SetSByName(u"Content", content);
    row->SetSByName(u"IncludeInCommandInterface", inInterface);
    return row;
  }

  // A rights profile (not read-only, no access for new objects) whose accessible-objects file
  // holds the rows (Type, Name): it is read, with the objects of its subsystems, on first use.
  void WriteProfile(AStrView profile,
                    std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows,
                    AStrView readOnly = u"") {
    ValueTreeRow* rights = AppendTableRow(context().TableRights);
    SetCellByName(rights, u"Description", profile);
    SetCellByName(rights, u"ReadOnly", readOnly);
    ValueTable* table = NewValueTable(kAccessibleColumns);
    for (const auto& [type, name] : rows) {
      ValueTreeRow* row = AppendTableRow(table);
      SetCellByName(row, u"Type", type);
      SetCellByName(row, u"Name", name);
    }
    SaveAccessibleObjects(context(), table, profile);
    DeleteObject1C(table);
  }

  // A question of a login of the session S1 (a known login's password is filled in).
  static Params As(const std::u16string& login, Params more) {
    static const std::map<std::u16string, std::u16string> passwords = {
        {u"Administrator", u"adm"}, {u"Bob", u"bob"}, {u"Carol", u"carol"}, {u"Sam", u"sam"}};
    const auto known = passwords.find(login);
    Params params = {{u"idq", u"S1"},
                     {u"login", login},
                     {u"pwd", known == passwords.end() ? std::u16string() : known->second}};
    params.insert(params.end(), more.begin(), more.end());
    return params;
  }

  // The answer parameters as "name=value" lines, one per line.
  std::string Lines() const {
    std::string out;
    for (const auto& [name, value] : AnswerOf(*context_)) out += name + "=" + value + "\n";
    return out;
  }
  // The answer parameters whose names begin with the prefix, as lines.
  std::string Lines(const std::string& prefix) const {
    std::string out;
    for (const auto& [name, value] : AnswerOf(*context_)) {
      if (name.compare(0, prefix.size(), prefix) == 0) out += name + "=" + value + "\n";
    }
    return out;
  }
  // True when some answer value contains the text.
  bool AnswerMentions(const std::string& text) const {
    for (const auto& entry : AnswerOf(*context_)) {
      if (entry.second.find(text) != std::string::npos) return true;
    }
    return false;
  }

  TModuleRegistry registry_;
};

}  // namespace kovra::testing
