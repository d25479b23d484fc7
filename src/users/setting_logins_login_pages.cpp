// The pages of one login in the logins and rights module: its properties (written back on
// "Write"), its stored parameters and its sessions and tabs.
#include "users/setting_logins.h"

#include "pages/command_catalogue.h"
#include "runtime/builtins_strings.h"
#include "runtime/password_digest.h"
#include "users/accessible_objects.h"
#include "users/admin_pages.h"
#include "users/logins_rights.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/login_properties.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Builds the pages about one login: its properties, its stored parameters, its sessions and the
// parameters of a single tab. LoginPages finds the login's row and passes it to the builder chosen
// by the parts of the question; the sessions page makes links that lead back there. Only
// WriteLogin changes the row, and the properties page calls it before reading the fields. The
// other pages copy what they show into new tables. A typed password arrives in postedPassword_,
// which HandleQuestion must have filled first.
constexpr char16_t kPlaceholder[] = u"***";

// Null means no rows; the pages rely on this when a login or a tab has no stored properties.
int64_t Rows(const ValueTable* table) { return table == nullptr ? 0 : table->RowCount(); }

ValueTreeRow* RowAt(const ValueTable* table, int64_t i) {
  return (*table->rows)[static_cast<size_t>(i)];
}

// A filter of the list pages: empty finds everything; all in lower case compares with the
// lowered text; with a capital letter the text itself must contain it.
bool FilterMatches(const AStr& filter, AStrView text) {
  if (filter.empty()) return true;
  // "adm" finds "Administrator", but "Adm" does not find "administrator". A filter of digits alone
  // equals its lowered text and takes this branch too.
  if (filter == Lower(filter)) return Lower(text).find(filter) != AStr::npos;
  return AStr(text).find(filter) != AStr::npos;
}

// True when the text begins with the filter; an empty filter finds everything.
bool BeginsWith(AStrView text, AStrView filter) {
  // Letter case counts here: "s1" finds "s12" but neither "S12" nor "as1".
  return filter.empty() || (text.size() >= filter.size() && text.substr(0, filter.size()) == filter);
}

// The search groups of the parameters and sessions pages.
ValueTreeRow* AddSearchGroup(TWebContext& c) {
  ValueTreeRow* buttons =
      AddFormElement(c, c.RootFormRow, u"Group", u"GroupButtons", u"Grouping=Vertical");
  return AddFormElement(c, buttons, u"Group", u"StringSearch", u"Grouping=Horizontal");
}

}  // namespace

AStr TSettingLogins::LoginPages(const StringList& parts) {
  TWebContext& c = *context_;
  const AStr login = parts.size() > 1 ? parts[1] : AStr();
  // "Login.Ann" has only two parts and so opens the properties.
  const AStr page = parts.size() > 2 ? parts[2] : AStr(u"Properties");
  c.PageTitle = u"Login - " + login;
  ValueTreeRow* row = FindRowByText(c.TableLogins, u"Description", login);
  // The builders use the row without a null check, so an unknown login has to be turned away here.
  if (row == nullptr) {
    c.AddErrorRow(u"There is no such login - " + login, u"");
    return u"Error";
  }
  if (page == u"Properties") {
    c.AddLinkRow(u"q=Login." + login + u".TableParametersLogins", u"Login Parameters", u"");
    c.AddLinkRow(u"q=Login." + login + u".TableParametersSessions", u"Login Session Parameters",
                 u"");
    c.AddLinkRow(u"q=Right." + row->GetSByName(u"Rights") + u".AllAccessObjects",
                 u"All available objects", u"");
    c.AddLinkRow(u"q=Menu&logincheck=" + login, u"Checking the login menu", u"");
    return BuildLoginPropertiesPage(row);
  }
  // Empty session and tab ask for the parameters of the login itself, not of one of its tabs.
  if (page == u"TableParametersLogins") return BuildLoginParametersPage(row, u"", u"");
  if (page == u"TableParametersSessions") return BuildLoginSessionsPage(row);
  // A tab needs five parts, as in "Login.Ann.TablePropertiesTab.s1.3" with session s1 and tab 3.
  // With fewer the question falls through to the error answer.
  if (page == u"TablePropertiesTab" && parts.size() > 4) {
    return BuildLoginParametersPage(row, parts[3], parts[4]);
  }
  return u"Error in the question " + c.Question;
}

