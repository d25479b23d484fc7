// Escapes for the few places where the answer writers glue a text that may come from data into
// markup: a link target inside link markup, an address written into a double-quoted attribute,
// a value written into an unquoted attribute, and a Title value inside a Properties text. Each
// escapes only the characters that would end the markup early, so ordinary texts (names, UUIDs,
// numbers, questions such as "Catalog.Goods&idps=3") come out byte for byte as they went in.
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
// A value bound for the Title of a Properties text: each ";" becomes "#&", which the properties
// parse turns back into ";".
AStr EscapeTitleValue(AStrView value);

}  // namespace kovra
