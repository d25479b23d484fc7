// wxWebView as the window's BrowserView: navigation, scripts, zoom and the engine's events.
#include "views/wx_browser_view.h"

#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "runtime/paths.h"
#include "views/wx_text.h"

namespace kovra {

namespace {

// Where the engine keeps, on its web view, the address of the last navigation that the user's own
// click or key started; wx's new-window event does not say whether the user started it.
constexpr char kUserGestureKey[] = "kovra-user-gesture-uri";

// Runs before every handler of the engine's "decide-policy" signal (wx's own one decides and
// stops the emission): notes whether a navigation or a request for a new window comes from the
// user.
gboolean NoteUserGesture(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count < 3) return TRUE;
  GObject* view = static_cast<GObject*>(g_value_get_object(&params[0]));
  gpointer decision = g_value_get_object(&params[1]);
  const auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&params[2]));
  if (view == nullptr || decision == nullptr) return TRUE;
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool gesture = action != nullptr && webkit_navigation_action_is_user_gesture(action);
  WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  g_object_set_data_full(view, kUserGestureKey, gesture && uri != nullptr ? g_strdup(uri) : nullptr, g_free);
  return TRUE;  // stay hooked
}

void HookUserGestures() {
  static bool hooked = false;
  if (hooked) return;
  // The signal exists once the class is made; the reference keeps it.
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  if (signal == 0) return;
  g_signal_add_emission_hook(signal, 0, NoteUserGesture, nullptr, nullptr);
  hooked = true;
}

}  // namespace

AStr JsonWrappedScript(AStrView script) {
  // The script travels as a JSON string literal into eval, so no text of it can end the wrapper.
  AStr literal = u"\"";
  for (const char16_t c : script) {
    if (c == u'"' || c == u'\\') {
      literal += u'\\';
      literal += c;
    } else if (c < 0x20 || c == 0x2028 || c == 0x2029) {
      static const char kHex[] = "0123456789abcdef";
      literal += u"\\u00";
      literal += static_cast<char16_t>(kHex[(c >> 4) & 15]);
      literal += static_cast<char16_t>(kHex[c & 15]);
    } else {
      literal += c;
    }
  }
  literal += u"\"";
  return u"(function(){var r = eval(" + literal + u"); var j = JSON.stringify(r); return j === undefined ? \"null\" : j;})()";
}

WxBrowserView::WxBrowserView(wxWindow* parent) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return;
  HookUserGestures();
  web_ = wxWebView::New(parent, wxID_ANY, "about:blank");
  if (web_ == nullptr) return;
  web_->Bind(wxEVT_WEBVIEW_NAVIGATING, &WxBrowserView::OnNavigating, this);
  web_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WxBrowserView::OnNewWindow, this);
  web_->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& event) {
    // Content of an earlier page arriving while our own load has not started yet says nothing
    // about the page the window is waiting for.
    if (!expectedSeen_) return;
    if (event.GetTarget().empty()) FireContentLoading();
  });
  web_->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
    if (event.GetTarget().empty()) FireNavigationCompleted(true);
  });
  web_->Bind(wxEVT_WEBVIEW_ERROR, [this](wxWebViewEvent& event) {
    if (event.GetTarget().empty()) FireNavigationCompleted(false);
  });
  web_->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [this](wxWebViewEvent& event) { FireTitleChanged(FromWx(event.GetString())); });
  web_->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [this](wxWebViewEvent& event) {
    FireScriptResult(event.IsError() ? AStr(u"null") : FromWx(event.GetString()));
  });
}

WxBrowserView::~WxBrowserView() {
  if (web_) web_->Destroy();
}

void WxBrowserView::OnNavigating(wxWebViewEvent& event) {
  // Frames inside the page are the page's own business.
  if (!event.GetTarget().empty()) return;
  const AStr uri = FromWx(event.GetURL());
  if (uri == u"about:blank") return;
  // The engine may ask more than once about a load we started ourselves; the window hears of it
  // once, or it would take the repeat for the user's own navigation.
  if (uri == expected_) {
    if (expectedSeen_) return;
    expectedSeen_ = true;
  }
  // A link or posted form the window answers itself is never loaded by the engine: a page-file
  // address with a question is no file to show, and the engine's own attempt would race the
  // window's load of the answer.
  if (FireNavigationStarting(uri)) event.Veto();
}

void WxBrowserView::OnNewWindow(wxWebViewEvent& event) {
  // The user started the request when the engine's last decision was a user's one for this
  // address; the note is used once.
  bool userAct = false;
  auto* view = static_cast<GObject*>(web_ != nullptr ? web_->GetNativeBackend() : nullptr);
  if (view != nullptr) {
    const auto* uri = static_cast<const char*>(g_object_get_data(view, kUserGestureKey));
    userAct = uri != nullptr && event.GetURL().utf8_string() == uri;
    g_object_set_data(view, kUserGestureKey, nullptr);
  }
  // The engine opens no window of its own; an unhandled request is simply dropped.
  FireNewWindowRequested(FromWx(event.GetURL()), userAct);
}

void WxBrowserView::Navigate(AStrView target) {
  if (web_ == nullptr) return;
  AStr address(target);
  if (IsAbsolutePath(address)) address = u"file://" + address;
  // Loaded after the current event returns: the model may call this from inside an event of
  // the engine.
  const wxString url = ToWx(address);
  expected_ = address;
  expectedSeen_ = false;
  wxWeakRef<wxWebView> web(web_);
  wxTheApp->CallAfter([web, url] {
    if (web) web->LoadURL(url);
  });
}

void WxBrowserView::ExecuteScript(AStrView script) {
  if (web_ == nullptr) return;
  // Queued like Navigate, so a script asked for after a navigation runs after that load began.
  const wxString wrapped = ToWx(JsonWrappedScript(script));
  wxWeakRef<wxWebView> web(web_);
  wxTheApp->CallAfter([web, wrapped] {
    if (web) web->RunScriptAsync(wrapped);
  });
}

void WxBrowserView::Stop() {
  if (web_ != nullptr) web_->Stop();
}

void WxBrowserView::SetZoom(double factor) {
  if (web_ != nullptr) web_->SetZoomFactor(static_cast<float>(factor));
}

}  // namespace kovra
