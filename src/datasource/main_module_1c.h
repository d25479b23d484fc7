// TMainModule1C: the program's side of its main module "MainModule.epf" opened inside a 1C
// infobase. It opens the module through the served base's automation connection, hands it the
// program's settings, keeps the four texts the module reports, and moves data between the value
// runtime (tables, trees, structures, value lists) and the module's 1C collections, all late-bound
// by member name.
//
// Conversions: towards the module a cell travels as its text (integers grouped, moments
// "yyyy-mm-dd hh:mm:ss"), except in PutStructure; from the module a result is read as text and
// stored by the text-to-value rule (a text the rule refuses stays a plain string), except that
// GetTable stores a 32-bit integer as an integer and GetValueList keeps the texts.
//
// Ownership: the served base owns the current bridge (CurrentMainModule1C) and frees it when the
// base is closed; the web-interface context only borrows it. Failing late-bound calls raise
// AutomationError with the server's text; opening never raises.
#pragma once
#include <cstdint>

#include "platform/automation.h"
#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/values.h"

namespace kovra {

class TDataBaseServer;
class TWebContext;

class TMainModule1C {
 public:
  // Opens the module at the path through the base's Connection1C ("ExternalDataProcessors",
  // "Create"), sets its CatalogExternalModules, CatalogExternalSettings and CacheModules, runs
  // "Initialization" and "DefineTableLinks" and reads the four texts. Any failure leaves
  // Connected off; nothing is logged here.
  TMainModule1C(const TDataBaseServer& base, AStrView modulePath);
  ~TMainModule1C();
  TMainModule1C(const TMainModule1C&) = delete;
  TMainModule1C& operator=(const TMainModule1C&) = delete;

  // ---- Fields, in the program's order ----
  Array* ColumnNames = nullptr;        // working list of GetTable
  AutomationValue MainModule;          // the module object
  bool Connected = false;              // the whole opening succeeded
  AStr CodeConfiguration;
  AStr CurrentVersionApplication;
  AStr CurrentConfiguration;
  AStr CurrentOrganization;
  ValueTable* ParameterTable = nullptr;  // "Property,Value"
  ValueTable* FilterTable = nullptr;     // "Property,Sign,Value,Type,Name,UI"

  // ---- Copies between the program and the module ----
  // The module's table property is cleared and gets one row per row of the table, every cell
  // set as text. A null table sends no rows.
  void PutTable(const ValueTable* table, AStrView property);
  // The module's table property into the table: with clearRows its rows go first; a table with
  // columns ends with exactly the module's columns (its own first, in their order; missing ones
  // appended), a table without columns gets the module's; the module's rows are appended.
  void GetTable(ValueTable* table, AStrView property, bool clearRows);
  // A 1C value table into the table, which is emptied of rows and columns first; every cell
  // from its text.
  void CopyValueTable(ValueTable* table, const AutomationValue& source);
  // Rows of a 1C rows collection appended under the parent, to any depth.
  void CopyTreeRows(ValueTreeRow* parent, const AutomationValue& rows, int64_t count);
  // The module's value tree property into the tree (rows deleted first; the tree's columns).
  void GetTree(ValueTree* tree, AStrView property);
  // The module's value list property into the list (cleared first).
  void GetValueList(ValueList* list, AStrView property);
  // Every key becomes a module property: strings and UUIDs as text, other values as their raw
  // 64-bit word.
  void PutStructure(const Structure* structure);
  // The module's "DataForm" items into the form data table (rows deleted first).
  void PickFromProcessingDataForms(ValueTable* formData);
  // The rows of the sessions table whose Session is empty or the session, as
  // "TableParametersSession".
  void PutTableParametersSession(const ValueTable* sessions, AStrView session);
  // The module's "TableParametersSession" rows of the session over the table's rows of that
  // session (more are appended, fewer leave the rest emptied).
  void GetTableParametersSession(ValueTable* sessions, AStrView session);

  // ---- Named calls of the module ----
  AStr ReturnNameTSByNumber(AStrView kind, AStrView name, AStrView number);
  // The logins table is sent as "TableLogins", the module fills it, and it is read back.
  void InitialFillingTableLogins(ValueTable* logins, int8_t flag);
  AStr GetLinkByUI(AStrView a, AStrView b, AStrView c);
  AStr ReturnUIObjectOnView(AStrView a, AStrView b, AStrView c);
  AStr ReturnUIForTest(AStrView a, AStrView b);
  // A new ArrayStrings (the caller frees it) of the texts of the module's collection.
  ArrayStrings* ReturnArrayStrings1C(AStrView a, AStrView b, AStrView c);

 private:
  AutomationValue Property(AStrView name) const { return MainModule.Get(name); }
};

// The current bridge of the served base; null while none is open.
extern TMainModule1C* CurrentMainModule1C;

// The current bridge (both folders are ignored).
TMainModule1C* GetMainModule1C(AStrView modulesFolder = u"", AStrView settingsFolder = u"");

// The name of a tabular section by its number, asked of the context's main module; "" when the
// context has none.
AStr ReturnNameTSByNumber(TWebContext& context, AStrView kind, AStrView name, AStrView number);

// A list-data request of the interpreter answered by the current bridge: the parameters and
// filters go to the module with the tab's properties, the module fills its list, and the list,
// the tab's properties, the filters and the parameters come back; every parameter is written
// back into the request structure. Nothing happens without a current bridge.
void FillTableForListWithMeans1C(ValueTable* list, ValueTable* tabProperties, AStrView kind, AStrView name,
                                 const Array* columns, Structure* parameters, ValueTable* filters);

// The page path, in which the main module builds a whole page. Both answer
// "MainModule is not defined" without a bridge.
AStr ShapeTreeFormBy1C(AStrView x, AStrView y, const Structure* request);
AStr CallMainModuleForm(TWebContext& context, AStrView x, AStrView y);

inline constexpr char16_t kMainModuleNotDefined[] = u"MainModule is not defined";

}  // namespace kovra
