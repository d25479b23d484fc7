// The string search's reading of module text outside routines: the region ("#Region" or
// "#Область" line) a hit stands in, and the hit's line in the whole module, whose page shows it.
// The regions of a module are read only as far as a hit outside routines needs them: a search
// whose hits all stand in routines reads no region line, a module without "#" is not read for
// regions at all, a hit's region is mostly found by reading back a few lines from it, and a
// region's name is spelt out only when a hit names it. The whole module's text is every row's
// words one after the other, as its page shows it.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/row_cells.h"

namespace kovra {

class ClassRMT;

class ModuleRegionReader {
 public:
  // A row of a module group: a routine, the module's begin or end row, or module text between
  // routines (a directive row).
  enum class RowKind { Routine, BeginOrEnd, Other };

  explicit ModuleRegionReader(ClassRMT& analyser) : analyser(analyser) {}

  // The cell of the row at position i of a group (a row's index is its position), 0 past the end.
  static Type64 Cell(const ValueTableColumn* column, int64_t i) {
    return column == nullptr || i >= column->values.count ? 0 : column->values.items[i];
  }
  // The text of such a cell read in place; "" for a cell that holds no string.
  static AStrView CellTextView(const ValueTableColumn* column, int64_t i) {
    const Type64 value = Cell(column, i);
    const AStr* found = IsStringValue(value) ? InternedText(StringNumberOf(value)) : nullptr;
    return found == nullptr ? AStrView() : AStrView(*found);
  }

  // Starts on a module group, given the Type, Name and TextWords columns of its rows; regionLines
  // is false when the module's words hold no "#", so no region line is looked for.
  void StartModule(const ValueTableColumn* type, const ValueTableColumn* name, const ValueTableColumn* words,
                   bool regionLines);
  const ValueTableColumn* NameColumn() const { return cursor_.name; }
  const ValueTableColumn* WordsColumn() const { return cursor_.words; }

  RowKind KindOfRow(int64_t i) const {
    const AStrView name = CellTextView(cursor_.name, i);
    if (name == u"BeginModule" || name == u"EndModule") return RowKind::BeginOrEnd;
    const AStrView type = CellTextView(cursor_.type, i);
    return type == u"Function" || type == u"Procedure" ? RowKind::Routine : RowKind::Other;
  }
  const Array* RowWords(int64_t i) const {
    return static_cast<const Array*>(ObjectOfKindIn(Cell(cursor_.words, i), KindArray));
  }

  // The row being matched, its kind and its words.
  void SetMatchedRow(int64_t row, RowKind kind, const Array* words) {
    cursorRow_ = row;
    cursorRowKind_ = kind;
    cursorRowWords_ = words;
  }

  // Names the hit on the line that starts at the position of the row being matched (the row's
  // line given): the analyser's CurrentFunction becomes the region's name, or the begin or end
  // row's name, or empty. Gives the line number the hit is recorded with: its line in the whole
  // module, or the row's line for a hit that the module's begin or end row names. The "#Region"
  // line itself and the "#EndRegion" line stand in their region.
  int64_t PlaceHitOutsideRoutines(int64_t lineStart, int64_t rowLine);

 private:
  struct OpenRegion {
    const int64_t* items = nullptr;  // the words of the row that opened it
    int64_t from = 0, to = 0;        // its name: the words after the region word up to the line's end
    AStr name;                       // spelt out when a hit first asks for it
    bool named = false;
  };
  struct ModuleCursor {
    const ValueTableColumn *type = nullptr, *name = nullptr, *words = nullptr;
    bool regionLines = true;          // the module may hold region lines
    int64_t row = 0;                  // the text is read up to this row
    int64_t at = 0;                   // and this position in its words
    std::vector<OpenRegion> regions;  // the regions open there, innermost last
    int64_t rowsCounted = 0;          // the line breaks of the rows before this one are counted
    int64_t breaksBeforeRows = 0;
    // The last hit named: its row, its line start and the innermost region open there (none
    // when `open` is false).
    int64_t hitRow = -1;
    int64_t hitAt = 0;
    bool hitOpen = false;
    OpenRegion hitRegion;
  };

  AStrView TextOf(int64_t id) const;
  void AdvanceCursor(int64_t row, int64_t position);
  int RegionLineAt(const int64_t* items, int64_t count, int64_t hash, int64_t& nameFrom, int64_t& nameTo) const;
  static int64_t HashOpeningLine(const int64_t* items, int64_t count, int64_t lineStart);
  void ReadRegionLine(const int64_t* items, int64_t count, int64_t hash);
  const AStr& RegionName(OpenRegion& region);
  OpenRegion* RegionOpenAt(int64_t lineStart);

  ClassRMT& analyser;
  ModuleCursor cursor_;
  OpenRegion lineRegion_;  // the region opened by the line of the last hit on such a line
  int64_t cursorRow_ = 0;  // the row being matched, its kind and its words
  RowKind cursorRowKind_ = RowKind::Routine;
  const Array* cursorRowWords_ = nullptr;
};

}  // namespace kovra
