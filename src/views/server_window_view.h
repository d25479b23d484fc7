// The server window on the screen: a wxFrame that shows a TFormKovra model (top panel, pages,
// inner database pages, lists, status bar), a tray icon when the desktop has a tray, balloons as
// desktop notifications, and passes what the user does back to the model.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "server/form_kovra.h"

class wxNotebook;
class wxNotificationMessage;
class wxStatusBar;

namespace kovra {

class ModelTray;

class ServerWindowView : public wxFrame {
 public:
  // Makes the model over the loop and the frame that shows it.
  ServerWindowView(EventLoop& loop, ServerWindowOptions options = {});
  ~ServerWindowView() override;

  TFormKovra& Model() { return *model_; }
  // Shows every control of the model as it is now.
  void ShowModel();
  // True when a tray icon is shown for the window.
  bool HasTray() const { return tray_ != nullptr; }
  // The frame of the client window that "Client" opened; null before.
  wxFrame* ClientFrame() const { return clientFrame_.get(); }
  // Called once the model's window is closed for good.
  std::function<void()> OnClosed;

 private:
  struct Binding;
  void BuildTop(wxWindow* parent, wxSizer* sizer);
  wxWindow* BuildPage(wxWindow* parent, AStrView pageName);
  void AddControl(wxWindow* parent, wxSizer* sizer, AStrView name);
  void ShowBinding(Binding& binding);
  void ObserveModel();
  void OnClose(wxCloseEvent& event);
  // Frees the client window's frame, before the model frees the client window it shows.
  void FreeClientFrame();

  std::unique_ptr<TFormKovra> model_;
  // False from the start of the destructor: handlers of widgets that fire while the frame's
  // children are destroyed leave the freed model alone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::unique_ptr<Binding>> bindings_;
  wxNotebook* pages_ = nullptr;
  wxNotebook* innerPages_ = nullptr;
  std::vector<Page*> shownPages_;
  std::vector<Page*> shownInner_;
  std::map<Page*, wxWindow*> pageWindows_;
  wxStatusBar* status_ = nullptr;
  ModelTray* tray_ = nullptr;
  std::unique_ptr<wxNotificationMessage> balloon_;
  wxWeakRef<wxFrame> clientFrame_;
  bool refreshing_ = false;
  bool refreshPosted_ = false;
};

}  // namespace kovra
