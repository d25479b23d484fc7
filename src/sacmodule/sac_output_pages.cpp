// The common functions page (how the export functions of the marked common modules are used
// across the configuration) and the output fields page (which extra properties the "Modules"
// page of a kind shows, kept per login).
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/common_function_checks.h"
#include "pages/command_catalogue.h"
#include "runtime/array_strings.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/value_array.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/page_helpers.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// The three count columns, their display columns and titles.
struct CountColumn {
  // Name of the numeric cell in the analyser's row; the page reads the count from it and adds it
  // to the column's sum.
  const char16_t* count;
  // Column that receives the count as a link. It stays unset when the count is zero or below, and
  // the form child of the same name gets the title.
  const char16_t* shown;
  // The column's sum in parentheses is appended to this text, so the title has to remain its last
  // property.
  const char16_t* title;
};
// The position here is the index k shared with the sums and targets arrays in
// CommonFunctionsUsePage, so reordering these rows means reordering the targets there too.
constexpr CountColumn kCountColumns[] = {
    {u"Used", u"StrUsed", u";Title=Count calls"},
    {u"UsedAsWord", u"StrUsedAsWord", u";Title=Count occurrences word"},
    {u"CountRepeatDefinition", u"StrCountRepetitionsDefinitions", u";Title=Repeats definition"},
};

}  // namespace

// Picks the modules, runs the check over them, then copies the resulting rows into a table whose
// counts and names are links. On failure the message goes out through answerText; on success
// answerText is emptied and the context's AnswerText is returned.
AStr TSearchByFilesConfigurationsModule::CommonFunctionsUsePage(AStr& answerText,
                                                                const QuestionParts& parts) {
  TWebContext& c = *Context;
  AddCommand(c, u"Close", u"", u"");
  ArrayStrings* modules = NewArrayStrings();
  if (parts.size() == 4 && parts[3] == u"OrdinaryApplicationModule") {
    modules->Add(parts[3]);
  } else {
    StringList marked = c.ListMarkedRows(u"TableModules");
    // Marks in the metadata table count only when nothing is marked in the modules table; the two
    // lists are never merged.
    if (marked.empty()) marked = c.ListMarkedRows(u"TableMetadata");
    for (const AStr& name : marked) modules->Add(name);
  }
  if (modules->Count() == 0 || Analyser == nullptr) {
    FreeArrayStrings(modules);
    answerText = u"No marked elements";
    return answerText;
  }
  // Must run before TableCommonFunctions is read below, and the module list can be freed only once
  // it has returned.
  CheckCommonFunctions(*Analyser, false, kCountingMode, modules);
  FreeArrayStrings(modules);

  ValueTable* table = NewValueTable(
      u"Module,Type,Function,Used,UsedAsWord,CountRepeatDefinition,StrUsed,StrUsedAsWord,"
      u"StrCountRepetitionsDefinitions");
  int64_t sums[3] = {0, 0, 0};
  const ValueTable* functions = Analyser->TableCommonFunctions;
  for (int64_t i = 0; functions != nullptr && i < functions->RowCount(); ++i) {
    const ValueTreeRow* source = (*functions->rows)[static_cast<size_t>(i)];
    ValueTreeRow* row = AppendTableRow(table);
    // The copy brings the raw names and counts over. The Module and Function cells are later
    // overwritten with links, which is why the names are read from source and not from row.
    row->CopyCellsFrom(source);
    const AStr module = source->GetSByName(u"Module");
    const AStr function = source->GetSByName(u"Function");
    const bool global = source->GetLByName(u"Global") == 1;
    // One search per count column, in the order of kCountColumns. For module Sales, type Function
    // and name Total these look for "Sales.Total", "Total" and "Function Total"; if the module is
    // global the first one is also just "Total", because such calls carry no module name.
    const AStr targets[3] = {
        LinkPrefix + u"&findstr=" + (global ? function : module + u"." + function),
        LinkPrefix + u"&findstr=" + function,
        LinkPrefix + u"&findstr=" + source->GetSByName(u"Type") + u" " + function,
    };
    for (int k = 0; k < 3; ++k) {
      const int64_t count = source->GetLByName(kCountColumns[k].count);
      if (count <= 0) continue;
      sums[k] += count;
      row->SetSByName(kCountColumns[k].shown, DataLink(targets[k], IntToAStr(count)));
    }
    row->SetSByName(u"Function",
                    DataLink(LinkPrefix + u"CommonModule." + module + u".Functions." + function, function));
    row->SetSByName(u"Module", DataLink(LinkPrefix + u"CommonModule." + module, module));
  }
  ValueTreeRow* element =
      AddOwnedTable(c, c.RootFormRow, u"TableCommonFunctions", u"WithoutMarked=1", table, u"",
                    u"Type,Used,UsedAsWord,CountRepeatDefinition");
  // The sums are complete only after the row loop, so the titles are extended here: counts of 3, 0
  // and 5 put 8 behind the title.
  for (int k = 0; k < 3; ++k) {
    AppendElementProperties(FindFormChild(element, kCountColumns[k].shown),
                            AStr(kCountColumns[k].title) + NumberInParentheses(sums[k]));
  }
  c.AnswerText = u"Using export functions of common modules";
  answerText.clear();
  return c.AnswerText;
}

