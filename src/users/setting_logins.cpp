// The logins and rights module: its dispatch, the actions on the settings store and the main
// page with its seven tables. The pages of one login and of one rights profile are in
// setting_logins_login_pages.cpp and setting_logins_rights_pages.cpp.
#include "users/setting_logins.h"

#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/exception.h"
#include "runtime/string_list.h"
#include "runtime/table_operations.h"
#include "runtime/text_helpers.h"
#include "users/accessible_objects.h"
#include "users/admin_pages.h"
#include "users/logins_rights.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/form_tree.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Runs the administrator's pages for logins and rights and changes the settings store on request.
// HandleQuestion first takes the typed password out of the tab, then tries RunStoreAction; a
// recognised action is answered with the main page, and any other question goes by its prefix to
// the login pages, the rights pages or the main page. MainPage adds a tab for every table but
// fills only the current one. The actions read the marks kept in the tab for those tables.
// context_ has to be set before any other method runs.
constexpr char16_t kLoginsMarks[] = u"TableLogins";
constexpr char16_t kRightsMarks[] = u"ТаблицаПрав";
// A column added here reaches the page as stored unless BuildLoginsTable rewrites its cells, as it
// does for Login, Password and Rights.
constexpr char16_t kPageLoginsColumns[] =
    u"Login,Description,Includ,Rights,Properties,Password,Deflate,HideInList,MomentLastQuestion,"
    u"ActiveSessions";
constexpr char16_t kSiteFileCacheColumns[] =
    u"FileNameOnSite,PathToFile,MomentChange,Length,MomentUnloading";
// The login columns a group change may set: flags only, never a name, password or profile.
constexpr const char16_t* kGroupChangeColumns[] = {u"Includ", u"Deflate", u"HideInList"};

// A null table counts as empty, so loops over it do not run and callers need no check of their
// own.
int64_t Rows(const ValueTable* table) { return table == nullptr ? 0 : table->RowCount(); }

// There is no range check: the index must be at least 0 and below Rows(table), which also rules
// out a null table.
ValueTreeRow* RowAt(const ValueTable* table, int64_t i) {
  return (*table->rows)[static_cast<size_t>(i)];
}

// A new table of the columns with, per source row, the cells of the same names.
ValueTable* CopyByNames(const ValueTable* source, AStrView columns) {
  // The caller owns the copy and either deletes it or hands it to a form field.
  ValueTable* copy = NewValueTable(columns);
  for (int64_t i = 0; i < Rows(source); ++i) {
    AppendTableRow(copy)->CopyCellsFrom(RowAt(source, i));
  }
  return copy;
}

// Every cell of the table as one text, to tell whether an editing element changed it.
AStr TableText(const ValueTable* table) {
  AStr text;
  for (int64_t i = 0; i < Rows(table); ++i) {
    const ValueTreeRow* row = RowAt(table, i);
    for (int64_t c = 0; c < table->ColumnCount(); ++c) {
      // The separators keep the cell borders in the text: without them the cells "ab" and "c"
      // would read the same as "a" and "bc", and an edit could go unnoticed.
      text += row->GetS((*table->Cols)[static_cast<size_t>(c)]->nameKey);
      text += u'\x1f';
    }
    text += u'\x1e';
  }
  return text;
}

}  // namespace

ValueTable* TSettingLogins::Tab() { return context_->CurrentTabProperties; }

AStr TSettingLogins::HandleQuestion(AStr& result, TWebContext& context) {
  context_ = &context;
  // The posted password goes no further than this object: the tab keeps the placeholder only.
  postedPassword_ = GetTabProperty(Tab(), u"Password", u"");
  // An untouched password field posts the placeholder back, so that value needs no replacing.
  if (!postedPassword_.empty() && postedPassword_ != u"***") {
    SetTabProperty(Tab(), u"Password", u"***", u"", u"String", u"");
  }

  // Actions go before the page so that the tables shown already contain the change. A recognised
  // action leads to the main page even if the question named a login.
  if (RunStoreAction(context.CurrentActions)) {
    result = MainPage();
    return result;
  }
  const StringList parts = SplitAtChars(context.Question, u".", true);
  if (StrStartsWith(context.Question, u"Login.")) {
    result = LoginPages(parts);
  } else if (StrStartsWith(context.Question, u"Right.")) {
    result = RightsPages(parts);
  } else {
    result = MainPage();
  }
  return result;
}

