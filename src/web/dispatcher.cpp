// The question dispatcher and the login helpers it alone calls: the reset and copy of the
// request fields, the login and password check, the login set-up, the choice actions, the tab,
// kind and name of the question, the access check and the table of page builders.
#include "web/dispatcher.h"

#include <vector>

#include "datasource/main_module_1c.h"
#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/password_check.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "pages/about_page.h"
#include "pages/all_functions_page.h"
#include "pages/constants_page.h"
#include "pages/favorites_page.h"
#include "pages/field_selection.h"
#include "pages/history_page.h"
#include "pages/home_page.h"
#include "pages/list_form_page.h"
#include "pages/marked_objects.h"
#include "pages/moment_picker.h"
#include "pages/object_form_page.h"
#include "pages/period_picker.h"
#include "pages/rights_access.h"
#include "pages/subsystem_page.h"
#include "pages/users_page.h"
#include "web/page_builder_hook.h"
#include "web/form_tree.h"
#include "web/form_writer.h"
#include "web/login_properties.h"
#include "web/page_helpers.h"
#include "web/periods.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

bool InNameSet(const Array* set, AStrView text) { return NameSetHolds(set, text); }

bool OneOf(AStrView text, std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names) {
    if (text == name) return true;
  }
  return false;
}

// Step 1: the request fields every question starts from.
void ResetRequest(TWebContext& c) {
  c.CurrrentLogin.clear();
  c.CurrentTab.clear();
  c.CurrentSession.clear();
  c.go.clear();
  c.LoginSessionsTable = nullptr;
  c.CurrentTabProperties = nullptr;
  c.LoginRow = nullptr;
  c.CurrentPage.clear();
  c.PreviousPage.clear();
  c.CurrentFilterByString.clear();
  c.CurrentUniqueIdentifier.clear();
  c.CurrentActions.clear();
  c.CurrrentView.clear();
  c.SortText.clear();
  c.NamePropertiesLikeSelection.clear();
  c.FormListAsChoice = 0;
  c.QuestionMoment = CurrentMoment();
  c.ParametersTabsAlreadyDefined = 0;
  c.QuestionPassword.clear();
  c.TabDataChanged = 0;
  c.ObjectFormMode = 0;
  c.ObjectAccessible = 0;
  c.ReadOnly = 1;
}

// Step 2: the request fields from the question parameters; a later parameter wins.
void CopyParameters(TWebContext& c, AStr& logincheck) {
  const ValueList* list = c.QuestionParameters;
  for (int64_t i = 0; i < list->Count(); ++i) {
    const AStr& name = list->presentations[static_cast<size_t>(i)];
    const AStr& value = list->values[static_cast<size_t>(i)];
    if (name == u"login") {
      c.CurrrentLogin = TrimAll(value);
    } else if (name == u"pwd") {
      c.QuestionPassword = TrimAll(value);
    } else if (name == u"idq") {
      c.CurrentSession = TrimAll(value);
    } else if (name == u"q") {
      c.Question = TrimAll(value);
    } else if (name == u"action") {
      c.CurrentActions = value;
    } else if (name == u"idps") {
      c.CurrentTab = TrimAll(value);
    } else if (name == u"sort") {
      c.SortText = TrimAll(value);
    } else if (name == u"update") {
      c.CurrentActions = u"Update";
    } else if (name == u"logincheck") {
      logincheck = TrimAll(value);
    }
  }
}

// A refused login: no login, the page's commands, and the answer text already set.
void RefuseLogin(TWebContext& c, AStrView answer) {
  c.AnswerText = AStr(answer);
  c.CurrrentLogin.clear();
  WriteCommandsToAnswer(c);
}

// Step 5: the refusal text for the login of the question; "" when it may go on.
AStr CheckLogin(TWebContext& c) {
  FindCurrentLogin(c);
  if (c.LoginRow == nullptr) return u"User '" + c.CurrrentLogin + u"' Not registered";
  if (c.ThisAdministrator == 2) return AStr();
  if (!IsLoginFlagSet(c.LoginRow, u"Includ")) return u"User '" + c.CurrrentLogin + u"' disabled";
  if (c.ThisAdministrator == 3) return AStr();
  const AStr stored = TrimAll(c.LoginRow->GetSByName(u"Password"));
  const int checked = CheckPassword(c, stored, c.QuestionPassword);
  if (checked == kPasswordCheckRefused) {
    return PasswordChecksRefusedText(c.CurrrentLogin, PasswordPauseLeft(c, c.CurrrentLogin));
  }
  if (checked != 1) return u"Invalid password";
  return AStr();
}

