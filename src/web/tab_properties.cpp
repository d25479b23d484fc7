// Bound tab properties: page elements whose values live in the current tab's properties, the
// login's remembered value of each, the page's form data rows, and the long-text store that
// keeps Text and HTML values outside the tab table.
#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

AStr TWebContext::TypesToChoose(AStrView typeText) const {
  if (typeText.find(u"\r\n") != AStrView::npos) return ReplaceAll(typeText, u"\r\n", u",");
  if (typeText.find(u',') != AStrView::npos) return AStr(typeText);
  if (typeText.find(u'.') != AStrView::npos) return AStr();
  if (IsReferenceKind(typeText)) return AStr(typeText);
  return AStr();
}

AStr TWebContext::ChoiceTypesAndKind(AStrView typeText, AStr& kind) const {
  AStr offered = TypesToChoose(typeText);
  if (offered.empty()) {
    if (typeText.find(u'.') != AStrView::npos) {
      AStr rest;
      kind = SplitAtEqualsOrDot(typeText, rest);
    } else {
      kind = AStr(typeText);
    }
  }
  return offered;
}

void TWebContext::SetFormDataValue(AStrView property, AStrView types, AStrView value) {
  ValueTreeRow* row = FindOrAddPropertyRow(FormDataTable, property);
  SetCellText(row, names::TypesForChoose, types);
  SetCellText(row, names::Value, value);
}

AStr TWebContext::DefineTabProperty(AStrView name, AStrView types, AStrView defaultValue,
                                    bool force, bool keepOut) {
  ValueTable* loginWide = GetTabPropertiesTable(u"", u"");
  ValueTable* tab = CurrentTabProperties;

  ValueTreeRow* formRow = FindOrAddPropertyRow(FormDataTable, name);
  const AStr typesText = ReplaceAll(types, u"\r\n", u",");
  SetCellText(formRow, names::TypesForChoose, typesText);
  const AStr offered = TypesToChoose(typesText);
  AStr value, ui, type, typeName;
  bool remember = false;
  bool makeFromDefault = true;

  if (!force) {
    ValueTreeRow* found = FindPropertyRow(tab, name);
    if (found == nullptr) {
      remember = !keepOut && !IsLongTextType(typesText);
    } else {
      makeFromDefault = false;
      if (!CellEquals(found, names::TypesForChoose, offered)) {
        SetCellText(found, names::TypesForChoose, offered);
      }
      type = CellText(found, names::Type);
      typeName = CellText(found, names::Name);
      if (IsLongTextType(typesText)) {
        const int64_t n = StrToNumber(CellText(found, names::Value));
        if (n < LongTextStore->Count()) {
          formRow->SetL(names::Value, n);
          return LongTextStore->values[static_cast<size_t>(n)];
        }
        // A position past the end (the store is not kept across restarts): the value reads
        // as "", nothing is remembered and the tab row keeps its stale position.
      } else {
        value = CellText(found, names::Value);
        ui = CellText(found, names::UI);
        remember = !keepOut;
      }
    }
  }

  if (makeFromDefault) {
    if (IsLongTextType(typesText)) {
      LongTextStore->Add(defaultValue, CurrentSession);
      value = IntToAStr(LongTextStore->Count() - 1);
      type = typesText;
    } else {
      value = AStr(defaultValue);
      if (offered.empty()) {
        if (typesText.find(u'.') != AStr::npos) {
          type = SplitAtEqualsOrDot(typesText, typeName);
        } else {
          type = typesText;
        }
      }
    }
    SetTabPropertyRow(tab, name, value, ui, type, typeName, offered);
  }

  if (remember) SetTabPropertyRow(loginWide, name, value, ui, type, typeName, u"");

  SetCellText(formRow, names::Value, value);
  return value;
}

AStr TWebContext::SetTabPropertyValue(AStrView name, AStrView types, AStrView value) {
  return DefineTabProperty(name, types, value, true, true);
}

int64_t TWebContext::DefineTabPropertyNumber(AStrView name, AStrView types,
                                             AStrView defaultValue, bool force) {
  return StrToNumber(DefineTabProperty(name, types, defaultValue, force, false));
}

}  // namespace kovra
