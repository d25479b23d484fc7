// The module views of an object page answering questions in process: the module file offered for
// download by the session the question came from, the designer view that is not built, the whole
// module with its change and cancel, and the directives view. No view writes the dump: its
// checksum is compared after every question.
#include <gtest/gtest.h>

#include "runtime/value_list.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "sac_object_support.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacModuleViews : public SacObjectTest {
 protected:
  // The answer files as "site name=local path|" each.
  std::string AnswerFiles() {
    std::string out;
    const ValueList* files = context().AnswerFiles;
    for (int64_t i = 0; files != nullptr && i < files->Count(); ++i) {
      out += AStrToUtf8(files->presentations[static_cast<size_t>(i)]) + "=" +
             AStrToUtf8(files->values[static_cast<size_t>(i)]) + "|";
    }
    return out;
  }
  // The module's answer to the object's whole-module view with the action, asked directly of the
  // module in the context the last question left (its login and tab), on a fresh page.
  std::string AnswerDirectly(const char16_t* action) {
    TWebContext& c = context();
    BeginFormPage(c, u"");
    c.Question = u"SAC.VS1.Catalog.Employees";
    c.QuestionKind = u"SAC";
    c.QuestionName = u"VS1.Catalog.Employees";
    c.CurrrentView = u"ModuleCompletely";
    c.CurrentPage = u"Functions";
    c.CurrentActions = action;
    TSearchByFilesConfigurationsModule module;
    const std::string text = AStrToUtf8(module.Answer(c));
    EXPECT_EQ(DumpChecksum(), dumpChecksum_);
    return text;
  }
  std::string ContextCommands() {
    std::string out;
    const ValueTable* commands = context().CommandsTable;
    for (int64_t i = 0; i < commands->RowCount(); ++i) {
      out += AStrToUtf8((*commands->rows)[static_cast<size_t>(i)]->GetSByName(u"Name")) + "|";
    }
    return out;
  }
  std::string RootElements() {
    std::string out;
    const ValueTreeRow* root = context().RootFormRow;
    for (int64_t i = 0; i < root->RowCount(); ++i) {
      out += AStrToUtf8((*root->rows)[static_cast<size_t>(i)]->GetSByName(u"Name")) + "|";
    }
    return out;
  }
  static std::string DumpFile(const std::string& relative) {
    return std::string(KOVRA_FIXTURES) + "/dump/" + relative;
  }
};

TEST_F(SacModuleViews, LoadModuleLinksTheFileForTheSessionAsked) {
  const std::string path = DumpFile("Catalogs/Employees/Ext/ObjectModule.bsl");
  // A relay session: the file is posted to the site under its site name before the link is
  // offered, so it does not go again with the answer.
  TestRelay relay;
  ConnectRelay(relay);
  AskFrom(u"1234567", u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"view", u"LoadModule"}});
  EXPECT_EQ(Text(), "Employees.bsl") << Dump();
  EXPECT_EQ(Value("title"), "Download file");
  EXPECT_EQ(Links(), "Download=q=loadfile&pfne=fs/Employees.bsl&fne=Employees.bsl|") << Dump();
  EXPECT_EQ(AnswerFiles(), "");
  EXPECT_EQ(relay.File("fs/Employees.bsl").value_or("<none>"), ReadFile(path));
  EXPECT_TRUE(AnswerMentions("Click on the link to download the file")) << Dump();

  // The client inside the server's process opens the file where it lies.
  AskInProcess({{u"q", u"SAC.VS1.CommonModule.GlobalTools"}, {u"view", u"LoadModule"}});
  const std::string modulePath = DumpFile("CommonModules/GlobalTools/Ext/Module.bsl");
  EXPECT_EQ(Text(), "GlobalTools.bsl") << Dump();
  EXPECT_EQ(LinkRef("Download"), "q=loadfile&pfne=file://" + modulePath + "&fne=GlobalTools.bsl") << Dump();
  EXPECT_EQ(AnswerFiles(), "file://" + modulePath + "=" + modulePath + "|");

  // An object whose module file the dump lacks offers nothing.
  AskFrom(u"1234567", u"Bob", {{u"q", u"SAC.VS1.Catalog.Suppliers"}, {u"view", u"LoadModule"}});
  EXPECT_EQ(Text(), "In development for Catalog");
  EXPECT_EQ(Links(), "") << Dump();
  EXPECT_EQ(AnswerFiles(), "");
}

