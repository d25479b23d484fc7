// Fuzz target: the reader of the server settings file. The bytes are decoded as the window reads
// the file (a byte order mark, else strict UTF-8, else code page 1251) and taken apart into the
// setting lines, the "[Dirs]" rows and the "[Cf]" lines. Every value, row and line stays one line;
// a row's name is the last element of its path; the numbers and the window bounds read without
// a fault; and what is read, written again and read back is the same.
#include "runtime/text_files.h"
#include "runtime/window_bounds.h"
#include "runtime/paths.h"
#include "server/server_settings_file.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

bool OneLine(AStrView text) { return text.find_first_of(u"\r\n") == AStrView::npos; }

// Every key the window reads, with its value.
std::vector<std::pair<AStr, AStr>> AllValues(const ServerSettingsFile& file) {
  std::vector<std::pair<AStr, AStr>> pairs;
  pairs.emplace_back(u"FormBounds", file.Value(u"FormBounds"));
  for (const char16_t* key : kSettingsEditKeys) pairs.emplace_back(key, file.Value(key));
  for (const char16_t* key : kSettingsCheckWriteOrder) pairs.emplace_back(key, file.Value(key));
  pairs.emplace_back(u"CBTypeBase", file.Value(u"CBTypeBase"));
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  AStr text;
  AStr error;
  TextEncoding found = TextEncoding::Utf8;
  if (!DecodeTextBytes(bytes, TextEncoding::Utf8, text, found, error)) {
    fuzz::Check(DecodeTextBytes(bytes, TextEncoding::Cp1251, text, found, error), "code page 1251 reads any bytes");
  }
  StringList lines;
  SetStringListText(lines, text);
  const size_t lineCount = lines.size();

  const ServerSettingsFile file = ParseServerSettings(lines);
  fuzz::Check(file.settingLines.size() + file.directories.size() + file.analyserLines.size() <= lineCount,
              "no line is made up");
  for (const SettingsDirectoryRow& row : file.directories) {
    fuzz::Check(OneLine(row.path) && OneLine(row.filter), "a row stays one line", row.path);
    fuzz::Check(row.path.find(u'\\') == AStr::npos, "a row's path has \"/\" separators", row.path);
    fuzz::Check(row.name == PathElementFromEnd(row.path, 0), "a row's name is its path's last element", row.path);
    fuzz::Check(!row.path.empty() || row.filter.empty(), "a row without a path has no filter", row.filter);
  }
  for (const AStr& line : file.analyserLines) {
    fuzz::Check(!line.starts_with(u'['), "a \"[\" line ends the analyser lines", line);
  }

  const std::vector<std::pair<AStr, AStr>> values = AllValues(file);
  for (const auto& [key, value] : values) {
    fuzz::Check(OneLine(value), "a value stays one line", value);
    int32_t number = 0;
    ReadDecimalInteger(value, number);
    ReadCheckValue(value);
  }
  WindowBounds bounds;
  RestoreFormBounds(file.Value(u"FormBounds"), bounds);

  const ServerSettingsFile again =
      ParseServerSettings(ComposeServerSettings(u"localhost", values, file.directories, file.analyserLines));
  fuzz::Check(again.directories == file.directories, "the rows read back the same");
  fuzz::Check(again.analyserLines == file.analyserLines, "the analyser lines read back the same");
  for (const auto& [key, value] : values) {
    fuzz::Check(again.Value(key) == value, "a value reads back the same", key);
  }
  fuzz::EndRun();
  return 0;
}
