// Coloured module text: a word-id text turned into display markup with colour tags around
// strings, comments, directive lines, keywords and global-context words, highlights of a search
// phrase and links to configuration objects, manager functions and common-module functions.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// The marked-up text of words (empty for a null or empty Array). ownFunctionIds are the ids of
// the names that link to ownPrefix + "." + name when called; linkBase goes before every link
// target; searchText, tokenised like module text, is highlighted where the whole phrase stands.
// Every text taken from the words or the configuration is escaped ("&", "<", ">", "[", "]",
// "#"), so only the tags of this function are markup. Groups starting after position 100000 are
// replaced by a notice. On the line markedLine (from 1; 0 for none), the line of a search hit,
// the phrase is marked as a search result ("<span class="findstr">") instead of highlighted, so
// that the page can tell that line's occurrence from the others.
// A marked line that lies past that cut would never be shown: the text is then shown from the
// line some hundreds of words before it (from the string or comment that holds that line), and
// again up to 100000 words; the notice stands first, followed by a link to beginningTarget (after
// the link base, escaped as a link target; no link when it is empty), the text from its start.
AStr ColourModuleText(ClassRMT& analyser, const Array* words, const Array* ownFunctionIds,
                      AStrView linkBase, AStrView ownPrefix, AStrView searchText, int64_t markedLine = 0,
                      AStrView beginningTarget = u"");

}  // namespace kovra
