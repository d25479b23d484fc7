// The checks page of the module: the error table of the variant's analyser with a string search
// over it, or the errors grouped by their text, each group a link back to the searched table;
// and the full kind names of the short register kinds of a question path.
#include "analyser/class_rmt.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/table_operations.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {
constexpr char16_t kErrorColumns[] =
    u"Type,Name,Location,Variable,Error,String,LineNumber,CountErrors,MomentDiscovery";
}  // namespace

AStr TSearchByFilesConfigurationsModule::CheckModulesPage(AStr& answerText, ValueTable* errors) {
  TWebContext& c = *Context;
  // An analyser that never checked anything has no error table: an empty one is shown.
  ValueTable* none = errors == nullptr ? NewValueTable(kErrorColumns) : nullptr;
  if (errors == nullptr) errors = none;
  const int64_t count = errors->RowCount();
  c.PageTitle = u"Checking modules " + NumberInParentheses(count);
  c.AnswerText = u"Checking modules - " + VariantName + u" (total errors " + IntToString(count) + u")";
  if (Analyser != nullptr && Analyser->NewErrorCount > 0) {
    AddFormElement(c, c.RootFormRow, u"Decoration", u"",
                   u"Title=New bugs found== " + IntToString(Analyser->NewErrorCount));
  }
  AddCommand(c, u"Reread\u0421hanges", u"", u"");
  if (Analyser != nullptr && Analyser->CatalgModulesConfiguration.empty()) {
    AddCommand(c, u"RereadAgain", u"", u"");
  }

  ValueTable* table = nullptr;
  if (c.CurrrentView == u"CheckModulesGroup") {
    table = errors->Copy(u"Error,CountErrors");
    GroupRows(table, u"Error", u"CountErrors");
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const AStr error = row->GetSByName(u"Error");
      // The link carries the error text itself: its brackets and the characters that would
      // end the parameter are written as codes the browser reads back.
      row->SetSByName(u"Error", DataLink(u"SAC." + VariantName + u"&view=CheckModules&findstr=" +
                                             QuestionValueText(error),
                                         error));
    }
  } else {
    ValueTreeRow* search =
        AddFormElement(c, c.RootFormRow, u"Group", u"StringSearch", u"Grouping=Horizontal");
    AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
    AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");
    if (FindString.empty()) {
      table = LinkCheckErrorRows(errors);
    } else {
      ValueTable* rows = CheckErrorRows(u"", u"", u"", FindString);
      if (rows != nullptr) {
        table = LinkCheckErrorRows(rows);
        DeleteObject1C(rows);
      } else {
        table = errors->NewTableOfColumns(u"");
      }
      c.PageTitle = FindString + NumberInParentheses(table->RowCount());
    }
    DeleteColumnsByNames(table, u"CountErrors");
  }
  AddOwnedTable(c, c.RootFormRow, u"TableCheckModules", u"WithoutMarked=1", table, u"", u"");
  DeleteObject1C(none);
  answerText = c.AnswerText;
  return answerText;
}

AStr FullKindName(AStrView kind) {
  if (kind == u"Information") return u"InformationRegister";
  if (kind == u"Accumulation") return u"AccumulationRegister";
  if (kind == u"Accounting") return u"AccountingRegister";
  return AStr(kind);
}

}  // namespace kovra
