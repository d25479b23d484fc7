// The main-module bridge: opening the module, the copies between value tables, trees, lists and
// structures and the module's 1C collections, the module's named calls, the list-data request
// of the interpreter and the page path.
#include "datasource/main_module_1c.h"

#include <memory>
#include <vector>

#include "datasource/data_base_server.h"
#include "runtime/builtins_values.h"
#include "runtime/message_log.h"
#include "users/accessible_objects.h"
#include "web/form_tree.h"
#include "web/login_properties.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

// Null until ConnectMainModule stores a new bridge here, which happens only after the constructor
// has returned. A bridge that failed to connect is stored too, so a non-null pointer alone does
// not prove a working module; Connected tells that.
TMainModule1C* CurrentMainModule1C = nullptr;

namespace {

using Value = AutomationValue;

// A structure here is a Map whose kind is changed after InitMap. The caller owns the result and
// frees it through DeleteObject1C, as StructureDeleter does.
Structure* NewRequestStructure() {
  auto* structure = new Map;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

// These deleters let unique_ptr hold runtime objects, which are freed by their own functions and
// not by a plain delete. An exception from an automation call then cannot leak a half-filled
// object.
struct StructureDeleter {
  void operator()(Structure* structure) const { DeleteObject1C(structure); }
};
struct ArrayStringsDeleter {
  void operator()(ArrayStrings* array) const { FreeArrayStrings(array); }
};
struct TableDeleter {
  void operator()(ValueTable* table) const { DeleteObject1C(table); }
};

// The columns of a node in order, with their name texts.
struct ColumnName {
  // The key addresses the cell in the local row, the text names the same column as a property of
  // the module's row.
  Type64 key;
  AStr text;
};
// Resolves the column names once per copy, so the row loops need no conversion for each cell. A
// null node or one without columns gives an empty list, and the loops then copy no cells.
std::vector<ColumnName> ColumnsOf(const ValueTreeRow* node) {
  std::vector<ColumnName> columns;
  if (node == nullptr || node->Cols == nullptr) return columns;
  for (const ValueTableColumn* column : *node->Cols) columns.push_back({column->nameKey, Type64ToStr(column->nameKey)});
  return columns;
}

// The names of the columns of a 1C value table (or tree), in order.
std::vector<AStr> ModuleColumnNames(const Value& collection) {
  const Value columns = collection.Get(u"Columns");
  const int64_t count = columns.Call(u"Count").AsInt64();
  std::vector<AStr> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(columns.CallInt(u"Get", static_cast<int32_t>(i)).Get(u"Name").AsText());
  return names;
}

// A result read as text becomes a value by the text-to-value rule; a text the rule refuses
// (a moment or UUID shape that is none) stays a plain string, so no text of the infobase can
// fail a copy.
Type64 ValueOfText(const Value& value) { return StoredTextValue(value.AsText()); }

// The loops count in 64 bits while the module's Get is given a 32-bit index, so a collection has
// to stay below 2^31 items.
int32_t IndexArgument(int64_t i) { return static_cast<int32_t>(i); }

// The table rows of a node, in order.
ValueTreeRow* RowAt(const ValueTreeRow* node, int64_t i) { return (*node->rows)[static_cast<size_t>(i)]; }

}  // namespace

// ---- Opening and release ----

TMainModule1C::TMainModule1C(const TDataBaseServer& base, AStrView modulePath)
    : ColumnNames(NewArray()),
      ParameterTable(NewValueTable(u"Property,Value")),
      FilterTable(NewValueTable(u"Property,Sign,Value,Type,Name,UI")) {
  // Needs a live base.Connection1C. An exception in any step is swallowed below, so the
  // constructor still yields an object that owns its tables; ConnectMainModule then looks at
  // Connected and gives up with 0.
  try {
    MainModule = base.Connection1C.Get(u"ExternalDataProcessors").CallTexts(u"Create", {modulePath});
    // The folders and the cache flag are put before Initialization is called, so the module
    // already has them when its own start code runs.
    MainModule.Put(u"CatalogExternalModules", Value::FromText(base.ModulesFolder));
    MainModule.Put(u"CatalogExternalSettings", Value::FromText(base.SettingsFolder));
    MainModule.Put(u"CacheModules", Value::FromInt32(base.CacheModules));
    MainModule.Call(u"Initialization");
    MainModule.Call(u"DefineTableLinks");
    // These four texts are copied once at opening; ConnectMainModule and Connect1C later use them
    // for the page headers and the log without another automation call.
    CodeConfiguration = Property(u"CodeConfiguration").AsText();
    CurrentVersionApplication = Property(u"CurrentVersionApplication").AsText();
    CurrentConfiguration = Property(u"CurrentConfiguration").AsText();
    CurrentOrganization = Property(u"CurrentOrganization").AsText();
    // Set last, so it is true only when creation, both start calls and all four property reads
    // have passed.
    Connected = true;
  } catch (...) {
    // The caller logs the failure; the bridge stays for release.
    Connected = false;
  }
}

// The module object goes first, then the tables and the name array the constructor made. The
// global pointer is cleared only when it refers to this very bridge, so destroying some other
// bridge leaves the current one in place.
TMainModule1C::~TMainModule1C() {
  MainModule.Release();
  Connected = false;
  DeleteObject1C(ParameterTable);
  DeleteObject1C(FilterTable);
  FreeArray(ColumnNames);
  if (CurrentMainModule1C == this) CurrentMainModule1C = nullptr;
}

// ---- Tables ----

void TMainModule1C::PutTable(const ValueTable* table, AStrView property) {
  const Value target = Property(property);
  // Clearing comes before the null check, so a null table still empties the module's table instead
  // of leaving rows of an earlier request there.
  target.Call(u"Clear");
  if (table == nullptr) return;
  const std::vector<ColumnName> columns = ColumnsOf(table);
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    const ValueTreeRow* row = RowAt(table, r);
    const Value added = target.Call(u"Add");
    // Cells are written by column name, and no column is created on the module's side: each local
    // column must already exist in the module's table. Numbers travel as text too, unlike in
    // PutStructure.
    for (const ColumnName& column : columns) added.Put(column.text, Value::FromText(Type64ToStr(row->GetL(column.key))));
  }
}