// Step 9: the actions of a choice page, which end in the owner tab. False when the dispatch
// stops here.
bool ApplyChoiceAction(TWebContext& c) {
  const AStr action = c.CurrentActions;
  AStr owner;
  // A choice belongs to a tab; the session-wide and login-wide properties are no chooser.
  if (!c.CurrentTab.empty()) {
    c.CurrentTabProperties = c.GetTabPropertiesTable(c.CurrentSession, c.CurrentTab);
    owner = GetTabProperty(c.CurrentTabProperties, u"TabOwner", u"");
  }
  if (owner.empty()) {
    c.AnswerText = u"Error, TabOwner not defined on action " + action;
    return false;
  }
  if (action == u"SelectType") {
    c.ApplyPostedValues(0);
    ApplySelectType(c, owner);
  } else if (action != u"Cancel") {
    c.ApplyPostedValues(0);
    ApplySelectValue(c, owner);
  }
  c.CurrentTab = owner;
  c.FormListAsChoice = 0;
  c.CurrentActions.clear();
  c.QuestionParameters->Clear();
  return true;
}

// Step 11: kind and name of the question (a UUID question, a type, or kind.name[.id]).
void SettleKindAndName(TWebContext& c, AStr& kind, AStr& name) {
  kind = c.Question;
  name.clear();
  c.CurrentUniqueIdentifier.clear();
  if (IsUUIDString(c.Question)) {
    AStr type;
    c.GetSessionTabPropertyAndType(c.CurrrentLogin, c.CurrentSession, u"", c.Question, type);
    if (!type.empty()) {
      c.CurrentUniqueIdentifier = c.Question;
      c.Question = type;
      kind = StrBefore(type, u".");
      name = StrAfter(type, u".");
    }
  } else if (StrStartsWith(c.Question, u"Type.")) {
    kind = u"Type";
    name = StrAfter(c.Question, u".");
  } else if (c.Question.find(u'.') != AStr::npos) {
    SplitQuestionKind(c, kind, name);
  }
}

// Step 12: a field's chooser opened in a tab of its own, new or reused. The dispatcher
// remembers, in the session-wide properties that no posted value can reach, which owner and
// which question it gave the chooser tab, so that only tabs it opened serve as choice forms. The
// record is written only for a chooser really opened now: a refused opening leaves the question
// in its own tab, whose claimed owner it must not confirm.
void OpenChooser(TWebContext& c, AStr& kind, AStr& name) {
  if (OpenFieldSelection(c, kind, name) != 1) return;
  if (c.FormListAsChoice != 1 || c.CurrentTab.empty()) return;
  const AStr owner = GetTabProperty(c.CurrentTabProperties, u"TabOwner", u"");
  c.SetSessionWideProperty(kGrantedTabOwnerPrefix + c.CurrentTab, owner, u"");
  c.SetSessionWideProperty(kGrantedChoicePrefix + c.CurrentTab, kind + u"." + name, u"");
}

// True when the current tab is a chooser the dispatcher opened for this kind and name.
bool IsGrantedChooser(TWebContext& c, AStrView kind, AStrView name) {
  if (c.CurrentTab.empty()) return false;
  const AStr owner = GetTabProperty(c.CurrentTabProperties, u"TabOwner", u"");
  return !owner.empty() &&
         c.GetSessionWideProperty(kGrantedTabOwnerPrefix + c.CurrentTab) == owner &&
         c.GetSessionWideProperty(kGrantedChoicePrefix + c.CurrentTab) ==
             AStr(kind) + u"." + AStr(name);
}

bool IsRightsPage(AStrView kind, AStrView name) {
  return OneOf(kind, {u"Login", u"Logins", u"Right", u"Rights"}) ||
         (kind == u"Module" && OneOf(name, {u"Logins", u"Rights", u"SettingLogins"}));
}

