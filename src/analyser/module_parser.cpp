// The module text entry (tokenise, make or empty the group, call a parser until the text is
// read) and the 1C routine parser: a first scan over the module header for its variables and
// its end, then a walk that tracks string literals, comments, the routine header and the
// directive lines between routines.
#include "analyser/module_parser.h"

#include <algorithm>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/cpp_parser.h"
#include "analyser/module_rows.h"
#include "analyser/name_translation.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// A word text read with bounds: a position outside the text reads as no word.
struct WordText {
  const int64_t* w;
  int64_t n;
  int64_t At(int64_t i) const { return i >= 0 && i < n ? w[i] : wid::NoWord; }
};

inline bool IsLayout(int64_t id) { return id == wid::LineBreak || id == wid::Blank || id == wid::Tab; }
// A word proper: neither a token nor a digit.
inline bool IsWord(int64_t id) { return id >= wid::kFirstBuiltIn; }

// The first position after i holding a significant word; -1 when there is none.
int64_t NextSignificant(const WordText& text, int64_t i) {
  for (int64_t j = i + 1; j < text.n; ++j) {
    if (!IsLayout(text.w[j])) return j;
  }
  return -1;
}

int64_t CountLineBreaks(const WordText& text, int64_t from, int64_t to) {
  return std::count(text.w + from, text.w + to, int64_t{wid::LineBreak});
}

// A small word-id set read once per call (the routine-end and by-value words).
class WordSet {
 public:
  explicit WordSet(const Array* set) {
    if (set != nullptr) ids_.assign(set->values.items, set->values.items + set->values.count);
  }
  bool Has(int64_t id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

 private:
  std::vector<int64_t> ids_;
};

// The variable rules shared by the first scan and the region walk: "Var" opens a declaration,
// "Export" marks the variable, "," and ";" store it.
class VariableCollector {
 public:
  explicit VariableCollector(const ParserLists& lists) : lists_(lists) {}
  void Take(int64_t w) {
    if (w == wid::Var) {
      declaring_ = true;
    } else if (w == wid::Export) {
      variable_ = -variable_;
    } else if (w == wid::Comma || w == wid::Semicolon) {
      if (variable_ < 0) lists_.exportVariables->values.AddPair(-variable_, wid::LineBreak);
      if (variable_ > 0) lists_.variables->values.AddPair(variable_, wid::LineBreak);
      variable_ = 0;
      if (w == wid::Semicolon) declaring_ = false;
    } else if (declaring_) {
      variable_ = w;
    }
  }

 private:
  const ParserLists& lists_;
  bool declaring_ = false;
  int64_t variable_ = 0;
};

class ModuleReader {
 public:
  ModuleReader(ClassRMT& analyser, ValueTreeRow* group, const Array* words, int64_t& lineCounter)
      : analyser_(analyser), group_(group), words_(words), text_{words->values.items, words->values.count},
        lineCounter_(lineCounter), lists_(PrepareParserLists(analyser)), endWords_(analyser.EndFunctionWords),
        byValueWords_(analyser.ValWords) {}

  int64_t Read(int64_t start) {
    if (start < 0) start = 0;
    if (start >= text_.n) return start + 1;
    rowStart_ = start;
    startLine_ = lineCounter_;
    int64_t i = start;
    if (start == 0) i = ReadHeader();
    const int64_t next = Walk(i);
    return Finish(next);
  }

 private:
  // The first scan: where the module header ends (-1: no header row) and its variables.
  int64_t ScanHeader() {
    VariableCollector variables(lists_);
    int64_t commentStart = -1;
    bool inLiteral = false;
    for (int64_t i = 0; i < text_.n; ++i) {
      const int64_t w = text_.w[i];
      if (w == wid::Quote) {
        inLiteral = !inLiteral;
        continue;
      }
      if (inLiteral) continue;
      if (w == wid::LineComment) {
        commentStart = i;
        if (text_.n - i - 1 < 2) continue;
        // A run of lines each beginning with "//" is one comment: go on after its last line break.
        int64_t j = i + 1;
        while (true) {
          while (j < text_.n && text_.w[j] != wid::LineBreak) ++j;
          if (j >= text_.n || text_.At(j + 1) != wid::LineComment) break;
          j += 2;
        }
        i = j;
        continue;
      }
      if (w == wid::LineBreak) {
        commentStart = -1;
        continue;
      }
      if (w == wid::Hash || w == wid::Function || w == wid::Procedure || w == wid::Ampersand) {
        return commentStart >= 0 ? commentStart - 1 : i - 1;
      }
      if (w == wid::Blank || w == wid::Tab) continue;
      variables.Take(w);
      commentStart = -1;
    }
    return commentStart >= 0 ? commentStart - 1 : -1;
  }

