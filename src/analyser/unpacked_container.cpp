// The walker of unpacked description files and its text helpers: the brace text is scanned
// character by character, lists become rows of UnpackingTree, and every closed element is handed
// to the position rules (unpacked_rules.cpp).
#include "analyser/unpacked_container.h"

#include "analyser/class_rmt.h"
#include "analyser/dump_paths.h"
#include "analyser/module_parser.h"
#include "analyser/unpacked_walk.h"
#include "runtime/array_strings.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

// ---- Text helpers ----

AStr GetListField(AStrView text, int64_t n) {
  if (n < 1 || text.size() < 2) return AStr();
  const AStrView inner = text.substr(1, text.size() - 2);
  size_t start = 0;
  for (int64_t field = 1;; ++field) {
    const size_t comma = inner.find(u',', start);
    if (field == n) return AStr(inner.substr(start, comma == AStrView::npos ? AStrView::npos : comma - start));
    if (comma == AStrView::npos) return AStr();
    start = comma + 1;
  }
}

AStr StripQuotes(AStrView text) {
  if (text.size() < 2 || text == u"\"\"") return AStr();
  return AStr(text.substr(1, text.size() - 2));
}

AStr StripEnds(AStrView text) {
  if (text.size() < 2) return AStr();
  return AStr(text.substr(1, text.size() - 2));
}

AStr ElementText(AStrView text) {
  if (text.empty() || text == u"\"\"" || text == u"<>" || text == u"{}") return AStr();
  if (text.size() < 3) return AStr(text);
  // A language list {1,"xx","text"}: its first text.
  if (text.size() >= 9 && text.substr(0, 4) == u"{1,\"" && text.substr(6, 3) == u"\",\"") {
    return text.size() < 11 ? AStr() : AStr(text.substr(9, text.size() - 11));
  }
  if (text[0] == u'{') {
    AStr field = GetListField(text, 3);
    if (field.size() >= 3 && field[0] == u'"') return field.substr(1, field.size() - 2);
    return field;
  }
  if (text[0] == u'"') return AStr(text.substr(1, text.size() - 2));
  return AStr(text);
}

int64_t FindLineWithChar(const StringList& lines, int64_t startLine, char16_t character, int state) {
  const int64_t count = static_cast<int64_t>(lines.size());
  if (startLine > count) return startLine;
  int inside = 0;
  for (int64_t i = startLine < 1 ? 1 : startLine; i <= count; ++i) {
    for (char16_t c : lines[static_cast<size_t>(i - 1)]) {
      if (c == u'"') inside = 1 - inside;
      if (c == character && inside == state) return i;
    }
  }
  return count + 1;
}

int64_t FindKeyInPairs(const Array* array, Type64 value) {
  if (array == nullptr) return -1;
  for (int64_t i = 0; i < array->values.count; i += 2) {
    if (array->values.items[i] == value) return i;
  }
  return -1;
}

// ---- Rows of the scratch tree ----

int64_t ElementLevel(const ValueTreeRow* row) {
  return row == nullptr || row->owner == nullptr ? -1 : row->GetL(names::Level);
}

AStr ElementOrder(const ValueTreeRow* row) {
  return row == nullptr || row->owner == nullptr ? AStr() : row->GetS(names::Order);
}

bool OrderIs(const ValueTreeRow* row, AStrView order) { return ElementOrder(row) == order; }

ValueTreeRow* RowAbove(const ValueTreeRow* row, int n) {
  ValueTreeRow* up = const_cast<ValueTreeRow*>(row);
  for (int k = 0; k < n && up != nullptr; ++k) up = up->owner;
  return up;
}

ValueTreeRow* AddElementRow(ValueTreeRow* parent, int64_t level) {
  ValueTreeRow* row = parent->AddRow(-1);
  row->SetS(names::Order, IntToString(parent->RowCount()));
  row->SetL(names::Level, level);
  return row;
}

AStr TextAtPosition(const ValueTreeRow* row, std::initializer_list<int> path) {
  const ValueTreeRow* at = row;
  for (int position : path) {
    if (at == nullptr || position < 1 || position > at->RowCount()) return AStr();
    at = (*at->rows)[static_cast<size_t>(position - 1)];
  }
  return at == row ? AStr() : at->GetS(names::Name);
}

void SetFileText(ValueTreeRow* row, Type64 column, AStrView text) {
  try {
    row->SetS(column, text);
  } catch (const Exception&) {
    row->SetS(column, u"");
  }
}

AStr PlainChildPath(AStrView folder, AStrView name) {
  if (!IsPlainPathElement(name) || name.find_first_of(u"\r\n") != AStrView::npos) return AStr();
  return AStr(folder) + u"/" + AStr(name);
}

