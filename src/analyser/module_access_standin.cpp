// Stand-in for the module access on demand: the script item, module rows found among the items
// the analyser holds, and the count of module re-readings. The configuration reader replaces it.
#include "analyser/module_access_standin.h"

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

uint64_t modulesGeneration = 1;

// The string value of a text already interned; 0 when the text was never interned (then no cell
// holds it). The empty text is the empty string.
Type64 KnownText(AStrView text) {
  if (text.empty()) return EmptyString;
  const int64_t number = FindInternedNumber(text);
  return number == 0 ? 0 : StringValue(number);
}

// The items tree held in a kind row's VT cell; null when the cell holds no tree or table.
ValueTreeRow* ItemsTree(const ValueTreeRow* kindRow) {
  const Type64 cell = kindRow->GetLByName(u"VT");
  if (!IsObjectValue(cell)) return nullptr;
  void* items = Type64ToObject(cell);
  const int64_t kind = KindOfObject(items);
  return kind == KindValueTree || kind == KindValueTable ? static_cast<ValueTreeRow*>(items) : nullptr;
}

ValueTreeRow* AppendRow(ValueTreeRow* node) {
  ValueTreeRow* row = node->AddRow(-1);
  if (node->kind == KindValueTable) row->kind = KindValueTableRow;
  return row;
}

}  // namespace

ValueTreeRow* ChildRowNamed(const ValueTreeRow* row, AStrView name) {
  if (row == nullptr) return nullptr;
  const Type64 value = KnownText(name);
  if (value == 0) return nullptr;
  if (ValueTreeRow* child = row->FindRowByName(value)) return child;
  const ValueTreeRow* items = ItemsTree(row);
  return items == nullptr ? nullptr : items->FindRowByName(value);
}

ValueTreeRow* GetScriptObjectRow(ClassRMT& analyser) {
  if (analyser.TableConfiguration == nullptr || analyser.TableConfiguration->ColumnCount() == 0) {
    analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  }
  ValueTreeRow* table = analyser.TableConfiguration;
  if (ValueTreeRow* existing = table->FindRowByName(StrToType64(u"Script"))) return existing;

  ValueTreeRow* item = AppendRow(table);
  item->SetSByName(u"Name", u"Script");
  item->SetSByName(u"NameMetadata", u"Scripts");
  item->SetLByName(u"IdType", analyser.GetWordId(u"Script"));
  item->SetLByName(u"IdMeta", analyser.GetWordId(u"Scripts"));
  ValueTreeRow* items = NewValueTree(kConfigurationItemColumns);
  item->SetOByName(u"VT", items);

  ValueTreeRow* functions = items->AddRow(-1);
  functions->SetSByName(u"Type", u"Functions");
  functions->SetSByName(u"Name", u"Functions");
  functions->SetLByName(u"IdName", analyser.GetWordId(u"Functions"));
  ValueTreeRow* execution = functions->AddRow(-1);
  execution->SetSByName(u"Type", u"Function");
  execution->SetSByName(u"Name", u"Execution");
  execution->SetLByName(u"IdName", analyser.GetWordId(u"Execution"));
  execution->SetO(names::TextWords, NewArray());
  return item;
}

ValueTreeRow* GetModule(ClassRMT& analyser, AStrView kind, AStrView name) {
  const ValueTreeRow* table = analyser.TableConfiguration;
  if (table == nullptr || table->RowCount() == 0 || name.empty()) return nullptr;
  const int64_t kindWord = analyser.GetWordId(kind);
  const int64_t nameWord = analyser.GetWordId(name);
  const Type64 kindText = KnownText(kind);
  const Type64 nameText = KnownText(name);
  for (const ValueTreeRow* kindRow : *table->rows) {
    const bool kindMatches = kindRow->GetLByName(u"IdType") == kindWord ||
                             (kindText != 0 && kindRow->GetLByName(u"Name") == kindText);
    if (!kindMatches) continue;
    const ValueTreeRow* items = ItemsTree(kindRow);
    if (items == nullptr || items->RowCount() == 0) continue;
    for (ValueTreeRow* item : *items->rows) {
      if (item->GetLByName(u"IdName") == nameWord) return item;
      if (nameText != 0 && item->GetLByName(u"Name") == nameText) return item;
    }
  }
  return nullptr;
}

uint64_t ModulesGeneration() { return modulesGeneration; }

void NoteModulesReread() { ++modulesGeneration; }

}  // namespace kovra