AStr TSettingLogins::BuildLoginPropertiesPage(ValueTreeRow* row) {
  TWebContext& c = *context_;
  // Writing comes before the fields are filled, so the page shows what is stored afterwards: the
  // new values if accepted, the old ones if refused.
  if (MayChangeStore(c) && c.CurrentActions == u"Write") WriteLogin(row);
  c.CurrrentView = u"Properties";
  AddCommand(c, u"Write", u"", u"Write properties or password");

  const AStr rights = row->GetSByName(u"Rights");
  c.SetTabPropertyValue(u"Description", u"String", row->GetSByName(u"Description"));
  // The page learns only whether a password exists. An untouched field posts the placeholder back,
  // and WriteLogin skips it.
  c.SetTabPropertyValue(u"Password", u"String",
                        row->GetSByName(u"Password").empty() ? AStr() : AStr(kPlaceholder));
  c.SetTabPropertyValue(u"Rights", u"String", rights);
  c.SetTabPropertyValue(u"Includ", u"Number.1", row->GetSByName(u"Includ"));
  c.SetTabPropertyValue(u"Deflate", u"String", row->GetSByName(u"Deflate"));
  c.SetTabPropertyValue(u"HideInList", u"Number.1", row->GetSByName(u"HideInList"));
  c.SetTabPropertyValue(u"AllFunctions", u"Number.1",
                        GetLoginProperty(row, u"AllFunctions") == u"1" ? u"1" : u"");
  c.SetTabPropertyValue(u"ShowNames", u"Number.1",
                        GetLoginProperty(row, u"ShowNames") == u"1" ? u"1" : u"");

  // Joins the profile names for the list field, for example "Values=Guest,Sales;Value=Guest" for a
  // login with the profile Guest.
  AStr profiles;
  for (int64_t i = 0; i < Rows(c.TableRights); ++i) {
    if (i > 0) profiles += u",";
    profiles += RowAt(c.TableRights, i)->GetSByName(u"Description");
  }
  ValueTreeRow* props = AddFormElement(c, c.RootFormRow, u"Group", u"GroupProps", u"");
  AddFormElement(c, props, u"Field", u"Description", u"");
  AddFormElement(c, props, u"Field", u"Password", u"");
  AddFormElement(c, props, u"Field", u"Rights", u"Kind=List;Values=" + profiles + u";Value=" + rights);
  ValueTreeRow* flags = AddFormElement(c, c.RootFormRow, u"Group", u"", u"");
  struct Flag {
    const char16_t* field;
    const char16_t* note;
  };
  static constexpr Flag kFlags[] = {
      {u"Includ", u"Title=(The user can log in)"},
      {u"Deflate",
       // The least key file the served base accepts (8388608 bytes).
       u"Title=(when compressing on the server and on the client, you must use any identical "
       u"file of at least 8 MB)"},
      {u"HideInList", u"Title=(Do not display in the user selection list when logging in)"},
      {u"AllFunctions", u"Title=(the ability to access all the functions of the system)"},
      {u"ShowNames", u"Title=(show metadata names and configuration structure)"},
  };
  // Each flag gets its own line with a check box and its note. The field names are those of the
  // tab properties set above, which supply the values.
  for (const Flag& flag : kFlags) {
    ValueTreeRow* line = AddFormElement(c, flags, u"Group", u"", u"Grouping=Linewise");
    AddFormElement(c, line, u"Field", flag.field, u"Kind=Check");
    AddFormElement(c, line, u"Decoration", u"", flag.note);
  }
  return AStr();
}

