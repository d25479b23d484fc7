// Object counts kept as service parameters of the settings store.
#include "users/object_counts.h"

#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "users/accessible_objects.h"
#include "users/data_query_standin.h"
#include "users/settings_store.h"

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

// The properties table of the current session and tab, stamped as used now. Without a current
// login the sessions table of "Administrator" becomes the current one.
ValueTable* CurrentTabTable(SettingsStore& store) {
  if (store.LoginSessionsTable == nullptr) {
    store.LoginSessionsTable = GetLoginSessionsTable(store, u"Administrator");
  }
  ValueTable* sessions = store.LoginSessionsTable;
  if (sessions == nullptr) return nullptr;
  ValueTreeRow* row = nullptr;
  for (int64_t i = 0; i < sessions->RowCount() && row == nullptr; ++i) {
    ValueTreeRow* candidate = (*sessions->rows)[i];
    if (candidate->GetSByName(u"Session") == store.CurrentSession &&
        candidate->GetSByName(u"Tab") == store.CurrentTab) {
      row = candidate;
    }
  }
  if (row == nullptr) {
    row = AppendTableRow(sessions);
    row->SetSByName(u"Session", store.CurrentSession);
    row->SetSByName(u"Tab", store.CurrentTab);
    row->SetOByName(u"TablePropertiesTab", NewValueTable(kTabPropertiesColumns));
  }
  row->SetLByName(u"MomentChange", CurrentMoment());
  return static_cast<ValueTable*>(row->GetVByName(u"TablePropertiesTab"));
}

Structure* NewStructure() {
  auto* structure = new Map;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

}  // namespace

void UpdateObjectCounts(SettingsStore& store) {
  for (const char16_t* kind : kCountedKinds) CountObjectsOfTable(store, kind);
}

void CountObjectsOfTable(SettingsStore& store, AStrView kind) {
  Structure* request = NewStructure();
  request->SetS(u"CurrentTab", store.CurrentTab);
  request->SetS(u"TextScript", u"SELECT * FROM " + AStr(kind));
  Array* marked = NewArray();
  if (store.FilterConditions != nullptr) store.FilterConditions->DeleteAllRows();
  ValueTable* result = NewValueTable(u"");

  store.CurrentTabProperties = CurrentTabTable(store);
  CallServiceTable(result, store.CurrentTabProperties, u"", u"", marked, request,
                   store.FilterConditions);

  const AStr error = request->GetS(u"Error");
  if (!error.empty()) store.AddErrorRow(error, u"");
  ApplyObjectCounts(store, result);

  DeleteObject1C(request);
  FreeArray(marked);
  DeleteObject1C(result);
}

void ApplyObjectCounts(SettingsStore& store, const ValueTable* result) {
  for (int64_t i = 0; i < result->RowCount(); ++i) {
    const ValueTreeRow* row = (*result->rows)[i];
    const AStr key =
        u"ObjectCount." + row->GetSByName(u"Type") + u"." + row->GetSByName(u"Name");
    const int64_t count = CountOfCell(row->GetLByName(u"Count"));
    if (count > 0) {
      SetServiceParameter(store, key, IntToString(count), u"Number.10", u"1");
    } else if (ValueTreeRow* parameter =
                   FindRowByText(store.TableServiceParameters, u"Property", key)) {
      store.TableServiceParameters->DeleteRow(parameter->index);
    }
  }
}

}  // namespace kovra