// Step 15a: actions that stand for a view or a kind.
void ApplyActionShortcuts(TWebContext& c, AStr& kind) {
  if (InNameSet(c.ViewActions, c.CurrentActions)) {
    c.CurrrentView = c.CurrentActions;
    c.CurrentActions.clear();
  } else if (InNameSet(c.QuestionActions, c.CurrentActions)) {
    kind = c.CurrentActions;
    c.AddAnswerParameter(u"q", kind);
    c.CurrentActions.clear();
    c.CurrrentView.clear();
  } else if (c.CurrentActions == u"List" && StrStartsWith(c.CurrrentView, u"Forms")) {
    // The list-form settings tab's command "List": the settings module takes the marks of the
    // page being shown before the list is answered.
  } else if (InNameSet(c.ListViewActions, c.CurrentActions)) {
    // The posted-values step keeps its mark groups for one call only: nothing else to reset.
    c.CurrrentView = c.CurrentActions;
    c.CurrentActions.clear();
  }
}

// Step 15c: the access of a login that is no administrator. False when refused.
bool CheckAccess(TWebContext& c, const AStr& kind, const AStr& name) {
  if (c.FormListAsChoice == 1 && !IsGrantedChooser(c, kind, name)) {
    // A tab that claims an owner the dispatcher never gave it is no choice form.
    c.FormListAsChoice = 0;
  }
  if (c.FormListAsChoice == 1) {
    c.ObjectAccessible = 1;
    c.ReadOnly = 1;
    return true;
  }
  if (InNameSet(c.FreeKinds, kind) || (kind == u"SAC" && c.CurrrentView == u"HistorySearchs")) {
    c.ReadOnly = 1;
    return true;
  }
  const bool sac = kind == u"SAC";
  if (ApplyObjectAccess(c, sac ? AStrView(u"Module") : AStrView(kind),
                        sac ? AStrView(u"SearchByFilesConfigurations") : AStrView(name)) == 0) {
    c.AnswerText = kind + u"." + name + u" Not available to user " + c.CurrrentLogin;
    WriteCommandsToAnswer(c);
    return false;
  }
  return true;
}

// Step 15d, the period buttons "sper" + kind + ":" + property.
void ApplyPeriodAction(TWebContext& c) {
  const AStr property = StrAfter(c.CurrentActions, u":");
  const AStr kindAction = StrBefore(c.CurrentActions, u":");
  AStr type = u"Period";
  AStr value = c.GetSessionTabPropertyAndType(c.CurrrentLogin, c.CurrentSession, c.CurrentTab,
                                              property, type);
  if (value.empty()) value = TodayText();
  Type64 begin = EmptyMoment;
  Type64 end = EmptyMoment;
  PeriodToMoments(value, begin, end);
  const Type64 now = CurrentMoment();
  if (kindAction == u"spercy") {
    begin = BegOfYear(now);
    end = EndOfYear(now);
  } else if (kindAction == u"spercm") {
    begin = BegOfMonth(now);
    end = EndOfMonth(now);
  } else if (kindAction == u"spercd") {
    begin = BegOfDay(now);
    end = EndOfDay(now);
  } else {
    ShiftPeriod(begin, end, kindAction != u"sperleft");
  }
  c.SetSessionTabProperty(c.CurrrentLogin, c.CurrentSession, c.CurrentTab, property,
                          PeriodPresentationCompact(begin, end), type);
  c.TabDataChanged = 1;
  c.CurrentActions.clear();
}

// Step 15d, "selclear:" + property: the selection of the property is emptied.
void ApplySelectionClear(TWebContext& c) {
  const AStr property = StrAfter(c.CurrentActions, u":");
  if (!property.empty()) {
    c.DeleteQuestionParameter(u"p:" + property);
    if (!c.CurrentTab.empty()) {
      if (ValueTreeRow* row = FindPropertyRow(c.CurrentTabProperties, property)) {
        SetCellText(row, names::UI, u"");
        SetCellText(row, names::Value, u"");
      }
    }
  }
  c.TabDataChanged = 1;
  c.CurrentActions.clear();
}

// Step 15d, "List" from an object: back to the list of its kind, in the tab that owns it.
void ReturnToList(TWebContext& c, const AStr& kind, const AStr& name) {
  c.Question = kind + u"." + name;
  c.CurrentUniqueIdentifier.clear();
  AStr tab = c.GetSessionTabProperty(c.CurrrentLogin, c.CurrentSession, c.CurrentTab, u"TabOwner");
  if (tab.empty()) tab = c.FindSessionTabByProperty(u"q", c.Question, true);
  if (!tab.empty()) {
    c.CurrentTab = tab;
    c.SetAnswerParameter(u"idps", c.CurrentTab);
    c.SetQuestionParameter(u"idps", c.CurrentTab);
  }
  c.SetAnswerParameter(u"q", c.Question);
}

