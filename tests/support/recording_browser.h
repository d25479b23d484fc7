// A browser view for tests: records what the window asked of it (navigations, scripts, zoom,
// stops) and lets the test fire the engine's events by hand.
#pragma once
#include <vector>

#include "platform/browser_view.h"

namespace kovra::testing {

class RecordingBrowser : public BrowserView {
 public:
  void Navigate(AStrView target) override { navigations.emplace_back(target); }
  void ExecuteScript(AStrView script) override { scripts.emplace_back(script); }
  void Stop() override { ++stops; }
  void SetZoom(double factor) override { zooms.push_back(factor); }

  AStr LastNavigation() const { return navigations.empty() ? AStr() : navigations.back(); }

  std::vector<AStr> navigations;
  std::vector<AStr> scripts;
  std::vector<double> zooms;
  int stops = 0;
};

}  // namespace kovra::testing
