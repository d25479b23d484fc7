// Helpers of the metadata, call-scheme and comparison page tests: variants with extra settings
// lines, the tables, commands and links of an answer read back from its answer parameters, and
// a page builder called directly on the context of a question already answered (the pages that
// only the object and function pages open).
#pragma once
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "sac_test_support.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/form_writer.h"

namespace kovra::testing {

class SacPageTest : public SacTest {
 protected:
  // The value of an answer key ("<absent>" when missing).
  std::string Key(const std::string& key) const { return Value(key); }

  // The table element of the answer whose table name is name: its header and rows, each a
  // vector of cell texts. Empty when the answer holds no such table.
  std::vector<std::vector<std::string>> AnswerTable(const std::string& name) const {
    std::string element;
    for (const auto& [key, value] : Pairs()) {
      if (value == name && key.size() > 2 && key.compare(key.size() - 2, 2, ":n") == 0) {
        element = key.substr(0, key.size() - 2);
        break;
      }
    }
    std::vector<std::vector<std::string>> rows;
    if (element.empty()) return rows;
    // The table's ":c" counts its header and rows, each row's ":c" its cells; an empty cell has
    // no key.
    const int count = std::atoi(Value(element + ":c").c_str());
    for (int r = 0; r < count; ++r) {
      const std::string row = element + ":" + std::to_string(r);
      const int cells = std::atoi(Value(row + ":c").c_str());
      std::vector<std::string> texts;
      for (int c = 0; c < cells; ++c) {
        const std::string text = Value(row + ":" + std::to_string(c));
        texts.push_back(text == "<absent>" ? "" : text);
      }
      rows.push_back(texts);
    }
    return rows;
  }
  // The text without its tags ("<...>"), as a reader sees it.
  static std::string Plain(const std::string& text) {
    std::string out;
    bool inTag = false;
    for (const char unit : text) {
      if (unit == '<') inTag = true;
      if (!inTag) out += unit;
      if (unit == '>') inTag = false;
    }
    return out;
  }
  // One column of an answer table by its header caption (tags left out), rows only.
  std::vector<std::string> AnswerColumn(const std::string& table, const std::string& caption) const {
    const auto rows = AnswerTable(table);
    std::vector<std::string> column;
    if (rows.empty()) return column;
    size_t at = rows[0].size();
    for (size_t c = 0; c < rows[0].size(); ++c) {
      if (Plain(rows[0][c]) == caption) at = c;
    }
    for (size_t r = 1; r < rows.size(); ++r) column.push_back(at < rows[r].size() ? rows[r][at] : "<absent>");
    return column;
  }
  // The header captions of an answer table (tags left out) joined by ",", without the column of
  // row marks (captioned with the row count in brackets).
  std::string Header(const std::string& table) const {
    const auto rows = AnswerTable(table);
    std::string out;
    for (size_t c = 0; !rows.empty() && c < rows[0].size(); ++c) {
      if (c == 0 && rows[0][c].rfind("(", 0) == 0) continue;
      out += (out.empty() ? "" : ",") + Plain(rows[0][c]);
    }
    return out;
  }
  // The page buttons of the answer's page selector as "name" or "name=title", joined by ",".
  std::string PageButtons() const {
    std::string element;
    for (const auto& [key, value] : Pairs()) {
      if (value == "ps" && key.size() > 2 && key.compare(key.size() - 2, 2, ":t") == 0) {
        element = key.substr(0, key.size() - 2);
      }
    }
    std::string out;
    for (int i = 0; !element.empty(); ++i) {
      const std::string key = element + ":b:" + std::to_string(i);
      const std::string name = Value(key + ":v");
      if (name == "<absent>") break;
      const std::string title = Value(key);
      out += (out.empty() ? "" : ",") + name + (title == "<absent>" ? "" : "=" + title);
    }
    return out;
  }
  // The names of the answer's commands ("b:i:v"), joined by ",".
  std::string Commands() const {
    std::string out;
    for (const auto& [key, value] : Pairs()) {
      if (key.rfind("b:", 0) == 0 && key.size() > 4 && key.compare(key.size() - 2, 2, ":v") == 0) {
        out += (out.empty() ? "" : ",") + value;
      }
    }
    return out;
  }
  // The answer's links as "caption -> query", one a line.
  std::string Links() const {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string caption = Value("c:" + std::to_string(i));
      if (caption == "<absent>") break;
      out += caption + " -> " + Value("c:" + std::to_string(i) + ":r") + "\n";
    }
    return out;
  }

  // Runs a page builder of the module directly, as the object and function pages call it: on
  // the context of the question just answered (its login and tab), with the question text,
  // view, page and action given, a fresh form page, and the answer parameters written from the
  // page's form tree, commands, links and title afterwards (read with Value, Pairs and
  // AnswerTable as for a question). The builder's result is the answer text (Text).
  void RunPage(const std::u16string& question, const std::u16string& view, const std::u16string& page,
               const std::u16string& action,
               const std::function<AStr(TSearchByFilesConfigurationsModule&)>& build) {
    TWebContext& c = context();
    c.Question = question;
    c.CurrrentView = view;
    c.CurrentPage = page;
    c.CurrentActions = action;
    c.AnswerParameters->Clear();
    c.CommandsTable->DeleteAllRows();
    c.LinksTable->DeleteAllRows();
    c.ErrorsTable->DeleteAllRows();
    BeginFormPage(c, u"");
    TSearchByFilesConfigurationsModule module;
    module.Context = &c;
    module.Analyser = registry_.GetVariantAnalyser(u"VS1", u"");
    module.ModuleName = u"SearchByFilesConfigurations";
    module.VariantName = u"VS1";
    module.LinkPrefix = u"SAC.VS1.";
    result_ = build(module);
    FinishFormPage(c, u"", u"SAC", u"");
    WriteCommandsToAnswer(c);
    WriteLinksToAnswer(c);
    c.AddAnswerParameter(u"title", c.PageTitle);
    // The answer lines as the served base hands them out.
    answer_.clear();
    for (int64_t i = 0; i < c.AnswerParameters->Count(); ++i) {
      answer_.push_back(c.AnswerParameters->presentations[static_cast<size_t>(i)]);
      answer_.push_back(c.AnswerParameters->values[static_cast<size_t>(i)]);
    }
  }

  ClassRMT& Analyser() { return *registry_.GetVariantAnalyser(u"VS1", u""); }
};

}  // namespace kovra::testing
