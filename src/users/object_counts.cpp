// Object counts kept as service parameters of the settings store.
#include "users/object_counts.h"

#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "users/settings_store.h"
#include "web/dispatcher.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// A count cell as a whole number: an integer as it is, a text read as a number (group
// separators allowed), anything else 0.
int64_t CountOfCell(Type64 cell) {
  if (IsInteger(cell)) return cell;
  if (IsDecimalValue(cell)) return static_cast<int64_t>(PayloadOf(cell) / kDecimalScale);
  if (IsStringValue(cell)) return StrToNumber(Type64ToStr(cell));
  return 0;
}

Structure* NewStructure() {
  auto* structure = new Map;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

}  // namespace

void UpdateObjectCounts(TWebContext& context) {
  for (const char16_t* kind : kCountedKinds) CountObjectsOfTable(context, kind);
}

void CountObjectsOfTable(TWebContext& context, AStrView kind) {
  Structure* request = NewStructure();
  request->SetS(u"CurrentTab", context.CurrentTab);
  request->SetS(u"TextScript", u"SELECT * FROM " + AStr(kind));
  Array* marked = NewArray();
  if (context.FilterConditions != nullptr) context.FilterConditions->DeleteAllRows();
  ValueTable* result = NewValueTable(u"");

  context.CurrentTabProperties =
      context.GetTabPropertiesTable(context.CurrentSession, context.CurrentTab);
  // Through the one road that hands the login's display and administrator flags to the data side.
  RunDataQuery(context, result, context.CurrentTabProperties, u"", u"", marked, request,
               context.FilterConditions);

  const AStr error = request->GetS(u"Error");
  if (!error.empty()) context.AddErrorRow(error, u"");
  ApplyObjectCounts(context, result);

  DeleteObject1C(request);
  FreeArray(marked);
  DeleteObject1C(result);
}

void ApplyObjectCounts(TWebContext& context, const ValueTable* result) {
  for (int64_t i = 0; i < result->RowCount(); ++i) {
    const ValueTreeRow* row = (*result->rows)[i];
    const AStr key = u"ObjectCount." + row->GetSByName(u"Type") + u"." + row->GetSByName(u"Name");
    const int64_t count = CountOfCell(row->GetLByName(u"Count"));
    if (count > 0) {
      SetServiceParameter(context, key, IntToString(count), u"Number.10", u"1");
    } else if (ValueTreeRow* parameter =
                   FindRowByText(context.TableServiceParameters, u"Property", key)) {
      context.TableServiceParameters->DeleteRow(parameter->index);
    }
  }
}

}  // namespace kovra