// Serves both display and saving. The Apply action stores the marked names as a comma-separated
// setting under "Module", ModuleName and the question; otherwise the page lists the property names
// of the kind's objects and marks those found in that setting.
AStr TSearchByFilesConfigurationsModule::OutputFieldsPage(AStr& answerText,
                                                          const QuestionParts& parts) {
  TWebContext& c = *Context;
  const AStr kind = parts.size() > 2 ? parts[2] : AStr();
  if (c.CurrentActions == u"Apply") {
    ValueTable* fields = NewValueTable(u"Marked,Name,Description");
    ApplyMarksToTable(c.CurrentTabProperties, fields, u"TableOutputFields", u"Name", u"Marked", 1,
                      false, false);
    AStr text;
    for (int64_t i = 0; i < fields->RowCount(); ++i) {
      // Each name is followed by a comma, so Code and Owner give "Code,Owner,". With no rows the
      // text is empty, which the display path treats the same as having no stored setting.
      text += (*fields->rows)[static_cast<size_t>(i)]->GetSByName(u"Name") + u",";
    }
    DeleteObject1C(fields);
    c.SetVariantSetting(u"Module", ModuleName, c.Question, text, u"");
    c.CurrrentView.clear();
    // With the action cleared, a further call takes the display path and does not save again.
    c.CurrentActions.clear();
    answerText.clear();
    return AStr();
  }
  const AStr title = KindToCollectionName(kind);
  c.PageTitle = title;
  c.AnswerText = (parts.size() > 1 ? parts[1] : AStr()) + u" - " + title;
  answerText = u"Select additional fields to display on the 'Modules' page':";
  const ValueTreeRow* kindRow =
      Analyser == nullptr ? nullptr : FindKindRow(Analyser->TableConfiguration, kind);
  // An unknown kind or an absent analyser ends with the prompt alone, without table or commands.
  if (kindRow == nullptr) return answerText;
  const auto* objects = static_cast<const ValueTable*>(kindRow->GetVByName(u"VT"));
  ValueTable* fields = NewValueTable(u"Marked,Name,Description");
  if (objects != nullptr) {
    Array* names = CollectPropertyNames(objects, u"TablePropertiesAttributes,UniqueWords,Name");
    const ValueTreeRow* setting = c.FindVariantSetting(u"Module", ModuleName, c.Question);
    const AStr kept = setting == nullptr ? AStr() : setting->GetSByName(u"Text");
    Array* chosen = StrSplitToArray(kept, u",", false);
    for (int64_t i = 0; i < names->values.count; ++i) {
      const AStr name = Type64ToStr(names->values.items[i]);
      ValueTreeRow* row = AppendTableRow(fields);
      row->SetSByName(u"Name", name);
      row->SetSByName(u"Description", PresentationFromName(name));
      row->SetLByName(u"Marked", ArrayHasText(chosen, name) ? 1 : 0);
    }
    FreeArray(chosen);
    FreeArray(names);
  }
  // Name and Description are the displayed columns, so the state of Marked has to travel as row
  // marks, under the same table name and key column that the Apply branch reads.
  c.MarkRowsFromColumn(fields, u"TableOutputFields", u"Name", u"Marked");
  AddOwnedTable(c, c.RootFormRow, u"TableOutputFields", u"WithoutHeader=1;ColumnUI=Name", fields,
                u"Name,Description", u"");
  AddCommand(c, u"Apply", u"", u"");
  AddCommand(c, u"Cancel", u"", u"");
  return answerText;
}

}  // namespace kovra
