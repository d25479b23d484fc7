// The built-in web module "SettingLogins": an administrator's pages of the web logins, rights
// profiles, parameters, file types, sessions and uploads of the settings store, and the actions
// that change them. Every change of the store is saved at once.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

class TSettingLogins {
 public:
  // Carries out the question's action, then answers one page (the main page, a login's page or
  // a rights profile's page). The result is also written to result.
  AStr HandleQuestion(AStr& result, TWebContext& context);

  // ---- The main page's tables (each fills the Page element given). ----
  void BuildLoginsTable(ValueTreeRow* parent);
  void BuildRightsTable(ValueTreeRow* parent);
  void BuildCommonParametersTable(ValueTreeRow* parent);
  void BuildTypesFilesTable(ValueTreeRow* parent);
  AStr BuildActiveSessionsTable(ValueTreeRow* parent);
  void BuildUploadedFilesTable(ValueTreeRow* parent);
  void BuildServiceParametersTable(ValueTreeRow* parent);

  // ---- The pages of one login (row: its TableLogins row). ----
  AStr BuildLoginPropertiesPage(ValueTreeRow* row);
  // Writes the values posted on the properties page into the row; saves the logins table when
  // something changed. A typed password is kept only as its digest.
  void WriteLogin(ValueTreeRow* row);
  AStr BuildLoginParametersPage(ValueTreeRow* row, AStrView session, AStrView tab);
  AStr BuildLoginSessionsPage(ValueTreeRow* row);

  // ---- The pages of one rights profile (row: its TableRights row). ----
  AStr BuildRightsPage(ValueTreeRow* row);
  AStr BuildEditAvailableObjectsPage(ValueTreeRow* row);
  AStr BuildAllAccessObjectsPage(ValueTreeRow* row);
  // The profile's accessible objects become exactly the marked groups of the editing page (and
  // the objects of the marked subsystems); the list is saved.
  void WriteAvailableObjects(ValueTreeRow* row);
  // Writes the values posted on the profile page into the row; saves the rights table when
  // something changed.
  void WriteRightsProfile(ValueTreeRow* row);

 private:
  // True (after carrying it out when the store may be changed) for an action of the main page.
  bool RunStoreAction(AStrView action);
  AStr MainPage();
  AStr LoginPages(const StringList& parts);
  AStr RightsPages(const StringList& parts);
  // The names of the rows of the table (by Description) marked under the mark property, in
  // table order; "chall" marks every row.
  StringList MarkedNames(const ValueTable* table, AStrView markProperty);
  // The first marked name (a "chall" mark names the first row); "" when none.
  AStr FirstMarkedName(const ValueTable* table, AStrView markProperty);
  ValueTable* Tab();

  TWebContext* context_ = nullptr;
  // The password posted on the login page, taken out of the tab before anything else so that
  // the typed text is kept on no road.
  AStr postedPassword_;
};

}  // namespace kovra
