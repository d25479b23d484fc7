// The rows a string search found, read back as texts for comparison: each row as
// "Type.Name|<column>|<column>..." with the columns asked for, in the order of the found table.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "checks/string_search.h"
#include "runtime/value_tree.h"

namespace kovra::testing {

inline std::vector<std::string> FoundRowTexts(ClassRMT& analyser, AStrView searchText,
                                              std::initializer_list<const char16_t*> columns) {
  const ValueTreeRow* row = FindSearchRow(analyser, searchText);
  if (row == nullptr) return {"no search row"};
  std::vector<std::string> out;
  const auto* table = static_cast<const ValueTreeRow*>(row->GetVByName(u"TV"));
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* found = (*table->rows)[static_cast<size_t>(i)];
    AStr text = found->GetSByName(u"Type") + u"." + found->GetSByName(u"Name");
    for (const char16_t* column : columns) text += u"|" + found->GetSByName(column);
    out.push_back(AStrToUtf8(text));
  }
  return out;
}

}  // namespace kovra::testing