// Makes the local columns match the module's and then appends its rows. Without clearRows the rows
// already held stay above the new ones. Example: local columns A, B, C and module columns B, D. D
// is added, ColumnNames holds B and D, and the sweep from the end removes C and then A, leaving B
// and D.
void TMainModule1C::GetTable(ValueTable* table, AStrView property, bool clearRows) {
  if (table == nullptr) return;
  const Value source = Property(property);
  if (clearRows) table->DeleteAllRows();
  // ColumnNames is scratch shared by all calls on this bridge, so names of the previous table must
  // go before this one's are collected.
  ColumnNames->values.Clear();
  // Taken once before the loop: the first AddColumn on an empty table would otherwise make the
  // later names look like an update of existing columns.
  const bool hadColumns = table->ColumnCount() > 0;
  for (const AStr& name : ModuleColumnNames(source)) {
    const Type64 key = StoredTextValue(name);
    if (!hadColumns) {
      table->AddColumn(-1, key);
      continue;
    }
    if (table->ColumnByKey(key) == nullptr) table->AddColumn(-1, key);
    ColumnNames->values.Add(key);
  }
  if (hadColumns) {
    // Runs from the last column down, so a deletion does not shift the indexes still to be
    // visited.
    for (int64_t i = table->ColumnCount() - 1; i >= 0; --i) {
      if (ColumnNames->Find((*table->Cols)[static_cast<size_t>(i)]->nameKey) < 0) table->DeleteColumn(i);
    }
  }
  // Read only after columns were added and removed, since the keys gathered here decide which
  // cells are fetched from each module row.
  const std::vector<ColumnName> columns = ColumnsOf(table);
  const int64_t count = source.Call(u"Count").AsInt64();
  for (int64_t r = 0; r < count; ++r) {
    const Value moduleRow = source.CallInt(u"Get", IndexArgument(r));
    ValueTreeRow* row = AppendTableRow(table);
    for (const ColumnName& column : columns) {
      const Value cell = moduleRow.Get(column.text);
      // A 32-bit integer keeps its numeric value; any other cell is read as text and goes through
      // the text-to-value rule.
      row->SetL(column.key, cell.IsInt32() ? Type64{cell.AsInt32()} : ValueOfText(cell));
    }
  }
}

