// The access of a rights profile to an object or a kind, from its accessible-objects table.
#include "pages/rights_access.h"

#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/login_properties.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The first row with that Type and Name, compared as stored values; null when none (a text no
// cell holds is looked up without interning it and finds nothing).
const ValueTreeRow* FindAccessRow(const ValueTable* objects, AStrView kind, AStrView name) {
  Type64 kindValue = 0;
  Type64 nameValue = 0;
  if (!LookupTextValue(kind, kindValue) || !LookupTextValue(name, nameValue)) return nullptr;
  return objects->FirstRowByKey(names::Type, kindValue, names::Name, nameValue);
}

bool HasKindRow(const ValueTable* objects, AStrView kind) {
  Type64 kindValue = 0;
  return LookupTextValue(kind, kindValue) &&
         objects->FirstRowByKey(names::Type, kindValue) != nullptr;
}

}  // namespace

int RightsAccessWithFlags(TWebContext& context, AStrView kind, AStrView name, AStrView profile,
                          int& accessFlag, int& readOnly) {
  const ValueTable* objects = GetRightsAccessibleObjects(context, profile);
  bool found = false;
  if (objects != nullptr && name.empty()) {
    if (HasKindRow(objects, kind)) {
      found = true;
      accessFlag = 1;
      readOnly = 1;
    }
  } else if (objects != nullptr) {
    const ValueTreeRow* row = FindAccessRow(objects, kind, name);
    if (row == nullptr) row = FindAccessRow(objects, kind, u"");
    if (row != nullptr) {
      found = true;
      accessFlag = 1;
      if (readOnly == 0) readOnly = StrToNumber(CellText(row, names::ReadOnly)) != 0 ? 1 : 0;
    }
  }
  if (!found) readOnly = 1;
  if (accessFlag == 0) return 0;
  return readOnly != 0 ? 1 : 2;
}

int GetRightsAccess(TWebContext& context, AStrView kind, AStrView name, AStrView profile) {
  return RightsAccessWithFlags(context, kind, name, profile, context.ObjectAccessible,
                               context.ReadOnly);
}

bool LoginMayOpen(TWebContext& context, AStrView kind, AStrView name) {
  if (context.ThisAdministrator != 0) return true;
  int accessFlag = GetLoginProperty(context.LoginRow, u"AllFunctions") == u"1" ? 1 : 0;
  int readOnly = context.ReadOnly;
  const AStr profile = context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
  return RightsAccessWithFlags(context, kind, name, profile, accessFlag, readOnly) != 0;
}

}  // namespace kovra
