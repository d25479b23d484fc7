// Operations the module's pages apply to result tables before they show them: error rows as
// links, object lines as links, a search text marked in the cells, and columns dropped.
#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "sacmodule/sac_module.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"

namespace kovra {

ValueTable* TSearchByFilesConfigurationsModule::LinkCheckErrorRows(const ValueTable* errors) {
  ValueTable* table = errors->NewTableOfColumns(u"");
  for (int64_t i = 0; i < errors->RowCount(); ++i) {
    const ValueTreeRow* error = (*errors->rows)[static_cast<size_t>(i)];
    ValueTreeRow* row = AppendTableRow(table);
    row->CopyCellsFrom(error);
    const AStr type = error->GetSByName(u"Type");
    const AStr name = error->GetSByName(u"Name");
    const AStr location = error->GetSByName(u"Location");
    const AStr variable = error->GetSByName(u"Variable");
    // Texts of modules and checks show as written.
    for (const char16_t* column : {u"Variable", u"Error", u"String"}) {
      if (table->ColumnByNameText(column) != nullptr) {
        row->SetSByName(column, EscapeMarkupText(error->GetSByName(column)));
      }
    }
    if (!location.empty()) {
      AStr target = LinkPrefix + type + u"." + name + u"." + location;
      if (!variable.empty()) target += u"&findstr=" + variable;
      row->SetSByName(u"Location", DataLink(target + u"&page=Metadata", location));
    }
    row->SetSByName(u"Name", DataLink(LinkPrefix + type + u"." + name, name));
  }
  return table;
}

void TSearchByFilesConfigurationsModule::LinkMetadataLines(ArrayStrings* lines) {
  if (lines == nullptr || Analyser == nullptr) return;
  for (int64_t i = 0; i < lines->Count(); ++i) {
    const AStr line = lines->Get(i);
    const size_t dot = line.find(u'.');
    if (dot == AStr::npos || dot == 0) continue;
    const int64_t id = Analyser->GetWordId(AStrView(line).substr(0, dot));
    if (id != 0 && ArrayHasValue(Analyser->AVTypesForReferences, id)) {
      lines->Set(i, DataLink(LinkPrefix + line, line));
    }
  }
}

namespace {

// The text with the search text marked: in a link only a caption that is the whole text, so the
// target stays as it is; elsewhere every occurrence. The text itself when nothing is marked.
AStr MarkedText(const AStr& cell, AStrView text) {
  if (cell.find(text) == AStr::npos) return cell;
  const AStr marked = u"<span class=\"cd1cy\">" + AStr(text) + u"</span>";
  if (StrStartsWith(cell, u"<a[")) {
    const AStr inLink = u"]>" + AStr(text) + u"</a>";
    return cell.find(inLink) == AStr::npos ? cell : StrReplace(cell, inLink, u"]>" + marked + u"</a>");
  }
  return StrReplace(cell, text, marked);
}

}  // namespace

int TSearchByFilesConfigurationsModule::HighlightInTable(ValueTable* table, AStrView text) {
  if (table == nullptr || text.empty()) return 1;
  const int64_t columns = table->ColumnCount();
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    for (int64_t k = 0; k < columns; ++k) {
      const Type64 key = (*table->Cols)[static_cast<size_t>(k)]->nameKey;
      const Type64 value = row->GetL(key);
      if (IsObjectValue(value)) {
        // A cell of lines is marked line by line; any other object holds no text to mark (its
        // type name must not be matched and replaced).
        void* object = Type64ToObject(value);
        if (object != nullptr && KindOfObject(object) == KindArrayStrings) {
          for (AStr& line : static_cast<ArrayStrings*>(object)->lines) line = MarkedText(line, text);
        }
        continue;
      }
      const AStr cell = row->GetS(key);
      const AStr marked = MarkedText(cell, text);
      if (marked != cell) row->SetS(key, marked);
    }
  }
  return 1;
}

int64_t DeleteColumnsByNames(ValueTable* table, AStrView names) {
  if (table == nullptr) return 0;
  int64_t matched = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = names.find(u',', start);
    const AStrView entry = names.substr(start, comma == AStrView::npos ? AStrView::npos : comma - start);
    if (!entry.empty()) {
      const Type64 key = StrToType64(entry);
      bool deleted = false;
      while (table->ColumnByKey(key) != nullptr) {
        table->DeleteColumn(key);
        deleted = true;
      }
      if (deleted) ++matched;
    }
    if (comma == AStrView::npos) break;
    start = comma + 1;
  }
  return matched;
}

}  // namespace kovra
