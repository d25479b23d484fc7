// The built-in web module "SettingForms": a login's own settings of the list form of one object
// kind — which items it shows, in which order, and (for administrators) which are accessible.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

class TSettingForms {
 public:
  // Answers one question of the settings tab. The result (also written to result) is the page
  // title; the empty text makes the dispatcher answer the list (or the object form) itself.
  // "Login not found" when the question's login has no row.
  AStr HandleQuestion(AStr& result, TWebContext& context);

  // The settings page of the list form of kind.name; the empty text when the list itself is to
  // be answered ("GenerateByDefault", "List").
  AStr BuildListFormSettingsPage(AStrView kind, AStrView name, AStrView form);
  // Applies the question's action ("Up", "Down", "Swap", ...) to the loaded table; 1.
  int ApplyFormAction(ValueTable* table, AStrView kind, AStrView name, AStrView form);

 private:
  // Writes the marks of a page ("Visible" or "Accessibility") into its flag column and saves the
  // table. Accessibility marks count only for an administrator's own question, and no row the
  // login may not reach becomes visible.
  void ApplyPageMarks(ValueTable* table, AStrView page, AStrView kind, AStrView name,
                      AStrView form);

  TWebContext* context_ = nullptr;
  AStr login_;
  ValueTreeRow* loginRow_ = nullptr;  // row of TableLogins; not owned
};

}  // namespace kovra
