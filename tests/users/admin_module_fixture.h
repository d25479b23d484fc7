// A loaded settings store answered in process as the served base does, with helpers for the
// administration modules' tests: questions of one administrator tab, the rows and files of the
// store, and a search of every file below the settings directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/table_file.h"
#include "runtime/text_helpers.h"
#include "users/settings_save.h"
#include "web/dispatch_test_support.h"
#include "web/session_tab_store.h"

namespace kovra::testing {

class AdminModuleTest : public DispatchTest {
 protected:
  // A question of the administrator, in the tab that the first question of its q opened (a tab
  // keeps the q of its first question, as a browser tab does).
  void Admin(const Params& more) { AskAs(u"Administrator", u"adm", more); }
  // A question of Bob (profile Browse), likewise.
  void Bob(const Params& more) { AskAs(u"Bob", u"bob", more); }

  void AskAs(AStrView login, AStrView password, const Params& more) {
    AStr q;
    for (const auto& [name, value] : more) {
      if (name == u"q" && q.empty()) q = value;
    }
    AStr& tab = tabs_[AStr(login) + u"|" + q];
    Params params = {{u"idq", u"S1"}, {u"login", AStr(login)}, {u"pwd", AStr(password)}};
    if (!tab.empty()) params.emplace_back(u"idps", tab);
    params.insert(params.end(), more.begin(), more.end());
    Answer(params);
    if (tab.empty()) tab = context().CurrentTab;
  }
  // Starts again from a fresh store (for the rows of a table of cases).
  void Restart() {
    TearDown();
    SetUp();
    tabs_.clear();
  }

  ValueTreeRow* Login(AStrView name) {
    return FindRowByText(context().TableLogins, u"Description", name);
  }
  ValueTreeRow* Profile(AStrView name) {
    return FindRowByText(context().TableRights, u"Description", name);
  }
  std::string LoginCell(AStrView name, AStrView column) {
    const ValueTreeRow* row = Login(name);
    return row == nullptr ? "<no login>" : AStrToUtf8(row->GetSByName(column));
  }
  // The Descriptions of a table, joined by ",".
  static std::string Names(const ValueTable* table) {
    std::string out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      out += (i > 0 ? "," : "") + AStrToUtf8((*table->rows)[i]->GetSByName(u"Description"));
    }
    return out;
  }
  // The rows of a table file below the settings directory, the listed columns joined by "|",
  // the rows by ";".
  std::string FileRows(const std::string& relative, AStrView columns) {
    ValueTable* table = NewValueTable(u"");
    LoadTableFromFile(table, Utf8ToAStr((folder_ / relative).string()), columns);
    std::vector<AStr> names;
    SplitToListKeepEmpty(columns, u",", names);
    std::string out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      if (i > 0) out += ";";
      for (size_t c = 0; c < names.size(); ++c) {
        if (c > 0) out += "|";
        out += AStrToUtf8((*table->rows)[i]->GetSByName(names[c]));
      }
    }
    DeleteObject1C(table);
    return out;
  }
  // The files below the settings directory whose bytes contain the text (UTF-8 or UTF-16).
  std::vector<std::string> FilesHolding(const std::string& text) {
    std::u16string wide = Utf8ToAStr(text);
    std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = ReadFile(entry.path());
      if (bytes.find(text) != std::string::npos || bytes.find(utf16) != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }
  // The value of the tab's property (UI empty) in the administrator's tab.
  std::string TabValue(AStrView property, AStrView ui = u"") {
    return AStrToUtf8(GetTabProperty(context().CurrentTabProperties, property, ui));
  }
  // The error lines of the last answer, joined by ";".
  std::string Errors() {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string line = Value("e:" + std::to_string(i));
      if (line == "<absent>") break;
      out += (i > 0 ? ";" : "") + line;
    }
    return out;
  }
  // The element of the form tree with that Name (and Type, when given), depth first; null when
  // none.
  const ValueTreeRow* Element(AStrView name, AStrView type = u"",
                              const ValueTreeRow* from = nullptr) {
    if (from == nullptr) from = context().FormTree;
    for (int64_t i = 0; i < from->RowCount(); ++i) {
      const ValueTreeRow* row = (*from->rows)[i];
      if (row->GetSByName(u"Name") == name && (type.empty() || row->GetSByName(u"Type") == type)) {
        return row;
      }
      if (const ValueTreeRow* inner = Element(name, type, row)) return inner;
    }
    return nullptr;
  }
  std::string ElementProperties(AStrView name, AStrView type = u"") {
    const ValueTreeRow* row = Element(name, type);
    return row == nullptr ? "<absent>" : AStrToUtf8(row->GetSByName(u"Properties"));
  }
  // The data table bound to a Table element of the page; null when none.
  ValueTable* PageTable(AStrView name) {
    const ValueTable* data = context().FormDataTable;
    for (int64_t i = 0; data != nullptr && i < data->RowCount(); ++i) {
      const ValueTreeRow* row = (*data->rows)[i];
      if (row->GetSByName(u"Property") == name) {
        return static_cast<ValueTable*>(row->GetVByName(u"Value"));
      }
    }
    return nullptr;
  }
  std::string Column(AStrView table, AStrView column) {
    const ValueTable* data = PageTable(table);
    if (data == nullptr) return "<no table>";
    std::string out;
    for (int64_t i = 0; i < data->RowCount(); ++i) {
      out += (i > 0 ? "," : "") + AStrToUtf8((*data->rows)[i]->GetSByName(column));
    }
    return out;
  }
  // The targets of the page's links, joined by ",".
  std::string Links() {
    std::string out;
    const ValueTable* links = context().LinksTable;
    for (int64_t i = 0; i < links->RowCount(); ++i) {
      out += (i > 0 ? "," : "") + AStrToUtf8((*links->rows)[i]->GetSByName(u"Ref"));
    }
    return out;
  }
  std::string Commands() {
    std::string out;
    const ValueTable* commands = context().CommandsTable;
    for (int64_t i = 0; i < commands->RowCount(); ++i) {
      out += (i > 0 ? "," : "") + AStrToUtf8((*commands->rows)[i]->GetSByName(u"Name"));
    }
    return out;
  }

  std::map<AStr, AStr> tabs_;  // login + "|" + q -> tab
};

}  // namespace kovra::testing