StringList TSettingLogins::MarkedNames(const ValueTable* table, AStrView markProperty) {
  StringList names;
  // Marks are worked out on a scratch copy, so no Marked column gets into the store. The names are
  // returned as a separate list, which lets callers remove rows of the table while going through
  // it.
  ValueTable* copy = CopyByNames(table, u"Description,Key");
  // The page posts a mark with "|" in place of each "." of the name.
  for (int64_t i = 0; i < Rows(copy); ++i) {
    ValueTreeRow* row = RowAt(copy, i);
    row->SetSByName(u"Key", ReplaceAll(row->GetSByName(u"Description"), u".", u"|"));
  }
  // Two passes, because a mark may carry either form of the name: a row "a.b" is matched as "a.b"
  // by Description or as "a|b" by Key.
  ApplyMarksToTable(Tab(), copy, markProperty, u"Description", u"Marked", 0, false, false);
  ApplyMarksToTable(Tab(), copy, markProperty, u"Key", u"Marked", 0, false, false);
  for (int64_t i = 0; i < Rows(copy); ++i) {
    if (FlagIsSet(RowAt(copy, i), u"Marked")) names.push_back(RowAt(copy, i)->GetSByName(u"Description"));
  }
  DeleteObject1C(copy);
  return names;
}

AStr TSettingLogins::FirstMarkedName(const ValueTable* table, AStrView markProperty) {
  const AStr ui = GetMarkedPropertyUI(Tab(), markProperty);
  // A mark on everything names no single row, so the first row is taken, or nothing if the table
  // is empty. Otherwise "a|b" is turned back into "a.b", without checking that such a row exists.
  if (ui == u"chall") return Rows(table) > 0 ? RowAt(table, 0)->GetSByName(u"Description") : AStr();
  return ReplaceAll(ui, u"|", u".");
}

bool TSettingLogins::RunStoreAction(AStrView action) {
  static constexpr const char16_t* kActions[] = {
      u"AddLogin", u"AddAsLogin", u"DeleteLogin", u"ДобавитьПрава", u"ДобавитьКакПрава",
      u"УдалитьПрава", u"SetForMarked"};
  bool known = false;
  for (const char16_t* name : kActions) known = known || action == name;
  // False sends HandleQuestion on to choose a page by the question; "Write", for example, is not
  // in the list and is left to the login page.
  if (!known) return false;

  TWebContext& c = *context_;
  if (!MayChangeStore(c)) {
    c.AddErrorRow(u"The settings cannot be changed on a read-only page", u"");
    // The action was recognised though refused, so the answer is still true and the main page
    // follows with the error row.
    return true;
  }
  try {
    if (action == u"AddLogin") {
      CreateLogin(c, u"", u"1", u"");
      SaveLoginsTable(c);
    } else if (action == u"AddAsLogin") {
      // Without a marked model nothing is created or saved. If CreateLogin throws, the save and
      // the clearing are skipped and the mark stays.
      const AStr model = FirstMarkedName(c.TableLogins, kLoginsMarks);
      if (!model.empty()) {
        CreateLogin(c, u"", u"1", model);
        SaveLoginsTable(c);
        ClearMarkProperties(Tab(), kLoginsMarks);
      }
    } else if (action == u"DeleteLogin") {
      // The names are complete before the first removal. One save follows the last, and the marks
      // are dropped because their rows are gone.
      for (const AStr& name : MarkedNames(c.TableLogins, kLoginsMarks)) RemoveLogin(c, name);
      SaveLoginsTable(c);
      ClearMarkProperties(Tab(), kLoginsMarks);
    } else if (action == u"ДобавитьПрава") {
      CreateRightsProfile(c, u"", u"");
      SaveRightsTable(c);
    } else if (action == u"ДобавитьКакПрава") {
      const AStr model = FirstMarkedName(c.TableRights, kRightsMarks);
      if (!model.empty()) {
        CreateRightsProfile(c, u"", model);
        SaveRightsTable(c);
        ClearMarkProperties(Tab(), kRightsMarks);
      }
    } else if (action == u"УдалитьПрава") {
      // Same order as for logins: collect the names, remove the profiles, save once, drop the
      // marks.
      for (const AStr& name : MarkedNames(c.TableRights, kRightsMarks)) {
        RemoveRightsProfile(c, name);
      }
      SaveRightsTable(c);
      ClearMarkProperties(Tab(), kRightsMarks);
    } else if (action == u"SetForMarked") {
      // The column name comes from the tab, so it is compared with the fixed list before a cell is
      // touched; "Password" would match nothing and change nothing. Any value but "1" is written
      // as an empty cell.
      const AStr column = GetTabProperty(Tab(), u"PropertyForGroupChange", u"");
      const AStr value = GetTabProperty(Tab(), u"ValueForGroupChange", u"") == u"1" ? u"1" : u"";
      bool allowed = false;
      for (const char16_t* name : kGroupChangeColumns) allowed = allowed || column == name;
      if (allowed) {
        for (const AStr& name : MarkedNames(c.TableLogins, kLoginsMarks)) {
          SetCellByName(FindRowByText(c.TableLogins, u"Description", name), column, value);
        }
        SaveLoginsTable(c);
      }
    }
  } catch (const Exception& error) {
    // A name the store refuses (CreateLogin, CreateRightsProfile): nothing was made.
    c.AddErrorRow(error.Message(), u"");
  }
  return true;
}