// Unlike GetTable it does not reconcile columns: the table is cleared and takes the module's
// columns as they come. Every cell, integers included, passes through the text-to-value rule. The
// table must not be null.
void TMainModule1C::CopyValueTable(ValueTable* table, const Value& source) {
  table->ClearAll();
  for (const AStr& name : ModuleColumnNames(source)) table->AddColumn(-1, StoredTextValue(name));
  const std::vector<ColumnName> columns = ColumnsOf(table);
  const int64_t count = source.Call(u"Count").AsInt64();
  for (int64_t r = 0; r < count; ++r) {
    const Value moduleRow = source.CallInt(u"Get", IndexArgument(r));
    ValueTreeRow* row = AppendTableRow(table);
    for (const ColumnName& column : columns) row->SetL(column.key, ValueOfText(moduleRow.Get(column.text)));
  }
}

// Copies one level and calls itself for the rows below each row, so a parent is filled before its
// children. The columns come from the local tree that owns the parent, and each must exist in the
// module's rows. The parent may be the tree itself, as in GetTree.
void TMainModule1C::CopyTreeRows(ValueTreeRow* parent, const Value& rows, int64_t count) {
  const std::vector<ColumnName> columns = ColumnsOf(parent->Owner());
  for (int64_t i = 0; i < count; ++i) {
    const Value moduleRow = rows.CallInt(u"Get", IndexArgument(i));
    ValueTreeRow* row = parent->AddRow();  // a tree row (kind 23)
    for (const ColumnName& column : columns) row->SetL(column.key, ValueOfText(moduleRow.Get(column.text)));
    const Value below = moduleRow.Get(u"Rows");
    const int64_t belowCount = below.Call(u"Count").AsInt64();
    // The count is already known here and is passed down, so the next level does not ask for it
    // again and rows without children cause no further call.
    if (belowCount > 0) CopyTreeRows(row, below, belowCount);
  }
}

// The local tree keeps its own columns and only its rows are replaced. Pointers to earlier rows of
// the tree, such as a context's RootFormRow, are no longer valid after this.
void TMainModule1C::GetTree(ValueTree* tree, AStrView property) {
  if (tree == nullptr) return;
  const Value rows = Property(property).Get(u"Rows");
  tree->DeleteAllRows();
  CopyTreeRows(tree, rows, rows.Call(u"Count").AsInt64());
}

void TMainModule1C::GetValueList(ValueList* list, AStrView property) {
  if (list == nullptr) return;
  const Value source = Property(property);
  list->Clear();
  const int64_t count = source.Call(u"Count").AsInt64();
  for (int64_t i = 0; i < count; ++i) {
    const Value item = source.CallInt(u"Get", IndexArgument(i));
    // Both parts are added as plain text; the text-to-value rule is not applied to list items.
    list->Add(item.Get(u"Value").AsText(), item.Get(u"Presentation").AsText());
  }
}

// Every key is assigned as a property of the module object, so it must be a property name the
// module accepts. Keys and values are parallel arrays matched by index.
void TMainModule1C::PutStructure(const Structure* structure) {
  if (structure == nullptr) return;
  for (int64_t i = 0; i < structure->Count(); ++i) {
    const AStr key = Type64ToStr(structure->keys->values.GetL(i));
    const Type64 value = structure->values->values.GetL(i);
    // Strings and UUIDs are handles whose raw bits mean nothing to the module, so their text is
    // sent. Any other value goes as a 64-bit number: a ReadOnly of 1 arrives as 1.
    if (IsStringValue(value) || IsUuidValue(value)) {
      MainModule.Put(key, Value::FromText(Type64ToStr(value)));
    } else {
      MainModule.Put(key, Value::FromInt64(value));
    }
  }
}

