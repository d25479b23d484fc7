// Shared helpers of the form-tree and writer tests: a fixture with a page begun in a settled
// tab, and the answer parameters as an ordered list of UTF-8 (name, value) pairs.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "web/form_tree.h"
#include "web_test_support.h"

namespace kovra::testing {

using AnswerList = std::vector<std::pair<std::string, std::string>>;

// The answer parameters in order.
inline AnswerList AnswerOf(const TWebContext& context) {
  AnswerList list;
  const ValueList* answer = context.AnswerParameters;
  for (int64_t i = 0; i < answer->Count(); ++i) {
    list.emplace_back(AStrToUtf8(answer->presentations[static_cast<size_t>(i)]),
                      AStrToUtf8(answer->values[static_cast<size_t>(i)]));
  }
  return list;
}

// The answer parameters without those below the given table key's rows (names that continue the
// key with ":" and a digit): what the table writer writes there is not the form writer's.
inline AnswerList WithoutTableRows(const AnswerList& answer, const std::string& tableKey) {
  AnswerList kept;
  const std::string prefix = tableKey + ":";
  for (const auto& entry : answer) {
    const std::string& name = entry.first;
    const bool rowKey = name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                        name[prefix.size()] >= '0' && name[prefix.size()] <= '9';
    if (!rowKey) kept.push_back(entry);
  }
  return kept;
}

// The value of the first answer parameter of that name; "<absent>" when there is none.
inline std::string AnswerValue(const TWebContext& context, const std::string& name) {
  for (const auto& [key, value] : AnswerOf(context)) {
    if (key == name) return value;
  }
  return "<absent>";
}

// A context with a loaded settings store, a question of session S1 bound to its new tab, and an
// empty answer.
class FormPageTest : public LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    Ask(u"S1");
    context_->AnswerParameters->Clear();
  }
  void TearDown() override {
    for (ValueTable* table : owned_) DeleteObject1C(table);
    LoadedContext::TearDown();
  }
  TWebContext& context() { return *context_; }
  ValueTreeRow* Root() { return context_->RootFormRow; }
  // A table freed at the end of the test (after the page is written).
  ValueTable* Owned(ValueTable* table) {
    owned_.push_back(table);
    return table;
  }
  // A table of the given columns and n rows whose cells are the row number as text.
  ValueTable* NumberedTable(const char16_t* columns, int64_t n) {
    ValueTable* table = Owned(NewValueTable(columns));
    for (int64_t i = 0; i < n; ++i) {
      ValueTreeRow* row = table->AddRow(-1);
      row->kind = KindValueTableRow;
      for (int64_t c = 0; c < table->ColumnCount(); ++c) {
        row->SetS((*table->Cols)[static_cast<size_t>(c)]->nameKey, IntToAStr(i + 1));
      }
    }
    return table;
  }

  std::vector<ValueTable*> owned_;
};

}  // namespace kovra::testing