AStr TSettingLogins::MainPage() {
  TWebContext& c = *context_;
  c.PageTitle = u"Setting up rights and logins";
  AStr synonym, version;
  // Without a registry the synonym and the version stay empty in the answer.
  if (ModuleRegistry != nullptr) {
    synonym = ModuleRegistry->GetConfigurationSynonym();
    version = ModuleRegistry->GetRootPropertyText(u"Version");
  }
  const AStr answer = c.PageTitle + u" : " + synonym + u" - " + version;

  struct PageOf {
    const char16_t* name;
    const char16_t* title;
    const ValueTable* counted;  // null: no count
  };
  // Each name needs its branch further down, or the page would open empty. A table pointer that is
  // null gets no count, just like the sessions page.
  const PageOf pageList[] = {
      {u"Logins", u"Logins", c.TableLogins},
      {u"Rights", u"Rights", c.TableRights},
      {u"CommonParameters", u"Common parameters", c.TableGeneralParameters},
      {u"TypesFiles", u"File Types", c.TableTypesFiles},
      {u"ActiveSessions", u"Active sessions", nullptr},
      {u"UploadedFiles", u"Uploaded files", c.SiteFileCache},
      {u"ServiceParameters", u"Service parameters", c.TableServiceParameters},
  };
  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  if (c.CurrentPage.empty()) c.CurrentPage = u"Logins";
  // Stays null when CurrentPage names none of the pages; the tabs are then shown without content.
  ValueTreeRow* current = nullptr;
  for (const PageOf& page : pageList) {
    AStr properties = u"Title=" + AStr(page.title);
    if (page.counted != nullptr) properties += NumberInParentheses(Rows(page.counted));
    ValueTreeRow* element = AddFormElement(c, pages, u"Page", page.name, properties);
    if (c.CurrentPage == page.name) current = element;
  }
  if (current != nullptr) {
    const AStr& page = c.CurrentPage;
    if (page == u"Logins") {
      BuildLoginsTable(current);
    } else if (page == u"Rights") {
      BuildRightsTable(current);
    } else if (page == u"CommonParameters") {
      BuildCommonParametersTable(current);
    } else if (page == u"TypesFiles") {
      BuildTypesFilesTable(current);
    } else if (page == u"ActiveSessions") {
      BuildActiveSessionsTable(current);
    } else if (page == u"UploadedFiles") {
      BuildUploadedFilesTable(current);
    } else if (page == u"ServiceParameters") {
      BuildServiceParametersTable(current);
    }
  }
  return answer;
}

