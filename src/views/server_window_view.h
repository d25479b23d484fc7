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

class wxGridBagSizer;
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
  // The wx control that shows the model's control of that name (of an edit, the field shown
  // now: the masked or the plain one); null for a name the window does not show.
  wxWindow* WidgetOf(AStrView name) const;
  // True when a tray icon is shown for the window.
  bool HasTray() const { return tray_ != nullptr; }
  // The frame of the client window that "Client" opened; null before.
  wxFrame* ClientFrame() const { return clientFrame_.get(); }
  // Called once the model's window is closed for good.
  std::function<void()> OnClosed;

  // How the controls of a page stand (a line of the layout table).
  struct PageLine;

 private:
  struct Binding;
  class ScrolledPage;
  void BuildTop(wxWindow* parent, wxSizer* sizer);
  ScrolledPage* BuildPage(wxWindow* parent, AStrView pageName);
  wxWindow* BuildInnerPages(wxWindow* parent);
  // The page the user chooses in the notebook becomes the model page control's active page
  // (shown: the model's pages the notebook shows, in its order).
  void FollowPageChanges(wxNotebook* book, const char16_t* control, const std::vector<Page*>& shown);
  // Puts the controls of a line in the page's grid; true when the line grows with the page.
  bool PlaceLine(wxWindow* parent, wxGridBagSizer* grid, int line, const PageLine& pageLine);
  // Makes the wx controls that show a model control (an edit's caption unless captioned is
  // false); null for a name the model does not have.
  Binding* MakeBinding(wxWindow* parent, AStrView name, bool captioned = true);
  // Opens the window at its saved place and size, or at its first size, inside the work area.
  void PlaceOnScreen();
  // Tells the model where the window is and how large, for the settings file.
  void KeepBounds();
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
  std::map<Page*, ScrolledPage*> pageWindows_;
  wxStatusBar* status_ = nullptr;
  ModelTray* tray_ = nullptr;
  std::unique_ptr<wxNotificationMessage> balloon_;
  wxWeakRef<wxFrame> clientFrame_;
  bool refreshing_ = false;
  bool refreshPosted_ = false;
};

}  // namespace kovra
