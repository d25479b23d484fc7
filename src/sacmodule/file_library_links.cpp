// The picture kind and outside-site link of a library file, and the links to its neighbours.
#include "sacmodule/file_library_links.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "client/form_client.h"
#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "runtime/values.h"
#include "sacmodule/file_library.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// Tries of NeighbourFileLink before it stays on the file.
constexpr int kNeighbourTries = 55;

constexpr char16_t kFolderTableColumns[] =
    u"Name,LineNumber,Pictogram,Description,Extension,MomentChange,Length,SearchInInternet";

// Membership of an extension in a set, exact; the empty extension is found too (a set filled
// from a list with an empty item holds it), which the text lookup of an Array never finds.
bool SetHolds(const Array* set, AStrView extension) {
  if (set == nullptr) return false;
  // The value the set would hold, found through the index of interned texts (an extension never
  // interned is in no set).
  Type64 value = 0;
  return FindExistingValue(extension, value) && set->Find(value) >= 0;
}

AStr Anchor(AStrView href, AStrView title, AStrView text) {
  AStr anchor = u"<a href=\"" + EscapeAttributeText(href) + u"\" target=\"_blank\"";
  if (!title.empty()) anchor += u" title=\"" + EscapeAttributeText(title) + u"\"";
  return anchor + u">" + EscapeMarkupText(text) + u"</a>";
}

AStr FilmLink(const OutsideSites& sites, AStrView name) {
  if (sites.filmDescriptionAddress.empty()) return AStr();
  AStr title(name);
  AStr yearPart;
  const size_t open = name.find(u'(');
  if (open != AStrView::npos) {
    title = TrimAll(name.substr(0, open));
    const size_t close = name.find(u')', open + 1);
    const AStrView year = close == AStrView::npos ? AStrView() : name.substr(open + 1, close - open - 1);
    yearPart = u"&year=" + UrlEncodeValue(year);
  }
  const AStr href = sites.filmDescriptionAddress + u"?first=yes" + yearPart + u"&kp_query=" + UrlEncodeValue(title);
  return Anchor(href, u"Film description", sites.filmDescriptionName);
}

AStr SearchLink(const OutsideSites& sites, AStrView name) {
  if (sites.webSearchAddress.empty()) return AStr();
  return Anchor(sites.webSearchAddress + UrlEncodeValue(name), u"", sites.webSearchName);
}

}  // namespace

FileKindAndLink FileKindAndSearchLink(const ClassRMT& analyser, const OutsideSites& sites, AStrView name,
                                      AStrView extension) {
  FileKindAndLink result{extension.empty() ? u"Group" : u"Item", AStr()};
  if (SetHolds(analyser.TextFileExtensions, extension) || SetHolds(analyser.XmlFileExtensions, extension)) {
    result.kind = u"Text";
  } else if (SetHolds(analyser.VideoFileExtensions, extension)) {
    result.kind = u"Video";
    result.link = FilmLink(sites, name);
  } else if (SetHolds(analyser.AudioFileExtensions, extension)) {
    result.kind = u"Audio";
    result.link = SearchLink(sites, name);
  } else if (SetHolds(analyser.PictureFileExtensions, extension)) {
    result.kind = u"Picture";
  } else if (SetHolds(analyser.ArchiveFileExtensions, extension)) {
    result.kind = u"Archive";
  }
  return result;
}

AStr NeighbourFileLink(ClassRMT& analyser, const ValueTreeRow* tree, const StringList& qParts, AStrView extension,
                       AStrView action, int64_t maxSize, AStr& nextRandom, const RandomSource& random) {
  const AStr part1 = qParts.size() > 0 ? qParts[0] : AStr();
  const AStr part2 = qParts.size() > 1 ? qParts[1] : AStr();
  const AStr part3 = qParts.size() > 2 ? qParts[2] : AStr();
  // Folders take Ids too, and new rows take numbers above the count of files read, so the walk
  // wraps at the highest Id in use and random draws reach every row.
  int64_t highest = 0;
  for (int64_t i = 0; i < tree->RowCount(); ++i) {
    highest = std::max<int64_t>(highest, (*tree->rows)[static_cast<size_t>(i)]->GetL(names::Id));
  }
  int64_t current = StrToNumber(part3);
  const auto draw = [&] { return random(1, highest + 1); };
  for (int tries = 0; tries < kNeighbourTries && highest > 0; ++tries) {
    if (action == u"ShowPrevFile") {
      nextRandom.clear();
      current = current < 2 ? highest : current - 1;
    } else if (action == u"ShowNextRandom") {
      current = draw();
      nextRandom = u"1";
    } else {
      current = current < highest ? current + 1 : 1;
      if (action == u"ShowNextFile") {
        nextRandom = u"0";
      } else if (action.empty() && nextRandom == u"1") {
        current = draw();
      }
    }
    const ValueTreeRow* row = FindRowById(tree, current);
    if (row == nullptr || row->GetL(names::IsDirectory) == 1) continue;
    if (analyser.GetFromPropertyStructureString(row, u"Extension") != extension) continue;
    const int64_t size = GetPropertyValueAbs(row, names::Length);
    if (size > 0 && size < maxSize) return u"rb-form.php?q=" + part1 + u"." + part2 + u"." + IntToAStr(current);
  }
  return u"rb-form.php?q=" + part1 + u"." + part2 + u"." + part3;
}

