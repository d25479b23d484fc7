// Support of the function and template page tests: a question is asked through the served base
// (login, rights, tab, posted values, the module's dispatcher), then the page is built again by
// calling its builder directly on a module object set up as the dispatcher sets it, with the
// question parts the object page passes; the page is finished and its answer parameters read as
// every other module test reads them. Every file of the fixture dump is compared before and
// after each test: no page or action may write one.
#pragma once
#include <functional>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/objects.h"
#include "sac_test_support.h"
#include "support/folder_checksum.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra::testing {

class SacPageCall : public SacTest {
 protected:
  using Builder =
      std::function<AStr(TSearchByFilesConfigurationsModule&, AStr&, const QuestionParts&)>;

  void SetUp() override {
    SacTest::SetUp();
    dumpBefore_ = DumpFiles();
    ASSERT_FALSE(dumpBefore_.empty());
  }
  void TearDown() override {
    EXPECT_EQ(DumpFiles(), dumpBefore_) << "a fixture file changed";
    SacTest::TearDown();
  }

  // Every file of the fixture dump with its content.
  static std::map<std::string, std::string> DumpFiles() {
    return FolderFiles(std::string(KOVRA_FIXTURES) + "/dump");
  }

  static AStr FunctionBuilder(TSearchByFilesConfigurationsModule& m, AStr& text,
                              const QuestionParts& parts) {
    return m.FunctionPage(text, parts);
  }
  static AStr TemplateBuilder(TSearchByFilesConfigurationsModule& m, AStr& text,
                              const QuestionParts& parts) {
    return m.TemplatePage(text, parts);
  }

  // The question in the tab of the previous call when that asked the same q (a tab keeps the q
  // of its first question), else in a new tab; then the page of the builder. more holds page,
  // view, action and posted values.
  void Call(const std::u16string& login, const std::u16string& q, Params more,
            const Builder& builder) {
    if (q != tabQuestion_) tab_.clear();
    tabQuestion_ = q;
    Params params = {{u"q", q}};
    if (!tab_.empty()) params.push_back({u"idps", tab_});
    params.insert(params.end(), more.begin(), more.end());
    Answer(As(login, params));
    tab_ = Utf8ToAStr(Value("idps"));
    ASSERT_NE(tab_, u"<absent>") << Dump();

    TWebContext& c = context();
    BeginFormPage(c, u"");
    c.LinksTable->DeleteAllRows();
    c.MessagesTable->DeleteAllRows();
    c.ErrorsTable->DeleteAllRows();
    c.AnswerParameters->Clear();
    c.PageTitle.clear();

    QuestionParts parts = Split(c.Question);
    // The object page reads a five-part common-module path as six parts.
    if (parts.size() == 5 && parts[2] == u"CommonModule") parts.insert(parts.begin() + 4, u"Functions");
    module_ = std::make_unique<TSearchByFilesConfigurationsModule>();
    TSearchByFilesConfigurationsModule& m = *module_;
    m.Context = &c;
    m.ModuleName = u"SearchByFilesConfigurations";
    m.VariantName = parts.size() > 1 ? parts[1] : AStr();
    m.LinkPrefix = u"SAC." + m.VariantName + u".";
    m.Analyser = registry_.GetVariantAnalyser(m.VariantName, u"");
    m.FindString = GetTabProperty(c.CurrentTabProperties, u"findstr", u"");
    ASSERT_NE(m.Analyser, nullptr);

    AStr answerText;
    result_ = builder(m, answerText, parts);
    EXPECT_EQ(answerText, result_);
    FinishFormPage(c, u"", u"", u"");
    // The tab keeps the page and the view for its next question, as the answer driver does.
    SetTabProperty(c.CurrentTabProperties, u"page", c.CurrentPage, u"", u"", u"");
    SetTabProperty(c.CurrentTabProperties, u"view", c.CurrrentView, u"", u"", u"");
    if (!c.PageTitle.empty()) c.SetAnswerParameter(u"title", c.PageTitle);
    answer_.clear();
    for (int64_t i = 0; i < c.AnswerParameters->Count(); ++i) {
      answer_.push_back(c.AnswerParameters->presentations[static_cast<size_t>(i)]);
      answer_.push_back(c.AnswerParameters->values[static_cast<size_t>(i)]);
    }
  }
  void NewTab() { tab_.clear(); }

  static QuestionParts Split(AStrView q) {
    QuestionParts parts;
    size_t start = 0;
    for (;;) {
      const size_t dot = q.find(u'.', start);
      parts.emplace_back(q.substr(start, dot == AStrView::npos ? AStrView::npos : dot - start));
      if (dot == AStrView::npos) return parts;
      start = dot + 1;
    }
  }

  ClassRMT& Analyser(const std::u16string& variant = u"VS1") {
    return *registry_.GetVariantAnalyser(variant, u"");
  }
  // The HTML text a page stored in the current tab under the property.
  std::string TabText(AStrView property) {
    return AStrToUtf8(context().DefineTabProperty(property, u"HTML", u"", false, true));
  }
  std::string EditText() {
    return AStrToUtf8(context().DefineTabProperty(u"ContentFileToEdit", u"Text", u"", false, true));
  }
  // Link lines of the answer: caption, then " -> " and the reference.
  std::vector<std::string> Links() const {
    std::vector<std::string> links;
    const auto pairs = Pairs();
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto& [key, value] = pairs[i];
      if (key.rfind("c:", 0) == 0 && key != "c:c" && key.find(':', 2) == std::string::npos) {
        std::string ref;
        for (const auto& [k, v] : pairs) {
          if (k == key + ":r") ref = v;
        }
        links.push_back(value + " -> " + ref);
      }
    }
    return links;
  }
  bool HasLink(const std::string& line) const {
    for (const auto& link : Links()) {
      if (link == line) return true;
    }
    return false;
  }
  // The names of the commands of the answer.
  bool HasCommand(const std::string& name) const {
    for (const auto& [key, value] : Pairs()) {
      if (key.rfind("b:", 0) == 0 && key.size() > 2 && key.substr(key.size() - 2) == ":v" && value == name) {
        return true;
      }
    }
    return false;
  }

  std::map<std::string, std::string> dumpBefore_;
  std::u16string tab_;
  std::u16string tabQuestion_;
  std::unique_ptr<TSearchByFilesConfigurationsModule> module_;
};

}  // namespace kovra::testing