// Replaces the rows of the form data with one row per item of the module's DataForm. The value is
// handled by the item's type: a ValueTable becomes a nested local table, anything else is read as
// text.
void TMainModule1C::PickFromProcessingDataForms(ValueTable* formData) {
  if (formData == nullptr) return;
  const Value items = Property(u"DataForm");
  formData->DeleteAllRows();
  const bool hasValueColumn = formData->ColumnByNameText(u"Value") != nullptr;
  const int64_t count = items.Call(u"Count").AsInt64();
  for (int64_t i = 0; i < count; ++i) {
    const Value item = items.CallInt(u"Get", IndexArgument(i));
    ValueTreeRow* row = AppendTableRow(formData);
    const AStr name = item.Get(u"Name").AsText();
    row->SetLByName(u"Name", StoredTextValue(name));
    row->SetLByName(u"Presentation", ValueOfText(item.Get(u"Presentation")));
    row->SetLByName(u"VariantsValues", ValueOfText(item.Get(u"VariantsValues")));
    row->SetLByName(u"VariantsPresentations", ValueOfText(item.Get(u"VariantsPresentations")));
    const AStr type = item.Get(u"Type").AsText();
    row->SetLByName(u"Type", StoredTextValue(type));
    if (type == u"ValueTable") {
      // Without a Value column there is no cell to own a nested table, so the row keeps just its
      // descriptive cells and the table is not copied.
      if (!hasValueColumn) continue;
      // The unique_ptr owns the nested table while it is being filled, so a failing copy frees it;
      // release then hands it to the row.
      std::unique_ptr<ValueTable, TableDeleter> table(NewValueTable(u""));
      CopyValueTable(table.get(), item.Get(u"Value"));
      row->SetOByName(u"Value", table.release());  // freed with the row
      continue;
    }
    AStr value;
    // One value that cannot be read as text must not lose the whole form: the item is logged by
    // type and name, its row stays with an empty value, and the loop goes on.
    try {
      value = item.Get(u"Value").AsText();
    } catch (const Exception&) {
      LogMessageDetail(u"Error",
                       u"КлассОсновнойМодуль::PickFromProcessingDataForms,Type=" + type + u",Name=" + name);
      value.clear();
    }
    row->SetLByName(u"Value", StoredTextValue(value));
  }
}

// Sends the session's own rows and those with no session. With rows for no session, S1 and S2 and
// a request for S1, the first two are sent and the S2 row is held back, so one session's
// parameters do not reach the module during another's request.
void TMainModule1C::PutTableParametersSession(const ValueTable* sessions, AStrView session) {
  const Value target = Property(u"TableParametersSession");
  target.Call(u"Clear");
  if (sessions == nullptr) return;
  const std::vector<ColumnName> columns = ColumnsOf(sessions);
  for (int64_t r = 0; r < sessions->RowCount(); ++r) {
    const ValueTreeRow* row = RowAt(sessions, r);
    const AStr rowSession = row->GetSByName(u"Session");
    if (!rowSession.empty() && rowSession != session) continue;
    const Value added = target.Call(u"Add");
    for (const ColumnName& column : columns) added.Put(column.text, Value::FromText(Type64ToStr(row->GetL(column.key))));
  }
}

// Brings back the rows of exactly one session by overwriting its local rows in order, so rows of
// other sessions are untouched. With one local row and two returned, the first is overwritten and
// a second is appended with the session name.
void TMainModule1C::GetTableParametersSession(ValueTable* sessions, AStrView session) {
  if (sessions == nullptr) return;
  static constexpr const char16_t* kCopied[] = {u"Tab", u"Property", u"Value", u"Type"};
  const Value source = Property(u"TableParametersSession");
  std::vector<ValueTreeRow*> targets;
  // The session's rows are gathered before the copy begins, so rows appended later are not taken
  // for old ones to reuse.
  for (int64_t r = 0; r < sessions->RowCount(); ++r) {
    if (RowAt(sessions, r)->GetSByName(u"Session") == session) targets.push_back(RowAt(sessions, r));
  }
  size_t used = 0;
  const int64_t count = source.Call(u"Count").AsInt64();
  for (int64_t r = 0; r < count; ++r) {
    const Value moduleRow = source.CallInt(u"Get", IndexArgument(r));
    if (moduleRow.Get(u"Session").AsText() != session) continue;
    ValueTreeRow* target = nullptr;
    if (used < targets.size()) {
      target = targets[used];
    } else {
      target = AppendTableRow(sessions);
      target->SetLByName(u"Session", StoredTextValue(session));
    }
    ++used;
    for (const char16_t* column : kCopied) {
      if (sessions->ColumnByNameText(column) == nullptr) continue;
      target->SetLByName(column, ValueOfText(moduleRow.Get(column)));
    }
  }
  // Local rows beyond those returned are blanked, not deleted. With three local rows and two
  // returned, the third keeps its place and session but has its four copied cells set to 0.
  for (size_t i = used; i < targets.size(); ++i) {
    for (const char16_t* column : kCopied) targets[i]->SetLByName(column, 0);
  }
}

