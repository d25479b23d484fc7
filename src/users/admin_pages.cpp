// Small pieces shared by the administration modules.
#include "users/admin_pages.h"

#include "runtime/builtins_values.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/web_context.h"

namespace kovra {

// Stateless helpers that build link cells, test flags of the context or of a row, normalise a
// posted check value, and add a table field whose table is then tied to the page's form data.
AStr AdminLinkCell(AStrView target, AStrView caption) {
  const AStr text = EscapeMarkupText(caption);
  if (target.find_first_of(u"[]\"&") != AStrView::npos) return text;
  // The target goes in raw, so the character test must stay ahead of this line.
  return u"<a[" + AStr(target) + u"]>" + text + u"</a>";
}

bool MayChangeStore(const TWebContext& context) {
  return context.ThisAdministrator == 1 && context.ReadOnly == 0;
}

ValueTreeRow* AddOwnedTableField(TWebContext& context, ValueTreeRow* parent, AStrView name,
                                 AStrView properties, ValueTable* table, AStrView columns,
                                 AStrView excluded) {
  ValueTreeRow* element =
      AddPropertyField(context, parent, u"Table", name, properties, table, columns, excluded);
  // The new row is found by position, so nothing may append to FormDataTable between the call
  // above and this lookup.
  ValueTable* data = context.FormDataTable;
  // AddPropertyField appended the table's row last.
  ValueTreeRow* dataRow = (*data->rows)[static_cast<size_t>(data->RowCount() - 1)];
  dataRow->SetOByName(u"Value", table);
  return element;
}

// A null row reads as off, so callers need no check of their own.
bool FlagIsSet(const ValueTreeRow* row, AStrView column) {
  return row != nullptr && ValueIsFilled(row->GetLByName(column));
}

// Only the exact text "0" becomes empty; "1" or "00" comes back unchanged.
AStr PostedCheckValue(AStrView value) { return value == u"0" ? AStr() : AStr(value); }

}  // namespace kovra
