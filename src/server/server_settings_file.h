// The server settings file as text: reading its lines into the values the server window shows
// and writing them back. Plain functions over lines, so that the window, the tests and the fuzz
// target share one reader of this outside input.
//
// The file: a comment line "//" + host, "[Setting]", one line key + "=" + value per setting, then
// "[Dirs]" (one line path + "=" + extension filter per file-library directory) and "[Cf]" (the
// analyser settings lines as they stand). A section ends at the next line beginning with "[".
// Keys are looked up in the lines outside "[Dirs]" and "[Cf]": the first line whose text before
// its first "=" equals the key regardless of letter case gives the rest of the line; a missing key
// gives the empty text.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

// The keys of the edits, in the order the window sets them when reading.
inline constexpr const char16_t* kSettingsEditKeys[] = {
    u"EditNameConf",     u"EditPathCms",           u"Edit1CPathExe",          u"Edit1CPath",
    u"Edit1CLogin",      u"Edit1CPassword",        u"Edit1CPathModules",      u"Edit1CPathSetting",
    u"EditPhpAddress",   u"EditPhpPassword",       u"EditPfneCry",            u"EditPathPublicDir",
    u"EditTimerInterval", u"EditTimerIntervalWait", u"EditTimerStartInterval",
    u"EditTimerIntervalRereadModules", u"EditLoginDebugOnSite"};
// The keys of the check boxes, in the order the window sets them when reading.
inline constexpr const char16_t* kSettingsCheckKeys[] = {
    u"CBAutoStart",   u"CBInTray",       u"CBDebug",     u"CBDebug2",   u"CBKeepStatistic", u"CBDebugOnSite",
    u"CBAutoUpdateModules", u"CBConnectPhp", u"CBOnlyLocal", u"CBAdminOff", u"CBAutDumpConfig"};
// The check boxes in the order they are written.
inline constexpr const char16_t* kSettingsCheckWriteOrder[] = {
    u"CBAutoStart",   u"CBInTray",        u"CBDebug",     u"CBDebug2",   u"CBAutoUpdateModules",
    u"CBKeepStatistic", u"CBDebugOnSite", u"CBConnectPhp", u"CBOnlyLocal", u"CBAdminOff", u"CBAutDumpConfig"};
// The settings that hold secrets: protected at rest in the file, never logged.
inline constexpr const char16_t* kSettingsSecretKeys[] = {u"Edit1CPassword", u"EditPhpPassword"};
// Edits written only when not empty.
inline constexpr const char16_t* kSettingsOptionalKeys[] = {u"EditPfneCry", u"EditPathPublicDir"};

// One "[Dirs]" line: the folder (with "\" read as "/"), its last element, the extension filter.
struct SettingsDirectoryRow {
  AStr path;
  AStr name;
  AStr filter;
  bool operator==(const SettingsDirectoryRow&) const = default;
};

// The lines of a settings file taken apart.
struct ServerSettingsFile {
  StringList settingLines;                    // every line outside "[Dirs]" and "[Cf]"
  std::vector<SettingsDirectoryRow> directories; // "[Dirs]", empty lines included (as empty rows)
  StringList analyserLines;                   // "[Cf]"

  // The value of the key (see above); "" when it is missing.
  AStr Value(AStrView key) const;
};

// Takes the sections "Dirs" and then "Cf" out of the lines (the first header of each, found
// regardless of letter case); what stays are the setting lines. A "[Dirs]" line is split at its
// first "=": a line with no "=", or with "=" first, gives an empty row.
ServerSettingsFile ParseServerSettings(StringList lines);

// The lines of a file: "//" + host, "[Setting]", the pairs in order (an optional key with an
// empty value left out), "[Dirs]" with the directories when there are any, "[Cf]" with the
// analyser lines when there are any. A line break inside a value, a path or a filter is written
// as a blank, so no value can start a line of its own.
StringList ComposeServerSettings(AStrView host, const std::vector<std::pair<AStr, AStr>>& pairs,
                                 const std::vector<SettingsDirectoryRow>& directories,
                                 const StringList& analyserLines);

// A directory row from a path and a filter as the settings give them ("\" read as "/").
SettingsDirectoryRow MakeSettingsDirectory(AStrView path, AStrView filter);

// A decimal integer: optional blanks, an optional sign, digits, within 32 bits. False for any
// other text.
bool ReadDecimalInteger(AStrView text, int32_t& value);
// A check box value: on when it reads as a decimal integer other than 0.
bool ReadCheckValue(AStrView text);

}  // namespace kovra
