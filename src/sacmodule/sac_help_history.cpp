// The help page of the module's phrase search and the per-login search history: its page and
// the recording of one search.
#include "pages/command_catalogue.h"
#include "runtime/builtins_dates.h"
#include "runtime/objects.h"
#include "runtime/templates.h"
#include "runtime/values.h"
#include "sacmodule/sac_module.h"
#include "users/settings_save.h"
#include "web/form_tree.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Builds the help text from a template table, and keeps past searches in a table stored per login.
// AddSearchToHistory and SearchHistoryPage both begin with LoadSearchHistory, change the loaded
// copy, and write it back through SaveLoginTable under the same login and table name. Answer must
// have set Context first, since each method here reads it.
constexpr char16_t kHistoryTable[] = u"HistorySearchs";
constexpr char16_t kHistoryColumns[] = u"Moment,StringSearch,Count,Type,VariantParameters";

}  // namespace

AStr TSearchByFilesConfigurationsModule::HelpPage() {
  TWebContext& c = *Context;
  AddCommand(c, u"Search", u"", u"");
  ValueTable* table = TableFromTemplate(GetTemplate(u"ClassSearchCfFiles.Help"));
  AStr text;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    // The line break goes before each row, so a non-empty text starts with one.
    text += u"\r\n" + (*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Field1");
  }
  c.SetTabPropertyValue(u"TextHelp", u"HTML", text);
  AddFormElement(c, c.RootFormRow, u"Field", u"TextHelp", u"Kind=Text1C;WidthColumn=100;Title=_");
  DeleteObject1C(table);
  return AStr();
}

// The caller takes over the table: AddSearchToHistory deletes it, SearchHistoryPage passes it to
// AddOwnedTable.
ValueTable* TSearchByFilesConfigurationsModule::LoadSearchHistory() {
  return LoadLoginTable(*Context, Context->CurrrentLogin, kHistoryTable, kHistoryColumns);
}

AStr TSearchByFilesConfigurationsModule::SearchHistoryPage() {
  TWebContext& c = *Context;
  ValueTable* table = LoadSearchHistory();
  if (c.CurrentActions == u"ClearHistorySearches") {
    // The loaded copy is emptied as well as the stored one, so this same answer already shows no
    // rows.
    table->DeleteAllRows();
    SaveLoginTable(c, nullptr, c.CurrrentLogin, kHistoryTable);
  }
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    // Copied before the cell is overwritten, because the text serves as both link target and
    // caption. Type "SAC", variant "Cf" and phrase "abc" give the target "SAC.Cf&findstr=abc".
    const AStr search = row->GetSByName(u"StringSearch");
    row->SetSByName(u"StringSearch",
                    DataLink(row->GetSByName(u"Type") + u"." +
                                 row->GetSByName(u"VariantParameters") + u"&findstr=" + search,
                             search));
  }
  AddOwnedTable(c, c.RootFormRow, kHistoryTable, u"WithoutMarked=1", table, u"", u"");
  AddCommand(c, u"ClearHistorySearches", u"", u"");
  return u"Search history";
}

void TSearchByFilesConfigurationsModule::AddSearchToHistory(int64_t count) {
  TWebContext& c = *Context;
  ValueTable* table = LoadSearchHistory();
  const int64_t rows = table->RowCount();
  // Makes room before a new row is added: with a limit of 50 and 50 rows stored, one goes and the
  // new one brings the count back to 50.
  if (rows > 0 && rows >= c.CountRowsPerOnePieceData) table->DeleteRow(rows - 1);
  ValueTreeRow* found = nullptr;
  for (int64_t i = 0; i < table->RowCount() && found == nullptr; ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Type") == c.QuestionKind &&
        row->GetSByName(u"VariantParameters") == VariantName &&
        row->GetSByName(u"StringSearch") == FindString) {
      found = row;
    }
  }
  // Kind, variant and phrase together identify a search; a repeated one keeps its row and only
  // gets a new moment and count.
  if (found == nullptr) {
    found = table->AddRow(0);
    found->kind = KindValueTableRow;
    found->SetSByName(u"Type", c.QuestionKind);
    found->SetSByName(u"VariantParameters", VariantName);
    found->SetSByName(u"StringSearch", FindString);
  }
  found->SetLByName(u"Moment", CurrentDate());
  found->SetLByName(u"Count", count);
  SaveLoginTable(c, table, c.CurrrentLogin, kHistoryTable);
  DeleteObject1C(table);
}

}  // namespace kovra