  // The "BeginModule" row and the module variables (on the group row: they are this module's),
  // when the module has a header; returns the position where the walk starts.
  int64_t ReadHeader() {
    const int64_t headerEnd = ScanHeader();
    if (headerEnd < 0) return 0;
    const int64_t end = headerEnd + 1;
    AddGroupRow(analyser_, group_, u"Procedure", wid::BeginModule, startLine_, WordSlice(words_, 0, end));
    lineCounter_ += CountLineBreaks(text_, 0, end);
    startLine_ = lineCounter_;
    StoreModuleVariables(lists_, group_);
    rowStart_ = end;
    return end;
  }

  // The main walk from position i; returns the position after the last word read. The row's
  // text is [rowStart_, textEnd_).
  int64_t Walk(int64_t i) {
    for (; i < text_.n; ++i) {
      int64_t w = text_.w[i];
      if (w == wid::LineComment && (!inLiteral_ || !lineHasContent_)) {
        // The comment's words up to the line break; the walk goes on with the line break.
        int64_t j = i + 1;
        while (j < text_.n && text_.w[j] != wid::LineBreak) ++j;
        if (j >= text_.n) return text_.n;
        i = j;
        w = wid::LineBreak;
      } else if (w == wid::Ampersand && (!inLiteral_ || !lineHasContent_)) {
        directive_ = text_.At(i + 1);
      } else if (w == wid::Quote) {
        inLiteral_ = !inLiteral_;
      }
      if (w == wid::LineBreak) {
        ++lineCounter_;
        lineHasContent_ = false;
      } else if (w != wid::Blank && w != wid::Tab) {
        lineHasContent_ = true;
      }
      if (!inLiteral_) {
        if (definition_ || w != wid::Hash) {
          if (previous_ != wid::Dot && (w == wid::Procedure || w == wid::Function)) {
            if (definition_) {
              // No end keyword: the routine ends with this keyword, which the next call reads
              // again as the start of its own routine.
              textEnd_ = i + 1;
              return i;
            }
            i = ReadRoutineName(i);
            previous_ = text_.w[i];
            continue;
          }
          if (definition_ && headerState_ < 2) ReadHeaderWord(i, w);
        } else {
          i = ReadDirectiveLine(i);
          previous_ = text_.w[i];
          continue;
        }
        if (previous_ != wid::Dot && endWords_.Has(w)) {
          // The routine is complete with the layout that follows its end keyword.
          int64_t j = i + 1;
          for (; j < text_.n && IsLayout(text_.w[j]); ++j) {
            if (text_.w[j] == wid::LineBreak) ++lineCounter_;
          }
          return j;
        }
      }
      previous_ = w;
    }
    return text_.n;
  }

  // The keyword at i opens a routine: its type, and its name, the first word proper after it.
  // Returns the position of the last word read.
  int64_t ReadRoutineName(int64_t i) {
    type_ = text_.w[i];
    definition_ = true;
    for (int64_t j = i + 1; j < text_.n; ++j) {
      const int64_t w = text_.w[j];
      if (w == wid::LineBreak) ++lineCounter_;
      if (IsWord(w)) {
        name_ = w;
        return j;
      }
    }
    return text_.n - 1;
  }

