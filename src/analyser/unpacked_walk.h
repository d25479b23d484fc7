// The state of one walk over an unpacked description file, shared by the walker
// (unpacked_container.cpp) and the position rules it applies to closed elements
// (unpacked_rules.cpp). Used only inside the analyser folder.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

struct UnpackedWalk {
  UnpackedWalk(ClassRMT& analyser_, AStrView folder_, int kind_, ValueTreeRow* target, int64_t& functions, int64_t flag_,
               ValueTreeRow*& currentRow)
      : analyser(analyser_), folder(folder_), kind(kind_), targetRow(target), functionCount(functions), flag(flag_),
        startRow(currentRow), current(currentRow) {}

  ClassRMT& analyser;
  AStr folder;                  // the folder of the walked file
  int kind;                     // 1 main description, 2 descriptor, 3 ordinary form, 4 managed form
  ValueTreeRow* targetRow;      // receives what the rules find
  int64_t& functionCount;       // functions found, added to
  int64_t flag;                 // the managed form's number (kind 4), else 0
  ValueTreeRow* startRow;       // the row standing for the file
  ValueTreeRow*& current;       // the element being collected (the caller's variable)
  int64_t level = 0;            // the current level
  int64_t startLevel = 0;       // L0: the level of the start row + 1
  StringList lines;             // the file's lines (an embedded module's marker is removed)
  std::vector<AStr> levelTexts; // the raw text being collected at each level
  bool inString = false;
  int64_t commaCount = 0;       // commas closing elements on the current line
  AStrView currentLine;         // the line being scanned
  ValueTreeRow* previousClosed = nullptr;  // the element the last character closed, or none
  int64_t result = 0;           // module lines read
  bool stopped = false;         // the walk ends early (damaged file)

  int64_t descriptorNumber = 0;             // N of a descriptor walk
  ValueTreeRow* attributes = nullptr;       // "AttributeType,Name,Type,Synonym,Comment"
  ValueTreeRow* currentAttribute = nullptr; // the attribute row added last
  Array* events = nullptr;                  // event word ids, each followed by the line break

  AStr& LevelText() { return levelTexts[static_cast<size_t>(level)]; }
};

// Row cells of UnpackingTree. A row outside the tree's rows (null, or the tree itself) has no
// level (-1) and an empty Order, so rules that look above the top never apply.
int64_t ElementLevel(const ValueTreeRow* row);
AStr ElementOrder(const ValueTreeRow* row);
bool OrderIs(const ValueTreeRow* row, AStrView order);
// The row n steps up (1 the parent); null past the top.
ValueTreeRow* RowAbove(const ValueTreeRow* row, int n);
// A new element row appended under the parent: Order its position among the parent's rows,
// Level the level.
ValueTreeRow* AddElementRow(ValueTreeRow* parent, int64_t level);
// The Name of the element at the path of 1-based positions below the row; "" when the path
// leads nowhere.
AStr TextAtPosition(const ValueTreeRow* row, std::initializer_list<int> path);

// Sets a Name (or another text cell) read from a file. A text shaped like a UUID whose digits are
// not hexadecimal cannot be stored as a value: the cell gets the empty text instead.
void SetFileText(ValueTreeRow* row, Type64 column, AStrView text);

// The folder joined with the name when the name is one plain path element; "" otherwise.
AStr PlainChildPath(AStrView folder, AStrView name);
// Adds "File unpacking (" + kind + ") Not found" with the path to the analyser's messages.
void ReportMissingUnpackedFile(ClassRMT& analyser, int kind, AStrView path);

// The rules, applied to R (just closed, with its raw text) in the order of the file kind.
void ApplyElementRules(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw);
// The templates list met at a "{" of the main description whose next characters are "3daea016".
void ReadTemplatesList(UnpackedWalk& walk);
// The end of a walk: attributes and events stored on the target row, or freed.
void StoreWalkFindings(UnpackedWalk& walk);

}  // namespace kovra
