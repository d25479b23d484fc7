// The string search's reading of module text outside routines: regions opened and closed on the
// way to a hit, and the hit's line in the whole module.
#include "checks/string_search_regions.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "checks/string_search.h"
#include "runtime/builtins_strings.h"
#include "runtime/case_mapping.h"
#include "words/predefined_words.h"

namespace kovra {

void ModuleRegionReader::StartModule(const ValueTableColumn* type, const ValueTableColumn* name,
                                     const ValueTableColumn* words, bool regionLines) {
  cursor_ = ModuleCursor{};
  lineRegion_ = OpenRegion{};
  cursor_.type = type;
  cursor_.name = name;
  cursor_.words = words;
  cursor_.regionLines = regionLines;
}

AStrView ModuleRegionReader::TextOf(int64_t id) const {
  if (id <= 0 || id > analyser.WordCount()) return AStrView();
  return analyser.WordTextView(id);
}

// Reads the region lines of the module text outside routines on to the position in the row.
void ModuleRegionReader::AdvanceCursor(int64_t row, int64_t position) {
  ModuleCursor& c = cursor_;
  while (c.row < row || (c.row == row && c.at < position)) {
    const Array* words = c.row == cursorRow_ ? cursorRowWords_ : RowWords(c.row);
    const int64_t count = words == nullptr ? 0 : words->values.count;
    const int64_t end = c.row < row ? count : std::min(position, count);
    if (c.at < end && c.regionLines &&
        (c.row == cursorRow_ ? cursorRowKind_ : KindOfRow(c.row)) != RowKind::Routine) {
      const int64_t* items = words->values.items;
      int64_t lines = 0, lineStart = 0;  // not needed: the search for "#" counts them anyway
      for (int64_t at = c.at; at < end; ++at) {
        at = FindWordCountingLines(items, at, end, int64_t{wid::Hash}, lines, lineStart, true);
        if (at == end) break;
        ReadRegionLine(items, count, at);
      }
    }
    if (c.row == row) {
      c.at = std::max(c.at, end);
      break;
    }
    ++c.row;
    c.at = 0;
  }
}

// Where the directive line that begins at the line start opens (1) or closes (-1) a region,
// 0 for any other line; nameFrom and nameTo bound an opened region's name. A directive line
// opens or closes a region when "#" is the first thing on its line.
int ModuleRegionReader::RegionLineAt(const int64_t* items, int64_t count, int64_t hash, int64_t& nameFrom,
                                     int64_t& nameTo) const {
  int64_t directive = hash + 1;
  while (directive < count && (items[directive] == wid::Blank || items[directive] == wid::Tab)) ++directive;
  if (directive == count || items[directive] < wid::kFirstBuiltIn) return 0;
  const int64_t id = items[directive];
  int result = 0;
  if (id == wid::Area) {
    result = 1;
  } else if (id == wid::EndRegion) {
    result = -1;
  } else {
    const AStrView word = TextOf(id);
    if (SameTextIgnoringCase(word, u"Region") || SameTextIgnoringCase(word, u"Область")) {
      result = 1;
    } else if (SameTextIgnoringCase(word, u"EndRegion") || SameTextIgnoringCase(word, u"КонецОбласти")) {
      result = -1;
    }
  }
  if (result == 1) {
    nameFrom = directive + 1;
    nameTo = nameFrom;
    while (nameTo < count && items[nameTo] != wid::LineBreak) ++nameTo;
  }
  return result;
}

// The "#" that is the first thing on the line starting at the position, or -1.
int64_t ModuleRegionReader::HashOpeningLine(const int64_t* items, int64_t count, int64_t lineStart) {
  int64_t at = lineStart;
  while (at < count && (items[at] == wid::Blank || items[at] == wid::Tab)) ++at;
  return at < count && items[at] == wid::Hash ? at : -1;
}

// The region line whose "#" stands at the position of a row's words, if it is one.
void ModuleRegionReader::ReadRegionLine(const int64_t* items, int64_t count, int64_t hash) {
  int64_t before = hash - 1;
  while (before >= 0 && (items[before] == wid::Blank || items[before] == wid::Tab)) --before;
  if (before >= 0 && items[before] != wid::LineBreak) return;  // not the first thing on its line
  int64_t nameFrom = 0, nameTo = 0;
  const int kind = RegionLineAt(items, count, hash, nameFrom, nameTo);
  if (kind == 1) {
    cursor_.regions.push_back(OpenRegion{items, nameFrom, nameTo, AStr(), false});
  } else if (kind == -1 && !cursor_.regions.empty()) {
    cursor_.regions.pop_back();
  }
}

const AStr& ModuleRegionReader::RegionName(OpenRegion& region) {
  if (!region.named) {
    AStr text;
    for (int64_t k = region.from; k < region.to; ++k) text += TextOf(region.items[k]);
    region.name = TrimAll(text);
    region.named = true;
  }
  return region.name;
}

// The innermost region open at the line start of the row being matched. Looked for back from
// the line, down to the last hit named in the row or the place the forward reading reached in
// it, whichever is nearer: between two hits there is seldom a region line, so each hit reads
// little. Where that cannot tell (more regions closed on the way back than opened, below a
// place whose open regions are not all known), the module is read forward up to the line.
// Gives null when no region is open.
ModuleRegionReader::OpenRegion* ModuleRegionReader::RegionOpenAt(int64_t lineStart) {
  ModuleCursor& c = cursor_;
  const int64_t count = cursorRowWords_ == nullptr ? 0 : cursorRowWords_->values.count;
  const int64_t* items = count == 0 ? nullptr : cursorRowWords_->values.items;
  const bool hitBelow = c.hitRow == cursorRow_ && c.hitAt <= lineStart;
  const bool cursorBelow = c.row == cursorRow_ && c.at <= lineStart;
  int64_t floor = 0;
  if (hitBelow) floor = c.hitAt;
  if (cursorBelow) floor = std::max(floor, c.at);
  int64_t depth = 0;  // regions closed on the way back and not yet matched by their opening
  for (int64_t at = lineStart - 1; at >= floor; --at) {
    if (items[at] != wid::Hash) continue;
    int64_t before = at - 1;
    while (before >= 0 && (items[before] == wid::Blank || items[before] == wid::Tab)) --before;
    if (before >= 0 && items[before] != wid::LineBreak) continue;  // not the first thing on its line
    int64_t nameFrom = 0, nameTo = 0;
    const int kind = RegionLineAt(items, count, at, nameFrom, nameTo);
    if (kind == -1) {
      ++depth;
    } else if (kind == 1 && depth > 0) {
      --depth;
    } else if (kind == 1) {
      if (!(c.hitOpen && c.hitRegion.items == items && c.hitRegion.from == nameFrom)) {
        c.hitRegion = OpenRegion{items, nameFrom, nameTo, AStr(), false};
      }
      c.hitOpen = true;
      return &c.hitRegion;
    }
  }
  if (hitBelow && floor == c.hitAt && (depth == 0 || !c.hitOpen)) {
    return c.hitOpen ? &c.hitRegion : nullptr;  // as at the last hit
  }
  if (!(cursorBelow && floor == c.at)) {
    AdvanceCursor(cursorRow_, lineStart);
    depth = 0;
  }
  const auto open = static_cast<int64_t>(c.regions.size());
  if (depth >= open) {
    c.hitOpen = false;
    return nullptr;
  }
  const OpenRegion& region = c.regions[static_cast<size_t>(open - 1 - depth)];
  if (!(c.hitOpen && c.hitRegion.items == region.items && c.hitRegion.from == region.from)) {
    c.hitRegion = region;
  }
  c.hitOpen = true;
  return &c.hitRegion;
}

// Names the hit on the line that starts at the position of the row being matched (the row's
// line given) and gives the line number it is recorded with. The "#Region" line itself and
// the "#EndRegion" line stand in their region.
int64_t ModuleRegionReader::PlaceHitOutsideRoutines(int64_t lineStart, int64_t rowLine) {
  ModuleCursor& c = cursor_;
  const int64_t count = cursorRowWords_ == nullptr ? 0 : cursorRowWords_->values.count;
  const int64_t* items = count == 0 ? nullptr : cursorRowWords_->values.items;
  OpenRegion* region = nullptr;
  if (c.regionLines && items != nullptr) {
    const int64_t hash = HashOpeningLine(items, count, lineStart);
    int64_t nameFrom = 0, nameTo = 0;
    if (hash >= 0 && RegionLineAt(items, count, hash, nameFrom, nameTo) == 1) {
      // The hit's own line opens a region: the line stands in it. The last hit named stays
      // as it was, since the region is not open yet where this line starts.
      if (!(lineRegion_.items == items && lineRegion_.from == nameFrom)) {
        lineRegion_ = OpenRegion{items, nameFrom, nameTo, AStr(), false};
      }
      region = &lineRegion_;
    } else {
      region = RegionOpenAt(lineStart);
      c.hitRow = cursorRow_;
      c.hitAt = lineStart;
    }
  }
  if (region != nullptr) {
    analyser.CurrentFunction.assign(RegionName(*region));
  } else if (cursorRowKind_ == RowKind::BeginOrEnd) {
    analyser.CurrentFunction.assign(CellTextView(c.name, cursorRow_));
    return rowLine;
  } else {
    analyser.CurrentFunction.clear();
  }
  // The line in the whole module: the line breaks of the rows before, and the line in the row.
  for (; c.rowsCounted < cursorRow_; ++c.rowsCounted) {
    const Array* words = RowWords(c.rowsCounted);
    if (words == nullptr) continue;
    c.breaksBeforeRows += std::count(words->values.items, words->values.items + words->values.count,
                                     int64_t{wid::LineBreak});
  }
  return c.breaksBeforeRows + rowLine;
}

}  // namespace kovra