  // A word of the routine header: the closing bracket with the export mark and the body start,
  // or an opening bracket or comma before a parameter.
  void ReadHeaderWord(int64_t i, int64_t w) {
    const int64_t rowLength = i + 1 - rowStart_;
    if (w == wid::CloseParen || w == wid::EmptyParens) {
      // The body starts at the first significant word after the bracket (or after "Export"), at
      // the position that word takes in the row's text.
      int64_t p = NextSignificant(text_, i);
      if (p < 0) p = text_.n - 1;
      bodyStart_ = rowLength + (p - i - 1);
      headerState_ = 2;
      exported_ = false;
      if (p > i && text_.w[p] == wid::Export) {
        exported_ = true;
        int64_t q = NextSignificant(text_, p);
        if (q < 0) q = text_.n - 1;
        bodyStart_ = rowLength + (q - i - 1);
      }
      return;
    }
    if (w == wid::OpenParen || (w == wid::Comma && headerState_ == 1)) {
      int64_t parameter = NextSignificant(text_, i);
      if (parameter >= 0 && byValueWords_.Has(text_.w[parameter])) parameter = NextSignificant(text_, parameter);
      // Only a word names a parameter: a bracket or comma that follows at once ("( )", "(A, )")
      // or a stray token names none.
      if (parameter >= 0 && IsWord(text_.w[parameter])) {
        const int64_t id = text_.w[parameter];
        lists_.parameters->values.Add(text_.At(NextSignificant(text_, parameter)) == wid::Equals ? -id : id);
      }
      headerState_ = 1;
    }
  }

  // The directive line whose "#" stands at i, with the empty lines after it; returns the
  // position of the last word read.
  int64_t ReadDirectiveLine(int64_t i) {
    int64_t lineEnd = i + 1;
    int64_t directivePos = -1;
    for (; lineEnd < text_.n && text_.w[lineEnd] != wid::LineBreak; ++lineEnd) {
      if (directivePos < 0 && IsWord(text_.w[lineEnd])) directivePos = lineEnd;
    }
    if (lineEnd < text_.n) lineHasContent_ = false;
    int64_t end = lineEnd;
    for (; end < text_.n && IsLayout(text_.w[end]); ++end) {
      if (text_.w[end] == wid::LineBreak) ++lineCounter_;
    }
    int64_t directive = directivePos < 0 ? wid::NoWord : text_.w[directivePos];
    // "#Region" opens a region as "#Area" does (its end is "#EndRegion" either way).
    if (directive != wid::NoWord && analyser_.WordTextView(directive) == u"Region") directive = wid::Area;
    AStr name;
    if (directivePos >= 0) {
      for (int64_t k = directivePos + 1; k < lineEnd; ++k) name += analyser_.WordTextView(text_.w[k]);
      name = TrimAll(name);
    }

    ValueTreeRow* last = group_->RowCount() > 0 ? (*group_->rows)[group_->rows->size() - 1] : nullptr;
    if (directive == wid::EndRegion && last != nullptr && last->GetSByName(u"Type") == u"Area") {
      CloseRegion(last, end);
    } else {
      const AStr type = directive == wid::NoWord ? AStr(u"#") : analyser_.GetWordText(directive);
      ValueTreeRow* row = AddGroupRow(analyser_, group_, type, 0, startLine_, WordSlice(words_, rowStart_, end));
      if (!name.empty()) {
        row->SetS(names::Name, name);
        row->SetS(names::Presentation, name);
        if (directive == wid::Area) row->SetL(names::IdName, analyser_.GetWordId(name));
      }
    }
    rowStart_ = end;
    startLine_ = lineCounter_;
    return end - 1;
  }

  // "#EndRegion" after an "Area" row: the region's text is joined to that row; a region at the
  // top of the module (the group holding at most two rows) gives its variables to the module and
  // becomes part of "BeginModule" or the "BeginModule" row itself.
  void CloseRegion(ValueTreeRow* area, int64_t end) {
    AppendToRowText(area, words_, rowStart_, end);
    const int64_t rows = group_->RowCount();
    if (rows > 2) return;
    if (const Array* areaText = RowTextWords(area)) CollectVariables(areaText);
    StoreModuleVariables(lists_, group_);
    if (rows == 2) {
      ValueTreeRow* first = (*group_->rows)[0];
      if (const Array* areaText = RowTextWords(area)) AppendToRowText(first, areaText, 0, areaText->values.count);
      area->ClearStructureProperties();
      group_->DeleteRow(area->index);
    } else {
      MakePseudoRow(analyser_, area, wid::BeginModule);
    }
  }

