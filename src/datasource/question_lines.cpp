// Escapes of question and answer lines, and the session id test.
#include "datasource/question_lines.h"

#include "runtime/text_helpers.h"

namespace kovra {

AStr EscapeLineText(AStrView text) {
  if (text.find_first_of(u"\r\n") == AStrView::npos) return AStr(text);
  AStr out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      // The LF is skipped along with its CR, so "a\r\n\r\nb" gives two escapes, while "\n\r" also
      // counts as two breaks.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;  // CR LF is one break
      out += kLineBreakEscape;
    } else if (c == u'\n') {
      out += kLineBreakEscape;
    } else {
      out += c;
    }
  }
  return out;
}

// Not an exact inverse of EscapeLineText: a lone CR or LF comes back as CR LF.
AStr UnescapeLineBreaks(AStrView value) { return ReplaceAll(value, kLineBreakEscape, u"\r\n"); }

AStr UnescapeQuestionValue(AStrView value) {
  return ReplaceAll(UnescapeLineBreaks(value), kAmpersandEscape, u"&");
}

bool IsSessionIdText(AStrView id) {
  // Without this test an empty id would pass the loop unchecked.
  if (id.empty()) return false;
  for (const char16_t c : id) {
    // Signs, dots, slashes and non-ASCII digits fail here; length is not limited.
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace kovra
