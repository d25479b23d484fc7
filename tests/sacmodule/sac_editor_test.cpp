// The parameter editor answering questions in process: an administrator's round trip (open,
// posted values and marks, save, rename, duplicate, new variant) read back from disk, the reading
// view, and the commands refused to anyone else, each leaving the settings folder as it was.
#include <gtest/gtest.h>

#include "sac_test_support.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacEditor : public SacTest {
 protected:
  // Opens the editor of the variant in a tab of its own and keeps the tab.
  void OpenEditor(const std::u16string& login, const std::u16string& variant) {
    Answer(As(login, {{u"q", u"SAC." + variant}, {u"action", u"ChangeParameters"}}));
    tab_ = Utf8ToAStr(Value("idps"));
    ASSERT_NE(tab_, u"<absent>");
  }
  // A question of the open editor's tab with the action and the posted pairs.
  void Post(const std::u16string& login, const std::u16string& variant, const std::u16string& action,
            Params posted = {}) {
    Params params = {{u"q", u"SAC." + variant},
                     {u"idps", tab_},
                     {u"view", u"ParametersSetting"},
                     {u"action", action}};
    params.insert(params.end(), posted.begin(), posted.end());
    Answer(As(login, params));
  }
  static bool HasLine(const std::string& text, const std::string& line) {
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
  }

  std::u16string tab_;
};

TEST_F(SacEditor, AdministratorsRoundTripReadBackFromDisk) {
  WriteVariant("VS1", false);
  OpenEditor(u"Administrator", u"VS1");
  EXPECT_TRUE(AnswerMentions("Name of parameters")) << Dump();
  EXPECT_TRUE(AnswerMentions("SaveParameterAndClose")) << Dump();
  // The base mode "SAC" never shows the paths of the module-fixing step.
  EXPECT_FALSE(AnswerMentions("PathProcessingFixModules")) << Dump();

  // Posted values and marks, saved: the variant's page follows.
  Post(u"Administrator", u"VS1", u"SaveParameterAndClose",
       {{u"ch:TableParameters:CatalgModulesConfiguration", u"1"},
        {u"ch:TableParameters:CheckUnusedVariables", u"1"},
        {u"ch:TableParameters:FilterBySubsystem", u"1"},
        {u"p:TableParameters:Value:FilterBySubsystem", u"Sales\r\nCheckUnusedFunctions="}});
  EXPECT_EQ(Text(), "VS1") << Dump();
  const std::string saved = ReadFile(VariantFile("VS1"));
  EXPECT_NE(saved.find("\r\nCatalgModulesConfiguration=" + std::string(KOVRA_FIXTURES) + "/dump"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\r\nCheckUnusedVariables "), std::string::npos) << saved;
  // A posted line break adds no line to the settings text.
  EXPECT_NE(saved.find("\r\nFilterBySubsystem=Sales  CheckUnusedFunctions="), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\r\nCheckUnusedFunctions="), std::string::npos) << saved;

  // Renaming in the name field and saving renames the settings text.
  OpenEditor(u"Administrator", u"VS1");
  Post(u"Administrator", u"VS1", u"SaveParameterAndClose",
       {{u"p:VariantParameters", u"VS3"}, {u"ch:TableParameters:CheckUnusedVariables", u"1"}});
  EXPECT_EQ(Text(), "VS3") << Dump();
  EXPECT_FALSE(std::filesystem::exists(VariantFile("VS1")));
  EXPECT_NE(ReadFile(VariantFile("VS3")).find("\r\nCheckUnusedVariables "), std::string::npos);

  // Duplicate takes the first free name and keeps the parameters.
  OpenEditor(u"Administrator", u"VS3");
  Post(u"Administrator", u"VS3", u"Duplicate");
  EXPECT_EQ(ReadFile(VariantFile("VS3 Copie")), ReadFile(VariantFile("VS3")));
  // The tab now shows the copy; the original is named again in the name field.
  Post(u"Administrator", u"VS3", u"Duplicate", {{u"p:VariantParameters", u"VS3"}});
  EXPECT_EQ(ReadFile(VariantFile("VS3 Copie2")), ReadFile(VariantFile("VS3")));

  // NewParameters on an existing variant makes the next free name with the defaults.
  Post(u"Administrator", u"VS3", u"NewParameters", {{u"p:VariantParameters", u"VS3"}});
  const std::string fresh = ReadFile(VariantFile("VS32"));
  EXPECT_NE(fresh.find("\r\n//CatalgModulesConfiguration="), std::string::npos) << fresh;
  EXPECT_NE(ReadFile(VariantFile("VS3")).find("\r\nCheckUnusedVariables "), std::string::npos);
}

TEST_F(SacEditor, RenameOntoAnExistingVariantIsRefused) {
  WriteVariant("VS1", false);
  WriteVariant("VS2");
  const auto before = SettingsTexts();
  OpenEditor(u"Administrator", u"VS1");
  Post(u"Administrator", u"VS1", u"SaveParameterAndClose", {{u"p:VariantParameters", u"VS2"}});
  EXPECT_NE(Errors().find("A variant of this name already exists"), std::string::npos) << Dump();
  EXPECT_EQ(SettingsTexts(), before);
}

TEST_F(SacEditor, ReadingViewListsActiveParametersOnly) {
  WriteVariant("VS1");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"ShowParameters"}}));
  EXPECT_TRUE(AnswerMentions("CloseParameters")) << Dump();
  EXPECT_FALSE(AnswerMentions("SaveParameterAndClose")) << Dump();
  EXPECT_FALSE(AnswerMentions("Name of parameters")) << Dump();
  EXPECT_FALSE(AnswerMentions("FilterBySubsystem")) << Dump();
}

