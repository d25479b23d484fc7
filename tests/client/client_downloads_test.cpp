// Downloads of the client window: a "q=loadfile" link fetched by the shared folder and by the
// relay into the Downloads folder (whole or not at all), only after the user's own act; local
// file links opened in the shell; the Downloads page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "client/client_window_fixture.h"
#include "datasource/key_files.h"
#include "support/test_relay.h"

namespace kovra::testing {
namespace {

class ClientDownloadsTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    WriteSettings("site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    MakeWindow();
    window_->Show();
    window_->NavigationState = 1;
  }
  // A new-window link of the shown page; userAct: the user clicked it.
  void Follow(const AStr& query, bool userAct = true) {
    const AStr uri = u"file://" + folder_.Path("bin/kovra-Client/Temp/rb-form.php") + u"?" + query;
    browser_->FireNewWindowRequested(uri, userAct);
  }
  std::string Downloaded(const std::string& name) { return folder_.Read("bin/kovra-Client/Downloads/" + name); }
};

TEST_F(ClientDownloadsTest, TheSharedFolderRoadCopiesTheFileAndReplacesAnOldOne) {
  folder_.Write("shared/files/r.txt", "new content");
  folder_.Write("bin/kovra-Client/Downloads/report.txt", "old");
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  Follow(u"q=loadfile&pfne=files%2Fold.txt&pfne=files/r.txt&fne=report.txt");  // the later pfne wins
  EXPECT_EQ(Downloaded("report.txt"), "new content");
  EXPECT_FALSE(folder_.Exists("bin/kovra-Client/Downloads/report.txt.part"));
  EXPECT_EQ(window_->PageControlBottom.ActivePage(), &window_->TabSheetDownloads);
  ASSERT_EQ(window_->ListViewDownloads.RowCount(), 1);
  EXPECT_EQ(U8(window_->ListViewDownloads.Row(0).Cell(1)), "report.txt");
  EXPECT_EQ(U8(window_->ListViewDownloads.Row(0).Cell(2)), "11");
}

// Links planted in the Downloads folder at the file's name and at its old temporary name, both
// naming a file outside, neither take the download nor stop it; a name without an extension
// arrives under that very name.
TEST_F(ClientDownloadsTest, LinksPlantedInTheDownloadsFolderNeitherTakeNorStopADownload) {
  folder_.Write("shared/files/1-7", "read me");
  folder_.Write("outside/victim.txt", "victim");
  folder_.MakeFolder("bin/kovra-Client/Downloads");
  for (const char* name : {"README", "README.part", "README."}) {
    ASSERT_EQ(symlink(folder_.Native("outside/victim.txt").c_str(),
                      folder_.Native(std::string("bin/kovra-Client/Downloads/") + name).c_str()),
              0);
  }
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  Follow(u"q=loadfile&pfne=files%2F1-7&fne=README");
  EXPECT_EQ(folder_.Read("outside/victim.txt"), "victim");
  EXPECT_TRUE(std::filesystem::is_regular_file(
      std::filesystem::symlink_status(folder_.Native("bin/kovra-Client/Downloads/README"))));
  EXPECT_EQ(Downloaded("README"), "read me");
}

// The server lays a scrambled session's files under "cr" + the reference, scrambled; a plain
// base's files under the reference as they are, whatever an earlier question left in the served
// base's scrambling switch.
TEST_F(ClientDownloadsTest, TheSharedFolderRoadFollowsTheBasesScrambling) {
  ServedBase->SetCompressionFile(KeyFiles::Get().Full());
  const std::string plain = "the bytes of the report";
  std::string scrambled;
  ServedBase->ScrambleStream(plain, scrambled);
  ASSERT_NE(scrambled, plain);
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  for (const int scrambling : {1, 0}) {
    SCOPED_TRACE(scrambling);
    std::filesystem::remove_all(folder_.Native("shared"));
    folder_.Write(scrambling != 0 ? "shared/crfiles/r.txt" : "shared/files/r.txt", scrambling != 0 ? scrambled : plain);
    window_->CurrentBase->Scrambled = scrambling;
    ServedBase->QuestionCompressed = 1 - scrambling;
    Follow(u"q=loadfile&pfne=files/r.txt&fne=report.txt");
    EXPECT_EQ(Downloaded("report.txt"), plain);
  }
}

TEST_F(ClientDownloadsTest, AFailedCopyOrAReferenceLeavingTheSharedFolderKeepsTheOldFile) {
  folder_.Write("secret.txt", "secret");
  folder_.Write("bin/kovra-Client/Downloads/report.txt", "old");
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  folder_.MakeFolder("shared");
  Follow(u"q=loadfile&pfne=missing.txt&fne=report.txt");
  EXPECT_TRUE(HasMessage("Error copy file"));
  Follow(u"q=loadfile&pfne=../secret.txt&fne=report.txt");
  EXPECT_TRUE(HasMessage("A file reference that leaves the shared folder is refused"));
  EXPECT_EQ(Downloaded("report.txt"), "old");
}

TEST_F(ClientDownloadsTest, TheRelayRoadFetchesWholeFilesAndReportsAFailure) {
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  relay.PutFile("cr/7/data.bin", std::string(1500, 'x'));
  window_->CurrentBase->ModeConnection = kRoadRelay;
  window_->CurrentBase->Address = Utf8ToAStr(relay.Base());
  Follow(u"q=loadfile&pfne=/7/data.bin&fne=data.bin");
  EXPECT_EQ(Downloaded("data.bin"), std::string(1500, 'x'));
  EXPECT_EQ(U8(window_->ListViewDownloads.Row(0).Cell(2)), "1\u00A0500");
  // A file the relay does not have: nothing written, the old file kept, a message.
  folder_.Write("bin/kovra-Client/Downloads/gone.bin", "old");
  Follow(u"q=loadfile&pfne=/7/none.bin&fne=gone.bin");
  EXPECT_EQ(Downloaded("gone.bin"), "old");
  EXPECT_TRUE(HasMessage(U8(kDownloadFailed)));
  EXPECT_FALSE(folder_.Exists("bin/kovra-Client/Downloads/gone.bin.part"));
}

TEST_F(ClientDownloadsTest, NothingIsFetchedOrOpenedWithoutTheUsersAct) {
  folder_.Write("shared/r.txt", "content");
  folder_.Write("local.txt", "x");
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  Follow(u"q=loadfile&pfne=r.txt&fne=r.txt", false);
  EXPECT_FALSE(folder_.Exists("bin/kovra-Client/Downloads/r.txt"));
  browser_->FireNewWindowRequested(u"file://" + folder_.Path("local.txt"), false);
  EXPECT_TRUE(opened_.empty());
  browser_->FireNewWindowRequested(u"file://" + folder_.Path("local.txt"), true);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(U8(opened_[0]), folder_.Native("local.txt"));
}

TEST_F(ClientDownloadsTest, LocalFilesAreOpenedWhereTheyLieOrReportedMissing) {
  folder_.Write("dir/a b.txt", "x");
  browser_->FireNewWindowRequested(u"file://" + folder_.Path("dir/a%20b.txt"), true);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(U8(opened_[0]), folder_.Native("dir/a b.txt"));
  browser_->FireNewWindowRequested(u"file://" + folder_.Path("dir/none.txt"), true);
  EXPECT_TRUE(HasMessage("File not found - " + folder_.Native("dir/none.txt")));
  // The in-process road opens the server's file where it lies, and still shows the page.
  window_->PageControlBottom.SetActivePage(&window_->TabSheetMessages);
  Follow(u"q=loadfile&pfne=" + folder_.Path("dir/a b.txt") + u"&fne=a.txt");
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_EQ(window_->PageControlBottom.ActivePage(), &window_->TabSheetDownloads);
  // Missing pfne or fne: nothing.
  Follow(u"q=loadfile&fne=a.txt");
  EXPECT_EQ(opened_.size(), 2u);
}

// "Clear data" empties the Temp and Downloads folders, wiping each file first; a file there that
// has another name outside the client's folders (a hard link made by ln or a backup tool) goes
// without wiping, so its other name keeps its bytes.
TEST_F(ClientDownloadsTest, ClearingDataLeavesAFileLinkedFromOutsideAsItIs) {
  folder_.Write("backup/report.txt", "the report");
  folder_.Write("backup/page.html", "<p>page</p>");
  folder_.Write("bin/kovra-Client/Downloads/own.txt", "own");
  folder_.MakeFolder("bin/kovra-Client/Temp");
  ASSERT_EQ(link(folder_.Native("backup/report.txt").c_str(), folder_.Native("bin/kovra-Client/Downloads/report.txt").c_str()), 0);
  ASSERT_EQ(link(folder_.Native("backup/page.html").c_str(), folder_.Native("bin/kovra-Client/Temp/page.html").c_str()), 0);
  window_->ButtonClearDataClientClick();
  EXPECT_EQ(folder_.Read("backup/report.txt"), "the report");
  EXPECT_EQ(folder_.Read("backup/page.html"), "<p>page</p>");
  for (const char* gone : {"Downloads/own.txt", "Downloads/report.txt", "Temp/page.html"}) {
    EXPECT_FALSE(folder_.Exists(std::string("bin/kovra-Client/") + gone)) << gone;
  }
  EXPECT_TRUE(HasMessage("Reset to zero and removed all temporary and downloaded files."));
}

// Two clients of one settings folder at once, as two programs would run them: this one downloads a
// file by the shared folder again and again while the other clears its data again and again. A
// download reported written holds its bytes when it is read (under a shared lock, so a clearing is
// never caught halfway: a completed file it takes is wiped whole); one the clearing met in the
// making is reported failed, never renamed into place with part of it wiped.
TEST_F(ClientDownloadsTest, TwoClientsOfOneFolderClearingAndDownloadingAtOnceDamageNoDownload) {
  std::string bytes(1048576 + 777, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  folder_.Write("shared/files/big.bin", bytes);
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ClientWindowOptions options;
    options.programFile = ProgramFile();
    options.browser = std::make_unique<RecordingBrowser>();
    TFormClient clearing(loop_, std::move(options));
    while (std::chrono::steady_clock::now() < until) clearing.ButtonClearDataClientClick();
    _exit(0);
  }
  int written = 0, failed = 0, clearedAfter = 0;
  while (std::chrono::steady_clock::now() < until) {
    const int64_t lines = window_->MemoInform.LineCount();
    Follow(u"q=loadfile&pfne=files/big.bin&fne=big.bin");
    bool reportedFailed = false;
    for (int64_t i = lines; i < window_->MemoInform.LineCount(); ++i) {
      reportedFailed |= U8(window_->MemoInform.Lines()[static_cast<size_t>(i)]).rfind("Error copy file", 0) == 0;
    }
    if (reportedFailed) {
      ++failed;
      continue;
    }
    const int fd = open(folder_.Native("bin/kovra-Client/Downloads/big.bin").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ++clearedAfter;  // written, then cleared whole and removed
      continue;
    }
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    std::string got(bytes.size() + 1, '\0');
    const ssize_t length = pread(fd, got.data(), got.size(), 0);
    close(fd);
    got.resize(length > 0 ? static_cast<size_t>(length) : 0);
    if (got == std::string(bytes.size(), '\0')) {
      ++clearedAfter;  // wiped whole after it was written; its removal follows
      continue;
    }
    ASSERT_EQ(got.size(), bytes.size()) << "download " << written + failed + clearedAfter;
    ASSERT_TRUE(got == bytes) << "a download reported written holds other bytes (" << written << " whole before it)";
    ++written;
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(written, 0) << failed << " failed, " << clearedAfter << " cleared after";
  std::printf("downloads whole %d, failed %d, cleared after %d\n", written, failed, clearedAfter);
}

}  // namespace
}  // namespace kovra::testing
