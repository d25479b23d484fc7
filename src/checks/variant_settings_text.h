// The settings text of an analyser variant: one section "[ParametersCheckingModules]" with one
// line per parameter. This header holds the reader of a single line, a plain function over text
// that the settings reader of ClassRMT (ParseParametersText) runs on every line; the writer, the
// example text and the file operations are members of ClassRMT (class_rmt.h), defined in
// variant_settings_text.cpp.
#pragma once
#include "runtime/astr.h"

namespace kovra {

// The one section of the settings text.
inline constexpr char16_t kParametersSection[] = u"[ParametersCheckingModules]";

// What one line of a settings text is.
enum class SettingsLineKind {
  Ignored,    // empty, inactive ("//" first), or outside the section
  Header,     // a section line; inSection now tells whether it opened the parameters section
  Parameter,  // a parameter line inside the section: key and value are set
};

// Reads one line. The line is trimmed of every character up to the blank at both ends; a line
// beginning with "//" is inactive; elsewhere the text from the first "//" on is a comment and is
// cut off (the rest trimmed again). A line beginning with "[" whose first "]" is its last
// character is a section line: inSection becomes whether it is exactly the parameters section.
// Inside that section any other line is a parameter: key the text before the first "=" (empty
// when "=" comes first) and value the text after it, nothing trimmed around "="; a line without
// "=" is the key with an empty value. Lines before the first section line or under another
// section are ignored.
SettingsLineKind ReadSettingsLine(AStrView line, bool& inSection, AStr& key, AStr& value);

}  // namespace kovra
