// Chooser tabs: opening them, the value type page and applying a chosen value or type.
#include "pages/field_selection.h"

#include "pages/moment_picker.h"
#include "pages/page_tables.h"
#include "pages/period_picker.h"
#include "pages/rights_access.h"
#include "runtime/builtins_strings.h"
#include "runtime/collections.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/form_tree.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The kinds whose chooser is a page of its own rather than a list of objects.
bool IsPickerKind(AStrView kind) {
  // For these kinds OpenFieldSelection skips the check of the login's rights, so a kind that lists
  // stored objects must not be added here.
  return kind == u"Period" || kind == u"Date" || kind == u"DateTime" || kind == u"Moment" ||
         kind == u"Type";
}

// "Period" is left out because ApplySelectValue sends it to ChoosePeriod, and these three to
// ChooseMoment.
bool IsMomentType(AStrView type) { return type == u"Date" || type == u"DateTime" || type == u"Moment"; }

// Appends the name unless it is already there, so names keep the order in which they were first
// met.
void AddName(std::vector<AStr>& names, AStrView name) {
  for (const AStr& known : names) {
    if (known == name) return;
  }
  names.emplace_back(name);
}

// Finds the group or appends an empty one. The reference points into the vector, and a later call
// that adds a group may move it, so callers use it within the same statement.
std::vector<AStr>& GroupOf(std::vector<ValueTypeGroup>& groups, AStrView group) {
  for (ValueTypeGroup& known : groups) {
    if (known.first == group) return known.second;
  }
  groups.emplace_back(AStr(group), std::vector<AStr>());
  return groups.back().second;
}

// The objects of a bare kind the login may reach, into its group.
void AddObjectsOfKind(TWebContext& context, std::vector<AStr>& names, AStrView kind) {
  // An administrator gets the whole kind at once; for another login the accessible objects decide
  // between single names and the whole kind.
  bool wholeKind = context.ThisAdministrator != 0;
  if (!wholeKind) {
    const AStr profile =
        context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
    const ValueTable* accessible = GetRightsAccessibleObjects(context, profile);
    for (int64_t i = 0; accessible != nullptr && i < accessible->RowCount(); ++i) {
      const ValueTreeRow* row = (*accessible->rows)[static_cast<size_t>(i)];
      if (CellText(row, names::Type) != kind) continue;
      const AStr name = CellText(row, names::Name);
      // An accessible row without a name stands for the whole kind. Names collected before it
      // stay, and AddName keeps the scan below from doubling them.
      if (name.empty()) {
        wholeKind = true;
        break;
      }
      AddName(names, name);
    }
  }
  if (!wholeKind) return;
  // The closing dot keeps a kind from matching a longer one that begins alike. From
  // "ObjectCount.Catalog.Goods" the name "Goods" remains.
  const AStr prefix = u"ObjectCount." + AStr(kind) + u".";
  const ValueTable* parameters = context.TableServiceParameters;
  for (int64_t i = 0; parameters != nullptr && i < parameters->RowCount(); ++i) {
    const AStr property = CellText((*parameters->rows)[static_cast<size_t>(i)], names::Property);
    if (StrStartsWith(property, prefix)) AddName(names, ReplaceAll(property, prefix, u""));
  }
}

// The chooser-tab row "select" or "seltype" of the owner table that names the current tab: the
// owner's field name; "" when none.
AStr OwnerFieldOfChooser(const TWebContext& context, const ValueTable* owner, AStrView mode) {
  for (int64_t i = 0; owner != nullptr && i < owner->RowCount(); ++i) {
    const ValueTreeRow* row = (*owner->rows)[static_cast<size_t>(i)];
    if (CellText(row, names::Property) == mode && CellText(row, names::Value) == context.CurrentTab) {
      return CellText(row, names::UI);
    }
  }
  return AStr();
}

}  // namespace

