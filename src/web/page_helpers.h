// Page helpers shared by the dispatcher, the page builders, the writers and the built-in
// modules: link markup and its anchors, the parse of an element's Properties text, type texts,
// small text operations, the collection name of a kind, search matching and a few table
// operations. The helpers that work on the current context are operations of TWebContext
// (web_context.h); these are free functions. Texts are compared exactly; positions are 1-based.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/text_helpers.h"

namespace kovra {

class TWebContext;

// ---- Links ----
// "<a[" + target + "]>" + caption + "</a>"; "[" and "]" inside the caption are written
// "&#91#&" and "&#93#&"; an empty caption repeats the target.
AStr MakeLinkMarkup(AStrView target, AStrView caption);
// Link markup as HTML anchors to "rb-form.php?q=": a link target text "0" opens a new browser
// tab. The dashed flag converts "[--" / "--]" markers instead of "[" / "]". "#&" becomes ";".
AStr LinkMarkupToAnchors(AStrView markup, AStrView linkTarget, bool dashed);
// An address as a link: web addresses ("http...", "www.") as anchors opening a new browser tab,
// anything else as link markup.
AStr TextToLinks(AStrView address, AStrView caption);

// ---- Texts ----
// Empties the structure and fills it from "key=value" items separated by itemSeparator (a key
// separator missing or first skips the item); "#&" in the value of "Title" or "Source" becomes ";". Returns
// the number of keys.
int64_t ParseProperties(AStrView text, Structure* structure, AStrView itemSeparator,
                        AStrView keySeparator);
// Splits at the first "=", or at the first "." when there is none; both parts empty when the
// separator is missing or first. (The text between two markers is TextBetween, text_helpers.h.)
inline AStr SplitAtEqualsOrDot(AStrView text, AStr& rest) { return SplitKeyValue(text, rest); }
// Today's date as "yyyy-mm-dd".
AStr TodayText();
// " (" + trimmed text + ")", or "" for a blank text.
AStr TextInParentheses(AStrView text);
// True when the text contains one of the non-empty items of the comma list.
bool ContainsAnyOfList(const TWebContext* context, AStrView text, AStrView commaList);
// The path with a trailing "/" ("" gives "/").
AStr WithTrailingSeparator(AStrView path);
// The configuration collection of a kind ("Catalog" -> "Catalogs"); other kinds trimmed.
AStr KindToCollectionName(AStrView kind);
// 1, 2 or 3: the first of t1, t2, t3 (the last two only when filled) containing the search
// text; 0 when none or when the search text is empty. Without exact, t1..t3 are lower-cased.
int MatchesSearchString(AStrView search, bool exact, AStrView t1, AStrView t2, AStrView t3);
// A number typed by a user: blanks and U+00A0 removed, "," read as "."; "" gives 0.
int64_t ParseNumberText(AStrView text);
// The presentation of a posted value by its type text (see page_helpers.cpp).
AStr ValuePresentationByType(const TWebContext& context, AStrView type, AStrView value);

// ---- Tables ----
// Deletes every row whose cell of the named column, as text, equals the text; returns the
// number of rows left.
int64_t DeleteRowsByValue(ValueTable* table, AStrView columnName, AStrView text);
// Writes "1", "2", ... into the named column; returns the row count.
int64_t NumberRows(ValueTable* table, AStrView columnName);
// A new table with the columns of the given one and the rows one of whose cells contains the
// mask without its outer stars; an empty mask (or "*") finds nothing. The caller frees it.
ValueTable* FindRowsByMask(const ValueTable* table, AStrView mask);

}  // namespace kovra
