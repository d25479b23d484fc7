// A text of count lines "line 1" .. "line <count>", each ended by CR LF: file contents long
// enough to be cut into pieces.
#pragma once
#include <string>

namespace kovra::testing {

inline std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace kovra::testing
