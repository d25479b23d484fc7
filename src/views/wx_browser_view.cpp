// wxWebView as the window's BrowserView: navigation, scripts, zoom and the engine's events.
#include "views/wx_browser_view.h"

#include <wx/app.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "runtime/paths.h"

namespace kovra {

namespace {

wxString ToWx(AStrView text) { return wxString::FromUTF8(AStrToUtf8(text)); }
AStr FromWx(const wxString& text) { return Utf8ToAStr(text.utf8_string()); }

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
  FireNavigationStarting(uri);
}

void WxBrowserView::OnNewWindow(wxWebViewEvent& event) {
  const bool userAct = event.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER;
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
