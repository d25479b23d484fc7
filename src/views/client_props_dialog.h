// The base properties dialog on the screen: a modal wxDialog that shows a TFormClientProps model
// (the base fields with the masked password, or a tab's read-only properties) and hands the
// user's OK, Cancellation, "Show password" and "..." back to the model, which checks the fields
// and sets the result.
#pragma once
#include <wx/dialog.h>

#include "client/form_client_props.h"

class wxButton;
class wxCheckBox;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

namespace kovra {

class ClientPropsDialog : public wxDialog {
 public:
  explicit ClientPropsDialog(TFormClientProps& model);

  // Shows the dialog until the model's result is set; gives that result (Cancel when the dialog
  // was closed by its close box).
  DialogResult Run();

 private:
  // Copies what the user typed into the model's fields.
  void StoreFields();
  // Shows the model's fields, captions, visibility and the check's message.
  void ShowModel();
  // Passes a click to the model and ends the dialog once the model has a result.
  void ClickModel(Button& button);
  void EndWithModelResult();

  TFormClientProps& model_;
  unsigned long screenFrame_ = 0;  // the X window framing the dialog as it ended (0 none known)
  wxStaticText* heading_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
  wxPanel* bases_ = nullptr;
  wxTextCtrl* caption_ = nullptr;
  wxTextCtrl* address_ = nullptr;
  wxTextCtrl* login_ = nullptr;
  wxTextCtrl* password_ = nullptr;       // masked
  wxTextCtrl* passwordShown_ = nullptr;  // the same text, plain, while "Show password" is checked
  wxCheckBox* showPassword_ = nullptr;
  wxCheckBox* compression_ = nullptr;
  wxTextCtrl* keyFile_ = nullptr;
  wxButton* keyFileSelect_ = nullptr;
  wxStaticText* error_ = nullptr;
  wxPanel* pars_ = nullptr;
  wxTextCtrl* props_ = nullptr;
  wxTextCtrl* parameters_ = nullptr;
};

}  // namespace kovra