// ---- Named calls ----

AStr TMainModule1C::ReturnNameTSByNumber(AStrView kind, AStrView name, AStrView number) {
  return MainModule.CallTexts(u"ReturnNameTSByNumber", {kind, name, number}).AsText();
}

// A round trip: the logins go to the module, its call fills them in, and the result replaces the
// local rows. GetTable may also add or drop columns to match the module's table.
void TMainModule1C::InitialFillingTableLogins(ValueTable* logins, int8_t flag) {
  PutTable(logins, u"TableLogins");
  MainModule.Call(u"InitialFillingTableLogins", {Value::FromInt8(flag)});
  GetTable(logins, u"TableLogins", true);
}

AStr TMainModule1C::GetLinkByUI(AStrView a, AStrView b, AStrView c) {
  return MainModule.CallTexts(u"GetLinkByUI", {a, b, c}).AsText();
}

AStr TMainModule1C::ReturnUIObjectOnView(AStrView a, AStrView b, AStrView c) {
  return MainModule.CallTexts(u"ReturnUIObjectOnView", {a, b, c}).AsText();
}

AStr TMainModule1C::ReturnUIForTest(AStrView a, AStrView b) {
  return MainModule.CallTexts(u"ReturnUIForTest", {a, b}).AsText();
}

// The caller owns the returned array and frees it with FreeArrayStrings. Until release the
// unique_ptr holds it, so an exception while lines are read leaks nothing.
ArrayStrings* TMainModule1C::ReturnArrayStrings1C(AStrView a, AStrView b, AStrView c) {
  const Value result = MainModule.CallTexts(u"ReturnArrayStrings1C", {a, b, c});
  std::unique_ptr<ArrayStrings, ArrayStringsDeleter> lines(NewArrayStrings());
  const int64_t count = result.Call(u"Count").AsInt64();
  for (int64_t i = 0; i < count; ++i) lines->Add(result.CallInt(u"Get", IndexArgument(i)).AsText());
  return lines.release();
}

// ---- Process-wide services ----

TMainModule1C* GetMainModule1C(AStrView, AStrView) { return CurrentMainModule1C; }

// Asks the bridge of the given context, not the global one, and answers with an empty text when
// the context has none.
AStr ReturnNameTSByNumber(TWebContext& context, AStrView kind, AStrView name, AStrView number) {
  if (context.MainModule == nullptr) return AStr();
  return context.MainModule->ReturnNameTSByNumber(kind, name, number);
}