  // The variable rules over a region's text: literals skipped, comments skipped to the line end.
  void CollectVariables(const Array* words) {
    VariableCollector variables(lists_);
    const WordText text{words->values.items, words->values.count};
    bool inLiteral = false;
    for (int64_t i = 0; i < text.n; ++i) {
      const int64_t w = text.w[i];
      if (w == wid::Quote) {
        inLiteral = !inLiteral;
      } else if (inLiteral || IsLayout(w)) {
        continue;
      } else if (w == wid::LineComment) {
        while (i + 1 < text.n && text.w[i + 1] != wid::LineBreak) ++i;
      } else {
        variables.Take(w);
      }
    }
  }

  // The end of the call: the routine's row (or the region it closes); returns next.
  int64_t Finish(int64_t next) {
    const int64_t textEnd = textEnd_ >= 0 ? textEnd_ : next;
    ValueTreeRow* last = group_->RowCount() > 0 ? (*group_->rows)[group_->rows->size() - 1] : nullptr;
    if (name_ == wid::EndModule && last != nullptr && last->GetSByName(u"Type") == u"Area") {
      // A region after the last routine, with no routine of its own: the "EndModule" row.
      AppendToRowText(last, words_, rowStart_, textEnd);
      MakePseudoRow(analyser_, last, wid::EndModule);
      return next;
    }
    Array* text = WordSlice(words_, rowStart_, textEnd);
    ReportLeadingLineBreak(analyser_, group_, name_, text);
    ValueTreeRow* row = AddGroupRow(analyser_, group_, analyser_.WordTextView(type_), name_, startLine_, text);
    if (CanHoldProperties(row)) {
      if (lists_.parameters->values.count > 0) row->SetPropertyArray(u"ParametersFunction", CopyWordIds(lists_.parameters));
      if (exported_) row->SetPropertyNumber(u"Export", 1);
      if (bodyStart_ != 0) row->SetPropertyNumber(u"BeginningBodyFunction", bodyStart_);
      if (directive_ != wid::NoWord) analyser_.SetPropertyText(row, u"Directive", analyser_.GetWordText(directive_));
    }
    return next;
  }

  ClassRMT& analyser_;
  ValueTreeRow* group_;
  const Array* words_;
  const WordText text_;
  int64_t& lineCounter_;
  const ParserLists lists_;
  const WordSet endWords_;
  const WordSet byValueWords_;

  int64_t rowStart_ = 0;   // where the current row's text begins
  int64_t textEnd_ = -1;   // where it ends when that is not where the next call starts
  int64_t startLine_ = 1;  // the line on which it begins
  int64_t type_ = wid::Procedure;
  int64_t name_ = wid::EndModule;
  bool inLiteral_ = false;
  bool lineHasContent_ = false;
  bool definition_ = false;
  int headerState_ = 0;  // 0 before the parameters, 1 inside them, 2 after the closing bracket
  bool exported_ = false;
  int64_t bodyStart_ = 0;
  int64_t directive_ = wid::NoWord;
  int64_t previous_ = wid::NoWord;
};

// The group row of the owner named groupName: found and emptied (its own cells and properties
// kept, but for the module variables of the text it held), or added.
ValueTreeRow* PrepareGroup(ClassRMT& analyser, ValueTreeRow* node, AStrView groupName) {
  if (ValueTreeRow* group = node->FindRowByS(groupName, names::Name)) {
    if (group->rows != nullptr) {
      for (ValueTreeRow* row : *group->rows) row->ClearStructureProperties();
    }
    group->DeleteAllRows();
    ForgetModuleVariables(group);
    return group;
  }
  ValueTreeRow* group = node->AddRow(-1);
  group->SetS(names::Type, u"Functions");
  group->SetS(names::Name, groupName);
  group->SetS(names::Presentation, groupName);
  group->SetL(names::IdName, analyser.GetWordId(groupName));
  return group;
}

// Frees the object held in the row's cell and empties the cell.
void ReleaseCell(ValueTreeRow* row, Type64 key) {
  if (row->owner == nullptr) return;
  ValueTableColumn* column = row->owner->ColumnByKey(key);
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return;
  const Type64 cell = column->values.items[row->index];
  if (!IsObjectValue(cell)) return;
  void* object = Type64ToObject(cell);
  if (row->ownedObjects != nullptr) std::erase(*row->ownedObjects, object);
  DeleteObject1C(object);
  row->SetL(key, 0);
}

// The header text whole under the node's "Content" row; the clean code made from an earlier
// text goes with it.
void StoreHeaderText(ClassRMT& analyser, ValueTreeRow* node, Array* words) {
  ValueTreeRow* content = FindOrAddChildById(analyser, node, wid::Content);
  for (Type64 key : {names::TextWords, names::CleanCode, names::MPS}) ReleaseCell(content, key);
  if (node->ColumnByKey(names::TextWords) != nullptr) {
    content->SetO(names::TextWords, words);
  } else {
    FreeArray(words);
  }
}

}  // namespace

