// The answer-parameter grammar in one place: every name the web answer engine writes into an
// answer (header keys, messages, errors, commands, links, the form keys below the root "g", the
// table and field keys), the element codes written under ":t", and the prefixes of the posted
// names and tab properties that answers carry. Writers build their names only through this
// header, so the vocabulary that the client renderer and the relay site read stands here whole.
//
// Shapes. Indexes and counts are decimal texts without digit grouping. The key of child i of the
// element with key K is K + ":" + i; below an element key K the element's own text sits at K and
// its parts at K + suffix (":t" code, ":c" count, ...). Buttons of a page selector or a field are
// K + ":b:" + i with their own suffixes. A page selector shows its content at K + ":0"; the filter
// fields of a Form sit at K + ":f:" + i. A Table's rows are K + ":" + r (header row 0) and its
// cells K + ":" + r + ":" + c.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra::answer_keys {

// ---- Header keys (answer driver and login set-up). ----
inline constexpr char16_t kQuestion[] = u"q";         // kind, name and unique id joined by "."
inline constexpr char16_t kAnswerText[] = u"a";       // the answer text
inline constexpr char16_t kTitle[] = u"title";        // the page title
inline constexpr char16_t kTabId[] = u"idps";         // the browser tab id
inline constexpr char16_t kRedirect[] = u"go";        // a question for rb-form.php or an address
inline constexpr char16_t kPage[] = u"page";          // the current page of a Pages element
inline constexpr char16_t kPagePicture[] = u"img";    // picture code of the page ("Cf", a kind's)
inline constexpr char16_t kProgram[] = u"prog";       // description texts of the served base
inline constexpr char16_t kConfiguration[] = u"conf";
inline constexpr char16_t kBasePath[] = u"path";
inline constexpr char16_t kOrganisation[] = u"org";
// "login:" + n: the n-th login offered for sign-in, n from 0.
inline AStr LoginKey(int64_t n) { return u"login:" + IntToAStr(n); }

// ---- Messages and errors. ----
inline AStr MessageKey(int64_t i) { return u"m:" + IntToAStr(i); }
inline constexpr char16_t kMessageCount[] = u"m:c";
inline AStr ErrorKey(int64_t i) { return u"e:" + IntToAStr(i); }
inline constexpr char16_t kErrorCount[] = u"e:c";

// ---- Commands ("b:" + i = caption, + ":v" name, + ":ht" hint; "b:c" always). ----
inline AStr CommandKey(int64_t i) { return u"b:" + IntToAStr(i); }
inline constexpr char16_t kCommandCount[] = u"b:c";

// ---- Links ("c:" + i = caption, + ":r" query, + ":ht" hint; "c:c" only with a link). ----
inline AStr LinkKey(int64_t i) { return u"c:" + IntToAStr(i); }
inline constexpr char16_t kLinkCount[] = u"c:c";
inline constexpr char16_t kLinkQuery[] = u":r";

// ---- Form keys. ----
inline constexpr char16_t kRoot[] = u"g";
inline constexpr char16_t kRootFilters[] = u"f";  // a page's filters read as one element tree
// Suffixes below an element key K.
inline constexpr char16_t kCode[] = u":t";          // element code
inline constexpr char16_t kCount[] = u":c";         // children, table rows, choice entries + 1
inline constexpr char16_t kWidth[] = u":w";         // WidthColumn
inline constexpr char16_t kActive[] = u":a";        // current page name or piece index
inline constexpr char16_t kButtonCount[] = u":b";   // number of buttons
inline constexpr char16_t kPieceProperty[] = u":b:n";  // tab property a piece button sets
inline constexpr char16_t kName[] = u":n";          // table name; posted field name
inline constexpr char16_t kValue[] = u":v";         // value, action or command
inline constexpr char16_t kPicture[] = u":i";       // picture code
inline constexpr char16_t kHint[] = u":ht";         // tooltip
inline constexpr char16_t kLinkRef[] = u":hr";      // link of a field button
inline constexpr char16_t kSource[] = u":src";      // Image and Audio source
inline constexpr char16_t kSize[] = u":size";       // its size text
inline constexpr char16_t kNext[] = u":next";       // what Audio plays next
inline constexpr char16_t kCheck[] = u":ch";        // check text of a field; mark name of a row
inline constexpr char16_t kMarked[] = u":co";       // mark name of a marked row
inline constexpr char16_t kReadOnly[] = u":ro";     // "1": read-only field
inline constexpr char16_t kAlign[] = u":al";        // cell alignment
inline constexpr char16_t kIndent[] = u":li";       // cell indentation level
inline constexpr char16_t kDisabled[] = u":d";      // "1": a disabled button