void TSettingLogins::WriteLogin(ValueTreeRow* row) {
  TWebContext& c = *context_;
  ValueTable* tab = Tab();
  bool changed = false;
  // The order matters: Description comes first, so a refused name ends the loop before any other
  // column is written. A refused empty password leaves the flags and the profile after it
  // unchanged, while an accepted rename before it still counts.
  static constexpr const char16_t* kColumns[] = {u"Description", u"Password", u"Includ",
                                                 u"HideInList",  u"Deflate",  u"Rights"};
  for (const char16_t* column : kColumns) {
    const AStrView name(column);
    const AStr cell = row->GetSByName(name);
    // The tab holds only the placeholder by now, so the typed text has to come from
    // postedPassword_.
    const AStr value = name == u"Password" ? postedPassword_
                                           : PostedCheckValue(GetTabProperty(tab, name, u""));
    // Skipping equal values also keeps a login's own name from being reported as taken, and lets a
    // login without a password stay without one.
    if (value == cell) continue;
    if (name == u"Description") {
      // The first reason that applies is reported, and all checks come before anything is renamed.
      AStr refusal;
      if (value.empty()) {
        refusal = u"The login cannot be empty";
      } else if (FindRowByText(c.TableLogins, u"Description", value) != nullptr) {
        refusal = u"This login already exists - " + value;
      } else if (!IsSafeStoreName(value)) {
        refusal = UnsafeNameMessage(value);
      } else if (cell == u"Administrator") {
        // The server's own questions log in under this name.
        refusal = u"The login Administrator cannot be renamed";
      }
      if (!refusal.empty()) {
        c.AddErrorRow(refusal, u"");
        SetTabProperty(tab, u"Description", cell, u"", u"", u"");
        break;
      }
      // Both names are passed on while the row still carries the old one.
      c.OnLoginPropertyChanged(cell, value);
      // The login's folder, tables and sessions follow the new name.
      RenameLogin(c, row, value);
    } else if (name == u"Password") {
      if (value.empty()) {
        c.AddErrorRow(u"The password cannot be empty", u"");
        break;
      }
      // The cell holds a digest, so the comparison above does not catch an untouched field;
      // without this test the placeholder would become the password.
      if (value == kPlaceholder) continue;
      SetCellByName(row, name, PasswordDigest(value));
      SetTabProperty(tab, u"Password", kPlaceholder, u"", u"String", u"");
    } else if (name == u"Rights") {
      // A profile that has been emptied becomes Guest, so the login does not end up without one.
      SetCellByName(row, name, value.empty() ? AStr(u"Guest") : value);
    } else {
      SetCellByName(row, name, value);
    }
    changed = true;
  }
  // These two are keys inside the login's Properties text, not columns, hence a loop of their own.
  // It also runs after a break above.
  for (const char16_t* key : {u"AllFunctions", u"ShowNames"}) {
    // A check box: only "1" or nothing may reach the Properties text, where a ";" would add keys.
    const AStr value = PostedCheckValue(GetTabProperty(tab, key, u"")).empty() ? AStr() : AStr(u"1");
    if (value == GetLoginProperty(row, key)) continue;
    SetLoginProperty(c, row, key, value);
    changed = true;
  }
  // One save covers the changes of both loops; if nothing changed, the table is not written.
  if (changed) SaveLoginsTable(c);
}

