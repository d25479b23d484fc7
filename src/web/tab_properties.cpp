// Bound tab properties: page elements whose values live in the current tab's properties, the
// login's remembered value of each, the page's form data rows, and the long-text store that
// keeps Text and HTML values outside the tab table.
#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/page_helpers.h"
#include "web/session_bounds.h"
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

namespace {

// The owner records of the store, cut to its length: entries removed from its end take their
// owners with them.
void KeepOwnersInStep(TWebContext& context) {
  const auto count = static_cast<size_t>(context.LongTextStore->Count());
  if (context.LongTextOwners.size() > count) context.LongTextOwners.resize(count);
}

// The tally of the tab that owns the long text at the position no longer counts it.
void UntallyLongText(const TWebContext& context, size_t at) {
  const TWebContext::LongTextOwner& owner = context.LongTextOwners[at];
  TallyLongText(owner.table, owner.serial, -CountedTextBytes(context.LongTextStore->values[at]), owner.shown);
}

}  // namespace

bool TWebContext::OwnsLongText(AStrView property, int64_t position) const {
  if (position <= 0 || position >= LongTextStore->Count() ||
      static_cast<size_t>(position) >= LongTextOwners.size()) {
    return false;
  }
  const auto at = static_cast<size_t>(position);
  const LongTextOwner& owner = LongTextOwners[at];
  return owner.property == property && owner.tab == CurrentTab && owner.login == CurrrentLogin &&
         LongTextStore->presentations[at] == CurrentSession;
}

int64_t TWebContext::KeepLongText(AStrView property, int64_t held, AStrView text, bool posted) {
  KeepOwnersInStep(*this);
  const ValueTable* table = CurrentTabProperties;
  const uint64_t serial = TabSerial(table);
  if (OwnsLongText(property, held)) {
    const auto at = static_cast<size_t>(held);
    LongTextOwner& owner = LongTextOwners[at];
    // The tally gives back the text replaced and takes the new one.
    UntallyLongText(*this, at);
    LongTextStore->values[at] = AStr(text);
    owner.table = table;
    owner.serial = serial;
    owner.shown = !posted;
    TallyLongText(table, serial, CountedTextBytes(text), !posted);
    return held;
  }
  int64_t position = -1;
  while (!FreeLongTextPositions.empty() && position < 0) {
    const int64_t freed = FreeLongTextPositions.back();
    FreeLongTextPositions.pop_back();
    // A position is taken only while its entry still stands given back.
    if (freed > 0 && freed < LongTextStore->Count() &&
        static_cast<size_t>(freed) < LongTextOwners.size() &&
        LongTextOwners[static_cast<size_t>(freed)].property.empty() &&
        LongTextStore->presentations[static_cast<size_t>(freed)].empty()) {
      position = freed;
    }
  }
  if (position < 0) {
    LongTextStore->Add(text, CurrentSession);
    position = LongTextStore->Count() - 1;
  } else {
    LongTextStore->values[static_cast<size_t>(position)] = AStr(text);
    LongTextStore->presentations[static_cast<size_t>(position)] = CurrentSession;
  }
  if (LongTextOwners.size() <= static_cast<size_t>(position)) {
    LongTextOwners.resize(static_cast<size_t>(position) + 1);
  }
  LongTextOwners[static_cast<size_t>(position)] = {CurrrentLogin, CurrentTab, AStr(property), table, serial, !posted};
  TallyLongText(table, serial, CountedTextBytes(text), !posted);
  return position;
}

int64_t TWebContext::LongTextBytesOf(const ValueTable* table, AStrView property, int64_t position,
                                     bool& shown) const {
  if (position <= 0 || position >= LongTextStore->Count() || static_cast<size_t>(position) >= LongTextOwners.size()) {
    return 0;
  }
  const LongTextOwner& owner = LongTextOwners[static_cast<size_t>(position)];
  if (owner.table != table || owner.serial != TabSerial(table) || owner.property != property) return 0;
  shown = owner.shown;
  return CountedTextBytes(LongTextStore->values[static_cast<size_t>(position)]);
}

void TWebContext::ReleaseLongText(int64_t position) {
  if (position <= 0 || position >= LongTextStore->Count()) return;
  const auto at = static_cast<size_t>(position);
  const bool held = !LongTextStore->presentations[at].empty() ||
                    (at < LongTextOwners.size() && !LongTextOwners[at].property.empty());
  if (at < LongTextOwners.size()) UntallyLongText(*this, at);
  AStr().swap(LongTextStore->values[at]);
  AStr().swap(LongTextStore->presentations[at]);
  if (at < LongTextOwners.size()) LongTextOwners[at] = LongTextOwner();
  // An entry already given back is not listed twice.
  if (held) FreeLongTextPositions.push_back(position);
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

  // The tab's row of the property: a long text shown again takes the place of its earlier text.
  ValueTreeRow* found = FindPropertyRow(tab, name);
  if (!force) {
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
        if (OwnsLongText(name, n)) {
          formRow->SetL(names::Value, n);
          return LongTextStore->values[static_cast<size_t>(n)];
        }
        // A position that holds no text of this field (past the end after a restart, as the
        // store is not kept, or another's entry): the value reads as "", nothing is remembered
        // and the tab row keeps its stale position.
      } else {
        value = CellText(found, names::Value);
        ui = CellText(found, names::UI);
        remember = !keepOut;
      }
    }
  }

  if (makeFromDefault) {
    if (IsLongTextType(typesText)) {
      const int64_t held =
          found == nullptr ? 0 : StrToNumber(CellText(found, names::Value));
      // A text the page writes to show: given up when room is needed, made again here.
      value = IntToAStr(KeepLongText(name, held, defaultValue, false));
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