void TSettingLogins::BuildLoginsTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  ValueTreeRow* buttons = AddFormElement(c, parent, u"Group", u"GroupButtons", u"Grouping=Horizontal");
  AddFormElement(c, buttons, u"Button", u"Add", u"Action=AddLogin");
  AddFormElement(c, buttons, u"Button", u"Add as", u"Action=AddAsLogin;ToolTip=Add as marked");
  AddFormElement(c, buttons, u"Button", u"Delete", u"Action=DeleteLogin;ToolTip=Delete marked");

  // Links and placeholders go into this copy; in the live table they would be stored by the next
  // SaveLoginsTable.
  ValueTable* copy = CopyByNames(c.TableLogins, kPageLoginsColumns);
  for (int64_t i = 0; i < Rows(copy); ++i) {
    ValueTreeRow* row = RowAt(copy, i);
    // The digest never reaches the page.
    if (!row->GetSByName(u"Password").empty()) row->SetSByName(u"Password", u"***");
    const AStr login = row->GetSByName(u"Description");
    // Read before the cell is overwritten, because Rights is both source and target: "Guest"
    // becomes a link to "Right.Guest" in the same column.
    const AStr rights = row->GetSByName(u"Rights");
    row->SetSByName(u"Login", AdminLinkCell(u"Login." + login, login));
    row->SetSByName(u"Rights", AdminLinkCell(u"Right." + rights, rights));
  }
  // The login actions read their marks under this same property and match them by Description, so
  // both sides have to change together.
  AddOwnedTableField(c, parent, kLoginsMarks, u"ColumnUI=Description", copy, u"", u"Description");

  ValueTreeRow* group = AddFormElement(c, parent, u"Group", u"Group3", u"Grouping=Horizontal");
  // SetForMarked is not disturbed by these values, since RunStoreAction has read the posted ones
  // before this page is built.
  c.SetTabPropertyValue(u"PropertyForGroupChange", u"String", u"Deflate");
  c.SetTabPropertyValue(u"ValueForGroupChange", u"String", u"1");
  AddFormElement(c, group, u"Field", u"PropertyForGroupChange",
                 u"Kind=List;Values=Includ,Deflate,HideInList;Title=Set for marked");
  AddFormElement(c, group, u"Field", u"ValueForGroupChange", u"Kind=List;Values=0,1;Title=in");
  AddFormElement(c, group, u"Button", u"SetForMarked", u"Action=SetForMarked;ToolTip=Set for marked");
}

void TSettingLogins::BuildRightsTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  ValueTreeRow* buttons = AddFormElement(c, parent, u"Group", u"GroupButtons", u"Grouping=Horizontal");
  // The Action texts are compared letter for letter in RunStoreAction, so a change is needed in
  // both places.
  AddFormElement(c, buttons, u"Button", u"Add", u"Action=ДобавитьПрава");
  AddFormElement(c, buttons, u"Button", u"Add as", u"Action=ДобавитьКакПрава;ToolTip=Add as marked");
  AddFormElement(c, buttons, u"Button", u"Delete", u"Action=УдалитьПрава;ToolTip=Delete marked");

  ValueTable* copy = CopyByNames(c.TableRights, u"Rights,Description,ДоступДляНовых,ReadOnly");
  for (int64_t i = 0; i < Rows(copy); ++i) {
    ValueTreeRow* row = RowAt(copy, i);
    const AStr profile = row->GetSByName(u"Description");
    // Only the Rights column carries the link; the plain name stays in Description, where the
    // marks look for it.
    row->SetSByName(u"Rights", AdminLinkCell(u"Right." + profile, profile));
  }
  AddOwnedTableField(c, parent, kRightsMarks, u"ColumnUI=Description", copy, u"", u"Description");
}

