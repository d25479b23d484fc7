// The rights profile's editing page over a page switch: every module ticked on one page and the
// data kind ticked on the next are written, whether the tab's pairs come as a browser posts them
// or as the client program posts them again (every earlier tick sent back as "0").
#include <gtest/gtest.h>

#include <string>

#include "admin_module_fixture.h"
#include "datasource/data_base_client.h"
#include "runtime/builtins_strings.h"
#include "users/accessible_objects.h"

using namespace kovra;
using kovra::testing::AdminModuleTest;
using kovra::testing::Params;

namespace {

class RightsProfileTicks : public AdminModuleTest {
 protected:
  void SetUp() override {
    AdminModuleTest::SetUp();
    GetRightsAccessibleObjects(context(), u"Browse")->DeleteAllRows();
  }
  // One question of the administrator's profile tab posting the pairs of its page. A browser
  // sends the page's pairs (with the tab's q); the client program sets them into the tab's own
  // pairs first and sends all of those.
  void Post(const Params& posted) {
    Params params = {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}};
    if (!tab_.empty()) params.emplace_back(u"idps", tab_);
    if (client_) {
      StringList pairs;
      for (const auto& [name, value] : posted) {
        pairs.push_back(name);
        pairs.push_back(value);
      }
      MergeTabParameters(clientBase_, tabLines_, pairs, 1);
      for (size_t i = 0; i + 1 < tabLines_.size(); i += 2) {
        if (!tabLines_[i].empty()) params.emplace_back(tabLines_[i], tabLines_[i + 1]);
      }
    } else {
      params.emplace_back(u"q", u"Right.Browse");
      params.insert(params.end(), posted.begin(), posted.end());
    }
    Answer(params);
    if (tab_.empty()) tab_ = context().CurrentTab;
  }
  // How many pairs of the last question ticked a module again ("1") or sent it back ("0").
  int ModulePairs(AStrView value) {
    int n = 0;
    const ValueList* question = context().QuestionParameters;
    for (int64_t i = 0; i < question->Count(); ++i) {
      n += StrStartsWith(question->presentations[static_cast<size_t>(i)], u"ch:PossibleSubsystemsModule:") &&
           question->values[static_cast<size_t>(i)] == value;
    }
    return n;
  }

  bool client_ = false;
  TDataBaseClient clientBase_;
  StringList tabLines_;
  AStr tab_;
};

TEST_F(RightsProfileTicks, EveryModuleTickedBeforeThePageSwitchIsWritten) {
  const struct {
    const char* road;
    bool client;
  } roads[] = {{"browser", false}, {"client program", true}};
  for (const auto& road : roads) {
    for (const int modules : {5, 16, 40, 200}) {
      Restart();
      GetRightsAccessibleObjects(context(), u"Browse")->DeleteAllRows();
      client_ = road.client;
      tabLines_.clear();
      tab_.clear();
      const std::string what = std::string(road.road) + ", " + std::to_string(modules) + " modules";

      Post({{u"q", u"Right.Browse"}, {u"action", u"ChangeCompositionSubsystems"}});
      ASSERT_EQ(Text(), "Editing available objects for rights - Browse") << what;
      Post({{u"page", u"Module"}});
      Params ticks;
      for (int m = 0; m < modules; ++m) ticks.emplace_back(u"ch:PossibleSubsystemsModule:M" + IntToAStr(m), u"1");
      ticks.emplace_back(u"page", u"Type");
      Post(ticks);
      Post({{u"ch:PossibleSubsystemsType:Catalog", u"1"}, {u"action", u"WriteAndClose"}});
      EXPECT_EQ(Text(), "Rights - Browse") << what;
      if (road.client) {
        EXPECT_EQ(ModulePairs(u"0"), modules) << what << ": the client sends the ticks back";
      }

      std::string expected = "Catalog|";
      for (int m = 0; m < modules; ++m) expected += ";Module|M" + std::to_string(m);
      EXPECT_EQ(FileRows("Rights/Browse-Accessible.sft", u"Type,Name"), expected) << what;
    }
  }
}

}  // namespace
