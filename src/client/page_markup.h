// How answer texts enter the client page safely. Answer texts carry one user's data to another,
// and some of them carry the server's own markup (line breaks, bold, coloured module text,
// search highlights, links, pictures), so:
// - a text written as content passes FilterServerMarkup, which keeps exactly the markup the
//   server writes and shows everything else as text;
// - a text written into a quoted attribute is escaped (EscapeAttributeText, web/markup_escape.h),
//   so the browser posts back exactly what the answer held;
// - a text written into an unquoted attribute (widths, sizes, alignments) passes
//   UnquotedAttributeValue; an address passes IsSafeAddress; a text written into a script is a
//   JavaScript string literal.
#pragma once
#include "runtime/astr.h"

namespace kovra {

// Content markup kept as the server writes it (tag and attribute names in any letter case,
// written back in a fixed form); every other "<" becomes "&lt;", so anything else shows as text:
//   <br>, <b>, <pre>, <font size=N> (N: one to three digits, an optional sign), <span class="C">
//   with C one of the colour classes cd1c, cd1cr, cd1cb, cd1cg, cd1cd, cd1cy, cd1ci or the
//   search class findstr, <a href="U"> with an optional target="_blank", <img src="U">, the end
//   tags </b>, </pre>, </font>, </span>, </a>, and the colour tags <cd1cr> ... <cd1ci>.
// A tag with any other attribute, a repeated or unquoted address, or an address that
// IsSafeAddress refuses is not kept. Character references stay as they are.
AStr FilterServerMarkup(AStrView text);

// True for an address that is relative or whose scheme is http, https or file (letter case
// ignored), judged as the browser's address parser sees it: blanks and control characters
// around it dropped, tabs and line breaks inside it removed.
bool IsSafeAddress(AStrView address);

// Character references of an attribute value turned into their characters: the numeric ones
// and &amp; &lt; &gt; &quot; &apos; &nbsp;. Any other "&" stays as it is.
AStr DecodeCharacterReferences(AStrView text);

// A value for an unquoted attribute: unchanged when it holds only ASCII letters, digits and
// "%" (a number, a percentage, a word such as "left"); otherwise every character that would end
// the value becomes a character reference (EscapeUnquotedAttributeValue).
AStr UnquotedAttributeValue(AStrView value);

// The text as a double-quoted JavaScript string literal in which every character but the ASCII
// letters and digits is written as \uXXXX, so no text can end the literal or the script.
AStr JavaScriptStringLiteral(AStrView text);

// A folder as the path of an address inside the page: trimmed, "/" appended unless it ends with
// "/" or "\", every "\" turned into "/", and the characters that would end or change an address
// ("%", "#", "?", quotes, blanks and control characters, "&", "<", ">") percent-encoded.
// "C:\Data\Client" gives "C:/Data/Client/".
AStr FolderToUrlPath(AStrView folder);

}  // namespace kovra