// Moves the question from the owner tab to a chooser tab for one of its fields. Returns 1 with
// kind and name set to what the chooser shows, or 0 with both untouched when the login may not
// read the objects.
int OpenFieldSelection(TWebContext& context, AStr& kind, AStr& name) {
  // Taken before the context is switched to the chooser, since CurrentTab and CurrentTabProperties
  // mean another tab afterwards.
  const AStr owner = context.CurrentTab;
  // The action holds mode and field: "select:filter_Partner" gives the mode "select" and the field
  // "filter_Partner".
  const AStr mode = StrBefore(context.CurrentActions, u":");
  const AStr field = StrAfter(context.CurrentActions, u":");
  ValueTable* ownerTable = context.CurrentTabProperties;

  // Work goes on in copies so that a refusal leaves the caller's kind and name alone. They also
  // serve as defaults when the owner table has no row for the field.
  AStr fieldKind = kind;
  AStr fieldName = name;
  AStr value;
  AStr offered;
  AStr chooser;
  // One pass collects both the field's own row and the record of a chooser opened for it earlier.
  // There is no break, so a later matching row wins.
  for (int64_t i = 0; ownerTable != nullptr && i < ownerTable->RowCount(); ++i) {
    const ValueTreeRow* row = (*ownerTable->rows)[static_cast<size_t>(i)];
    const AStr property = CellText(row, names::Property);
    if (property == field) {
      fieldKind = CellText(row, names::Type);
      fieldName = CellText(row, names::Name);
      value = CellText(row, names::Value);
      offered = CellText(row, names::TypesForChoose);
    } else if (property == mode && CellText(row, names::UI) == field) {
      chooser = CellText(row, names::Value);
    }
  }

  // A choice form is answered without the rights check of its kind, so a chooser that lists
  // objects opens only for a login that may read them (the field's type can come from a posted
  // link). Refused, the question goes on as the owner's own.
  if (mode != u"seltype" && !IsPickerKind(fieldKind) &&
      !LoginMayOpen(context, fieldKind, fieldName)) {
    context.AddErrorRow(fieldKind + u"." + fieldName + u" Not available to user " +
                            context.CurrrentLogin,
                        u"");
    context.CurrentActions.clear();
    return 0;
  }
  kind = fieldKind;
  name = fieldName;

  // A chooser is a tab of its own: a record that names the owner tab itself starts a new one.
  if (chooser.empty() || chooser == owner) {
    chooser = context.DefineTab(true);
    // This record, with the mode as property, the chooser as value and the field as UI, is how
    // OwnerFieldOfChooser later finds the field to fill.
    SetTabProperty(ownerTable, mode, chooser, field, u"", u"");
  } else {
    // An earlier chooser of the field is used again, so the question, the answer and the context
    // must all be pointed at it.
    context.SetQuestionParameter(u"idps", chooser);
    context.SetAnswerParameter(u"idps", chooser);
    context.CurrentTab = chooser;
  }
  ValueTable* chooserTable = context.GetTabPropertiesTable(context.CurrentSession, chooser);
  context.CurrentTabProperties = chooserTable;
  SetTabProperty(chooserTable, u"TabOwner", owner, u"", u"", u"");
  SetTabProperty(chooserTable, u"DefValue", value, u"", u"", u"");

  // Choosing a type asks for the type page whatever the field holds: a field of "Catalog.Goods"
  // leads to the question "Type", not to the list of goods.
  if (mode == u"seltype") {
    name.clear();
    kind = u"Type";
    context.QuestionKind = u"Type";
  }
  context.NamePropertiesLikeSelection = ReplaceAll(field, u"filter_", u"");
  context.FormListAsChoice = 1;
  // These still describe the owner's question. With CurrentPage empty, BuildValueTypePage opens
  // its first group.
  context.CurrentPage.clear();
  context.CurrentActions.clear();
  context.CurrrentView.clear();
  context.CurrentUniqueIdentifier.clear();
  context.Question = name.empty() ? kind : kind + u"." + name;
  // The offered types travel in the "q" row, where BuildValueTypePage and ApplySelectType read
  // them back.
  SetTabPropertyRow(chooserTable, u"q", context.Question, u"", u"", u"", offered);
  // A reused chooser may hold marks of an earlier choice, which the Apply functions would
  // otherwise read as the new one.
  ClearMarkProperties(chooserTable, u"");
  return 1;
}

// Sorts the offered types into groups in order of first appearance:
// "Number,Catalog.Goods,Date,Catalog.Units" gives Base with Number and Moment, then Catalog with
// Goods and Units.
std::vector<ValueTypeGroup> ValueTypeGroups(TWebContext& context, AStrView offeredTypes) {
  std::vector<ValueTypeGroup> groups;
  StringList items;
  SplitToListKeepEmpty(offeredTypes, u",", items);
  for (const AStr& item : items) {
    // Base types are matched by their beginning and before the test for a dot, so "Number10.2"
    // counts as Number and not as an object of a kind.
    if (StrStartsWith(item, u"Number")) {
      AddName(GroupOf(groups, u"Base"), u"Number");
    } else if (StrStartsWith(item, u"String")) {
      AddName(GroupOf(groups, u"Base"), u"String");
    } else if (StrStartsWith(item, u"Date") || StrStartsWith(item, u"Moment")) {
      // "Date", "DateTime" and "Moment" all end up as the single type Moment.
      AddName(GroupOf(groups, u"Base"), u"Moment");
    } else if (StrStartsWith(item, u"Boolean")) {
      AddName(GroupOf(groups, u"Base"), u"Boolean");
    } else if (item.find(u'.') != AStr::npos) {
      AddName(GroupOf(groups, StrBefore(item, u".")), StrAfter(item, u"."));
    } else {
      // A bare kind is expanded into its objects. GroupOf runs first, so the group exists even
      // when no object is found.
      AddObjectsOfKind(context, GroupOf(groups, item), item);
    }
  }
  return groups;
}