TEST_F(SacModuleViews, LoadModuleOfAnExternalModuleUsesItsOwnFile) {
  const std::string source = folder_.Native("external") + "/Helper.cpp";
  WriteFile(source, "int Helper(int value) {\n  return value + 1;\n}\n");
  WriteFile(VariantFile("VS2"), "[ParametersCheckingModules]\r\nCatalogExternalModules=" + source + "\r\n");
  TestRelay relay;
  ConnectRelay(relay);
  // A file above the relay's limit of one file is offered by no link; the page says which limit
  // it met, and nothing reaches the site.
  context().MaxSizeDownloadFile = 10;
  AskFrom(u"1234567", u"Bob", {{u"q", u"SAC.VS2.ExternalModule.Helper"}, {u"view", u"LoadModule"}});
  EXPECT_EQ(Links(), "") << Dump();
  EXPECT_TRUE(AnswerMentions("The file is not offered for download - The file is too large - ")) << Dump();
  EXPECT_TRUE(AnswerMentions("(more than 10 bytes)")) << Dump();
  EXPECT_EQ(AnswerFiles(), "");
  EXPECT_FALSE(relay.File("fs/Helper.cpp").has_value());

  context().MaxSizeDownloadFile = 31457280;
  AskFrom(u"1234567", u"Bob", {{u"q", u"SAC.VS2.ExternalModule.Helper"}, {u"view", u"LoadModule"}});
  EXPECT_EQ(Text(), "Helper.cpp") << Dump();
  EXPECT_EQ(Links(), "Download=q=loadfile&pfne=fs/Helper.cpp&fne=Helper.cpp|") << Dump();
  EXPECT_EQ(relay.File("fs/Helper.cpp").value_or("<none>"), ReadFile(source));
}

TEST_F(SacModuleViews, ModuleEditorIsNotBuiltAndAReadOnlyUserGetsTheObject) {
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Functions"}, {u"view", u"ModuleEditor"}});
  EXPECT_EQ(Text(), "In development");
  EXPECT_EQ(Value("g:0:t"), "<absent>") << Dump();
  Ask(u"Rita", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Functions"}, {u"view", u"ModuleEditor"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees") << Dump();
  EXPECT_EQ(CurrentPageShown(), "Functions");
}

TEST_F(SacModuleViews, ModuleCompletelyChangeThenCancel) {
  const Params module = {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Functions"}, {u"view", u"ModuleCompletely"}};
  // The actions come from the page of the tab the view opened.
  std::u16string tab;
  auto with = [&module, &tab](const char16_t* action) {
    Params params = module;
    params.emplace_back(u"idps", tab);
    params.emplace_back(u"action", action);
    return params;
  };
  const char* kText = "SAC - VS1 - Catalog - Employees - Functions - Module completely";

  Ask(u"Bob", module);
  tab = Utf8ToAStr(Value("idps"));
  EXPECT_EQ(Text(), kText);
  EXPECT_EQ(Value("title"), "Functions - Module completely");
  EXPECT_EQ(Commands(), "Update|Change|") << Dump();
  EXPECT_EQ(Value("g:0:0:n"), "p:findstr") << "the string search";
  EXPECT_EQ(Value("g:0:1:v"), "SearchByFilesConfigurations") << Dump();

  Ask(u"Bob", with(u"Change"));
  EXPECT_EQ(Text(), kText);
  EXPECT_EQ(Commands(), "Update|Write|Cancel|") << Dump();
  EXPECT_FALSE(AnswerMentions("SearchByFilesConfigurations")) << Dump();

  // The engine takes an action "Cancel" for the cancel of a choice page and answers it before
  // any module, so the view's own cancel is asked of the module directly, on the same tab.
  EXPECT_EQ(AnswerDirectly(u"Cancel"), kText);
  EXPECT_EQ(ContextCommands(), "Update|Change|");
  EXPECT_EQ(RootElements(), "StringSearch|TextFunction|");
  EXPECT_EQ(context().CurrentActions, u"");

  // Writing keeps nothing.
  Ask(u"Bob", with(u"Write"));
  EXPECT_EQ(Text(), "In development");
  EXPECT_EQ(Value("g:0:t"), "<absent>") << Dump();

  // A read-only user neither changes nor writes: the module text is shown.
  Ask(u"Rita", module);
  tab = Utf8ToAStr(Value("idps"));
  for (const char16_t* action : {u"Change", u"Write"}) {
    Ask(u"Rita", with(action));
    EXPECT_EQ(Text(), kText) << AStrToUtf8(action);
    EXPECT_EQ(Commands(), "Update|") << Dump();
  }

  // Without a page the object's page is shown.
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"view", u"ModuleCompletely"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees") << Dump();
}

TEST_F(SacModuleViews, ModuleDirectivesTitledByTheModule) {
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Goods"}, {u"page", u"Manager"}, {u"view", u"ModuleDirectives"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Goods - Manager - Module with directives");
  EXPECT_EQ(Value("title"), "Manager - Module with directives");
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Goods"}, {u"view", u"ModuleDirectives"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Goods") << Dump();
}

}  // namespace
