// The texts of the message log's lines after their time stamps, for tests that compare them.
#pragma once
#include <string>
#include <vector>

#include "runtime/astr.h"
#include "runtime/message_log.h"

namespace kovra::testing {

inline std::vector<std::string> LoggedTexts() {
  std::vector<std::string> texts;
  for (int64_t i = 0; i < LogCount(); ++i) {
    const std::string line = AStrToUtf8(LogLine(i));
    const size_t at = line.find(") - ");
    texts.push_back(at == std::string::npos ? line : line.substr(at + 4));
  }
  return texts;
}

}  // namespace kovra::testing
