// Waiting in the views' tests until the client window shows the page of its selected tab.
#pragma once
#include <wx/webview.h>

#include <string>

#include "client/form_client.h"
#include "screen_capture.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"

namespace kovra::testing {

// True once the selected tab's page is loaded and the window takes input again.
inline bool ClientPageShown(ClientWindowView& view) {
  TFormClient& model = view.Model();
  wxWebView* web = view.Browser().Web();
  return PumpUntil(
             [&] {
               const TreeNode* node = model.TreeViewTabs.Selected();
               return node != nullptr && model.ShownNode == node && model.NavigationState == 1 && !web->IsBusy() &&
                      web->GetCurrentURL().utf8_string().find(".html") != std::string::npos;
             },
             30000) &&
         (Pump(400), true);
}

}  // namespace kovra::testing
