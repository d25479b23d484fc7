// Reading and writing the lines of the server settings file.
#include "server/server_settings_file.h"

#include "runtime/case_mapping.h"
#include "runtime/paths.h"
#include "runtime/settings_text.h"
#include "runtime/text_helpers.h"

namespace kovra {

namespace {

bool IsOptionalKey(AStrView key) {
  for (const char16_t* optional : kSettingsOptionalKeys) {
    // Letter case counts here, unlike the lookup in Value.
    if (key == optional) return true;
  }
  return false;
}

// The text with every CR and LF written as a blank.
AStr OneLine(AStrView text) {
  AStr line(text);
  for (char16_t& c : line) {
    // Each character is replaced on its own, so CR LF becomes two blanks and the length stays the
    // same.
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  return line;
}

}  // namespace

SettingsDirectoryRow MakeSettingsDirectory(AStrView path, AStrView filter) {
  SettingsDirectoryRow row;
  row.path = NormalizeSeparators(path);
  // Taken from the normalized path, so a folder given with "\" yields its last element too.
  row.name = PathElementFromEnd(row.path, 0);
  row.filter = AStr(filter);
  return row;
}

AStr ServerSettingsFile::Value(AStrView key) const {
  for (const AStr& line : settingLines) {
    const size_t equals = line.find(u'=');
    // The length test keeps a key from matching a longer one: "CBDebug" has 7 characters, while
    // "CBDebug2=1" has its "=" at 8.
    if (equals == AStr::npos || equals != key.size()) continue;
    if (SameTextIgnoringCase(AStrView(line).substr(0, equals), key)) return line.substr(equals + 1);
  }
  return AStr();
}

ServerSettingsFile ParseServerSettings(StringList lines) {
  ServerSettingsFile file;
  StringList section;
  DeleteIniSection(lines, section, u"Dirs");
  for (const AStr& line : section) {
    AStr filter;
    const AStr path = SplitNameValue(line, filter);
    file.directories.push_back(path.empty() ? SettingsDirectoryRow{} : MakeSettingsDirectory(path, filter));
  }
  DeleteIniSection(lines, file.analyserLines, u"Cf");
  // Moved only after both sections are cut out; the host comment and "[Setting]" stay among these
  // lines.
  file.settingLines = std::move(lines);
  return file;
}

StringList ComposeServerSettings(AStrView host, const std::vector<std::pair<AStr, AStr>>& pairs,
                                 const std::vector<SettingsDirectoryRow>& directories,
                                 const StringList& analyserLines) {
  StringList lines;
  lines.push_back(u"//" + OneLine(host));
  lines.push_back(u"[Setting]");
  for (const auto& [key, value] : pairs) {
    // Nothing is lost by leaving the line out, since Value gives "" for a missing key.
    if (value.empty() && IsOptionalKey(key)) continue;
    lines.push_back(key + u"=" + OneLine(value));
  }
  if (!directories.empty()) {
    lines.push_back(u"[Dirs]");
    for (const SettingsDirectoryRow& row : directories) {
      lines.push_back(OneLine(row.path) + u"=" + OneLine(row.filter));
    }
  }
  if (!analyserLines.empty()) {
    lines.push_back(u"[Cf]");
    for (const AStr& line : analyserLines) lines.push_back(OneLine(line));
  }
  return lines;
}

bool ReadDecimalInteger(AStrView text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Empty text, blanks alone or a bare sign end here.
  if (i == text.size()) return false;
  int64_t number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    number = number * 10 + (text[i] - u'0');
    // Checking at every digit keeps the 64-bit number from overflowing, however long the text.
    // 2147483648 itself must pass, because "-2147483648" is valid.
    if (number > 2147483648LL) return false;
  }
  if (negative) number = -number;
  // Refuses "2147483648" without a minus sign.
  if (number > 2147483647LL) return false;
  // Set on success only; after a false return the caller's value is unchanged.
  value = static_cast<int32_t>(number);
  return true;
}

bool ReadCheckValue(AStrView text) {
  int32_t value = 0;
  // Unreadable or empty text counts as off; "-1" is on, "00" off.
  return ReadDecimalInteger(text, value) && value != 0;
}

}  // namespace kovra