AStr BuildValueTypePage(TWebContext& context) {
  const ValueTreeRow* question = FindPropertyRow(context.CurrentTabProperties, u"q");
  const AStr offered = question == nullptr ? AStr() : CellText(question, names::TypesForChoose);
  const std::vector<ValueTypeGroup> groups = ValueTypeGroups(context, offered);

  // Points into groups, which is const from here on, so comparing addresses in the loop below
  // reliably finds the open group.
  const ValueTypeGroup* open = nullptr;
  for (const ValueTypeGroup& group : groups) {
    if (group.first == context.CurrentPage) open = &group;
  }
  // An empty or unknown page falls back to the first group, and CurrentPage is written back
  // because ApplySelectType takes the group from it. Without groups no page is added.
  if (open == nullptr && !groups.empty()) {
    open = &groups.front();
    context.CurrentPage = open->first;
  }

  ValueTreeRow* pages = AddFormElement(context, context.RootFormRow, u"Pages", u"Pages", u"");
  for (const ValueTypeGroup& group : groups) {
    ValueTreeRow* page = AddFormElement(context, pages, u"Page", group.first, u"");
    // Every group gets its page element, but only the open one gets a table of types.
    if (&group != open) continue;
    ValueTable* types = NewValueTable(u"Name");
    for (const AStr& typeName : group.second) AppendTableRow(types)->SetSByName(u"Name", typeName);
    AddPageTable(context, page, u"Types", u"WidthColumn=0;ColumnUI=Name", types, u"");
  }
  FinishFormPage(context, u"", u"", u"");
  return u"Select value type:";
}

// Writes the choice made in the current chooser tab into the owner tab's field. Nothing happens
// when the owner has no "select" record naming this tab.
void ApplySelectValue(TWebContext& context, AStrView ownerTab) {
  ValueTable* owner = context.GetTabPropertiesTable(context.CurrentSession, ownerTab);
  const AStr field = OwnerFieldOfChooser(context, owner, u"select");
  if (field.empty()) return;
  const ValueTreeRow* row = FindPropertyRow(owner, field);
  const AStr type = CellText(row, names::Type);
  const AStr objectName = CellText(row, names::Name);
  const AStr ui = CellText(row, names::UI);
  const AStr value = CellText(row, names::Value);

  // Pickers carry the choice in the action and work it out from the present value; a result equal
  // to that value leaves the tab unchanged.
  if (type == u"Period" || IsMomentType(type)) {
    const AStr chosen = type == u"Period" ? ChoosePeriod(context, context.CurrentActions, value)
                                          : ChooseMoment(context, context.CurrentActions, type, value);
    if (chosen == value) return;
    SetTabPropertyRow(owner, field, chosen, ui, type, u"", u"");
    context.TabDataChanged = 1;
    return;
  }
  // In a list of objects the choice is the marked row of "List", whose key goes into UI.
  const AStr chosenKey = GetMarkedPropertyUI(context.CurrentTabProperties, u"List");
  if (chosenKey == ui) return;
  // The value is emptied along with the new key, so that the former object's text does not stay
  // beside it.
  SetTabPropertyRow(owner, field, u"", chosenKey, type, objectName, u"");
  context.TabDataChanged = 1;
}

// Writes the type marked on the value type page into the owner's field. It checks the choice
// against ValueTypeGroups again, so both must keep building the groups from the same "q" row.
void ApplySelectType(TWebContext& context, AStrView ownerTab) {
  const AStr chosen = GetMarkedPropertyUI(context.CurrentTabProperties, u"Types");
  ValueTable* owner = context.GetTabPropertiesTable(context.CurrentSession, ownerTab);
  const AStr field = OwnerFieldOfChooser(context, owner, u"seltype");
  if (field.empty()) return;
  ValueTreeRow* row = FindPropertyRow(owner, field);
  if (row == nullptr) return;

  // Only what the value type page offers this field: the open group, and a type of it.
  const ValueTreeRow* question = FindPropertyRow(context.CurrentTabProperties, u"q");
  const AStr offered = question == nullptr ? AStr() : CellText(question, names::TypesForChoose);
  const AStr& group = context.CurrentPage;
  bool allowed = false;
  for (const ValueTypeGroup& known : ValueTypeGroups(context, offered)) {
    if (known.first != group) continue;
    // No marked type is acceptable at first and means the kind alone: the group Catalog with
    // nothing marked gives the type "Catalog" and an empty name.
    allowed = chosen.empty();
    for (const AStr& typeName : known.second) allowed = allowed || typeName == chosen;
  }
  // A base type is the field's type itself (so the group alone names no type); an object type is
  // its kind and name.
  const bool base = group == u"Base";
  if (!allowed || (base && chosen.empty())) return;
  // Number in Base gives the type "Number" without a name; Goods in Catalog gives the type
  // "Catalog" and the name "Goods".
  SetCellText(row, names::Type, base ? chosen : group);
  SetCellText(row, names::Name, base ? AStr() : chosen);
  // The key and value belonged to the former type, so both are emptied.
  SetCellText(row, names::UI, u"");
  SetCellText(row, names::Value, u"");
}

}  // namespace kovra
