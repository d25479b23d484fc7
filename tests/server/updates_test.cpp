// Program and module updates against the loopback relay playing the update site: the version
// check compared as texts, the "-old" copies and the copy started with "update", update mode
// replacing the program only with a correctly signed file, and module downloads that refuse
// traversal names and bad signatures.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>

#include "datasource/php_exchange.h"
#include "exchange_fixture.h"
#include "periphery_fixture.h"
#include "runtime/file_system.h"
#include "runtime/unique_strings.h"
#include "server/update_install.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// A signing key of the test's own; the public half replaces the update key while it lives.
class TestSigner {
 public:
  // Makes an Ed25519 key pair in memory, copies the public half out as PEM text and installs it as
  // the update key. From then on the program's check accepts what Sign() returns.
  TestSigner() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key_);
    EVP_PKEY_CTX_free(context);
    // PEM text is written to a memory BIO, so the key never touches the disk.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_);
    char* data = nullptr;
    // The pointer returned here belongs to the BIO. The bytes are therefore copied into publicPem_
    // before BIO_free releases them.
    const long size = BIO_get_mem_data(bio, &data);
    publicPem_.assign(data, static_cast<size_t>(size));
    BIO_free(bio);
    // The key in force is read before it is replaced; the other way round, the destructor would
    // put back this signer's own key.
    saved_ = UpdatePublicKey();
    SetUpdatePublicKey(publicPem_);
  }
  // Puts back the key found at construction. Signers may therefore nest, as long as the one made
  // last is destroyed first, which block scope ensures.
  ~TestSigner() {
    SetUpdatePublicKey(saved_);
    EVP_PKEY_free(key_);
  }
  // Signs the whole text in one call and returns the 64 raw bytes, the form served as a ".sig"
  // file.
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so the digest argument has to be null.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    // An Ed25519 signature is 64 bytes long; EVP_DigestSign reads this as the room available and
    // writes back the length used.
    size_t size = 64;
    std::string signature(size, '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(context);
    return signature;
  }

 private:
  // Has to start as null: EVP_PKEY_keygen allocates a key only when the pointer it is given holds
  // none. The destructor frees it.
  EVP_PKEY* key_ = nullptr;
  std::string publicPem_;
  std::string saved_;
};

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, so comparisons
// against non-empty contents also prove that the file exists.
std::string ReadAll(const AStr& path) {
  std::ifstream in(AStrToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file with the bytes. The stream is a temporary and closes with the statement,
// so the contents can be read straight afterwards.
void WriteAll(const AStr& path, const std::string& bytes) {
  std::ofstream(AStrToUtf8(path), std::ios::binary) << bytes;
}
// Gives the permission bits without the file type. The structure starts zeroed, so a file that
// does not exist gives 0.
unsigned ModeOf(const AStr& path) {
  struct stat info {};
  stat(AStrToUtf8(path).c_str(), &info);
  return info.st_mode & 07777;
}

// Common ground of the update tests: the relay acts as the update site, the signer's key is the
// update key, and program starts and message boxes are recorded instead of happening.
class Updates : public ExchangeTest {
 protected:
  void SetUp() override {
    // The base comes first, because the site address set below is taken from its relay.
    ExchangeTest::SetUp();
    SetCurrentDesktop(&desktop_);
    RecordStartedPrograms(started_);
    // SiteAddress is a global, so the value is kept here for TearDown to put back.
    savedSite_ = SiteAddress;
    SiteAddress = Utf8ToAStr(relay_.Base());
  }
  void TearDown() override {
    SiteAddress = savedSite_;
    // A test that sets the hook may end early on a failed ASSERT, so the hook is removed here for
    // the next test.
    SetReplaceRenameHook(nullptr);
    ExchangeTest::TearDown();
    // The recorder and the desktop are dropped only after the base TearDown, so anything that
    // still runs there finds them in place.
    Shell::SetRecorder(nullptr);
    SetCurrentDesktop(nullptr);
  }
  // The update site offers the file at its path below the site, with a signature.
  void Offer(const std::string& path, const std::string& bytes, const std::string& signature) {
    // The signature lies beside the file under the same path plus ".sig", which is where the
    // download looks for it.
    relay_.PutFile(path, bytes);
    relay_.PutFile(path + ".sig", signature);
  }
  Label& UpdateLabel() { return form().Get<Label>(u"LabelUpdate"); }
  // A new program, correctly signed, on the update site.
  std::string OfferProgram() {
    // The contents are 5012 bytes long, well above the limit of 1000 that the download tests set.
    const std::string fresh = "new program " + std::string(5000, 'n');
    Offer("Updates/Kovra.e_e", fresh, signer_.Sign(fresh));
    return fresh;
  }
  AStr ProgramAddress() const { return Utf8ToAStr(relay_.Base() + "/Updates/Kovra.e_e"); }

  // Being a member, it is made before SetUp and destroyed after TearDown, so its key is the update
  // key for the whole test.
  TestSigner signer_;
  ScriptedDesktop desktop_;
  // One entry for each start: the program first, then its arguments.
  std::vector<std::vector<AStr>> started_;
  AStr savedSite_;
};

// The site's text must be greater, character by character, to count as new. "4-10-1" against
// "4-9-30" differs first at "1" and "9", so it counts as older, although 10 is the larger number.
TEST_F(Updates, VersionTextsAreComparedAsTexts) {
  struct Case {
    const char* own;
    const char* site;
    const char16_t* label;
  };
  // The second case shows that a line end after the version does not make it greater. In the
  // third, "4-9-3" is a shorter beginning of "4-9-30" and so counts as lower.
  const Case cases[] = {
      {"4-9-30", "4-10-1", u"Your version of the program 4-9-30 current"},
      {"4-9-30", "4-9-30\r\n", u"Your version of the program 4-9-30 current"},
      {"4-9-30", "4-9-3", u"Your version of the program 4-9-30 current"},
      {"4-9-30", "4-9-31", u"Released new version program 4-9-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    TFormKovra& w = MakeForRelay();
    w.Base()->VersionText = Utf8ToAStr(c.own);
    relay_.PutFile("update.php", c.site);
    w.Get<Button>(u"ButtonUpdate").Click();
    EXPECT_EQ(UpdateLabel().Caption(), c.label);
    // The first click only compares versions, even when the site has a newer one.
    EXPECT_TRUE(started_.empty());
  }
  // The loop ends with the newer version, so the button of the last window is armed: Tag 1 means
  // that the next click installs.
  EXPECT_EQ(form().Get<Button>(u"ButtonUpdate").Tag(), 1);
  EXPECT_EQ(form().Get<Button>(u"ButtonUpdate").Caption(), u"Refresh and restart");
  // The version parameter of the query carries the program's name, not its version number.
  EXPECT_EQ(relay_.RequestsTo("update.php").back().Query("version"), "Kovra");
}

TEST_F(Updates, AnUnreachableSiteIsReported) {
  TFormKovra& w = MakeForRelay();
  // The relay stops only after the window is made, so it is the click that meets the closed port.
  relay_.StopListening();
  w.Get<Button>(u"ButtonUpdate").Click();
  EXPECT_EQ(UpdateLabel().Caption(), u"No connection to the site " + SiteAddress);
}

TEST_F(Updates, TheSecondClickMakesTheOldCopiesAndStartsTheCopyInUpdateMode) {
  // These bytes are what the "-old" copy is compared with below.
  WriteAll(Program(), "program bytes");
  OfferProgram();
  TFormKovra& w = MakeForRelay();
  // Writes the settings file, so that there is one to copy to Kovra-old.ini.
  w.WriteSettings();
  // "4-1-1" is below the site's "4-2-1", so the first click finds a new version.
  w.Base()->VersionText = u"4-1-1";
  relay_.PutFile("update.php", "4-2-1");
  Button& update = w.Get<Button>(u"ButtonUpdate");
  update.Click();
  EXPECT_TRUE(started_.empty());
  // Choosing "About the program" again starts over: the next click only finds the version.
  w.Get<PageControl>(u"PageControl").SetActivePage(&w.Get<Page>(u"TabSheetSetPhp"));
  w.Get<PageControl>(u"PageControl").SetActivePage(&w.Get<Page>(u"TabSheetAbout"));
  // The caption, the Tag and the label go back together; if the Tag stayed at 1, the next click
  // would install at once.
  EXPECT_EQ(update.Tag(), 0);
  EXPECT_EQ(update.Caption(), u"Check new version program");
  EXPECT_EQ(UpdateLabel().Caption(), u"");
  update.Click();
  EXPECT_TRUE(started_.empty());
  // This is the second click since the reset, so it is the one that downloads, copies and starts.
  update.Click();
  const AStr old = Program() + u"-old";
  EXPECT_EQ(ReadAll(old), "program bytes");
  // The copy is to be started as a program, so its owner needs the execute bit.
  EXPECT_EQ(ModeOf(old) & 0100, 0100u);
  EXPECT_TRUE(FileExists(folder_.Path("program/Kovra-old.ini")));
  ASSERT_EQ(started_.size(), 1u);
  // The argument "update" is what puts the started copy into update mode.
  EXPECT_EQ(started_[0], (std::vector<AStr>{old, u"update"}));
  EXPECT_EQ(w.ExitRequested, 1);
}

// No program file is written here, so making the "-old" copy is the step that fails, after the
// version check and with a valid download on offer.
TEST_F(Updates, AMissingProgramFileStartsNothingAndTheExchangeGoesOn) {
  OfferProgram();
  TFormKovra& w = StartedOverRelay();
  w.Base()->VersionText = u"4-1-1";
  relay_.PutFile("update.php", "4-2-1");
  w.Get<Button>(u"ButtonUpdate").Click();
  w.Get<Button>(u"ButtonUpdate").Click();
  EXPECT_EQ(UpdateLabel().Caption(), u"Can not create " + Program() + u"-old");
  EXPECT_TRUE(started_.empty());
  // No exit may be requested when no copy was started, or the server would stop with nothing to
  // take over.
  EXPECT_EQ(w.ExitRequested, 0);
  EXPECT_TRUE(Running());
}

// Breaks the download in one way per case and clicks the armed button. The reason must be shown
// and logged, nothing copied or started, and a question asked afterwards still answered.
TEST_F(Updates, AFailedDownloadLeavesTheServerAnsweringAndSaysWhy) {
  WriteAll(Program(), "program bytes");
  const std::string fresh = OfferProgram();
  TFormKovra& w = StartedOverRelay();
  TPhpExchange& relay = *w.Base()->PhpExchange;
  const std::string program = AStrToUtf8(ProgramAddress());
  const std::string signature = program + ".sig";
  // The size is 5012, so the message for an announced length reads "too large: 5012 bytes, the
  // limit is 1000".
  const std::string size = std::to_string(fresh.size());
  const struct {
    const char* name;
    std::function<void()> fault;  // made before the click, undone after it
    std::string reason;           // the text shown and logged; "..." ends a text that goes on
  } cases[] = {
      {"the site fails the download", [&] { relay_.InjectFault(RelayFault::Http500, 1, "Kovra.e_e"); },
       "Can not download the file - " + program + " - HTTP status 500"},
      {"the download breaks off", [&] { relay_.InjectFault(RelayFault::Dropped, 1, "Kovra.e_e"); },
       "Can not download the file - " + program + " - ..."},
      {"the program is larger than the limit", [&] { relay.DownloadLimit = 1000; },
       "Can not download the file - " + program + " - too large: " + size + " bytes, the limit is 1000"},
      {"a program of no announced length is larger than the limit",
       [&] {
         // The reply of 5000 bytes announces no length, so the limit is only noticed while
         // reading. The message can then say "more than 1000 bytes" but not the full size.
         relay.DownloadLimit = 1000;
         relay_.SetHugeReplyBytes(5000);
         relay_.InjectFault(RelayFault::HugeReply, 1, "Kovra.e_e");
       },
       "Can not download the file - " + program + " - too large: more than 1000 bytes, the limit is 1000"},
      {"the program is empty", [&] { relay_.PutFile("Updates/Kovra.e_e", ""); },
       "Can not download the file - " + program + " - the file is empty"},
      {"the signature file is missing", [&] { relay_.RemoveFile("Updates/Kovra.e_e.sig"); },
       "The signature file cannot be downloaded - " + signature + " - HTTP status 404"},
      {"the signature file cannot be fetched", [&] { relay_.InjectFault(RelayFault::Http500, 1, "Kovra.e_e.sig"); },
       "The signature file cannot be downloaded - " + signature + " - HTTP status 500"},
      {"the signature is not the update key's",
       [&] {
         // This signer swaps the update key only until the lambda returns. Its destructor brings
         // back the fixture's key, so the click checks a well-formed signature against a different
         // key.
         TestSigner other;
         relay_.PutFile("Updates/Kovra.e_e.sig", other.Sign(fresh));
       },
       "The signature of the file does not match - " + program},
  };
  // The home page as answered before any failure; each later answer is compared with it.
  const std::string home = HomePage();
  w.Base()->VersionText = u"4-1-1";
  relay_.PutFile("update.php", "4-2-1");
  Button& update = w.Get<Button>(u"ButtonUpdate");
  update.Click();
  // The button stays armed through all the cases. Each click below goes straight to the download,
  // without another version check.
  ASSERT_EQ(update.Tag(), 1);
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    // "Refresh and restart".
    update.Click();

    // The reason is on the page and in the log; nothing was copied or started, the server goes on.
    const std::string shown = AStrToUtf8(UpdateLabel().Caption());
    // A dropped connection has a reason whose wording is not fixed here. The text must start with
    // the given head and be longer, so some reason has to follow it.
    if (c.reason.ends_with("...")) {
      const std::string head = c.reason.substr(0, c.reason.size() - 3);
      EXPECT_TRUE(shown.starts_with(head) && shown.size() > head.size()) << shown;
    } else {
      EXPECT_EQ(shown, c.reason);
    }
    EXPECT_TRUE(LoggedLine(shown)) << shown;
    EXPECT_TRUE(started_.empty());
    // The download is checked before anything is copied, so a failure leaves no "-old" file
    // behind.
    EXPECT_FALSE(FileExists(Program() + u"-old"));
    EXPECT_EQ(w.ExitRequested, 0);
    EXPECT_TRUE(Running());
    // Each case asks under its own number, 7400001 for the first and 7400002 for the next, so an
    // earlier answer can't be taken for this one.
    const std::string idq = std::to_string(7400001 + row++);
    relay_.PutQuestion(idq, PlainQuestion("Bob", "bob"));
    Tick();
    const std::vector<std::string> answer = Answer(idq);
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[1], home);
    // Undoes whatever the case changed: faults, the limit, and the program with its signature. The
    // next case then fails for its own reason only.
    relay_.ClearFaults();
    relay.DownloadLimit = kDownloadLimit;
    OfferProgram();
  }
}

// Update mode runs in the construction of the "-old" copy.
class UpdateMode : public Updates {
 protected:
  // The program to be replaced, without the "-old" suffix of the copy that replaces it.
  AStr Installed() { return folder_.Path("program/Kovra"); }
  // Makes the window as if the "-old" copy had been started with "update". The update is done when
  // Make returns, so the tests can check the files at once.
  void RunUpdateMode() {
    ServerWindowOptions options;
    options.programPath = folder_.Path("program/Kovra-old");
    Make(u"update", options);
  }
};

TEST_F(UpdateMode, ACorrectlySignedProgramReplacesTheOldOneAndIsStarted) {
  WriteAll(Installed(), "old program");
  // 0751 is an unlikely default, so finding it again on the new file shows that the mode was
  // carried over.
  chmod(AStrToUtf8(Installed()).c_str(), 0751);
  const std::string fresh = "new program " + std::string(5000, 'x');
  Offer("Updates/Kovra.e_e", fresh, signer_.Sign(fresh));
  RunUpdateMode();
  EXPECT_EQ(ReadAll(Installed()), fresh);
  EXPECT_EQ(ModeOf(Installed()), 0751u);
  ASSERT_EQ(started_.size(), 1u);
  // The new program is started without arguments, so it runs normally and not in update mode.
  EXPECT_EQ(started_[0], std::vector<AStr>{Installed()});
  EXPECT_TRUE(desktop_.messages.empty());
  // The copy asks to end after starting the new program.
  EXPECT_EQ(form().ExitRequested, 1);
}

TEST_F(UpdateMode, TheSiteIsTheOneTheSettingsName) {
  WriteAll(Installed(), "old program");
  const std::string fresh = OfferProgram();
  // The built-in site answers nothing; the settings file names the update site.
  SiteAddress = u"http://127.0.0.1:9";
  // The setting stands in Kovra.ini, the file of the installed program, although the running copy
  // is named Kovra-old.
  folder_.Write("program/Kovra.ini", "[Setting]\r\nUpdateSiteAddress=" + relay_.Base() + "\r\n");
  RunUpdateMode();
  EXPECT_EQ(ReadAll(Installed()), fresh);
  // Program and signature are each fetched once, and from the relay, which proves that the address
  // in the file won over SiteAddress.
  EXPECT_EQ(relay_.RequestsTo("Kovra.e_e").size(), 1u);
  EXPECT_EQ(relay_.RequestsTo("Kovra.e_e.sig").size(), 1u);
  EXPECT_EQ(started_, std::vector<std::vector<AStr>>{{Installed()}});
  EXPECT_TRUE(desktop_.messages.empty());
  // Update mode writes no settings.
  EXPECT_EQ(folder_.Read("program/Kovra.ini"), "[Setting]\r\nUpdateSiteAddress=" + relay_.Base() + "\r\n");
}

// Each case spoils one thing between the download and the final rename. The installed file must
// keep its old contents, the old program must be started again, and one message must give the
// reason.
TEST_F(UpdateMode, AnythingUnverifiedLeavesTheProgramByteIdenticalAndStartsItAgain) {
  const std::string fresh = "new program " + std::string(5000, 'y');
  struct Case {
    const char* name;
    std::string served;
    // No value means that the ".sig" file is absent from the site; an empty string means that it
    // is there with no bytes. Both are reported as a signature that cannot be downloaded.
    std::optional<std::string> signature;
    bool failRename;
    const char16_t* caption;
    const char16_t* reason;
  };
  // The signature is made for the 5012 bytes of the fresh program. One byte more, only the first
  // 100 bytes, or a signature cut to 63 bytes must each fail the check. The last case is valid up
  // to the rename, so it alone has the caption about writing.
  const std::vector<Case> cases = {
      {"tampered file", fresh + "!", signer_.Sign(fresh), false, u"Can not download the file",
       u"The signature of the file does not match"},
      {"short download", fresh.substr(0, 100), signer_.Sign(fresh), false, u"Can not download the file",
       u"The signature of the file does not match"},
      {"bad signature", fresh, std::string(64, 'z'), false, u"Can not download the file",
       u"The signature of the file does not match"},
      {"short signature", fresh, signer_.Sign(fresh).substr(0, 63), false, u"Can not download the file",
       u"The signature of the file does not match"},
      {"missing signature", fresh, std::nullopt, false, u"Can not download the file",
       u"The signature file cannot be downloaded - "},
      {"empty signature", fresh, "", false, u"Can not download the file",
       u"The signature file cannot be downloaded - "},
      {"nothing on the site", "", signer_.Sign(fresh), false, u"Can not download the file",
       u"Can not download the file - "},
      {"failed rename", fresh, signer_.Sign(fresh), true, u"Can not write a file", u"Can not replace the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same old program, so the result does not depend on the case
    // before.
    WriteAll(Installed(), "old program");
    relay_.PutFile("Updates/Kovra.e_e", c.served);
    if (c.signature) {
      relay_.PutFile("Updates/Kovra.e_e.sig", *c.signature);
    } else {
      relay_.RemoveFile("Updates/Kovra.e_e.sig");
    }
    // The hook stands in for rename: it returns -1 and sets errno as a refused rename would. The
    // other cases pass null, which removes a hook set earlier.
    SetReplaceRenameHook(c.failRename ? std::function<int(const char*, const char*)>([](const char*, const char*) {
      errno = EACCES;
      return -1;
    })
                                      : nullptr);
    desktop_.messages.clear();
    started_.clear();
    RunUpdateMode();
    EXPECT_EQ(ReadAll(Installed()), "old program");
    // The old program serves the settings again; the reason is shown after it started.
    EXPECT_EQ(started_, std::vector<std::vector<AStr>>{{Installed()}});
    // The message is a pair: the text comes first and the caption second.
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].second, c.caption);
    EXPECT_NE(desktop_.messages[0].first.find(c.reason), AStr::npos) << AStrToUtf8(desktop_.messages[0].first);
    // No temporary file is left beside the program.
    StringList files;
    ListFolderFilesByExtensions(folder_.Path("program"), u"", files);
    for (const AStr& file : files) EXPECT_EQ(file.find(u"XXXX"), AStr::npos);
  }
}