void ReportMissingUnpackedFile(ClassRMT& analyser, int kind, AStrView path) {
  analyser.AddFileMessage(u"File unpacking (" + IntToString(kind) + u") Not found", path);
}

// ---- The walk ----

namespace {

// An embedded module text of a managed form starts on a line that is exactly `},"` or begins
// with `},"&`.
bool StartsEmbeddedModule(AStrView line) {
  return line.size() >= 3 && (line == u"},\"" || line.substr(0, 4) == u"},\"&");
}

// Closes the current element with its raw text: its Name is set, the next element of the same
// list becomes current, and the rules run. Outside every list there is no element to close.
void CloseAndContinue(UnpackedWalk& walk, const AStr& raw, bool countComma) {
  walk.LevelText().clear();
  ValueTreeRow* r = walk.current;
  if (r == walk.startRow) return;
  walk.current = AddElementRow(r->owner, walk.level);
  SetFileText(r, names::Name, ElementText(raw));
  if (countComma) ++walk.commaCount;
  ApplyElementRules(walk, r, raw);
  walk.previousClosed = r;
}

// A "{" at p of the current line: how far does the list run on this line? Returns the position
// of the "}" of a flat list, npos for a nested list; multiLine is set when the line ends inside a
// string opened after the "{".
size_t FlatListEnd(AStrView line, size_t p, bool& multiLine) {
  bool inside = false;
  multiLine = false;
  for (size_t q = p + 1; q < line.size(); ++q) {
    const char16_t c = line[q];
    if (c == u'"') {
      inside = !inside;
    } else if (!inside && c == u'}') {
      return q;
    } else if (!inside && c == u'{') {
      return AStrView::npos;
    }
  }
  multiLine = inside;
  return AStrView::npos;
}

// A flat list that runs over several lines from line i: its raw text is collected up to the
// first "}" outside strings of its end line, which becomes the line scanned (from p on). False
// when the file ends first: the walk stops.
bool CloseMultiLineFlatList(UnpackedWalk& walk, int64_t& i, AStrView& line, size_t& p) {
  const int64_t count = static_cast<int64_t>(walk.lines.size());
  const int64_t found = FindLineWithChar(walk.lines, i, u'}', 0);
  const int64_t endLine = found == i ? i + 1 : found;
  if (endLine > count) return false;
  AStr raw = walk.LevelText() + walk.lines[static_cast<size_t>(i - 1)] + u"<CRLF>";
  for (int64_t k = i + 1; k < endLine; ++k) raw += walk.lines[static_cast<size_t>(k - 1)] + u"<CRLF>";
  const AStrView end = walk.lines[static_cast<size_t>(endLine - 1)];
  bool inside = true;
  size_t q = 0;
  while (q < end.size() && (inside || end[q] != u'}')) {
    if (end[q] == u'"') inside = !inside;
    ++q;
  }
  // An end line without its "}" is taken whole and the scan goes on with the next line.
  raw += end.substr(0, q < end.size() ? q + 1 : q);
  i = endLine;
  line = end;
  walk.currentLine = line;
  walk.inString = false;
  CloseAndContinue(walk, raw, false);
  p = q + 1;
  if (p < line.size() && line[p] == u',') ++p;
  return true;
}

// Scans line i from its first character. i moves on when a base64 block or a multi-line flat
// list is passed over.
void ScanLine(UnpackedWalk& walk, int64_t& i, AStrView line) {
  walk.currentLine = line;
  size_t p = 0;
  while (p < line.size() && !walk.stopped) {
    const char16_t c = line[p];
    if (c == u'"') {
      walk.LevelText().push_back(c);
      walk.inString = !walk.inString;
      ++p;
      continue;
    }
    if (walk.inString) {
      walk.LevelText().push_back(c);
      ++p;
      continue;
    }
    if (c == u'{') {
      const AStrView next = line.substr(p + 1, 8);
      if (walk.kind == kMainDescription && next == u"3daea016") ReadTemplatesList(walk);
      if ((walk.kind == kOrdinaryForm || walk.kind == kManagedForm) && next == u"#base64:") {
        i = FindLineWithChar(walk.lines, i, u'}', 0);
        return;
      }
      bool multiLine = false;
      const size_t q = FlatListEnd(line, p, multiLine);
      if (q != AStrView::npos) {
        CloseAndContinue(walk, walk.LevelText() + AStr(line.substr(p, q - p + 1)), false);
        p = q + 1;
        if (p < line.size() && line[p] == u',') ++p;
        continue;
      }
      if (multiLine) {
        if (!CloseMultiLineFlatList(walk, i, line, p)) walk.stopped = true;
        continue;
      }
      // A nested list: its elements are rows below the current one.
      walk.LevelText() += u"<>";
      if (walk.level - walk.startLevel >= kMaxUnpackedNesting) {
        walk.stopped = true;
        return;
      }
      ++walk.level;
      if (walk.levelTexts.size() <= static_cast<size_t>(walk.level)) walk.levelTexts.resize(walk.level + 1);
      walk.current = AddElementRow(walk.current, walk.level);
      walk.previousClosed = nullptr;
      ++p;
      continue;
    }
    if (c == u'}') {
      ++p;
      ValueTreeRow* r = walk.current;
      if (r == walk.startRow) continue;  // closes no list of this file
      AStr raw;
      raw.swap(walk.LevelText());
      walk.current = r->owner;
      SetFileText(r, names::Name, ElementText(raw));
      --walk.level;
      ApplyElementRules(walk, r, raw);
      walk.previousClosed = r;
      continue;
    }
    if (c == u',') {
      ++p;
      if (walk.current == walk.startRow) continue;  // outside every list of this file
      AStr raw;
      raw.swap(walk.LevelText());
      CloseAndContinue(walk, raw, true);
      continue;
    }
    walk.LevelText().push_back(c);
    walk.previousClosed = nullptr;
    ++p;
  }
}

void WalkLines(UnpackedWalk& walk) {
  const int64_t count = static_cast<int64_t>(walk.lines.size());
  for (int64_t i = 1; i <= count && !walk.stopped; ++i) {
    if (walk.flag != 0 && StartsEmbeddedModule(walk.lines[static_cast<size_t>(i - 1)])) {
      AStr& marker = walk.lines[static_cast<size_t>(i - 1)];
      marker = ReplaceAll(marker, u"},\"", u"");
      int64_t end = 0;
      walk.functionCount += ParseModuleText(walk.analyser, walk.targetRow, walk.lines, i, end,
                                            static_cast<int>(walk.flag), u"Functions");
      if (end < i) end = i;
      walk.result += end - i;
      if (walk.lines[static_cast<size_t>(end - 1)] == u"\",") {
        if (end + 1 > count) break;
        i = end + 1;
      } else {
        i = end;
      }
    }
    const AStr line = walk.lines[static_cast<size_t>(i - 1)];
    if (line.empty()) continue;
    walk.commaCount = 0;
    ScanLine(walk, i, line);
  }
}

}  // namespace

