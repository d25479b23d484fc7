// The infobase users, active users and registration log pages, and logins for infobase users.
#include "pages/users_page.h"

#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "runtime/exception.h"
#include "runtime/password_digest.h"
#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "users/logins_rights.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The columns a filter condition needs; the table is shared through the context, so missing ones
// are added rather than the table being made anew.
constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";
// Serves both as the name of the command put on the page and as the action compared when it comes
// back, so the two cannot drift apart.
constexpr char16_t kDefineLogins[] = u"DefineLoginsForUsers";

struct UsersModule {
  const char16_t* name;
  const char16_t* text;
  const char16_t* tableProperties;
};
constexpr UsersModule kModules[] = {
    {u"Users", u"Users IB", u"ColumnUI=Name"},
    {u"ActiveUsers", u"Active users", u"WithoutMarked=1"},
    {u"EventLog", u"Registration log", u"WithoutMarked=1"},
};

// Compares names exactly. The pointer refers to the constant table above, so it stays valid and is
// not to be freed; null makes BuildUsersPage return an empty text before it touches the context.
const UsersModule* FindModule(AStrView name) {
  for (const UsersModule& module : kModules) {
    if (name == module.name) return &module;
  }
  return nullptr;
}

// The cells come from the infobase as free text: shown as text, never as markup.
void EscapeTextCells(ValueTable* table) {
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    for (int64_t j = 0; j < table->ColumnCount(); ++j) {
      const Type64 key = (*table->Cols)[static_cast<size_t>(j)]->nameKey;
      // Cells with other values, such as numbers or dates, are skipped so that they keep their
      // type instead of being turned into texts.
      if (!IsStringValue(row->GetL(key))) continue;
      const AStr text = row->GetS(key);
      const AStr escaped = EscapeMarkupText(text);
      if (escaped != text) row->SetS(key, escaped);
    }
  }
}

// The infobase user's own name behind a mark: the mark is the Name cell as the page showed it,
// escaped or not.
AStr UserNameOfMark(const ValueTable* users, const AStr& mark) {
  // The first user whose raw or escaped name equals the mark wins. A mark without a match is
  // returned as it is, and the caller goes on with it as a name.
  if (users != nullptr && users->ColumnByNameText(u"Name") != nullptr) {
    for (int64_t i = 0; i < users->RowCount(); ++i) {
      const AStr name = (*users->rows)[static_cast<size_t>(i)]->GetSByName(u"Name");
      if (name == mark || EscapeMarkupText(name) == mark) return name;
    }
  }
  return mark;
}

}  // namespace

int CreateLoginsForUsers(TWebContext& context, const ValueTable* users, const StringList& marked) {
  if (context.ThisAdministrator != 1 || marked.empty()) return 0;
  StringList names;
  bool all = false;
  // One "chall" among the marks is enough: the users table then supplies the names and the single
  // marks are ignored.
  for (const AStr& mark : marked) all = all || mark == u"chall";
  if (all) {
    if (users != nullptr && users->ColumnByNameText(u"Name") != nullptr) {
      for (int64_t i = 0; i < users->RowCount(); ++i) {
        names.push_back((*users->rows)[static_cast<size_t>(i)]->GetSByName(u"Name"));
      }
    }
  } else {
    for (const AStr& mark : marked) names.push_back(UserNameOfMark(users, mark));
  }

  int made = 0;
  for (const AStr& given : names) {
    // Trimming comes before both tests below, so they judge the same text that CreateLogin
    // receives.
    const AStr name = TrimAll(given);
    if (name.empty()) {
      context.AddErrorRow(u"An infobase user without a name gets no login", u"");
      continue;
    }
    // A login named so would be an administrator, and "Administrator" itself would be reset
    // to the well-known default password.
    if (name.find(u"Administrator") != AStr::npos) {
      context.AddErrorRow(u"No login is made for an infobase user named as an administrator",
                          name);
      continue;
    }
    ValueTreeRow* row = nullptr;
    try {
      // A refusal arrives as an exception and is caught for this name alone: it becomes an error
      // line, is not counted, and the loop goes on with the next name.
      row = CreateLogin(context, name, u"1", u"");
    } catch (const Exception& error) {
      context.AddErrorRow(error.Message(), u"");
      continue;
    }
    // These cells are written after CreateLogin returns, for a new login and an existing one
    // alike, which is how an existing login is reset. The password cell takes the digest, not the
    // password text.
    SetCellByName(row, u"ReadOnly", u"1");
    SetCellByName(row, u"Password", PasswordDigest(DefaultAdministratorPassword));
    SetCellByName(row, u"Rights", u"Guest");
    ++made;
  }
  // Saving happens once after the loop, even when every name was skipped; only the early return at
  // the top avoids it.
  SaveLoginsTable(context);
  SaveRightsTable(context);
  return made;
}

AStr BuildUsersPage(TWebContext& c, AStrView moduleName) {
  const UsersModule* module = FindModule(moduleName);
  if (module == nullptr) return AStr();
  ValueTable* filters = c.FilterConditions;
  // Conditions left in the context's table would narrow this query too, so the rows are cleared
  // before any is added.
  filters->DeleteAllRows();
  filters->AddMissingColumns(kFilterColumns);
  const AStr answer = module->text;
  ValueTreeRow* root = c.RootFormRow;

  if (moduleName == u"EventLog") {
    const AStr period = c.DefineTabProperty(u"filter_Date", u"Period", TodayText(), false, false);
    // Only the registration log is filtered by date, with today as the default. An empty period
    // adds neither the condition nor the filter field, and the query runs without a date limit.
    if (!period.empty()) {
      ValueTreeRow* row = AppendTableRow(filters);
      row->SetSByName(u"Property", u"Date");
      row->SetSByName(u"Sign", u"=");
      row->SetSByName(u"Type", u"Period");
      row->SetSByName(u"Value", period);
      ValueTreeRow* group =
          AddFormElement(c, root, u"Group", u"GroupFilters", u"Grouping=Horizontal");
      AddFormElement(c, group, u"Field", u"filter_Date", u"WidthColumn=25;Title=Date");
    }
  }

  c.PageTitle = answer;
  OwnedStructure owned;
  Structure* request = owned.get();
  // The request structure works in both directions: the wanted table's name goes in here, and an
  // error text is read from it after the query. An error adds a line but does not stop the page.
  request->SetS(u"ServiceTable", moduleName);
  ValueTable* result = NewValueTable(u"");
  Array* columns = NewArray();
  RunDataQuery(c, result, c.CurrentTabProperties, u"User", u"", columns, request, filters);
  FreeArray(columns);
  const AStr error = request->GetS(u"Error");
  if (!error.empty()) c.AddErrorRow(error, u"");

  if (moduleName == u"Users" && c.ThisAdministrator != 0) {
    AddCommand(c, kDefineLogins, u"",
               u"Determine logins for selected information security users based on data");
    if (c.CurrentActions == kDefineLogins) {
      // Must run before EscapeTextCells: with "chall" the logins take their names straight from
      // the Name cells, and escaped cells would give logins with escaped names.
      CreateLoginsForUsers(c, result, c.ListMarkedRows(u"Users"));
    }
  }
  EscapeTextCells(result);
  // From here the page owns the result table, which is why it is not freed in this function while
  // the columns array is.
  AddPageTable(c, root, moduleName, module->tableProperties, result, u"");
  FinishFormPage(c, u"", u"", u"");
  return answer;
}

}  // namespace kovra