// The module check and download against the site's module list.
class Modules : public Updates {
 protected:
  // Makes a window that talks to the relay and points its module folder at an empty folder of the
  // test. Modules are looked for and installed there.
  TFormKovra& MakeWithModules() {
    TFormKovra& w = MakeForRelay();
    folder_.MakeFolder("modules");
    EditOf(u"Edit1CPathModules").SetText(folder_.Path("modules"));
    return w;
  }
  AStr Module(const char* name) { return folder_.Path(std::string("modules/") + name); }
  ListView& List() { return form().Get<ListView>(u"ListViewUpdateFiles"); }
};

// A module is marked when it is absent locally or older than the site's moment. The row cells are
// the name, the site's moment, the local moment, the state and the folder.
TEST_F(Modules, CheckingListsTheModulesAndMarksThoseNewerOnTheSite) {
  TFormKovra& w = MakeWithModules();
  // The file is written just now, so its moment is later than the listed one of the year 2000.
  WriteAll(Module("Local.epf"), "local");
  relay_.PutFile("Updates/Epfs-8-3/Epfs-8-3.ini",
                 "ignored first line\r\n"
                 "2024-05-01 10:00:00|Missing.epf\r\n"
                 "2000-01-01 00:00:00|Local.epf\r\n"
                 "NoBar.epf\r\n");
  w.Get<Button>(u"ButtonUpdateCheck").Click();
  ASSERT_EQ(List().RowCount(), 3);
  const AStr folder = folder_.Path("modules") + u"/";
  EXPECT_EQ(List().Row(0).cells, (std::vector<AStr>{u"Missing.epf", u"2024-05-01 10:00:00", u"", u"", folder}));
  // There is no local file, so its moment is empty and the module counts as due for download.
  EXPECT_TRUE(List().Row(0).checked);
  // A local moment has the same form as the site's: "2024-05-01 10:00:00" is 19 characters.
  EXPECT_EQ(List().Row(1).Cell(2).size(), 19u);
  EXPECT_FALSE(List().Row(1).checked);  // the local copy is newer
  // A line without a bar is taken whole as the name, which leaves the moment empty.
  EXPECT_EQ(List().Row(2).Cell(1), u"");
  EXPECT_FALSE(List().Row(2).checked);  // no site moment: never marked
  EXPECT_TRUE(List().Visible());
  EXPECT_TRUE(w.Get<Button>(u"ButtonUpdateEpfs").Visible());
}

