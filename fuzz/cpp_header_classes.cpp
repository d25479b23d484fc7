// Fuzz target: the class declarations of a C++ header (ParseCppHeaderClasses) over the header text
// read as the module parser reads a header, under an owner row of its own, over one analyser
// made once whose dictionary grows by the words the runs meet.
//
// The walk answers 0 or 1, and 0 exactly when the header's clean code holds no word but blanks;
// every row under "Classes" is a class row; each member list it stores is a run of
// "word, line break" pairs of dictionary words; and walking the same header again changes nothing.
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/cpp_header_classes.h"
#include "analyser/module_parser.h"
#include "analyser/name_translation.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

using namespace kovra;

namespace {

constexpr const char16_t* kMemberLists[] = {u"VariablesModule", u"VariablesModuleExport", u"ФункцииМодуляЭкспорт",
                                            u"ФункцииМодуля"};

ValueTreeRow* OwnerRow(ClassRMT& analyser, AStrView name) {
  ValueTreeRow* row = analyser.ConfigurationRow->AddRow(-1);
  row->SetS(names::Type, u"CommonModule");
  row->SetS(names::Name, name);
  return row;
}

// Every class row as its name id followed by its member lists, each list's ids then 0.
std::vector<int64_t> ClassesOf(ClassRMT& analyser, ValueTreeRow* source) {
  std::vector<int64_t> classes;
  ValueTreeRow* classesRow = nullptr;
  for (int64_t i = 0; i < source->RowCount(); ++i) {
    ValueTreeRow* child = (*source->rows)[static_cast<size_t>(i)];
    if (child->GetS(names::Name) == u"Classes") classesRow = child;
  }
  if (classesRow == nullptr) return classes;
  const int64_t words = analyser.WordCount();
  for (int64_t i = 0; i < classesRow->RowCount(); ++i) {
    const ValueTreeRow* row = (*classesRow->rows)[static_cast<size_t>(i)];
    fuzz::Check(row->GetS(names::Type) == u"Class", "a row under Classes is a class", row->GetS(names::Name));
    classes.push_back(analyser.GetWordId(row->GetS(names::Name)));
    for (const char16_t* name : kMemberLists) {
      const Array* list = GetPropertyWordArray(row, name);
      if (list != nullptr) {
        fuzz::Check(list->values.count > 0 && list->values.count % 2 == 0, "a member list holds pairs", name);
        for (int64_t k = 0; k < list->values.count; ++k) {
          const int64_t id = list->values.items[k];
          if (k % 2 == 1) {
            fuzz::Check(id == wid::LineBreak, "a member is followed by a line break", name);
          } else {
            fuzz::Check(id >= 1 && id <= words, "a member is a dictionary word", name);
          }
          classes.push_back(id);
        }
      }
      classes.push_back(0);
    }
  }
  return classes;
}

bool OnlyBlanks(const Array* clean) {
  if (clean == nullptr) return true;
  for (int64_t i = 0; i < clean->values.count; ++i) {
    if (clean->values.items[i] != wid::Blank) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = fuzz::KeptReadingAnalyser();
  const StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));

  ValueTreeRow* source = OwnerRow(analyser, u"Source");
  ValueTreeRow* header = OwnerRow(analyser, u"SourceHeader");
  int64_t last = 0;
  ParseModuleText(analyser, header, lines, 1, last, kCppHeaderModule, u"Functions");

  const int64_t answer = ParseCppHeaderClasses(analyser, source, header);
  fuzz::Check(answer == 0 || answer == 1, "the walk answers 0 or 1");
  const ValueTreeRow* content = FindOrAddChildById(analyser, header, wid::Content);
  const bool blank = OnlyBlanks(ArrayInCell(content, names::CleanCode));
  fuzz::Check((answer == 0) == blank, "0 exactly for a header without words");
  const std::vector<int64_t> first = ClassesOf(analyser, source);
  if (answer == 0) fuzz::Check(first.empty(), "a header without words lists no class");

  fuzz::Check(ParseCppHeaderClasses(analyser, source, header) == answer, "a second walk answers the same");
  fuzz::Check(ClassesOf(analyser, source) == first, "a second walk lists the same classes");

  analyser.FreeRowWordArrays(source);
  analyser.FreeRowWordArrays(header);
  analyser.ConfigurationRow->DeleteAllRows();
  fuzz::EndRun();
  return 0;
}