// Lets the module fill a list: inputs are copied into its tables, one call does the work, and the
// tables are read back. The tab properties, filters and parameters are both input and output, so
// callers find them changed. Without a bridge nothing is touched.
void FillTableForListWithMeans1C(ValueTable* list, ValueTable* tabProperties, AStrView kind, AStrView name,
                                 const Array* columns, Structure* parameters, ValueTable* filters) {
  TMainModule1C* bridge = CurrentMainModule1C;
  if (bridge == nullptr) return;
  const AStr columnList = StrConcatArray(columns, u",");

  // Both tables belong to the bridge and are reused by each request, so rows of the previous list
  // must go first. Two list requests must therefore not overlap on one bridge.
  bridge->ParameterTable->DeleteAllRows();
  bridge->FilterTable->DeleteAllRows();
  for (int64_t i = 0; parameters != nullptr && i < parameters->Count(); ++i) {
    ValueTreeRow* row = AppendTableRow(bridge->ParameterTable);
    row->SetLByName(u"Property", parameters->keys->values.GetL(i));
    row->SetLByName(u"Value", parameters->values->values.GetL(i));
  }
  for (int64_t i = 0; filters != nullptr && i < filters->RowCount(); ++i) {
    AppendTableRow(bridge->FilterTable)->CopyCellsFrom(RowAt(filters, i));
  }

  // All three tables have to be in place before the call below, which itself passes only the kind,
  // the name and the joined column names.
  bridge->PutTable(bridge->ParameterTable, u"TableParameterForListData");
  bridge->PutTable(bridge->FilterTable, u"TableFiltersForListData");
  bridge->PutTable(tabProperties, u"TablePropertiesTab");
  bridge->MainModule.CallTexts(u"FillTableForListWithMeans1C", {kind, name, columnList});

  bridge->GetTable(list, u"TableForListData", true);
  bridge->GetTable(tabProperties, u"TablePropertiesTab", true);
  bridge->GetTable(filters, u"TableFiltersForListData", true);
  bridge->GetTable(bridge->ParameterTable, u"TableParameterForListData", true);

  if (parameters == nullptr) return;
  for (int64_t i = 0; i < bridge->ParameterTable->RowCount(); ++i) {
    const ValueTreeRow* row = RowAt(bridge->ParameterTable, i);
    // Returned pairs are written into the caller's structure by key. Nothing here removes a key,
    // so one the module no longer returns keeps its former value.
    parameters->SetLByKey(row->GetLByName(u"Property"), row->GetLByName(u"Value"));
  }
}

// ---- Page path ----

namespace {

// Runs one page request through the module: request properties and tables in, the ShapeTreeForm
// call, then the results into the context. The module object keeps its state between requests, so
// the inputs must all be put before the call and the outputs read before another request uses the
// bridge.
AStr ShapeTreeForm(TMainModule1C& bridge, TWebContext& c, AStrView x, AStrView y, const Structure* request) {
  bridge.PutStructure(request);
  bridge.PutTable(c.TableLogins, u"TableLogins");
  bridge.PutTableParametersSession(c.LoginSessionsTable, c.CurrentSession);
  ValueTable* variants = GetLoginVariantSettings(c, c.CurrrentLogin);
  bridge.PutTable(variants, u"TableSettingsOptions");

  const Value& module = bridge.MainModule;
  const AStr form = module.CallTexts(u"ShapeTreeForm", {x, y}).AsText();
  // These outputs overwrite the context even when a transition follows, so the tab, page and view
  // may differ from those sent in the request.
  c.AnswerText = module.Get(u"Answer").AsText();
  c.CountRowsPerOnePieceData = module.Get(u"CountRowsPerOnePieceData").AsInt64();
  c.CurrrentView = module.Get(u"CurrrentView").AsText();
  c.PageTitle = module.Get(u"CaptionTabs").AsText();
  c.CurrentTab = module.Get(u"CurrentTab").AsText();
  c.CurrentPage = module.Get(u"CurrentPage").AsText();
  c.go = module.Get(u"CurrentTransition").AsText();
  // With a transition set, the page is not going to be shown, so the form tree, the tables, the
  // files and the session parameters are not copied back and the context keeps what it had.
  if (!c.go.empty()) return form;

  // The four tables are read without clearing, so rows the context already holds stay ahead of the
  // module's.
  bridge.GetTable(c.CommandsTable, u"TableButtons", false);
  bridge.GetTable(c.LinksTable, u"TableTrasitions", false);
  bridge.GetTable(c.MessagesTable, u"TableMessages", false);
  bridge.GetTable(c.ErrorsTable, u"TableErrors", false);
  bridge.GetValueList(c.AnswerFiles, u"FilesToUpload");
  bridge.GetTree(c.FormTree, u"FormTree");
  bridge.PickFromProcessingDataForms(c.FormDataTable);
  // One call handles one session text, so the two groups that PutTableParametersSession sent come
  // back in two passes.
  bridge.GetTableParametersSession(c.LoginSessionsTable, c.CurrentSession);
  bridge.GetTableParametersSession(c.LoginSessionsTable, u"");
  // The settings were sent above in any case, but they replace the login's own table only when the
  // module reports a change.
  if (module.Get(u"TableVariantsSettingsChanged").AsInt64() != 0) {
    bridge.GetTable(variants, u"TableSettingsOptions", true);
  }
  return form;
}

}  // namespace

