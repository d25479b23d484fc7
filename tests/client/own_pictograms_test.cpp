// The program's own pictograms: a fresh program folder gets one picture for every picture name a
// page can ask for, the tabs can use them, a picture already there is kept, and a site's list
// replaces the program's own.
#include <sys/stat.h>

#include "client_window_fixture.h"
#include "datasource/php_exchange.h"
#include "support/test_relay.h"

namespace kovra::testing {
namespace {

using OwnPictograms = ClientWindowTest;

// Picture names as the pages give them: kinds of configuration objects (a page's "img"), rows of
// lists, file kinds of a file library, and the buttons of forms and of table rows.
const char* const kPageNames[] = {"Cf",       "Search",    "Function", "Catalogs", "Documents", "Constants",
                                  "Enums",    "CommonModules", "InformationRegisters", "Subsystems", "e",
                                  "g",        "e_del",     "g_del",    "d",        "d_del",     "d_np",
                                  "d_del_np", "Group",     "Item",     "Text",     "Video",     "Audio",
                                  "Picture",  "Archive",   "view",     "add",      "addas",     "change",
                                  "delete",   "move_up",   "move_down", "set-save", "set-load"};

TEST_F(OwnPictograms, AFreshProgramFolderHoldsAPictureForEveryNameAndTheTabsKnowThem) {
  folder_.MakeFolder("bin/images");
  folder_.Write("bin/images/Catalogs.jpg", "\xFF\xD8 the site's own");
  TFormClient& window = MakeWindow();
  window.LoadTabImages();
  for (const char* name : kPageNames) {
    SCOPED_TRACE(name);
    const std::string file = std::string("bin/images/") + name + ".jpg";
    ASSERT_TRUE(folder_.Exists(file));
    const std::string bytes = folder_.Read(file);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    EXPECT_LT(bytes.size(), 4096u) << "a pictogram is a small picture";
    EXPECT_NE(std::find(window.TabImageNames.begin(), window.TabImageNames.end(), Utf8ToAStr(name)),
              window.TabImageNames.end());
  }
  EXPECT_EQ(folder_.Read("bin/images/Catalogs.jpg"), "\xFF\xD8 the site's own") << "a picture there is kept";
  EXPECT_FALSE(HasMessage("Error reading file")) << ::testing::PrintToString(Messages());
}

TEST_F(OwnPictograms, ASiteListReplacesTheProgramsOwnPictures) {
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  MakeWindow();
  const std::string own = folder_.Read("bin/images/add.jpg");
  relay.PutFile("rdbs/images/files.lst", "2020-01-01 00:00:00=add.jpg\r\n");
  relay.PutFile("rdbs/images/add.jpg", "\xFF\xD8 drawn by the site");
  TPhpExchange exchange;
  StringList log;
  exchange.UpdateFilesFromList(Utf8ToAStr(relay.Base() + "/rdbs/images/"), u"files.lst",
                               folder_.Path("bin/images") + u"/", log);
  EXPECT_NE(own, "\xFF\xD8 drawn by the site");
  EXPECT_EQ(folder_.Read("bin/images/add.jpg"), "\xFF\xD8 drawn by the site") << AStrToUtf8(log.empty() ? AStr() : log[0]);
}

}  // namespace
}  // namespace kovra::testing
