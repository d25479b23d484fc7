// The template page of the search-and-check module: a text template as preformatted text, a
// spreadsheet template as a table, any other kind by its kind alone. Template texts are data
// (often markup themselves), so they are shown escaped, with the search text marked.
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/web_context.h"
#include "words/row_cells.h"
#include "words/word_properties.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// The text escaped for element content, each occurrence of the search text marked.
AStr EscapedWithMarks(AStrView text, AStrView search) {
  return EscapeMarkingOccurrences(text, search, u"<cd1cy>", u"</span>", EscapeContentText);
}

}  // namespace

AStr TSearchByFilesConfigurationsModule::TemplatePage(AStr& answerText, const QuestionParts& parts) {
  TWebContext& c = *Context;
  answerText = JoinStrings(parts, u" - ");
  // 1.
  if (parts.size() < 6 || Analyser == nullptr) return answerText;
  ClassRMT& a = *Analyser;
  const ValueTreeRow* row = GetModule(a, parts[2], parts[3] + u"." + parts[4] + u"." + parts[5]);
  if (row == nullptr) return answerText;

  // 2.
  c.PageTitle = row->GetS(names::Name);
  const AStr type = a.GetFromPropertyStructureString(row, u"TemplateType");
  const Array* words = ArrayInCell(row, names::TextWords);

  if (type == u"TextDocument") {
    // 3.
    const AStr text = EscapedWithMarks(WordsToString(a, words), FindString);
    c.SetTabPropertyValue(u"СодержимоеМакета", u"HTML", u"<br><cd1cb><pre>" + text + u"</pre></span>");
    AddFormElement(c, c.RootFormRow, u"Field", u"СодержимоеМакета",
                   u"Kind=ТекстPre;WidthColumn=100;Title=_");
  } else if (type == u"SpreadsheetDocument") {
    // 4. Cells are data: escaped before the search text is marked in them.
    ValueTable* table = TableFromWords(a, words);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* cells = (*table->rows)[static_cast<size_t>(i)];
      for (int64_t k = 0; k < table->ColumnCount(); ++k) {
        const Type64 key = (*table->Cols)[static_cast<size_t>(k)]->nameKey;
        cells->SetS(key, EscapeMarkupText(cells->GetS(key)));
      }
    }
    if (!FindString.empty()) HighlightSearchTextInTable(table);
    AddOwnedTable(c, c.RootFormRow, u"Table", u"WithoutMarked=1", table, u"", u"");
  } else {
    // 5.
    AddFormElement(c, c.RootFormRow, u"Decoration", u"",
                   u"Title=TemplateType: " + EscapeTitleValue(EscapeMarkupText(type)));
  }

  // 6.
  if (!type.empty()) answerText += u" (" + type + u")";
  return answerText;
}

}  // namespace kovra
