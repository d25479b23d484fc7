// The Common information page and the full-text search page.
#include "pages/about_page.h"

#include <set>

#include "datasource/data_base_server.h"
#include "datasource/infobase_1c.h"
#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The location of the served base: the infobase path or server reference of a 1C infobase, else
// the path the served base names itself by.
AStr ServedBaseLocation(const TWebContext& context) {
  if (ServedBase != nullptr && ServedBase->BaseKind == 1) return ServedBase->Path1C;
  return context.HeaderPath;
}

// Stricter than the test in ServedBaseLocation: the connection must also hold an object. A 1C base
// without one still shows its Path1C, but its full-text index is neither changed nor asked for its
// state.
bool IsInfobase1C() {
  return ServedBase != nullptr && ServedBase->BaseKind == 1 && ServedBase->Connection1C.IsObject();
}

}  // namespace

// Collects the column's texts in a set, whose size is the result. An empty text counts as a value
// like the others: "", "12", "12" give 2. A null table gives 0.
int64_t CountDistinctValues(const ValueTable* table, AStrView column) {
  std::set<AStr> seen;
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    seen.insert((*table->rows)[static_cast<size_t>(i)]->GetSByName(column));
  }
  return static_cast<int64_t>(seen.size());
}

void AddConnectionRows(TWebContext& context, ValueTable* table) {
  const AStr location = ServedBaseLocation(context);
  table->AddPropertyRow(context.ThisAdministrator != 0 ? ConnectionTextWithoutPassword(location)
                                                       : ShownConnectionText(location),
                        u"String connection");
  // Kept when the count can not be had: the row then still appears with "1", next to the error
  // row.
  AStr connections = u"1";
  try {
    connections = IntToAStr(GetCountConnections());
  } catch (const Exception& error) {
    context.AddErrorRow(error.Message(), u"");
  }
  table->AddPropertyRow(connections, u"Count of connections");
  // The login-wide row of the sessions table has an empty session.
  const int64_t sessions = CountDistinctValues(context.LoginSessionsTable, u"Session");
  // One is taken off for the login-wide row's empty session: "", "12", "12", "15" make 3 distinct
  // texts and 2 active sessions. The test keeps a missing or empty table at 0 instead of -1.
  table->AddPropertyRow(IntToAStr(sessions > 0 ? sessions - 1 : 0), u"Active sessions");
  FillConfigurationProperties(table);
}

AStr BuildAboutPage(TWebContext& context) {
  ValueTable* table = NewValueTable(u"Property,Value");
  // The folders of the server: whole for an administrator, by their own names for anyone else.
  const auto shown = [&context](AStrView path) {
    return context.ThisAdministrator != 0 ? AStr(path) : ShownPathBelow(path, {});
  };
  if (!context.CatalogExternalModules.empty()) {
    table->AddPropertyRow(shown(context.CatalogExternalModules), u"Catalog of external modules");
  }
  const ValueTable* directories = context.FileLibraryDirectories;
  // The null test sits in the loop condition, so without a directories table the page simply has
  // no such rows.
  for (int64_t i = 0; directories != nullptr && i < directories->RowCount(); ++i) {
    const ValueTreeRow* directory = (*directories->rows)[static_cast<size_t>(i)];
    AStr path = shown(directory->GetSByName(u"Path"));
    const AStr filter = directory->GetSByName(u"FilterByExtentions");
    // For example, the path "docs" with the filter "pdf" is shown as "docs (pdf)".
    if (!filter.empty()) path += u" (" + filter + u")";
    table->AddPropertyRow(path, u"Directory of external files");
  }
  if (context.ThisAdministrator != 0) {
    context.AddLinkRow(u"q=TestAllLinks", u"Test all links (long time)", u"");
  }
  table->AddPropertyRow(FormatYMDHMS(context.SettingsLoadedMoment), u"Moment of the start of work");
  // TableLogins must exist by now, since it is read without a test; the sessions table may be null
  // and then counts as 0.
  table->AddPropertyRow(IntToStringGrouped(context.TableLogins->RowCount()), u"Count logins");
  const ValueTable* sessions = context.LoginSessionsTable;
  // This counts rows, the login-wide one and repeated sessions included, so it can exceed the
  // "Active sessions" number, which counts distinct sessions.
  table->AddPropertyRow(IntToStringGrouped(sessions == nullptr ? 0 : sessions->RowCount()),
                        u"Count parameters session");
  AddConnectionRows(context, table);

  ValueTreeRow* root = context.RootFormRow;
  // The configuration code becomes part of a property text, where a semicolon parts one property
  // from the next, hence the escaping.
  AddFormElement(context, root, u"Decoration", u"Decoration1",
                 u"Title=Code configuration: " + EscapeTitleValue(context.ConfigurationCode));
  AddPageTable(context, root, u"Table", u"WidthColumn=0;WithoutMarked=1", table, u"");
  context.CurrrentView = u"About";
  FinishFormPage(context, u"", u"", u"");
  return u"Common information";
}

AStr BuildFullTextSearchPage(TWebContext& context) {
  const bool mayChange = context.ReadOnly == 0;
  const bool infobase = IsInfobase1C();
  bool actual = false;
  // The action runs before the state is read, so the page shows the index as the action left it.
  // If either call throws, actual stays false and the page says that an update is required.
  try {
    // The right is tested here as well as where the commands are added, so an action that arrives
    // from a read-only login changes nothing.
    if (mayChange && infobase && context.CurrentActions == u"UpdateIndex") {
      ServedBase->UpdateFullTextIndex();
    } else if (mayChange && infobase && context.CurrentActions == u"ClearIndex") {
      ServedBase->ClearFullTextIndex();
    }
    actual = infobase && ServedBase->IsFullTextIndexActual() != 0;
  } catch (const Exception& error) {
    context.AddErrorRow(error.Message(), u"");
  }
  Type64 relevance = EmptyMoment;
  // Caught apart from the block above, so a failed action does not prevent reading the date. On
  // failure the empty moment is shown.
  try {
    relevance = GetFullTextRelevanceDate();
  } catch (const Exception& error) {
    context.AddErrorRow(error.Message(), u"");
  }
  if (mayChange) {
    AddCommand(context, u"UpdateIndex", u"", u"");
    AddCommand(context, u"ClearIndex", u"", u"");
  }
  ValueTreeRow* root = context.RootFormRow;
  AddFormElement(context, root, u"Decoration", u"",
                 u"Title=Moment of index relevance: " + FormatYMDHMS(relevance));
  AddFormElement(context, root, u"Decoration", u"",
                 actual ? u"Title=Index update is not required" : u"Title=Index update required");
  FinishFormPage(context, u"", u"", u"");
  context.PageTitle = u"Full text search";
  return u"Management full-text search";
}

}  // namespace kovra
