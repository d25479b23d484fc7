// Debian's Chromium started headless on one address for a browser test, as root and without a
// display: its own process group, a fresh empty profile folder, no network of its own (no
// background requests, updates or sync). The destructor ends the whole group and removes the
// profile.
#pragma once
#include <sys/types.h>

#include <string>

namespace kovra::testing {

class HeadlessBrowser {
 public:
  // The path of the chromium program found on PATH ("chromium", then "chromium-browser"); ""
  // when there is none.
  static std::string FindChromium();

  // Starts the browser on the address; Started() and Error() tell how that went.
  explicit HeadlessBrowser(const std::string& url);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Error() const { return error_; }
  // True while the browser process has not ended.
  bool Running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string profile_;
  std::string error_;
};

}  // namespace kovra::testing
