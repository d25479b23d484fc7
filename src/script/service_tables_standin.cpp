// Stand-in for the interpreter's data side and the "Script" module; their issues replace it.
#include "script/service_tables_standin.h"

#include <vector>

#include "datasource/main_module_1c.h"
#include "datasource/module_registry.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "web/page_builders_standin.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"

namespace kovra {

// Passes a data request to the hook when one is set, else to the 1C main module when Base1C is
// nonzero, and otherwise leaves the result and the request untouched. Separately, it turns the
// content text of a subsystem into rows of type, name and presentation. The list of keys already
// seen is shared by all scans of one call, so an object named by several subsystems is listed
// once.
ServiceTableRequest ServiceTableHook = nullptr;

namespace {

// The kinds whose objects a subsystem's content lists.
constexpr const char16_t* kDataKinds[] = {u"Constant",           u"Catalog",
                                          u"Document",           u"DocumentJournal",
                                          u"InformationRegister", u"AccumulationRegister",
                                          u"AccountingRegister"};

bool IsDataKind(AStrView kind) {
  for (const char16_t* dataKind : kDataKinds) {
    if (kind == dataKind) return true;
  }
  return false;
}

void AppendContent(ValueTable* table, const ValueTreeRow* row, std::vector<AStr>& seen) {
  // Items look like Catalog.Goods, which gives the kind Catalog and the name Goods. An item
  // without a name, or of a kind outside kDataKinds, is passed over.
  const StringList items = SplitAtChars(GetObjectPropertyText(row, u"Content"), u", \r\n\t", false);
  for (const AStr& item : items) {
    const AStr kind = TextBefore(item, u".");
    const AStr name = RightOfSeparator(item, u".");
    if (!IsDataKind(kind) || name.empty()) continue;
    const AStr key = kind + u"." + name;
    bool known = false;
    for (const AStr& done : seen) known = known || done == key;
    if (known) continue;
    // Noted before the object is looked up, so a name missing from the configuration is searched
    // for only once per call.
    seen.push_back(key);
    const ValueTreeRow* object = FindObjectRow(KindToCollectionName(kind), name);
    if (object == nullptr) continue;
    ValueTreeRow* added = AppendTableRow(table);
    added->SetSByName(u"Type", kind);
    added->SetSByName(u"Name", name);
    added->SetSByName(u"Presentation", object->GetSByName(u"Presentation"));
  }
}

}  // namespace

void TScriptInterpreter::GetServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind,
                                         AStrView name, Array* columns, Structure* request,
                                         ValueTable* filters) {
  if (ServiceTableHook != nullptr) {
    ServiceTableHook(result, tabTable, kind, name, columns, request, filters);
  } else if (Base1C != 0) {
    // A 1C infobase fills its lists through the main module.
    FillTableForListWithMeans1C(result, tabTable, kind, name, columns, request, filters);
  }
}

void TScriptInterpreter::FillFormContent(ValueTable* table, const ValueTreeRow* subsystemRow,
                                         int level) {
  // Done before the null test, so a missing subsystem still gives a table with its columns.
  if (table->ColumnCount() == 0) table->AddMissingColumns(u"Type,Name,Presentation");
  if (subsystemRow == nullptr) return;
  std::vector<AStr> seen;
  AppendContent(table, subsystemRow, seen);
  // Only level 1 goes deeper. The direct children are not scanned themselves: their rows are, so
  // the content comes from two levels below the subsystem.
  if (level != 1) return;
  for (int64_t i = 0; i < subsystemRow->RowCount(); ++i) {
    const ValueTreeRow* child = (*subsystemRow->rows)[static_cast<size_t>(i)];
    for (int64_t j = 0; j < child->RowCount(); ++j) {
      AppendContent(table, (*child->rows)[static_cast<size_t>(j)], seen);
    }
  }
}

AStr TScriptModule::Answer(AStr& result, TWebContext& context) {
  // The same text is left in result and returned, whether it comes from the hook or is the fixed
  // notice.
  result = PageBuilderHook ? PageBuilderHook(context, u"Module:Script", u"")
                           : AStr(u"Script - this module is not built yet");
  return result;
}

}  // namespace kovra