AStr PathDecorationTitle(ClassRMT& analyser, const ValueTreeRow* tree, const ValueTreeRow* row,
                         AStrView directoryName) {
  const AStr top = u"Dir." + AStr(directoryName);
  const AStr start = MakeLinkMarkup(top, EscapeMarkupText(directoryName));
  AStr path;
  if (row != nullptr) {
    path = EscapeMarkupText(analyser.GetFromPropertyStructureString(row, u"Description"));
    if (row->GetL(names::IsDirectory) != 1) {
      // The file's own name: no final dot for a name without an extension, the kept one for a
      // name that ends in a dot.
      const AStr own = analyser.GetFromPropertyStructureString(row, u"FileName");
      const AStr extension = analyser.GetFromPropertyStructureString(row, u"Extension");
      if (!own.empty()) {
        path = EscapeMarkupText(own);
      } else if (!extension.empty()) {
        path += u"." + EscapeMarkupText(extension);
      }
    }
    int64_t parent = row->GetL(names::IdParent);
    // As many steps as the tree has rows at most, so a damaged chain cannot loop.
    for (int64_t steps = tree->RowCount(); parent > 0 && steps > 0; --steps) {
      const ValueTreeRow* folder = FindRowById(tree, parent);
      if (folder == nullptr) break;
      const AStr name = EscapeMarkupText(analyser.GetFromPropertyStructureString(folder, u"Description"));
      path = MakeLinkMarkup(top + u"." + IntToAStr(parent), name) + u" \\ " + path;
      parent = folder->GetL(names::IdParent);
    }
  }
  return path.empty() ? start : start + u" \\ " + path;
}

namespace {

// The page rows of the rows first to last of a selection; rowAt(i) gives its row i.
template <typename RowAt>
ValueTreeRow* FolderPageRows(ClassRMT& analyser, const ValueTreeRow* tree, int64_t count, const RowAt& rowAt,
                             int64_t first, int64_t last, AStrView linkPrefix, bool allFiles,
                             const OutsideSites& sites) {
  ValueTreeRow* table = NewValueTable(allFiles ? AStr(kFolderTableColumns) + u",Path" : AStr(kFolderTableColumns));
  const int64_t end = std::min(last, count - 1);
  for (int64_t i = std::max<int64_t>(first, 0); i <= end; ++i) {
    const ValueTreeRow* source = rowAt(i);
    const int64_t id = source->GetL(names::Id);
    const AStr description = analyser.GetFromPropertyStructureString(source, u"Description");
    const AStr extension = analyser.GetFromPropertyStructureString(source, u"Extension");
    FileKindAndLink kind{u"Group", AStr()};
    if (source->GetL(names::IsDirectory) != 1) kind = FileKindAndSearchLink(analyser, sites, description, extension);

    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetSByName(u"Name", IntToAStr(id));
    row->SetLByName(u"LineNumber", i + 1);
    row->SetSByName(u"Pictogram", kind.kind);
    // A file the download cannot serve (a FIFO, a name that is no text) is listed without a link.
    const bool served = analyser.GetFromPropertyStructureString(source, u"NotServed").empty();
    AStr shown = served ? MakeLinkMarkup(AStr(linkPrefix) + IntToAStr(id), EscapeMarkupText(description))
                        : EscapeMarkupText(description);
    // A link that leaves the directory stays listed, so that an operator sees it.
    if (analyser.GetFromPropertyStructureString(source, u"Link") == kLinkLeavesMark) shown += kLeavingLinkMark;
    row->SetSByName(u"Description", shown);
    row->SetSByName(u"Extension", EscapeMarkupText(extension));
    row->SetLByName(u"MomentChange", source->GetL(names::MomentChange));
    row->SetLByName(u"Length", source->GetL(names::Length));
    row->SetSByName(u"SearchInInternet", kind.link);
    if (allFiles) {
      const int64_t parent = source->GetL(names::IdParent);
      const AStr path = parent > 0 ? EscapeMarkupText(GetParentFolderPath(analyser, tree, parent)) : AStr();
      row->SetSByName(u"Path", path.empty() ? AStr() : MakeLinkMarkup(AStr(linkPrefix) + IntToAStr(parent), path));
    }
  }
  return table;
}

}  // namespace

ValueTreeRow* FolderTableRows(ClassRMT& analyser, const ValueTreeRow* tree, const ValueTreeRow* selection,
                              int64_t first, int64_t last, AStrView linkPrefix, bool allFiles,
                              const OutsideSites& sites) {
  const auto rowAt = [selection](int64_t i) { return (*selection->rows)[static_cast<size_t>(i)]; };
  return FolderPageRows(analyser, tree, selection->RowCount(), rowAt, first, last, linkPrefix, allFiles, sites);
}

ValueTreeRow* FolderTableRows(ClassRMT& analyser, const ValueTreeRow* tree, const std::vector<size_t>& positions,
                              int64_t first, int64_t last, AStrView linkPrefix, bool allFiles,
                              const OutsideSites& sites) {
  const auto rowAt = [tree, &positions](int64_t i) { return (*tree->rows)[positions[static_cast<size_t>(i)]]; };
  return FolderPageRows(analyser, tree, static_cast<int64_t>(positions.size()), rowAt, first, last, linkPrefix,
                        allFiles, sites);
}

}  // namespace kovra
