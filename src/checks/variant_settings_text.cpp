// The settings text of an analyser variant: its writer, the example text, the file operations
// and the reader with its messages.
#include "checks/variant_settings_text.h"

#include <exception>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "checks/analyser_parameters.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/templates.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

// Turns the parameters table into settings text and back. Writing gives one line per row, inactive
// when the row is unmarked; reading resets the table to its defaults, clears the marks, runs the
// lines in order through ReadSettingsLine and applies the result at the end. The section state is
// carried from line to line, so the order of lines matters. The file operations wrap these two
// steps and turn a failed write or an absent file into messages.
constexpr AStrView kNotRecognized = u"Parameter is not recognized";

// True when the key is one of the names of the set (the analyser's name sets hold interned
// names).
bool SetHasName(const Array* set, AStrView key) {
  for (int64_t i = 0; set != nullptr && i < set->values.count; ++i) {
    if (set->values.GetS(i) == key) return true;
  }
  return false;
}

}  // namespace

SettingsLineKind ReadSettingsLine(AStrView line, bool& inSection, AStr& key, AStr& value) {
  AStr text = TrimAll(line);
  if (text.empty()) return SettingsLineKind::Ignored;
  // Find counts from 1, and below 1 means not found. For "A=5 // x" it gives 5, so four characters
  // are kept and trimmed to "A=5". A value that contains "//" is cut there too.
  const int comment = Find(text, u"//");
  if (comment == 1) return SettingsLineKind::Ignored;
  if (comment > 1) text = TrimAll(AStrView(text).substr(0, static_cast<size_t>(comment - 1)));

  // text cannot be empty here: it was trimmed, and a cut comment starts after its first character.
  if (text[0] == u'[' && text.find(u']') == text.size() - 1) {
    // The line ends at its first "]", as the section name does, so a matching beginning means an
    // equal line.
    inSection = text.starts_with(kParametersSection);
    return SettingsLineKind::Header;
  }
  if (!inSection) return SettingsLineKind::Ignored;

  if (text.find(u'=') != AStr::npos) {
    key = LeftOfSeparator(text, u"=");
    value = RightOfSeparator(text, u"=");
  } else {
    key = std::move(text);
    value.clear();
  }
  return SettingsLineKind::Parameter;
}

// ---- Writing ----

StringList ClassRMT::ParametersToText() const {
  StringList lines{kParametersSection};
  for (int64_t i = 0; TableParameters != nullptr && i < TableParameters->RowCount(); ++i) {
    const ValueTreeRow* row = (*TableParameters->rows)[static_cast<size_t>(i)];
    // An unmarked parameter is written inactive: the reader will not take it back.
    AStr line = IsMarkedParameterRow(row) ? AStr() : AStr(u"//");
    line += row->GetS(names::Name);
    const AStr value = row->GetS(names::Value);
    if (!value.empty()) line += u"=" + value;
    const AStr comment = row->GetS(names::Comment);
    if (!comment.empty()) line += u" // " + comment;
    lines.push_back(std::move(line));
  }
  return lines;
}

StringList ClassRMT::ExampleParametersText() const {
  StringList lines;
  ValueTreeRow* defaults = TableFromTemplate(GetTemplate(kDefaultParametersTemplate));
  for (int64_t i = 0; i < defaults->RowCount(); ++i) {
    const ValueTreeRow* row = (*defaults->rows)[static_cast<size_t>(i)];
    // Rows with text in Field1 give no example line. The others are all written inactive and
    // without a section line.
    if (!row->GetSByName(u"Field1").empty()) continue;
    AStr line = u"//" + row->GetSByName(u"Field2") + u"=" + row->GetSByName(u"Field4");
    const AStr comment = row->GetSByName(u"Field5");
    if (!comment.empty()) line += u" // " + comment;
    lines.push_back(std::move(line));
  }
  // The table built from the template belongs to this method; the lines hold their own text and
  // outlive it.
  DeleteObject1C(defaults);
  return lines;
}

// Returns 0 without a path, 1 when written and -1 when writing failed and the failure was
// reported.
int ClassRMT::SaveParametersFile() {
  if (SettingsFilePath.empty()) return 0;
  TextDocument text;
  text.lines = ParametersToText();
  AStr failure;
  try {
    text.Write(SettingsFilePath);
    return 1;
  } catch (const Exception& error) {
    failure = error.Message();
  } catch (const std::exception& error) {
    failure = Utf8ToAStr(error.what());
  }
  // The log keeps the whole path; the page names the file by its place inside its folder.
  LogMessage(failure);
  AddMessage(ShownText(failure), u"");
  return -1;
}

// ---- Reading ----

int ClassRMT::LoadParametersFile(bool check) {
  // Done here as well as in ParseParametersText, so that an absent file still leaves default
  // values and a fresh message table.
  FillDefaultParameters(*this);
  PrepareAnalyserTable(u"TableMessages", true);
  if (!FileExists(SettingsFilePath)) {
    AddFileMessage(u"No file", SettingsFilePath);
    return -1;
  }
  TextDocument text;
  text.Read(SettingsFilePath);
  ParseParametersText(text.lines, check);
  return 1;
}

void ClassRMT::ParseParametersText(const StringList& lines, bool check) {
  FillDefaultParameters(*this);
  PrepareAnalyserTable(u"TableMessages", true);
  // From here on the mark means that the text gave the parameter. One that is not mentioned keeps
  // its default value but stays unmarked.
  for (int64_t i = 0; i < TableParameters->RowCount(); ++i) {
    (*TableParameters->rows)[static_cast<size_t>(i)]->SetL(names::Mark, 0);
  }

  bool inSection = false;
  AStr key;
  AStr value;
  for (const AStr& line : lines) {
    if (ReadSettingsLine(line, inSection, key, value) != SettingsLineKind::Parameter) continue;
    ValueTreeRow* row = FindParameterRow(key);
    if (row == nullptr) {
      AddMessage(kNotRecognized, key);
      continue;
    }
    // "A=1" followed by "A=2" gives "1,2". The first mention replaces the default, and a repeat
    // without a value overwrites what was gathered with empty text.
    if (IsMarkedParameterRow(row) && !value.empty()) {
      // A key given again adds to its value; phrases are separated by blanks, so a repeated
      // phrase loses the blanks inside it.
      const AStr joined = key == u"ErroneousPhrases"
                              ? row->GetS(names::Value) + u" " + StrReplace(value, u" ", u"")
                              : row->GetS(names::Value) + u"," + value;
      SetParameterCellText(row, names::Value, joined);
    } else {
      row->SetL(names::Mark, 1);
      SetParameterCellText(row, names::Value, value);
    }

    if (!check) continue;
    // Looks at the value of this line, not the joined one; a comma-separated list is not checked
    // as a path.
    if (SetHasName(NamesPathParameters, key) && value.find(u',') == AStr::npos) {
      const AStr path = ExpandProgramPath(value);
      if (!FileExists(path) && !DirectoryExists(path)) AddFileMessage(key + u" Not found", path);
    }
    // One "!" splits a value into at most two parts; "a!b!c" gives three and is reported.
    if (SetHasName(NamesExclusionParameters, key) && SplitAtChars(value, u"!", true).size() > 2) {
      AddMessage(key + u" there can be only one character in the parameter !", value);
    }
  }
  // Runs after the last line, because a value may be gathered from several lines.
  ApplyParameters();
}

}  // namespace kovra