AStr TSettingLogins::BuildLoginParametersPage(ValueTreeRow* row, AStrView session,
                                              AStrView tab) {
  TWebContext& c = *context_;
  const AStr login = row->GetSByName(u"Description");
  const AStr answer = tab.empty() ? login + u" - Login Parameters"
                                  : login + u" - Parameters Tab " + AStr(tab) + u", session " +
                                        AStr(session);
  c.PageTitle = answer;
  ValueTreeRow* search = AddSearchGroup(c);
  const AStr filter = c.DefineTabProperty(u"FilterByProperty", u"String", u"", false, false);
  AddFormElement(c, search, u"Field", u"FilterByProperty", u"WidthColumn=25");

  ValueTable* result = NewValueTable(u"LineNumber,Property,Value,Type,Name,UI");
  const ValueTreeRow* found = FindSessionRow(GetLoginSessionsTable(c, login), session, tab);
  // Without a matching row the properties are null and the page shows an empty table.
  const ValueTable* properties = found == nullptr ? nullptr : RowPropertiesTable(found);
  int64_t number = 0;
  for (int64_t i = 0; i < Rows(properties); ++i) {
    const ValueTreeRow* source = RowAt(properties, i);
    if (!FilterMatches(filter, source->GetSByName(u"Property"))) continue;
    ValueTreeRow* line = AppendTableRow(result);
    // Only the lines shown are counted: if the first and third properties pass the filter, they
    // become 1 and 2.
    line->SetSByName(u"LineNumber", IntToAStr(++number));
    // Whatever a user posted into his tab is shown here as text, never as markup.
    for (const char16_t* column : {u"Property", u"Value", u"Type", u"Name", u"UI"}) {
      // The escaped text goes into the new line only; the stored property keeps its own.
      line->SetSByName(column, EscapeMarkupText(source->GetSByName(column)));
    }
  }
  AddOwnedTableField(c, c.RootFormRow, u"TableParametersSessions", u"WidthColumn=0;WithoutMarked=1",
                     result, u"", u"");
  return answer;
}

AStr TSettingLogins::BuildLoginSessionsPage(ValueTreeRow* row) {
  TWebContext& c = *context_;
  const AStr login = row->GetSByName(u"Description");
  const AStr answer = login + u" - Sessions";
  c.PageTitle = answer;
  const AStr bySession = c.DefineTabProperty(u"FilterBySession", u"String", u"", false, false);
  const AStr byTab = c.DefineTabProperty(u"FilterByTab", u"String", u"", false, false);
  const AStr byValue = c.DefineTabProperty(u"FilterByValue", u"String", u"", false, false);
  ValueTreeRow* search = AddSearchGroup(c);
  AddFormElement(c, search, u"Field", u"FilterBySession", u"WidthColumn=10");
  AddFormElement(c, search, u"Field", u"FilterByTab", u"WidthColumn=10");
  AddFormElement(c, search, u"Field", u"FilterByValue", u"WidthColumn=25");

  ValueTable* result = NewValueTable(u"LineNumber,Session,Tab,Question,MomentChange");
  const ValueTable* sessions = GetLoginSessionsTable(c, login);
  int64_t number = 0;
  for (int64_t i = 0; i < Rows(sessions); ++i) {
    const ValueTreeRow* source = RowAt(sessions, i);
    const AStr session = source->GetSByName(u"Session");
    const AStr tab = source->GetSByName(u"Tab");
    // A row without a tab has no tab page to link to, so it is left out even when no filter is
    // set.
    if (tab.empty()) continue;
    if (!BeginsWith(session, bySession) || !BeginsWith(tab, byTab)) continue;
    const ValueTable* properties = RowPropertiesTable(source);
    if (!byValue.empty()) {
      bool any = false;
      // One matching value is enough and ends the search. A tab without properties drops out as
      // soon as a value filter is entered.
      for (int64_t p = 0; p < Rows(properties) && !any; ++p) {
        any = FilterMatches(byValue, RowAt(properties, p)->GetSByName(u"Value"));
      }
      if (!any) continue;
    }
    ValueTreeRow* line = AppendTableRow(result);
    line->SetSByName(u"LineNumber", IntToAStr(++number));
    line->SetSByName(u"Session", EscapeMarkupText(session));
    line->SetLByName(u"MomentChange", source->GetLByName(u"MomentChange"));
    // Makes the five-part question that LoginPages takes apart, so session and tab have to keep
    // this order.
    line->SetSByName(u"Tab", AdminLinkCell(u"Login." + login + u".TablePropertiesTab." + session +
                                               u"." + tab,
                                           tab));
    const AStr question = GetTabProperty(properties, u"q", u"");
    // A tab without this property keeps an empty Question cell, not a link to nothing.
    if (!question.empty()) line->SetSByName(u"Question", AdminLinkCell(question, question));
  }
  AddOwnedTableField(c, c.RootFormRow, u"TableParametersSessions", u"WidthColumn=0;WithoutMarked=1",
                     result, u"", u"");
  return answer;
}

}  // namespace kovra
