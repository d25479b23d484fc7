// What the home page and the subsystem pages share: the tree of paths they gather (columns Path
// and Presentation, each path once under its parent) and the lines they write for it, a header
// per kind and a link per object with its number of records.
#pragma once
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The columns of the gathered tree.
inline constexpr char16_t kPathTreeColumns[] = u"Path,Presentation";

// The child row of parent whose Path is the path; null when none.
ValueTreeRow* FindPathRow(const ValueTreeRow* parent, AStrView path);
// That row, or a new last child with the path and the presentation.
ValueTreeRow* FindOrAddPathRow(ValueTreeRow* parent, AStrView path, AStrView presentation);
// Adds the object row (path, presentation) under parent unless a row of that path is there.
void AddObjectRowOnce(ValueTreeRow* parent, AStrView path, AStrView presentation);
// An object's caption: with ShowNames set, its path, " - " and its presentation.
AStr ObjectCaption(const TWebContext& context, AStrView path, AStrView presentation);

// A caption bound for link markup, escaped as element content, with the markup's own brackets
// written as character references that the conversion to anchors completes.
AStr LinkMarkupCaption(AStrView caption);

// "<br><font size=4>" + caption + "</font>", the caption escaped as element content.
AStr KindHeaderLine(AStrView caption);
// Five non-breaking blanks and the object's link: a path beginning with "http" as an anchor to
// it opening a new window; any other path as an anchor to the question of the path opening a
// new window, followed by the object's number of records in parentheses (none for 0). The
// caption is escaped as element content.
AStr ObjectLinkLine(TWebContext& context, AStrView path, AStrView caption);
// The lines of a kind row's objects after its header, as the two pages write them.
void AppendKindLines(TWebContext& context, const ValueTreeRow* kindRow, AStrView header,
                     std::vector<AStr>& lines);
// A group of lines under the key: key:t "g", key:0 .. key:n-1 the lines, key:c their number.
void WriteLineGroup(TWebContext& context, AStrView key, const std::vector<AStr>& lines);

}  // namespace kovra
