// A settings store over a fresh temporary settings directory, and small readers of the table
// files the store writes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/table_file.h"
#include "support/temp_folder.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    dir_ = folder_.Native();
    LogClear();
  }

  // The settings directory as the store is given it (without the trailing "/").
  AStr Dir() const { return Utf8ToAStr(dir_); }
  // A path below the settings directory.
  AStr PathOf(const std::u16string& relative) const { return Dir() + u"/" + relative; }
  bool Exists(const std::u16string& relative) const {
    return std::filesystem::exists(std::filesystem::path(dir_) / AStrToUtf8(relative));
  }

  // A store over the directory, loaded.
  void Load(TWebContext& store) const {
    store.CatalogExternalSettings = Dir();
    LoadSettingsStore(store);
  }

  // Writes a table file below the directory from a column list and rows of cell texts.
  void WriteTable(const std::u16string& relative, AStrView columns,
                  const std::vector<std::vector<AStr>>& rows) const {
    ValueTable* table = NewValueTable(columns);
    for (const auto& cells : rows) {
      ValueTreeRow* row = table->AddRow();
      row->kind = KindValueTableRow;
      for (size_t c = 0; c < cells.size(); ++c) {
        row->SetL((*table->Cols)[c]->nameKey, StrToType64(cells[c]));
      }
    }
    std::filesystem::create_directories(
        std::filesystem::path(AStrToUtf8(PathOf(relative))).parent_path());
    EXPECT_EQ(SaveTableToFile(table, PathOf(relative)), 1);
    DeleteObject1C(table);
  }

  // The rows of a table file as texts of the listed columns, joined by "|".
  std::vector<AStr> ReadRows(const std::u16string& relative, AStrView columns) const {
    ValueTable* table = NewValueTable(u"");
    LoadTableFromFile(table, PathOf(relative), columns);
    std::vector<AStr> rows = RowsOf(table, columns);
    DeleteObject1C(table);
    return rows;
  }

  static std::vector<AStr> RowsOf(const ValueTable* table, AStrView columns) {
    std::vector<AStr> names;
    AStr name;
    for (char16_t c : AStr(columns) + u",") {
      if (c == u',') {
        names.push_back(name);
        name.clear();
      } else {
        name.push_back(c);
      }
    }
    std::vector<AStr> rows;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      AStr line;
      for (size_t c = 0; c < names.size(); ++c) {
        if (c > 0) line += u"|";
        line += (*table->rows)[i]->GetSByName(names[c]);
      }
      rows.push_back(line);
    }
    return rows;
  }

  TempFolder folder_;  // a fresh folder per test, removed afterwards
  std::string dir_;
};

// True when some line of the message log contains the text.
inline bool LogHas(AStrView text) {
  for (int64_t i = 0; i < LogCount(); ++i) {
    if (LogLine(i).find(text) != AStr::npos) return true;
  }
  return false;
}

}  // namespace kovra::testing
