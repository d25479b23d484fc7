// The settings tables of the forms of configuration objects: the items of a form the
// configuration describes, or default settings of a list built from the object's attributes,
// completing a stored settings table with the items it lacks.
#include <span>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/table_operations.h"
#include "runtime/value_tree.h"
#include "script/script_interpreter.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// The column that numbers rows while they are sorted, so that rows of one Order keep the order
// in which they were added.
constexpr char16_t kAddingColumn[] = u"OrderOfAddingRow";

// The kind is checked before the cast because the property arrives as an untyped pointer; a
// missing property or an object of another kind gives null.
const ValueTable* AttributeTableOf(const ValueTreeRow* object) {
  const void* table = GetPropertyObject(object, u"TablePropertiesAttributes");
  return table != nullptr && KindOfObject(table) == KindValueTable
             ? static_cast<const ValueTable*>(table)
             : nullptr;
}

ValueTreeRow* AppendRow(ValueTable* table) {
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  return row;
}

// Decides whether the Recorder, Dimension, Resource and Attribute rules of the default settings
// apply.
bool IsRegisterKind(int64_t kind) {
  return kind == wid::InformationRegister || kind == wid::AccumulationRegister ||
         kind == wid::AccountingRegister || kind == wid::CalculationRegister;
}

}  // namespace

// An empty table is filled directly. One that already has rows is completed through a second
// table, so that the user's stored rows are not touched by the building and sorting of the
// defaults. An unknown object leaves the table as it came.
void TScriptInterpreter::FillFormSettings(ValueTable* table, int64_t kind, int64_t name,
                                          AStrView formType, Structure* /*request*/) {
  if (table == nullptr || Analyser == nullptr) return;
  const ValueTreeRow* object = FindConfigurationObject(*Analyser, kind, name);
  if (object == nullptr) return;
  const ValueTreeRow* form = FindObjectForm(*Analyser, kind, name, formType);
  const bool completing = table->RowCount() > 0;
  ValueTable* target = completing ? table->NewTableOfColumns(u"") : table;
  // FormList takes the default settings even when the configuration describes such a form; other
  // form types fall back to them only when no form is found.
  if (form != nullptr && formType != u"FormList") {
    AddFormElementRows(object, form, target);
  } else {
    DefaultListFormSettings(object, target, kind);
  }
  // Here target is the caller's own table, so it must not reach the deletion at the end.
  if (!completing) return;
  // Stored rows keep their place and cells; the items they lack follow them.
  const Type64 nameKey = StrToType64(u"Name");
  // Without a Name column there is nothing to compare, and every built row is appended. With one,
  // stored rows Code and Date completed from Code and Number gain only Number.
  const bool named = table->ColumnByNameText(u"Name") != nullptr;
  for (int64_t i = 0; i < target->RowCount(); ++i) {
    const ValueTreeRow* row = (*target->rows)[static_cast<size_t>(i)];
    if (named && table->FindRowByS(row->GetSByName(u"Name"), nameKey) != nullptr) continue;
    AppendRow(table)->CopyCellsFrom(row);
  }
  DeleteObject1C(target);
}

// Elements is a flat list of words in which line breaks only separate the names. Each remaining
// word gives a row with nothing but its Name set.
void TScriptInterpreter::AddFormElementRows(const ValueTreeRow* /*object*/,
                                            const ValueTreeRow* form, ValueTable* table) {
  const Array* elements = GetPropertyWordArray(form, u"Elements");
  if (elements == nullptr) return;
  for (int64_t i = 0; i < elements->values.count; ++i) {
    const int64_t word = elements->values.items[i];
    if (word == wid::LineBreak) continue;
    AppendRow(table)->SetSByName(u"Name", KnownWordText(word));
  }
}

