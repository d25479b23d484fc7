// The BrowserView of a window with a display: a wxWebView (WebKitGTK) whose events are passed on
// to the window model, and whose script results come back as JSON text.
#pragma once
#include "platform/browser_view.h"

class wxWebView;
class wxWindow;
class wxWebViewEvent;

namespace kovra {

class WxBrowserView : public BrowserView {
 public:
  // Makes the web view as a child of the parent. Created() tells whether the engine started.
  explicit WxBrowserView(wxWindow* parent);
  void Navigate(AStrView target) override;
  void ExecuteScript(AStrView script) override;
  void Stop() override;
  void SetZoom(double factor) override;

  wxWebView* Web() const { return web_; }
  bool Created() const { return web_ != nullptr; }
  // Tells the model how creation went (after the model bound its handlers).
  void ReportCreation() { FireCreated(Created()); }

 private:
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  wxWebView* web_ = nullptr;
  AStr expected_;              // the address of our own last load
  bool expectedSeen_ = true;   // its navigation was passed on (none is awaited at first)
};

// The text of a script that gives the JSON text of the script's completion value.
AStr JsonWrappedScript(AStrView script);

}  // namespace kovra
