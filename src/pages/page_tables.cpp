// Data tables handed over to the page that shows them.
#include "pages/page_tables.h"

#include "runtime/unique_strings.h"
#include "web/form_tree.h"
#include "web/web_context.h"

namespace kovra {

ValueTreeRow* AddPageTable(TWebContext& context, ValueTreeRow* parent, AStrView name,
                           AStrView properties, ValueTable* table, AStrView columns) {
  ValueTreeRow* element =
      AddPropertyField(context, parent, u"Table", name, properties, table, columns, u"");
  // AddPropertyField has just appended the table's FormDataTable row.
  ValueTable* data = context.FormDataTable;
  (*data->rows)[static_cast<size_t>(data->RowCount() - 1)]->SetO(names::Value, table);
  return element;
}

}  // namespace kovra