// Works in three steps: find how many extra dimensions the chart of accounts allows, add rows for
// the attributes with a provisional Order, then sort and drop the helper columns. The caller has
// already checked Analyser and the object.
void TScriptInterpreter::DefaultListFormSettings(const ValueTreeRow* object, ValueTable* table,
                                                 int64_t kind) {
  const bool accounting = kind == wid::AccountingRegister;
  const bool isRegister = IsRegisterKind(kind);
  int64_t extDimensions = 0;
  if (accounting) {
    const Array* chart = GetPropertyWordArray(object, u"ChartOfAccounts");
    // The reference is read as kind in word 0 and name in word 2, hence the minimum of three. If
    // the chart is not found the count stays 0 and no extra dimension rows are added.
    if (chart != nullptr && chart->values.count >= 3) {
      const ValueTreeRow* chartRow =
          FindConfigurationObject(*Analyser, chart->values.items[0], chart->values.items[2]);
      if (chartRow != nullptr) {
        extDimensions = GetPropertyValueAbs(chartRow, StrToType64(u"MaxExtDimensionCount"));
      }
    }
  }
  const ValueTable* attributes = AttributeTableOf(object);
  if (attributes == nullptr) return;

  const Type64 orderKey = StrToType64(u"Order");
  const Type64 nameKey = StrToType64(u"Name");
  if (table->ColumnByNameText(u"Order") == nullptr) table->AddColumn(-1, orderKey);
  const bool foldersAndItems =
      Analyser->GetFromPropertyStructureString(object, u"HierarchyType") ==
      u"HierarchyFoldersAndItems";

  for (int64_t i = 0; i < attributes->RowCount(); ++i) {
    const ValueTreeRow* a = (*attributes->rows)[static_cast<size_t>(i)];
    const int64_t nameWord = a->GetLByName(u"Name");
    const AStr n = KnownWordText(nameWord);
    if (table->FindRowByS(n, nameKey) != nullptr) continue;
    const int64_t attributeType = a->GetLByName(u"AttributeType");
    const bool balance = ValueIsFilled(a->GetLByName(u"Balance"));

    ValueTreeRow* r = AppendRow(table);
    r->SetSByName(u"Name", n);
    // An empty selection leaves VariantSelection unset, while an empty visible text is written and
    // means hidden. Lower orders come first in the finished table.
    const auto rule = [&](AStrView selection, AStrView visible, int64_t order) {
      if (!selection.empty()) r->SetSByName(u"VariantSelection", selection);
      r->SetSByName(u"Visible", visible);
      r->SetL(orderKey, order);
    };
    if (nameWord == wid::Code || nameWord == wid::Description) {
      rule(u"", u"1", 1);
    } else if (nameWord == wid::Owner || nameWord == wid::Parent) {
      rule(u"Equal", u"1", 2);
    } else if (nameWord == wid::Period || nameWord == wid::Date) {
      rule(u"Equal", u"1", 1);
      r->SetSByName(u"Type", u"Period");
      r->SetSByName(u"Presentation", u"Period");
      // Skips the steps below, which would overwrite the fixed Type and Presentation with those of
      // the attribute.
      continue;
    } else if (kind == wid::DocumentJournal && nameWord == wid::Type) {
      rule(u"", u"1", 2);
    } else if (isRegister && nameWord == wid::Recorder) {
      rule(u"Equal", u"1", 3);
    } else if (accounting && nameWord == wid::Account) {
      rule(u"", u"1", 4);
    } else if (isRegister && (attributeType == wid::Dimension || attributeType == wid::Resource)) {
      // In an accounting register a dimension or resource without Balance starts hidden, and both
      // of its sides inherit that. A resource with Balance gets Visible "1" and Order 6.
      rule(u"", accounting && !balance ? u"" : u"1", attributeType == wid::Dimension ? 5 : 6);
    } else if (isRegister && attributeType == wid::Attribute) {
      r->SetL(orderKey, 7);
    }

    r->SetSByName(u"Presentation",
                  GetFromAttributePropertyStringString(*Analyser, a, u"Presentation"));
    if (kind != wid::Enum) {
      r->SetSByName(u"Type", GetFromAttributePropertyStringString(*Analyser, a, u"Type"));
      if (nameWord == wid::Parent && foldersAndItems) r->SetSByName(u"Presentation", u"Group");
    }
    const AStr type = r->GetSByName(u"Type");
    // Has to follow the rules above, since it overrides the Visible "1" they may have set. Only a
    // type text equal to one of these two names hides the row.
    if (type == u"String" || type == u"ValueStorage") r->SetSByName(u"Visible", u"");

    // Debit and credit sides of an account, dimension or resource kept without balance.
    if (accounting && !balance &&
        (nameWord == wid::Account || attributeType == wid::Dimension ||
         attributeType == wid::Resource)) {
      // The copy is taken while r still has its plain name; renaming first would give
      // "AccountDrCr". Both sides share one Order, so they stay next to each other as added.
      ValueTreeRow* credit = AppendRow(table);
      credit->CopyCellsFrom(r);
      r->SetSByName(u"Name", r->GetSByName(u"Name") + u"Dr");
      r->SetSByName(u"Presentation", r->GetSByName(u"Presentation") + u"Dr");
      credit->SetSByName(u"Name", credit->GetSByName(u"Name") + u"Cr");
      credit->SetSByName(u"Presentation", credit->GetSByName(u"Presentation") + u"Cr");
      if (nameWord == wid::Account && extDimensions >= 1) {
        // Read once before the loop, so the rows added in it don't shift the numbering. With
        // AccountDr and AccountCr as the only rows, c is 2: k = 1 takes orders 12 to 15 and k = 2
        // takes 16 to 19. As c is at least 2, these rows always sort after the fixed orders 1 to
        // 7.
        const int64_t c = table->RowCount();
        for (int64_t k = 1; k <= extDimensions; ++k) {
          const AStr number = IntToAStr(k);
          const int64_t base = c + 10 + 4 * (k - 1);
          const std::pair<const char16_t*, int64_t> rows[] = {{u"ExtDimensionsDr", base},
                                                             {u"ExtDimensionTypeDr", base + 1},
                                                             {u"ExtDimensionsCr", base + 2},
                                                             {u"ExtDimensionTypeCr", base + 3}};
          for (const auto& [prefix, order] : rows) {
            ValueTreeRow* extra = AppendRow(table);
            extra->SetSByName(u"Name", prefix + number);
            extra->SetL(orderKey, order);
          }
        }
      }
    }
  }

  // Every default row may be changed by the user; then the rows go in Order, rows without one
  // first, rows of one Order as they were added.
  const Type64 addingKey = StrToType64(kAddingColumn);
  table->AddColumn(-1, addingKey);
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    row->SetSByName(u"Accessibility", u"1");
    row->SetL(addingKey, i + 1);
  }
  // Both key columns must exist until this call has used them. A dimension added fourth with Order
  // 5 moves ahead of a resource added third with Order 6, while two dimensions keep their
  // sequence.
  SortRows(table, AStr(u"Order,") + kAddingColumn);
  table->DeleteColumn(addingKey);
  table->DeleteColumn(orderKey);
}

}  // namespace kovra