// The first line of the list is skipped, so a list of one line gives no rows. That is an empty
// list, not an absent one, and nothing is reported.
TEST_F(Modules, TheNightCheckDoesNotRevealTheListAndAListOfOneLineIsEmpty) {
  TFormKovra& w = MakeWithModules();
  relay_.PutFile("Updates/Epfs-8-3/Epfs-8-3.ini", "only the first line\r\n");
  w.Get<PageControl>(u"PageControl").SetActivePage(&w.Get<Page>(u"TabSheetAbout"));
  // The argument false keeps the list hidden and the current page in front, unlike a click on the
  // button.
  w.ButtonUpdateCheckClick(false);
  EXPECT_EQ(List().RowCount(), 0);
  EXPECT_FALSE(List().Visible());
  EXPECT_FALSE(LoggedPart("File was not found on the site"));
  EXPECT_NE(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
}

TEST_F(Modules, TheUpdateSiteIsAskedWithoutARelay) {
  // No relay is set up: the first run's address names none, and the check asks the update site.
  TFormKovra& w = Make();
  folder_.MakeFolder("modules");
  EditOf(u"Edit1CPathModules").SetText(folder_.Path("modules"));
  // The year 2999 keeps the module newer than any local copy, so it is marked and the second
  // button downloads it.
  relay_.PutFile("Updates/Epfs-8-3/Epfs-8-3.ini", "first\r\n2999-01-01 00:00:00|Tools.epf\r\n");
  const std::string tools = "tools";
  Offer("Updates/Epfs-8-3/Tools.epf", tools, signer_.Sign(tools));
  w.Get<Button>(u"ButtonUpdateCheck").Click();
  ASSERT_EQ(List().RowCount(), 1);
  EXPECT_FALSE(LoggedPart("No internet connection"));
  w.Get<Button>(u"ButtonUpdateEpfs").Click();
  EXPECT_EQ(ReadAll(Module("Tools.epf")), tools);
  // Checking and installing modules sends no request to the question address.
  EXPECT_TRUE(relay_.RequestsTo("rb-qa.php").empty());
}

TEST_F(Modules, AMissingListIsReportedOnTheMessagesPage) {
  TFormKovra& w = MakeWithModules();
  // Another page is put in front first, so the later switch to the Messages page can be seen.
  w.Get<PageControl>(u"PageControl").SetActivePage(&w.Get<Page>(u"TabSheetAbout"));
  w.Get<Button>(u"ButtonUpdateCheck").Click();
  EXPECT_TRUE(LoggedLine("File was not found on the site - " + relay_.Base() + "/Updates/Epfs-8-3/Epfs-8-3.ini"));
  EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
  EXPECT_FALSE(List().Visible());
}

// Three marked modules go through one click. Only the one with both a plain name and a matching
// signature is written; the other two stay marked.
TEST_F(Modules, OnlyVerifiedModulesWithPlainNamesAreInstalled) {
  TFormKovra& w = MakeWithModules();
  const std::string good = "good module";
  const std::string bad = "bad module";
  // An older copy is in place, so the test can tell that a refused download did not overwrite it.
  WriteAll(Module("Bad.epf"), "old bad");
  Offer("Updates/Epfs-8-3/Good.epf", good, signer_.Sign(good));
  // The signature comes from the right key but belongs to other text, so it fails for this file.
  Offer("Updates/Epfs-8-3/Bad.epf", bad, signer_.Sign("something else"));
  // This file is correctly signed, so only the check of its name can keep it out.
  Offer("Updates/Epfs-8-3/../evil.epf", "evil", signer_.Sign("evil"));
  relay_.PutFile("Updates/Epfs-8-3/Epfs-8-3.ini",
                 "first\r\n"
                 "2999-01-01 00:00:00|Good.epf\r\n"
                 "2999-01-01 00:00:00|../evil.epf\r\n"
                 "2999-01-01 00:00:00|Bad.epf\r\n");
  w.Get<Button>(u"ButtonUpdateCheck").Click();
  ASSERT_EQ(List().RowCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(List().Row(i).checked);
  w.Get<Button>(u"ButtonUpdateEpfs").Click();

  EXPECT_EQ(ReadAll(Module("Good.epf")), good);
  EXPECT_FALSE(List().Row(0).checked);
  // A successful row is unmarked, gets its state, and takes the local moment of the file just
  // written.
  EXPECT_EQ(List().Row(0).Cell(3), u"Updated");
  EXPECT_EQ(List().Row(0).Cell(2).size(), 19u);
  // "good module" is 11 bytes long, which is the number logged.
  EXPECT_TRUE(LoggedLine("Updating the external module - " + AStrToUtf8(Module("Good.epf")) + ", byte - 11"));

  EXPECT_TRUE(List().Row(1).checked);
  // With "../" followed, the file would have landed one level above the modules folder, which is
  // where this looks.
  EXPECT_FALSE(FileExists(folder_.Path("evil.epf")));
  // The name is refused before the download, so the site never sees a request for it.
  for (const RecordedRequest& request : relay_.Requests()) EXPECT_EQ(request.path.find("evil"), std::string::npos);

  EXPECT_EQ(ReadAll(Module("Bad.epf")), "old bad");
  EXPECT_TRUE(List().Row(2).checked);
  EXPECT_EQ(List().Row(2).Cell(3), u"");
}

TEST(UpdateFiles, TheModuleListAndPlainNames) {
  // The first line is dropped even though it has a bar, the blank line is skipped, and both kinds
  // of line end are accepted. "C|D|E" is split at the first bar only, which gives the moment "C"
  // and the name "D|E".
  const auto entries = ParseModuleList("head|x\n2024-01-02 03:04:05|A.epf\r\n\r\nB.epf\nC|D|E");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].moment, u"2024-01-02 03:04:05");
  EXPECT_EQ(entries[0].name, u"A.epf");
  EXPECT_EQ(entries[1].moment, u"");
  EXPECT_EQ(entries[1].name, u"B.epf");
  EXPECT_EQ(entries[2].moment, u"C");
  EXPECT_EQ(entries[2].name, u"D|E");
  // Both kinds of slash are refused on every platform, and so is ".." anywhere in the name, as in
  // "x..".
  for (const char16_t* name : {u"", u".", u"..", u"a/b", u"a\\b", u"..x", u"x.."}) {
    EXPECT_FALSE(IsPlainFileName(name)) << AStrToUtf8(name);
  }
  EXPECT_TRUE(IsPlainFileName(u"Main.epf"));
}

TEST(UpdateFiles, TheShippedKeyIsAnEd25519PublicKey) {
  // The shipped key is read before the signer below is made, because that signer replaces the
  // update key.
  const std::string shipped = UpdatePublicKey();
  EXPECT_NE(shipped.find("BEGIN PUBLIC KEY"), std::string::npos);
  EXPECT_EQ(shipped.find("PRIVATE"), std::string::npos);
  // A signature from another key never checks out against it.
  TestSigner other;
  EXPECT_FALSE(VerifyUpdateSignature("data", other.Sign("data"), shipped));
  // While the signer lives, UpdatePublicKey() returns its public half. The same signature that
  // failed against the shipped key passes here.
  EXPECT_TRUE(VerifyUpdateSignature("data", other.Sign("data"), UpdatePublicKey()));
}

}  // namespace