// Step 15d, "Close" of a tabular section page (id + ":" + number + "-" + rest).
void CloseTabularSection(TWebContext& c, const AStr& kind, const AStr& name) {
  const AStr afterColon = StrAfter(c.CurrentUniqueIdentifier, u":");
  const AStr number = StrBefore(afterColon, u"-");
  c.CurrentPage =
      u"Page" + (c.MainModule != nullptr ? ReturnNameTSByNumber(c, kind, name, number) : AStr());
  c.CurrentUniqueIdentifier = StrBefore(c.CurrentUniqueIdentifier, u":");
  c.Question = kind + u"." + name + u"." + c.CurrentUniqueIdentifier;
  c.SetAnswerParameter(u"q", c.Question);
}

// A page of the data (list, object, constants, infobase users): a test's PageBuilderHook answers
// in its place when one is set, so that the answer engine's tests choose the page they need.
AStr DataPage(TWebContext& c, AStrView builder, AStrView kind, AStr (*build)(TWebContext&)) {
  if (PageBuilderHook) return PageBuilderHook(c, builder, kind);
  return build(c);
}

// Step 15f: the page builder of the kind.
AStr BuildPageOfKind(TWebContext& c, const AStr& kind, const AStr& name) {
  if (kind == u"Menu") {
    c.AddAnswerParameter(u"img", u"Cf");
    const AStr property = kind + u".Page";
    if (!c.CurrentPage.empty()) {
      c.SetLoginWideProperty(property, u"", c.CurrentPage);
    } else {
      c.CurrentPage = c.GetLoginWideProperty(property);
    }
    return BuildHomePage(c);
  }
  if (kind == u"History") return BuildHistoryPage(c);
  if (kind == u"Favorite") return BuildFavoritesPage(c);
  if (kind == u"AllFunctions") return BuildAllFunctionsPage(c, u"");
  if (OneOf(kind, {u"Date", u"DateTime", u"Moment"})) return BuildMomentPickerPage(c, kind);
  if (kind == u"Period") return BuildPeriodPickerPage(c);
  if (kind == u"Type") return BuildValueTypePage(c);
  if (kind == u"Module") {
    if (name == u"FullTextSearch") return BuildFullTextSearchPage(c);
    if (name == u"SearchByFilesConfigurations" || name == u"SAC") {
      return RunBuiltInModule(c, u"SearchByFilesConfigurations");
    }
    if (OneOf(name, {u"Script", u"ConsoleRequest", u"CodeConversion"})) {
      return RunBuiltInModule(c, u"Script");
    }
  }
  if (kind == u"SAC" || kind == u"Cf") return RunBuiltInModule(c, u"SearchByFilesConfigurations");
  if (kind == u"About") return BuildAboutPage(c);
  if (kind == u"Constant") {
    return name.empty() ? DataPage(c, u"BuildConstantsPage", u"", BuildConstantsPage)
                        : DataPage(c, u"BuildObjectFormPage", kind, BuildObjectFormPage);
  }
  if (kind == u"CommonModule") {
    c.Question = u"Cf." + c.Question;
    return RunBuiltInModule(c, u"SearchByFilesConfigurations");
  }
  if (!kind.empty() && name.empty()) {
    c.AddAnswerParameter(u"img", GetKindCatalogue(kind));
    return BuildAllFunctionsPage(c, kind);
  }
  if (kind == u"Dir") return RunBuiltInModule(c, u"SearchByFilesConfigurations");
  if (kind == u"Subsystem") return BuildSubsystemPage(c);
  if (kind == u"Module" && OneOf(name, {u"Users", u"ActiveUsers", u"EventLog"})) {
    if (PageBuilderHook) return PageBuilderHook(c, u"BuildUsersPage", name);
    return BuildUsersPage(c, name);
  }
  if (InNameSet(c.KindsInDevelopment, kind)) return u"In development - " + c.Question;
  if (!kind.empty()) {
    return c.CurrentUniqueIdentifier.empty()
               ? DataPage(c, u"BuildListFormPage", kind, BuildListFormPage)
               : DataPage(c, u"BuildObjectFormPage", kind, BuildObjectFormPage);
  }
  return u"Type not defined";
}

}  // namespace

bool IsLoginFlagSet(const ValueTreeRow* loginRow, AStrView column) {
  if (loginRow == nullptr) return false;
  const AStr text = TrimAll(loginRow->GetSByName(column));
  return !text.empty() && text != u"0";
}