TEST_F(SacEditor, PathsOfTheFixingStepShownOutsideTheBaseModes) {
  WriteVariant("VS1", false);
  context().ConfigurationCode = u"CMS";
  OpenEditor(u"Administrator", u"VS1");
  EXPECT_TRUE(AnswerMentions("PathProcessingFixModules")) << Dump();
  EXPECT_TRUE(AnswerMentions("CatalogForFixedModules")) << Dump();
}

TEST_F(SacEditor, MakingAVariantDeletesItsStateFilesOnly) {
  for (const char* name : {"VS1.rdt", "VS1-old.rdt", "VS2.rdt"}) {
    WriteFile(folder_.Native("settings") + "/SearchAndCheck/" + name, "state");
  }
  OpenEditor(u"Administrator", u"VS1");
  const auto files = SettingsTexts();
  EXPECT_EQ(files.count("VS1.ini"), 1u);
  EXPECT_EQ(files.count("VS1.rdt"), 0u);
  EXPECT_EQ(files.count("VS1-old.rdt"), 0u);
  EXPECT_EQ(files.count("VS2.rdt"), 1u);
}

TEST_F(SacEditor, CommandsRefusedToAnyoneButAnAdministrator) {
  WriteVariant("VS1", false);
  const auto before = SettingsTexts();
  for (const char16_t* login : {u"Bob", u"Rita"}) {
    OpenEditor(login, u"VS1");
    for (const char16_t* action : {u"NewParameters", u"Duplicate", u"SaveParameterAndClose"}) {
      Post(login, u"VS1", action,
           {{u"p:VariantParameters", u"Other"}, {u"ch:TableParameters:CheckUnusedVariables", u"1"}});
      EXPECT_EQ(SettingsTexts(), before) << AStrToUtf8(login) << " " << AStrToUtf8(action);
    }
    // A variant without a settings text is not made either.
    OpenEditor(login, u"VS9");
    EXPECT_EQ(SettingsTexts(), before) << AStrToUtf8(login);
  }
  // Bob sees the editor without the administrator's commands.
  OpenEditor(u"Bob", u"VS1");
  EXPECT_FALSE(AnswerMentions("SaveParameterAndClose")) << Dump();
}

TEST_F(SacEditor, UnsafeNamesLeaveTheSettingsFolderAsItWas) {
  WriteVariant("VS1", false);
  const auto before = SettingsTexts();
  for (const char16_t* name : {u"..", u"../x", u"a/b", u"a*", u"b?", u"c\r\nd"}) {
    OpenEditor(u"Administrator", u"VS1");
    Post(u"Administrator", u"VS1", u"SaveParameterAndClose", {{u"p:VariantParameters", name}});
    Post(u"Administrator", u"VS1", u"NewParameters", {{u"p:VariantParameters", name}});
    Post(u"Administrator", u"VS1", u"Duplicate", {{u"p:VariantParameters", name}});
    EXPECT_EQ(SettingsTexts(), before) << AStrToUtf8(name);
    EXPECT_FALSE(std::filesystem::exists(folder_.Native("settings") + "/x.ini"));
  }
}

}  // namespace