// Uses the process-wide bridge and context with a request the caller has built. It returns the
// module's result as it is, without the transition and page steps that CallMainModuleForm adds.
AStr ShapeTreeFormBy1C(AStrView x, AStrView y, const Structure* request) {
  if (CurrentMainModule1C == nullptr || CurrentWebContext == nullptr) return kMainModuleNotDefined;
  return ShapeTreeForm(*CurrentMainModule1C, *CurrentWebContext, x, y, request);
}

// Builds the request from the context, runs it and completes the page. The return value is the
// transition text when the module asks for one, otherwise the module's form result.
AStr CallMainModuleForm(TWebContext& c, AStrView x, AStrView y) {
  if (c.MainModule == nullptr) return kMainModuleNotDefined;
  std::unique_ptr<Structure, StructureDeleter> request(NewRequestStructure());
  Structure& r = *request;
  // The two helpers fix how PutStructure will send a field: text stores a value made from a
  // string, raw stores the number itself.
  const auto text = [&r](AStrView key, AStrView value) { r.SetL(key, StoredTextValue(value)); };
  const auto raw = [&r](AStrView key, Type64 value) { r.SetL(key, value); };
  text(u"Question", c.Question);
  raw(u"ThisAdministrator", c.ThisAdministrator);
  raw(u"ReadOnly", c.ReadOnly);
  raw(u"CacheModules", c.CacheModules);
  text(u"CurrrentLogin", c.CurrrentLogin);
  text(u"CurrentSession", c.CurrentSession);
  text(u"CurrentTab", c.CurrentTab);
  text(u"CurrentPage", c.CurrentPage);
  text(u"CurrrentView", c.CurrrentView);
  text(u"CurrentActions", c.CurrentActions);
  text(u"CurrentFilterByString", c.CurrentFilterByString);
  text(u"CurrentUniqueIdentifier", c.CurrentUniqueIdentifier);
  raw(u"CountRowsPerOneCell", c.CountRowsPerOneCell);
  raw(u"CountRowsPerOnePieceData", c.CountRowsPerOnePieceData);
  text(u"CatalgModulesConfiguration", c.CatalgModulesConfiguration);
  text(u"CatalogExternalModules", c.CatalogExternalModules);
  text(u"CatalogExternalSettings", c.CatalogExternalSettings);
  text(u"NamePropertiesLikeSelection", c.NamePropertiesLikeSelection);
  raw(u"FormListAsChoice", c.FormListAsChoice);
  // The login property is held as text, so it is turned into a number to be sent like the other
  // flags.
  raw(u"AvailableAllFunctions", NumberFromString(GetLoginProperty(c.LoginRow, u"AllFunctions")));
  raw(u"ShowNames", c.ShowNames);
  text(u"NumberTabOwnerForReturn", u"");
  raw(u"ParametersTabsAlreadyDefined", c.ParametersTabsAlreadyDefined);

  const AStr result = ShapeTreeForm(*c.MainModule, c, x, y, request.get());
  // A transition ends the request here: the form tree was not reloaded, so there is no new page to
  // finish.
  if (!c.go.empty()) return c.go;
  // RowAt does not check its index, so an empty tree gets its page begun before row 0 is read.
  if (c.FormTree->RowCount() == 0) BeginFormPage(c, u"");
  ValueTreeRow* root = RowAt(c.FormTree, 0);
  // Set anew for every page, because GetTree has deleted the rows an earlier pointer referred to.
  c.RootFormRow = root;
  FinishFormPage(c, root->GetSByName(u"Type"), x, y);
  return result;
}

}  // namespace kovra
