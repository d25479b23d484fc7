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

int TSearchByFilesConfigurationsModule::HighlightInTable(ValueTable* table, AStrView text) {
  if (table == nullptr || text.empty()) return 1;
  const AStr marked = u"<span class=\"cd1cy\">" + AStr(text) + u"</span>";
  const AStr inLink = u"]>" + AStr(text) + u"</a>";
  const AStr markedInLink = u"]>" + marked + u"</a>";
  const int64_t columns = table->ColumnCount();
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    for (int64_t k = 0; k < columns; ++k) {
      const Type64 key = (*table->Cols)[static_cast<size_t>(k)]->nameKey;
      const AStr cell = row->GetS(key);
      if (cell.find(text) == AStr::npos) continue;
      if (StrStartsWith(cell, u"<a[")) {
        // Only a caption that is the whole text is marked; the target stays as it is.
        if (cell.find(inLink) != AStr::npos) row->SetS(key, StrReplace(cell, inLink, markedInLink));
      } else {
        row->SetS(key, StrReplace(cell, text, marked));
      }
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
