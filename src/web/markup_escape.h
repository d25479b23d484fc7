// Escapes for the few places where the answer writers glue a text that may come from data into
// markup: a link target inside link markup, an address written into a double-quoted attribute,
// a value written into an unquoted attribute, and a Title value inside a Properties text. Each
// escapes only the characters that would end the markup early, so ordinary texts (names, UUIDs,
// numbers, questions such as "Catalog.Goods&idps=3") come out byte for byte as they went in.
// The client page adds two full escapes: attribute values and text-area content.
#pragma once
#include "runtime/astr.h"

namespace kovra {

// Inside every link target of link markup, from the opening marker ("<a[" or "<a[--") to the
// next closing one ("]" or "--]"), each double quote becomes "&quot;": the conversion to anchors
// puts the target into a double-quoted href, which a bare quote would close.
AStr EscapeLinkTargetQuotes(AStrView markup, bool dashed);
// Link markup as anchors (LinkMarkupToAnchors) after EscapeLinkTargetQuotes.
AStr SafeLinkMarkupToAnchors(AStrView markup, AStrView linkTarget, bool dashed);
// A text bound for a double-quoted attribute (the address of a field's view link): each double
// quote becomes "&quot;".
AStr EscapeQuotedAttributeValue(AStrView value);
// A text bound for an unquoted attribute (the size of a Decoration's font): each character that
// ends such a value or the tag (blanks, line breaks, quotes, "<", ">", "=", "`") becomes a
// numeric character reference such as "&#62;".
AStr EscapeUnquotedAttributeValue(AStrView value);

namespace markup_detail {
// The character reference of "&", "<" or ">"; nullptr for any other unit.
inline const char16_t* ContentEntity(char16_t unit) {
  switch (unit) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return nullptr;
  }
}
// The value with each unit the replacement gives a text for replaced by that text.
template <typename Replacement>
AStr ReplaceUnits(AStrView value, Replacement replacement) {
  AStr result;
  result.reserve(value.size());
  for (const char16_t unit : value) {
    if (const char16_t* text = replacement(unit)) {
      result += text;
    } else {
      result += unit;
    }
  }
  return result;
}
}  // namespace markup_detail

// A text bound for a double-quoted attribute that must come back from the browser exactly as it
// went in (a field's value, a button's value, a hint): "&", the double quote, "<" and ">" become
// "&amp;", "&quot;", "&lt;" and "&gt;".
inline AStr EscapeAttributeText(AStrView value) {
  return markup_detail::ReplaceUnits(
      value, [](char16_t unit) { return unit == u'"' ? u"&quot;" : markup_detail::ContentEntity(unit); });
}
// A text bound for element content where no markup may take effect (a text area): "&", "<" and
// ">" become "&amp;", "&lt;" and "&gt;".
inline AStr EscapeContentText(AStrView value) {
  return markup_detail::ReplaceUnits(value, markup_detail::ContentEntity);
}
// A data text shown as plain text inside markup a page builder makes (a history caption, an
// error, a favourite's description): "&", "<" and ">" become "&amp;", "&lt;" and "&gt;", the link
// brackets "[" and "]" become "&#91;" and "&#93;", and "#" becomes "&#35;". So the text can
// neither open a tag or a link nor form the "#&" that the conversion of link markup turns into
// ";"; the browser shows it as it was.
inline AStr EscapeMarkupText(AStrView value) {
  return markup_detail::ReplaceUnits(value, [](char16_t unit) -> const char16_t* {
    switch (unit) {
      case u'[': return u"&#91;";
      case u']': return u"&#93;";
      case u'#': return u"&#35;";
      default: return markup_detail::ContentEntity(unit);
    }
  });
}
// A link target of link markup made from data (a name, a search string): "[" and "]" become
// "%5B" and "%5D", so the target can neither end the link early nor open another; the browser
// decodes them back when it asks the question.
AStr EscapeLinkTargetText(AStrView target);
// A value bound for the Title (or the Source) of a Properties text: each ";" becomes "#&", which
// the properties parse turns back into ";".
AStr EscapeTitleValue(AStrView value);
// A data text escaped by escape, each occurrence of search in the text as written (left to
// right, case-sensitive) escaped too and put between open and close. The text is cut at the
// occurrences before it is escaped, so an occurrence never matches inside a character reference
// that the escape wrote. An empty search marks nothing.
AStr EscapeMarkingOccurrences(AStrView text, AStrView search, AStrView open, AStrView close,
                              AStr (*escape)(AStrView));

}  // namespace kovra
