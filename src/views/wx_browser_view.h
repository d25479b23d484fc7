// The BrowserView of a window with a display: a wxWebView (WebKitGTK) whose events are passed on
// to the window model, and whose script results come back as JSON text. A request for a new
// window counts as the user's act only when the engine says the user's click or key started it.
#pragma once
#include <type_traits>

#include <wx/webview.h>
#include <wx/weakref.h>

#include "platform/browser_view.h"

namespace kovra {

class WxBrowserView : public BrowserView {
 public:
  // Makes the web view as a child of the parent. Created() tells whether the engine started.
  explicit WxBrowserView(wxWindow* parent);
  // The web view goes with its browser: its events are bound to this object.
  ~WxBrowserView() override;
  void Navigate(AStrView target) override;
  void ExecuteScript(AStrView script) override;
  void Stop() override;
  void SetZoom(double factor) override;

  wxWebView* Web() const { return web_.get(); }
  bool Created() const { return web_ != nullptr; }
  // Tells the model how creation went (after the model bound its handlers).
  void ReportCreation() { FireCreated(Created()); }

 private:
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  wxWeakRef<wxWebView> web_;  // null once its frame destroyed it
  AStr expected_;              // the address of our own last load
  bool expectedSeen_ = true;   // its navigation was passed on (none is awaited at first)
};

// The text of a script that gives the JSON text of the script's completion value.
AStr JsonWrappedScript(AStrView script);

}  // namespace kovra
