// Shared fixture of the dispatcher, answer driver and link test tests: a loaded settings store
// with logins of known passwords, a recording page-builder hook in place of the page builders,
// a served base, and helpers that ask a question the way the served base hands it over.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "answer_test_support.h"
#include "datasource/data_base_server.h"
#include "runtime/password_digest.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/answer_driver.h"
#include "web/dispatcher.h"
#include "web/page_builder_hook.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

namespace kovra::testing {

using Params = std::vector<std::pair<std::u16string, std::u16string>>;

class DispatchTest : public LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    context_->TableLogins->DeleteAllRows();
    AddLogin(u"Administrator", u"adm", u"1", u"Administrator", u"");
    AddLogin(u"Bob", u"bob", u"1", u"Browse", u"");
    AddLogin(u"Carol", u"carol", u"1", u"Browse", u"AllFunctions=1");
    AddLogin(u"Dave", u"dave", u"", u"Browse", u"");
    ServedBase = &base_;
    PageBuilderHook = [this](TWebContext& context, AStrView builder, AStrView kind) {
      calls_.push_back(AStrToUtf8(builder) + (kind.empty() ? "" : "(" + AStrToUtf8(kind) + ")"));
      const auto page = pages_.find(AStrToUtf8(builder) + "|" + AStrToUtf8(kind));
      if (page != pages_.end()) return page->second(context);
      return AStr(builder);
    };
  }
  void TearDown() override {
    PageBuilderHook = nullptr;
    ServedBase = nullptr;
    LoadedContext::TearDown();
  }

  TWebContext& context() { return *context_; }

  ValueTreeRow* AddLogin(AStrView name, AStrView password, AStrView includ, AStrView rights,
                         AStrView properties) {
    ValueTreeRow* row = AppendTableRow(context_->TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", includ);
    SetCellByName(row, u"Rights", rights);
    SetCellByName(row, u"Properties", properties);
    return row;
  }

  // Gives the rights profile access to (kind, name); readOnly "1" for read-only access.
  void Allow(AStrView profile, AStrView kind, AStrView name, AStrView readOnly = u"") {
    ValueTable* objects = GetRightsAccessibleObjects(*context_, profile);
    ValueTreeRow* row = AppendTableRow(objects);
    SetCellByName(row, u"Type", kind);
    SetCellByName(row, u"Name", name);
    SetCellByName(row, u"ReadOnly", readOnly);
  }

  // Puts a question into the context as the served base does: the parameters in order, Question
  // from the first "q", and the administrator mark of the caller (0, 2 or 3).
  void Put(const Params& params, int mark = 0) {
    context_->QuestionParameters->Clear();
    context_->Question.clear();
    for (const auto& [name, value] : params) {
      context_->QuestionParameters->Add(value, name);
      if (name == u"q" && context_->Question.empty()) context_->Question = value;
    }
    context_->ThisAdministrator = mark;
  }
  void Answer(const Params& params, int mark = 0) {
    Put(params, mark);
    calls_.clear();
    AnswerQuestion(*context_);
  }
  void Dispatch(const Params& params, int mark = 0) {
    Put(params, mark);
    calls_.clear();
    ClearAnswer(*context_);
    DispatchQuestion(*context_);
  }

  // A page for a builder (and kind), built by the function instead of the recorded default.
  void Page(const std::string& builder, const std::string& kind,
            std::function<AStr(TWebContext&)> build) {
    pages_[builder + "|" + kind] = std::move(build);
  }

  std::string Text() const { return AStrToUtf8(context_->AnswerText); }
  std::string Calls() const {
    std::string out;
    for (const std::string& call : calls_) out += (out.empty() ? "" : ",") + call;
    return out;
  }
  std::string Value(const std::string& name) const { return AnswerValue(*context_, name); }

  std::filesystem::path Settings(const std::string& relative) const { return folder_ / relative; }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The served base whose session logins the session cleaner forgets (it is never opened).
  TDataBaseServer base_;
  std::vector<std::string> calls_;
  std::map<std::string, std::function<AStr(TWebContext&)>> pages_;
};

}  // namespace kovra::testing