// K + suffix.
inline AStr Sub(AStrView key, AStrView suffix) { return AStr(key) + AStr(suffix); }
// K + ":" + i: child i, answer row i of a table, cell i of a row, choice entry i of a field.
inline AStr Child(AStrView key, int64_t i) { return AStr(key) + u":" + IntToAStr(i); }
// K + ":0": the shown content of a page selector.
inline AStr Shown(AStrView key) { return Child(key, 0); }
// K + ":b:" + i: button i of a page selector or a field.
inline AStr ButtonKey(AStrView key, int64_t i) { return AStr(key) + u":b:" + IntToAStr(i); }
// The filter keys of a Form: K + ":f:t" layout code, K + ":f:c" count, K + ":f:" + i field i.
inline AStr FilterCodeKey(AStrView key) { return AStr(key) + u":f:t"; }
inline AStr FilterCountKey(AStrView key) { return AStr(key) + u":f:c"; }
inline AStr FilterFieldKey(AStrView key, int64_t i) { return AStr(key) + u":f:" + IntToAStr(i); }
// K + ":f": the filters written beside the child K, read as one element (code, count, fields).
inline AStr FiltersKey(AStrView key) { return AStr(key) + u":f"; }

// ---- Element codes (K + ":t"). ----
namespace codes {
inline constexpr char16_t kGroup[] = u"g";             // Form or Group laid out vertically
inline constexpr char16_t kHorizontal[] = u"gg";       // Grouping=Horizontal
inline constexpr char16_t kLinewise[] = u"gr";         // Grouping=Linewise
inline constexpr char16_t kFieldsOnly[] = u"gt";       // every written child is a Field
inline constexpr char16_t kPage[] = u"p";
inline constexpr char16_t kPageSelector[] = u"ps";     // Pages, or the pieces of a long table
inline constexpr char16_t kTable[] = u"t";
inline constexpr char16_t kButton[] = u"b";
inline constexpr char16_t kImage[] = u"img";
inline constexpr char16_t kAudio[] = u"audio";
inline constexpr char16_t kHeaderRow[] = u"th";
inline constexpr char16_t kDataRow[] = u"tr";
// Field widgets.
inline constexpr char16_t kFileField[] = u"tf";
inline constexpr char16_t kTextField[] = u"s";
inline constexpr char16_t kReference[] = u"r";         // numbered choice or reference input
inline constexpr char16_t kChoice[] = u"e";            // select with caption
inline constexpr char16_t kCheckBox[] = u"ch";
inline constexpr char16_t kColouredText[] = u"tc";     // HTML and module text
inline constexpr char16_t kTextArea[] = u"ta";
inline constexpr char16_t kCellText[] = u"cs";         // editable table cell
inline constexpr char16_t kCellChoice[] = u"ce";       // editable table cell with a choice list
inline constexpr char16_t kPictureName[] = u"i";       // a picture of the images folder by name
// Codes the client page shows nothing for.
inline constexpr char16_t kPlainValue[] = u"v";
inline constexpr char16_t kDate[] = u"d";
inline constexpr char16_t kDateTime[] = u"dt";
inline constexpr char16_t kTime[] = u"tm";
}  // namespace codes

// ---- Names that answers carry as values. ----
inline constexpr char16_t kPostedPrefix[] = u"p:";       // posted field: "p:" + property
inline constexpr char16_t kMarkPrefix[] = u"ch:";        // posted mark: "ch:" + table + ":" + key
inline constexpr char16_t kPieceTotal[] = u"pda:";       // tab properties of a long table + name
inline constexpr char16_t kPieceSize[] = u"pds:";
inline constexpr char16_t kPieceNumber[] = u"pdn:";
inline constexpr char16_t kPieceSort[] = u"pdsort:";
inline constexpr char16_t kFormAddress[] = u"rb-form.php?q=";  // links that open a question
inline constexpr char16_t kFormScript[] = u"rb-form.php?";     // a link's query follows it

// ---- Question parameters that a client page echoes as hidden fields. ----
inline constexpr char16_t kView[] = u"view";  // the list view; "Checked" ticks every row box
inline constexpr char16_t kPdc[] = u"pdc";
inline constexpr char16_t kItc[] = u"itc";

}  // namespace kovra::answer_keys
