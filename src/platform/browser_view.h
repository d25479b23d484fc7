// The embedded web view of a window as a model: what the window asks of it (navigate, run a
// script, stop, zoom) and what it tells the window (navigation starting, a request for a new
// window, navigation completed, process failed, title changed, a script's result as JSON text,
// content loading, creation completed). A view binds it to a real web engine; tests use a
// recording fake.
#pragma once
#include <functional>

#include "runtime/astr.h"

namespace kovra {

class BrowserView {
 public:
  virtual ~BrowserView() = default;

  // A file path (an absolute path, or a "file://" address) or a web address.
  virtual void Navigate(AStrView target) = 0;
  // Runs the script in the shown page; its result arrives through OnScriptResult as JSON text.
  virtual void ExecuteScript(AStrView script) = 0;
  virtual void Stop() = 0;
  // 1.0 is the normal size.
  virtual void SetZoom(double factor) = 0;

  // ---- Events, fired by the engine (or a test) on the window thread ----
  // A navigation of the shown page starts (a link, a posted form, a redirect, our own Navigate).
  // Set cancel when the window takes the navigation over: the engine then never goes there.
  std::function<void(AStrView uri, bool& cancel)> OnNavigationStarting;
  // The page asks for a new window. userAct: a click or key of the user started it (not the
  // page's own script or a redirect). Set handled to keep the engine from opening a window.
  std::function<void(AStrView uri, bool userAct, bool& handled)> OnNewWindowRequested;
  std::function<void(bool success)> OnNavigationCompleted;
  std::function<void()> OnProcessFailed;
  std::function<void(AStrView title)> OnTitleChanged;
  std::function<void(AStrView json)> OnScriptResult;
  std::function<void()> OnContentLoading;
  std::function<void(bool success)> OnCreated;

  // Helpers through which an engine fires the events (each does nothing without a handler).
  // True when the window took the navigation over and the engine must not go there.
  bool FireNavigationStarting(AStrView uri) {
    bool cancel = false;
    if (OnNavigationStarting) OnNavigationStarting(uri, cancel);
    return cancel;
  }
  bool FireNewWindowRequested(AStrView uri, bool userAct) {
    bool handled = false;
    if (OnNewWindowRequested) OnNewWindowRequested(uri, userAct, handled);
    return handled;
  }
  void FireNavigationCompleted(bool success) {
    if (OnNavigationCompleted) OnNavigationCompleted(success);
  }
  void FireProcessFailed() {
    if (OnProcessFailed) OnProcessFailed();
  }
  void FireTitleChanged(AStrView title) {
    if (OnTitleChanged) OnTitleChanged(title);
  }
  void FireScriptResult(AStrView json) {
    if (OnScriptResult) OnScriptResult(json);
  }
  void FireContentLoading() {
    if (OnContentLoading) OnContentLoading();
  }
  void FireCreated(bool success) {
    if (OnCreated) OnCreated(success);
  }
};

// A browser that shows nothing: the window of a program without a display.
class NullBrowserView : public BrowserView {
 public:
  void Navigate(AStrView) override {}
  void ExecuteScript(AStrView) override {}
  void Stop() override {}
  void SetZoom(double) override {}
};

}  // namespace kovra
