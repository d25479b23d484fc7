// Window bounds as settings texts, kept on the fixed screen.
#include "runtime/window_bounds.h"

#include <climits>
#include <vector>

#include "runtime/text_helpers.h"

namespace kovra {

// Converts window bounds to one settings text and back; restoring parses the parts one by one into
// the caller's window, then checks the resulting left edge against ScreenWidth.
int ScreenWidth = 1920;

namespace {

constexpr char16_t kMaximized[] = u"wsMaximized";
constexpr int kLeftMargin = 10;

// Reads an optionally signed decimal whole number that fits an int; false for anything else.
bool ReadWholeNumber(AStrView text, int& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return false;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = n * 10 + (text[i] - u'0');
    // Checked per digit, so n cannot overflow however long the text is. The extra one admits
    // 2147483648, which is valid only once negated to INT_MIN.
    if (n > static_cast<int64_t>(INT_MAX) + 1) return false;
  }
  if (negative) n = -n;
  if (n > INT_MAX || n < INT_MIN) return false;
  out = static_cast<int>(n);
  return true;
}

}  // namespace

AStr FormBoundsToString(const WindowBounds& window) {
  if (window.maximized) return kMaximized;
  return IntToAStr(window.left) + u"," + IntToAStr(window.top) + u"," + IntToAStr(window.width) + u"," +
         IntToAStr(window.height);
}

void RestoreFormBounds(AStrView text, WindowBounds& window) {
  if (ScreenWidth <= 0 || text.empty()) return;
  if (text == kMaximized) {
    window.maximized = true;
    return;
  }
  std::vector<AStr> parts;
  // Empty parts are kept so later numbers stay in position: "5,,300,200" still gives four parts,
  // and only top is left unchanged.
  if (SplitToListKeepEmpty(text, u",", parts) >= 4) {
    ReadWholeNumber(parts[0], window.left);
    ReadWholeNumber(parts[1], window.top);
    ReadWholeNumber(parts[2], window.width);
    ReadWholeNumber(parts[3], window.height);
  }
  // Added in 64 bits because the sum may exceed an int. Left 1500 with width 600 ends at 2100,
  // past 1920, so left becomes 10.
  if (window.left < 0 || static_cast<int64_t>(window.left) + window.width > ScreenWidth) window.left = kLeftMargin;
}

}  // namespace kovra
