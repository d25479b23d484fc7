// The walk over the clean code of a C++ header that finds classes and their members.
#include "analyser/cpp_header_classes.h"

#include "analyser/class_rmt.h"
#include "analyser/module_rows.h"
#include "analyser/name_translation.h"
#include "runtime/unique_strings.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

namespace kovra {

namespace {

// The id of a word in the form the clean code holds it: a case variant of a built-in word
// stands there as the built-in word.
int64_t CleanFormId(ClassRMT& analyser, AStrView word) {
  const int64_t id = analyser.GetWordId(word);
  const int64_t builtIn = analyser.BuiltInIdOfVariant(id);
  return builtIn != 0 ? builtIn : id;
}

void AppendName(Array* list, int64_t id) {
  list->values.Add(id);
  list->values.Add(wid::LineBreak);
}

// A copy of the list handed to the row's properties (an empty list is not written).
void StoreList(ValueTreeRow* row, AStrView name, const Array* list) {
  if (list->values.count == 0) return;
  Array* copy = NewArray();
  for (int64_t i = 0; i < list->values.count; ++i) copy->values.Add(list->values.items[i]);
  row->SetPropertyArray(name, copy);
}

// The clean code ends with blanks that let readers look ahead; a text of those alone is empty.
bool HasSignificantWord(const Array* clean) {
  for (int64_t i = 0; i < clean->values.count; ++i) {
    if (clean->values.items[i] != wid::Blank) return true;
  }
  return false;
}

}  // namespace

int64_t ParseCppHeaderClasses(ClassRMT& analyser, ValueTreeRow* sourceRow, ValueTreeRow* headerRow) {
  ValueTreeRow* content = FindOrAddChildById(analyser, headerRow, wid::Content);
  const Array* text = ArrayInCell(content, names::TextWords);
  if (text == nullptr || text->values.count == 0) return 0;
  BuildCleanCode(analyser, content, false);
  const Array* clean = ArrayInCell(content, names::CleanCode);
  if (clean == nullptr || !HasSignificantWord(clean)) return 0;

  const ParserLists lists = PrepareParserLists(analyser);
  Array* privateVariables = lists.variables;
  Array* publicVariables = lists.exportVariables;
  // The function lists live for this call only.
  Array publicFunctions;
  Array privateFunctions;

  const int64_t classWord = CleanFormId(analyser, u"class");
  const int64_t privateWord = CleanFormId(analyser, u"private");
  const int64_t publicWord = CleanFormId(analyser, u"public");
  const int64_t propertyWord = CleanFormId(analyser, u"__property");

  int64_t depth = 0;
  bool inLiteral = false;
  bool isPublic = true;
  ValueTreeRow* classRow = nullptr;
  int64_t lastClassName = 0;
  int64_t previous = 0;
  bool expectClassName = false;

  const int64_t count = clean->values.count;
  const Type64* words = clean->values.items;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t w = words[i];
    if (w == wid::Quote) {
      inLiteral = !inLiteral;
      previous = w;
      continue;
    }
    if (inLiteral) {
      previous = w;
      continue;
    }
    if (expectClassName) {
      // The word after "class" names the class; it is read as an ordinary word as well.
      expectClassName = false;
      ValueTreeRow* classes = FindOrAddChildById(analyser, sourceRow, wid::Classes);
      classRow = FindOrAddChildById(analyser, classes, w);
      classRow->SetS(names::Type, u"Class");
      lastClassName = w;
    }
    if (w == wid::OpenBrace) {
      ++depth;
    } else if (w == wid::CloseBrace) {
      --depth;
    } else if (w == classWord) {
      if (i + 1 < count) expectClassName = true;
    } else if (w == privateWord) {
      isPublic = false;
    } else if (w == publicWord) {
      isPublic = true;
    } else if (w == propertyWord) {
      int64_t j = i + 1;
      while (j < count - 1 && words[j] != wid::Equals && words[j] != wid::OpenBracket) ++j;
      if (j >= count - 1) break;
      AppendName(isPublic ? publicVariables : privateVariables, words[j - 1]);
      previous = words[j];
      i = j;
      continue;
    } else if (w == wid::Semicolon && depth == 1 && previous != wid::CloseParen && previous != wid::EmptyParens &&
               previous != wid::CloseBrace) {
      // "f();" declares a function, not a variable named "()".
      AppendName(isPublic ? publicVariables : privateVariables, previous);
    } else if ((w == wid::OpenParen || w == wid::EmptyParens) && depth == 1 && lastClassName != 0 &&
               previous != wid::CloseParen && previous != wid::CloseBrace) {
      if (!isPublic) {
        AppendName(&privateFunctions, previous);
      } else if (previous != lastClassName) {
        AppendName(&publicFunctions, previous);
      }
    } else if (w == wid::Semicolon && depth == 0 && previous == wid::CloseBrace) {
      if (classRow != nullptr) {
        StoreList(classRow, u"VariablesModule", privateVariables);
        StoreList(classRow, u"VariablesModuleExport", publicVariables);
        StoreList(classRow, u"ФункцииМодуляЭкспорт", &publicFunctions);
        StoreList(classRow, u"ФункцииМодуля", &privateFunctions);
        privateVariables->values.count = 0;
        publicVariables->values.count = 0;
        publicFunctions.values.count = 0;
        privateFunctions.values.count = 0;
        classRow = nullptr;
      }
      depth = 0;
    }
    previous = w;
  }
  return 1;
}

}  // namespace kovra
