// The built-in module runner and the served base's forwarders to the interpreter.
#include "datasource/module_runner.h"

#include <memory>

#include "datasource/data_base_server.h"
#include "runtime/builtins_strings.h"
#include "sacmodule/sac_module.h"
#include "script/script_module.h"
#include "script/service_tables.h"
#include "users/setting_forms.h"
#include "users/setting_logins.h"
#include "web/form_tree.h"
#include "web/web_context.h"

namespace kovra {

// Runs one built-in web module for a question and gives the rest of the program access to the
// interpreter of the served base. The module is picked by exact name, lives only for its branch,
// and works on the context it is given; the page is finished after it, also when the name is
// unknown. The forwarders ask GetScriptInterpreter at each call and keep no pointer, so they do
// without a result when no base is served. SetAdministratorOff works on the current web context
// instead of the interpreter.
AStr RunBuiltInModule(TWebContext& context, AStrView moduleName) {
  // Set before the module runs, because the module receives the same context afterwards and may
  // still change it.
  context.AnswerText = PresentationFromName(moduleName);
  AStr result;
  AStr text;
  if (moduleName == u"SettingLogins") {
    auto module = std::make_unique<TSettingLogins>();
    result = module->HandleQuestion(text, context);
  } else if (moduleName == u"SettingForms") {
    auto module = std::make_unique<TSettingForms>();
    result = module->HandleQuestion(text, context);
  } else if (moduleName == u"SearchByFilesConfigurations") {
    auto module = std::make_unique<TSearchByFilesConfigurationsModule>();
    result = module->Answer(context);
  } else if (moduleName == u"Script") {
    auto module = std::make_unique<TScriptModule>();
    result = module->Answer(context);
  } else {
    result = u"External module not found " + AStr(moduleName);
  }
  FinishFormPage(context, u"", u"", u"");
  return result;
}

TScriptInterpreter* GetScriptInterpreter() {
  return ServedBase == nullptr ? nullptr : ServedBase->GetScriptInterpreter();
}

void CallServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind, AStrView name,
                      Array* columns, Structure* request, ValueTable* filters) {
  if (TScriptInterpreter* interpreter = GetScriptInterpreter()) {
    interpreter->GetServiceTable(result, tabTable, kind, name, columns, request, filters);
  }
}

void CallFormContent(ValueTable* table, const ValueTreeRow* subsystemRow, int level) {
  if (TScriptInterpreter* interpreter = GetScriptInterpreter()) {
    interpreter->FillSubsystemContent(table, subsystemRow, level);
  } else if (table->ColumnCount() == 0) {
    // Without an interpreter the table still gets its columns, so a caller can read them by name
    // and finds no rows.
    table->AddMissingColumns(u"Type,Name,Presentation");
  }
}

void SetAdministratorOff(int flag) {
  TWebContext* context = CurrentWebContext;
  if (context == nullptr || context->TableLogins == nullptr) return;
  ValueTable* logins = context->TableLogins;
  for (int64_t i = 0; i < logins->RowCount(); ++i) {
    ValueTreeRow* row = (*logins->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Description") == u"Administrator") {
      // Flag 1 writes "0" and any other value writes "1", in each row whose Description matches,
      // since the loop does not stop at the first.
      row->SetSByName(u"Includ", flag == 1 ? u"0" : u"1");
    }
  }
}

void EmptyTableStub(const ValueTable* /*table*/, AStrView /*text*/) {}

void MetadataStub() {}

}  // namespace kovra