void TSettingLogins::BuildCommonParametersTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  // Taken first because AddPropertiesTable gets the live table. If a value goes from "10" to "20"
  // there, the two texts differ and the table is saved; an untouched page saves nothing.
  const AStr before = TableText(c.TableGeneralParameters);
  AddPropertiesTable(c, parent, u"Table", u"TableCommonParameters",
                     u"ColumnUI=Property;WithoutMarked=1;ColumnValue=Value;ColumnType=Type",
                     c.TableGeneralParameters, u"", u"");
  // Edits are saved at once, like every other change of the store.
  if (MayChangeStore(c) && TableText(c.TableGeneralParameters) != before) {
    SaveGeneralParametersTable(c);
  }
}

void TSettingLogins::BuildTypesFilesTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  // Taken after AddPropertiesTable, this text would already contain the edit and no difference
  // would be found.
  const AStr before = TableText(c.TableTypesFiles);
  AddPropertiesTable(c, parent, u"Table", u"TableTypesFiles",
                     u"ColumnUI=TypeFile;WithoutMarked=1;ColumnValue=Similar;ColumnType=ValueType",
                     c.TableTypesFiles, u"", u"ValueType");
  if (MayChangeStore(c) && TableText(c.TableTypesFiles) != before) SaveTypesFilesTable(c);
}

AStr TSettingLogins::BuildActiveSessionsTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  ValueTable* result = NewValueTable(u"Login,Session,MomentChange");
  ValueTable* logins = CopyByNames(c.TableLogins, u"Description");
  for (int64_t i = 0; i < Rows(logins); ++i) {
    const AStr login = RowAt(logins, i)->GetSByName(u"Description");
    const ValueTable* sessions = GetLoginSessionsTable(c, login);
    // The search starts from 1 January of year 1 and takes only later moments. With 10:00, 12:00
    // and 12:00 the second row is kept, since an equal moment does not replace it.
    Type64 latest = DateYMD(1, 1, 1);
    AStr session;
    for (int64_t s = 0; s < Rows(sessions); ++s) {
      const ValueTreeRow* row = RowAt(sessions, s);
      const AStr id = row->GetSByName(u"Session");
      if (id.empty()) continue;
      const Type64 moment = row->GetLByName(u"MomentChange");
      if (moment > latest) {
        latest = moment;
        session = id;
      }
    }
    // A login without a dated session gets no row, so the table has at most one row per login.
    if (session.empty()) continue;
    ValueTreeRow* row = AppendTableRow(result);
    row->SetSByName(u"Login", AdminLinkCell(u"Login." + login + u".TableParametersSessions", login));
    row->SetSByName(u"Session", session);
    row->SetLByName(u"MomentChange", latest);
  }
  // Only the copy of the logins is deleted; the sessions tables are merely read, and result goes
  // to the form field.
  DeleteObject1C(logins);
  // Most recent first (the sort reads only "DESC" in capitals as descending).
  SortRows(result, u"MomentChange DESC");
  AddCommand(c, u"DisableChecked", u"Disable marked sessions", u"");
  AddOwnedTableField(c, parent, u"TableActiveSessions", u"", result, u"", u"");
  return AStr();
}

void TSettingLogins::BuildUploadedFilesTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  // The field gets a copy, never the cache itself. Without a cache an empty table with the same
  // columns is shown.
  ValueTable* copy = c.SiteFileCache != nullptr ? c.SiteFileCache->Copy(kSiteFileCacheColumns)
                                                : NewValueTable(kSiteFileCacheColumns);
  AddOwnedTableField(c, parent, u"TableUploadedFiles", u"", copy, u"", u"");
}

void TSettingLogins::BuildServiceParametersTable(ValueTreeRow* parent) {
  TWebContext& c = *context_;
  // As with the uploads, the store's own table is not handed over; a null one is replaced by an
  // empty table with the parameter columns.
  ValueTable* copy = c.TableServiceParameters != nullptr ? c.TableServiceParameters->Copy(u"")
                                                         : NewValueTable(kParametersColumns);
  AddOwnedTableField(c, parent, u"TableServiceParameters", u"", copy, u"", u"");
}

}  // namespace kovra
