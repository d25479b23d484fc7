// Question lines and answer lines: the text form in which every transport carries a question or
// an answer, as pairs of lines (a name, then its value). The escapes that keep a value on one
// line, and the test of the session ids that transports take from outside. Plain functions of
// their arguments, so fuzz targets and every transport can call them directly.
#pragma once
#include "runtime/astr.h"

namespace kovra {

// The six characters that stand for a line break inside a value.
inline constexpr char16_t kLineBreakEscape[] = u"<CRLF>";
// The six characters the relay site writes for an ampersand.
inline constexpr char16_t kAmpersandEscape[] = u"<AMPE>";

// A value (or name) written onto one line: every CR LF, every lone LF and every lone CR becomes
// "<CRLF>", so no line break inside a text can shift the pairs that follow it.
AStr EscapeLineText(AStrView text);
// A value read from a question line: every "<CRLF>" becomes CR LF, then every "<AMPE>" "&".
AStr UnescapeQuestionValue(AStrView value);
// A value read from a decoded scrambled question: every "<CRLF>" becomes CR LF.
AStr UnescapeLineBreaks(AStrView value);

// True for a session id that a transport took from outside (a relay line, a shared-folder file
// name): one or more ASCII digits and nothing else. Only such ids may name a file or folder.
bool IsSessionIdText(AStrView id);

}  // namespace kovra
