// The links of the file pages of a file-library directory: the picture kind of a file with the
// outside-site link of a video or audio file, and the previous, next or random file of the same
// extension.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// The outside sites named in video and audio links: a film-description search script and a web
// search script whose address ends with its query key. An empty address makes no link.
struct OutsideSites {
  AStr filmDescriptionAddress;
  AStr filmDescriptionName;
  AStr webSearchAddress;
  AStr webSearchName;
};

struct FileKindAndLink {
  AStr kind;  // "Group", "Item", "Text", "Video", "Audio", "Picture" or "Archive"
  AStr link;  // an anchor to an outside site for video and audio; else ""
};

// The kind of a file by the first extension set of the analyser that holds its extension (text
// and XML "Text", then video, audio, pictures, archives), else "Group" without an extension and
// "Item" with one. A video links to the film site with the title before the first "(" and the
// year inside the brackets, an audio file to the web search with its name; the texts put into
// the address are percent-encoded, the address and the site's name escaped for the anchor.
FileKindAndLink FileKindAndSearchLink(const ClassRMT& analyser, const OutsideSites& sites, AStrView name,
                                      AStrView extension);

// Draws a number with from <= result < to (RandomNumber, or a fixed sequence in tests).
using RandomSource = std::function<int64_t(int64_t from, int64_t to)>;

// "rb-form.php?q=" + q part 1 + "." + q part 2 + "." + the Id of the file the action leads to
// from the file whose Id is q part 3: "ShowPrevFile" the one before (wrapping to the highest Id),
// "ShowNextFile" the one after (wrapping to 1), "ShowNextRandom" a random one, "" the player's
// next file (random while nextRandom is "1"). Up to 55 tries find a file row with the same
// extension and a "Length" above 0 and below maxSize; after that the link stays on the file.
// nextRandom is the session's "NextRandom": "" after a step back, "0" after a step forward,
// "1" after a random file.
AStr NeighbourFileLink(ClassRMT& analyser, const ValueTreeRow* tree, const StringList& qParts, AStrView extension,
                       AStrView action, int64_t maxSize, AStr& nextRandom, const RandomSource& random);

// The path of a folder or file row as the page head shows it: a link to the directory's top
// level ("Dir." + directory name), then " \ " and a link to each folder above the row
// ("Dir." + directory name + "." + Id), then " \ " and the row's own name as plain text, a
// file's with "." + its extension. Names are escaped, so they show as written.
AStr PathDecorationTitle(ClassRMT& analyser, const ValueTreeRow* tree, const ValueTreeRow* row,
                         AStrView directoryName);

// Shown after the name of a file whose link leaves the directory.
inline constexpr char16_t kLeavingLinkMark[] = u" (link leaves the folder)";

// The rows first to last (0-based, both included) of a folder table's selection (a table made by
// SelectSortedRows from the file tree) as the rows of the page's table: a new ValueTable with the
// columns "Name,LineNumber,Pictogram,Description,Extension,MomentChange,Length,SearchInInternet",
// and "Path" when allFiles is set. Name is the Id, LineNumber the place in the selection from 1,
// Description a link to linkPrefix + Id, Path a link to the file's folder showing its path in the
// directory ("" at the top level). Names, extensions and paths are escaped. A row of a link that
// leaves the directory gets kLeavingLinkMark after its name; a row marked "NotServed" (a file
// the download cannot serve) shows its name without a link.
ValueTreeRow* FolderTableRows(ClassRMT& analyser, const ValueTreeRow* tree, const ValueTreeRow* selection,
                              int64_t first, int64_t last, AStrView linkPrefix, bool allFiles,
                              const OutsideSites& sites);
// The same for a selection given as the positions of its rows in the tree
// (SelectSortedRowPositions): only the rows first to last are read.
ValueTreeRow* FolderTableRows(ClassRMT& analyser, const ValueTreeRow* tree, const std::vector<size_t>& positions,
                              int64_t first, int64_t last, AStrView linkPrefix, bool allFiles,
                              const OutsideSites& sites);

}  // namespace kovra