int64_t WalkUnpackedFile(ClassRMT& analyser, ValueTreeRow*& currentRow, AStrView folder, AStrView fileName, int kind,
                         ValueTreeRow* targetRow, int64_t& functionCount, int64_t flag) {
  const AStr path = PlainChildPath(folder, fileName);
  if (path.empty() || !FileExists(path)) {
    ReportMissingUnpackedFile(analyser, kind, AStr(folder) + u"/" + AStr(fileName));
    return 0;
  }
  UnpackedWalk walk(analyser, folder, kind, targetRow, functionCount, flag, currentRow);
  walk.startLevel = ElementLevel(currentRow) + 1;
  if (walk.startLevel < 1) walk.startLevel = 1;
  walk.level = walk.startLevel;
  walk.levelTexts.resize(static_cast<size_t>(walk.startLevel + 1));
  {
    TextDocument document;
    document.Read(path);
    walk.lines = std::move(document.lines);
  }
  walk.attributes = NewTableOfColumnList(u"AttributeType,Name,Type,Synonym,Comment");
  walk.events = NewArray();

  WalkLines(walk);

  // Lists the file left open end here: the caller reads positions below its start row.
  currentRow = walk.startRow;
  StoreWalkFindings(walk);
  return walk.result;
}

int64_t ReadUnpackedContainer(ClassRMT& analyser, AStrView folder, ValueTreeRow* moduleRow, int64_t& functionCount) {
  analyser.PrepareAnalyserTable(u"UnpackingTree", true);
  const AStr rootPath = AStr(folder) + u"/root";
  if (!FileExists(rootPath)) return 0;
  TextDocument root;
  root.Read(rootPath);
  if (root.lines.empty()) return 0;
  AStr whole;
  for (size_t k = 0; k < root.lines.size(); ++k) {
    if (k > 0) whole += u"\r\n";
    whole += root.lines[k];
  }
  const AStr id = GetListField(TrimAll(whole), 2);
  if (id.empty()) return 0;

  ValueTreeRow* start = analyser.UnpackingTree->AddRow(-1);
  SetFileText(start, names::Name, id);
  start->SetL(names::Level, 0);
  int64_t functions = 0;
  const int64_t lines = WalkUnpackedFile(analyser, start, folder, id, kMainDescription, moduleRow, functions, 0);
  functionCount += functions;
  analyser.UnpackingTree->DeleteAllRows();
  return lines;
}

}  // namespace kovra
