// Escapes of data texts glued into markup by the answer writers.
#include "web/markup_escape.h"

#include "runtime/text_helpers.h"
#include "web/page_helpers.h"

namespace kovra {

// Changes quotes only between an opening marker and its closing one; quotes in the text around the
// links stay as they are.
AStr EscapeLinkTargetQuotes(AStrView markup, bool dashed) {
  const AStrView opening = dashed ? AStrView(u"<a[--") : AStrView(u"<a[");
  const AStrView closing = dashed ? AStrView(u"--]") : AStrView(u"]");
  if (markup.find(u'"') == AStrView::npos) return AStr(markup);
  AStr result;
  result.reserve(markup.size());
  size_t at = 0;
  while (at < markup.size()) {
    const size_t open = markup.find(opening, at);
    if (open == AStrView::npos) break;
    const size_t targetStart = open + opening.size();
    size_t close = markup.find(closing, targetStart);
    // An opening marker that is never closed makes the whole rest of the text its target, and the
    // loop ends after it.
    if (close == AStrView::npos) close = markup.size();
    result.append(markup.substr(at, targetStart - at));
    result += ReplaceAll(markup.substr(targetStart, close - targetStart), u"\"", u"&quot;");
    // Continues at the closing marker, not behind it, so the marker is copied with the next
    // stretch of text or by the append after the loop.
    at = close;
  }
  result.append(markup.substr(at));
  return result;
}

AStr SafeLinkMarkupToAnchors(AStrView markup, AStrView linkTarget, bool dashed) {
  // Escaping has to come first, while the markers that show where a target lies are still there;
  // both calls need the same dashed value to look for the same markers.
  return LinkMarkupToAnchors(EscapeLinkTargetQuotes(markup, dashed), linkTarget, dashed);
}

// Fits only values set between double quotes: apostrophes, spaces and "&" pass unchanged.
AStr EscapeQuotedAttributeValue(AStrView value) { return ReplaceAll(value, u"\"", u"&quot;"); }

// Without quotes around it a value ends at the first blank or ">", so these characters are written
// as numeric references; a space becomes number 32.
AStr EscapeUnquotedAttributeValue(AStrView value) {
  AStr result;
  result.reserve(value.size());
  for (const char16_t unit : value) {
    switch (unit) {
      case u' ':
      case u'\t':
      case u'\n':
      case u'\r':
      case u'\f':
      case u'"':
      case u'\'':
      case u'<':
      case u'>':
      case u'=':
      case u'`':
        result += u"&#" + IntToAStr(unit) + u";";
        break;
      default:
        result += unit;
    }
  }
  return result;
}

AStr EscapeTitleValue(AStrView value) { return ReplaceAll(value, u";", u"#&"); }

// Searches the raw text and escapes the pieces one by one. Were the text escaped first, a search
// for "amp" could hit the inside of an escaped "&". The open and close texts go in unescaped.
AStr EscapeMarkingOccurrences(AStrView text, AStrView search, AStrView open, AStrView close,
                              AStr (*escape)(AStrView)) {
  // An empty search text would be found at the same place again and again, and the loop would not
  // end.
  if (search.empty()) return escape(text);
  const AStr marked = AStr(open) + escape(search) + AStr(close);
  AStr out;
  size_t at = 0;
  for (size_t found = text.find(search); found != AStrView::npos; found = text.find(search, at)) {
    out += escape(text.substr(at, found - at));
    out += marked;
    // Occurrences do not overlap: searching "aa" in "aaa" marks the first two letters and leaves
    // the third to the tail.
    at = found + search.size();
  }
  out += escape(text.substr(at));
  return out;
}

// Link markup closes its target at a "]", so a bracket within the target would end it too early.
// As an example, a[1] becomes a%5B1%5D.
AStr EscapeLinkTargetText(AStrView target) {
  return markup_detail::ReplaceUnits(target, [](char16_t unit) -> const char16_t* {
    if (unit == u'[') return u"%5B";
    if (unit == u']') return u"%5D";
    return nullptr;
  });
}

}  // namespace kovra