int64_t ParseModuleFunctions(ClassRMT& analyser, ValueTreeRow* group, const Array* words, int64_t start,
                             int64_t& lineCounter) {
  ModuleReader reader(analyser, group, words, lineCounter);
  return reader.Read(start);
}

int64_t ParseModuleText(ClassRMT& analyser, ValueTreeRow* node, const StringList& lines, int64_t firstLine,
                        int64_t& lastLine, int kind, AStrView groupName) {
  if (lines.empty()) return 0;
  // A range beyond the lines is cut to them: the tokeniser would raise on it.
  if (lastLine <= 0 || lastLine > static_cast<int64_t>(lines.size())) lastLine = static_cast<int64_t>(lines.size());
  if (analyser.WordCount() == 0) analyser.InitPredefinedWords();
  Array* words = NewArray();
  analyser.LinesRead += TokenizeLines(analyser, words, lines, firstLine, lastLine, kind);
  return ParseModuleWords(analyser, node, words, kind, groupName);
}

int64_t ParseTokenizedModule(ClassRMT& analyser, ValueTreeRow* node, TokenizedText& text, int kind,
                             AStrView groupName) {
  if (text.lineCount == 0) return 0;
  if (analyser.WordCount() == 0) analyser.InitPredefinedWords();
  Array* words = NewArray();
  TakeTokenizedText(analyser, words, text);
  analyser.LinesRead += text.linesConsumed;
  return ParseModuleWords(analyser, node, words, kind, groupName);
}

int64_t ParseModuleWords(ClassRMT& analyser, ValueTreeRow* node, Array* words, int kind, AStrView groupName) {
  int64_t lineCounter = 1;

  if (kind == kCppHeaderModule) {
    StoreHeaderText(analyser, node, words);
    return 0;
  }

  ValueTreeRow* group = PrepareGroup(analyser, node, groupName);
  const int64_t count = words->values.count;
  for (int64_t position = 0; position < count;) {
    const int64_t next = kind == kCppSourceModule ? ParseCppFunctions(analyser, group, words, position, lineCounter)
                                                  : ParseModuleFunctions(analyser, group, words, position, lineCounter);
    position = std::max(next, position + 1);
  }
  FreeArray(words);

  int64_t routines = 0;
  const Type64 procedure = StrToType64(u"Procedure");
  const Type64 function = StrToType64(u"Function");
  const ValueTableColumn* types = group->ColumnByKey(names::Type);
  for (int64_t i = 0; types != nullptr && i < group->RowCount(); ++i) {
    const Type64 type = types->values.items[i];
    routines += type == procedure || type == function;
  }
  return routines;
}

Array* CopyWordIds(const Array* words) {
  return words == nullptr ? NewArray() : WordSlice(words, 0, words->values.count);
}

bool FileHasRoutineEnd(AStrView path) {
  TextDocument document;
  document.Read(path);
  for (const AStr& line : document.lines) {
    if (line.find(u"EndProcedure") != AStr::npos || line.find(u"EndFunction") != AStr::npos) return true;
  }
  return false;
}

}  // namespace kovra