void SplitQuestionKind(TWebContext& context, AStr& kind, AStr& name) {
  std::vector<AStr> parts;
  SplitToListKeepEmpty(context.Question, u".", parts);
  kind = parts.empty() ? AStr() : parts[0];
  name = parts.size() >= 2 ? parts[1] : AStr();
  context.CurrentUniqueIdentifier = parts.size() >= 3 ? parts[2] : AStr();
}

void FindCurrentLogin(TWebContext& context) {
  context.LoginDeflate = 0;
  context.LoginRow = nullptr;
  const ValueTable* logins = context.TableLogins;
  for (int64_t i = 0; i < logins->RowCount(); ++i) {
    ValueTreeRow* row = (*logins->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Description") != context.CurrrentLogin) continue;
    context.LoginRow = row;
    row->SetLByName(u"MomentLastQuestion", CurrentMoment());
    context.LoginDeflate = IsLoginFlagSet(row, u"Deflate") ? 1 : 0;
    return;
  }
}

int SetUpLogin(TWebContext& context) {
  const AStr folder = LoginFolderPath(context, context.CurrrentLogin);
  if (folder.empty()) {
    context.AnswerText = UnsafeNameMessage(context.CurrrentLogin);
    return 0;
  }
  try {
    if (!EnsureDirectory(folder)) LogMessage(u"Unable to create directory " + folder);
  } catch (const Exception& error) {
    LogMessage(error.Message());
  }
  context.ShowNames =
      static_cast<int>(StrToNumber(GetLoginProperty(context.LoginRow, u"ShowNames")));
  context.LoginSessionsTable = GetLoginSessionsTable(context, context.CurrrentLogin);

  context.ReadOnly = 1;
  const AStr rights =
      context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
  if (const ValueTreeRow* profile = FindRowByText(context.TableRights, u"Description", rights)) {
    context.ReadOnly = profile->GetSByName(u"ReadOnly") == u"1" ? 1 : 0;
  }

  context.CountRowsPerOnePieceData = StrToNumber(context.GetSessionTabPropertyOrDefault(
      context.CurrrentLogin, u"", u"", u"CountRowsPerOnePieceData", u"100", true));
  context.CountRowsPerOneCell = StrToNumber(context.GetSessionTabPropertyOrDefault(
      context.CurrrentLogin, u"", u"", u"CountRowsPerOneCell", u"5", true));
  return 1;
}

int ApplyObjectAccess(TWebContext& context, AStrView kind, AStrView name) {
  context.ObjectAccessible = GetLoginProperty(context.LoginRow, u"AllFunctions") == u"1" ? 1 : 0;
  const AStr rights =
      context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
  // The rights decision updates both flags; only full access lifts ReadOnly.
  if (GetRightsAccess(context, kind, name, rights) == 2) {
    context.ObjectAccessible = 1;
    context.ReadOnly = 0;
  } else {
    context.ReadOnly = 1;
  }
  return context.ObjectAccessible;
}

void RunDataQuery(TWebContext& context, ValueTable* result, ValueTable* tabTable, AStrView kind,
                  AStrView name, Array* columns, Structure* request, ValueTable* filters) {
  if (request != nullptr) {
    if (context.ShowNames != 0) request->SetS(u"ShowNames", u"1");
    if (context.ThisAdministrator != 0) request->SetS(u"ThisAdministrator", u"1");
  }
  CallServiceTable(result, tabTable, kind, name, columns, request, filters);
}

void DispatchQuestion(TWebContext& c) {
  ResetRequest(c);
  AStr logincheck;
  CopyParameters(c, logincheck);

  if (c.ThisAdministrator == 2) {
    c.CurrrentLogin = u"Administrator";
    c.ReadOnly = 0;
  }
  if (c.CurrrentLogin.empty()) c.CurrrentLogin = u"Guest";
  const AStr refusal = CheckLogin(c);
  if (!refusal.empty()) {
    RefuseLogin(c, refusal);
    return;
  }

  c.ThisAdministrator = c.CurrrentLogin.find(u"Administrator") != AStr::npos ? 1 : 0;
  if (c.ThisAdministrator == 1 && !logincheck.empty()) {
    c.CurrrentLogin = logincheck;
    c.ThisAdministrator = 0;
    FindCurrentLogin(c);
    if (c.LoginRow == nullptr) {
      RefuseLogin(c, u"User '" + logincheck + u"' Not registered");
      return;
    }
  }
  if (SetUpLogin(c) == 0) {
    RefuseLogin(c, c.AnswerText);
    return;
  }
  // A question that would open a session past the count bound, or carry its session, its login
  // or the server past a budget of posted values, changes nothing.
  if (!AdmitQuestion(c)) {
    const AStr refusal = c.AnswerText;
    RefuseLogin(c, refusal);
    c.SetAnswerParameter(u"a", refusal);
    return;
  }

  const AStr& action = c.CurrentActions;
  if (action == u"Select" || action == u"SelectType" || action == u"Cancel" ||
      StrStartsWith(action, u"Select")) {
    if (!ApplyChoiceAction(c)) return;
  }

  if (!c.CurrentTab.empty() && c.Question == u"Menu") c.CurrentTab.clear();
  if (c.CurrentTab.empty()) c.DefineTab(false);
  if (!c.CurrentTab.empty()) {
    c.CurrentTabProperties = c.GetTabPropertiesTable(c.CurrentSession, c.CurrentTab);
    c.ApplyPostedValues(1);
  }

  AStr kind;
  AStr name;
  SettleKindAndName(c, kind, name);
  if (StrStartsWith(c.CurrentActions, u"select:") || StrStartsWith(c.CurrentActions, u"seltype:")) {
    OpenChooser(c, kind, name);
  }

  BeginFormPage(c, u"");

  if (IsRightsPage(kind, name)) {
    if (c.ThisAdministrator != 0) {
      c.AnswerText = RunBuiltInModule(c, u"SettingLogins");
      if (!c.PageTitle.empty()) c.SetAnswerParameter(u"title", c.PageTitle);
    } else {
      c.AnswerText = u"Setting up rights and logins can only be done as an administrator!";
    }
    return;
  }

  ApplyActionShortcuts(c, kind);

  if (kind == u"rt") {
    const ValueTreeRow* row =
        c.GetTabRow(c.CurrentSession, name, StrToNumber(c.CurrentUniqueIdentifier));
    if (row == nullptr) {
      c.AnswerText = u"Not found link in tab " + c.Question;
      return;
    }
    kind = CellText(row, names::Type);
    name = CellText(row, names::Name);
    c.CurrentUniqueIdentifier = CellText(row, names::UI);
    if (c.CurrrentView != u"Print") {
      c.AddLinkRow(u"q=" + kind + u"." + name + u"." + c.CurrentUniqueIdentifier, u"Ref", u"Share");
    }
  }

  if (c.ThisAdministrator == 0 && !CheckAccess(c, kind, name)) return;

  if (c.CurrentActions == u"List" && !c.CurrentUniqueIdentifier.empty()) {
    ReturnToList(c, kind, name);
  } else if (c.CurrentActions == u"Close" && c.CurrentUniqueIdentifier.find(u':') != AStr::npos) {
    CloseTabularSection(c, kind, name);
  } else if (StrStartsWith(c.CurrentActions, u"sper")) {
    ApplyPeriodAction(c);
  } else if (StrStartsWith(c.CurrentActions, u"selclear:")) {
    ApplySelectionClear(c);
  } else if (c.CurrrentView == u"Checked") {
    c.QuestionKind = kind;
    c.QuestionName = name;
    c.AnswerText = ProcessMarkedObjects(c);
    return;
  } else if (StrStartsWith(c.CurrrentView, u"Forms")) {
    c.QuestionKind = kind;
    c.QuestionName = name;
    c.CurrrentView += c.CurrentUniqueIdentifier.empty() ? u".ListForm" : u".ElementForm";
    c.AnswerText = RunBuiltInModule(c, u"SettingForms");
    if (!c.AnswerText.empty()) return;
    c.CurrrentView.clear();
    c.Question = kind + u"." + name;
    c.CurrentActions.clear();
    c.SetAnswerParameter(u"q", c.Question);
    c.SetAnswerParameter(u"page", u"");
    c.SetAnswerParameter(u"view", u"");
    c.SetAnswerParameter(u"action", u"");
  }

  if (kind == u"Directory") kind = u"Dir";
  if (kind == u"Favorites") kind = u"Favorite";
  c.QuestionKind = kind;
  c.QuestionName = name;
  c.AnswerText = BuildPageOfKind(c, kind, name);
}

}  // namespace kovra
