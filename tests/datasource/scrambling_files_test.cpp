// Answer files on their way out and in: posted to the loopback relay site and fetched back,
// copied into the shared folder and back, plain and scrambled; names from answers kept inside
// their folders; nothing sent or written in the clear when a scrambled file has no key.
#include <gtest/gtest.h>

#include "datasource/scrambling.h"
#include "key_files.h"
#include "served_base_fixture.h"
#include "support/test_relay.h"

using namespace kovra;
using kovra::testing::KeyFiles;
using kovra::testing::ServedBaseTest;
using kovra::testing::TestRelay;

namespace {

const std::string kReport = "report bytes, an odd count";

class ScrambledFiles : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    ASSERT_TRUE(relay_.Running());
    base_.SetCompressionFile(KeyFiles::Get().Full());
    folder_.Write("local/report.txt", kReport);
    TPhpExchange& relay = *base_.PhpExchange;
    relay.RelayAddress = Utf8ToAStr(relay_.RelayAddress());
    relay.Timeouts.connectMs = 2000;
    relay.Timeouts.totalMs = 3000;
    ASSERT_EQ(relay.ConnectPhp(), 1);
    relay_.ClearRequests();
    LogClear();
  }
  AStr Local(const std::string& name) const { return folder_.Path("local/" + name); }
  // The bytes scrambled with the test key, as a client unscrambles them.
  std::string Scrambled(const std::string& plain) {
    std::string out;
    ScrambleBytes(KeyFiles::Get().Units(), plain, out);
    return out;
  }
  void LoseKey() {
    base_.KeyFilePath = folder_.Path("missing.cry");
    base_.DefineDataForCrypt();
  }

  TestRelay relay_;
};

TEST_F(ScrambledFiles, ToTheRelaySitePlainOrScrambledAndBack) {
  base_.QuestionCompressed = 0;
  EXPECT_EQ(base_.SendFileToSite(Local("report.txt"), u"report.txt", u"dl"), 1);
  EXPECT_EQ(relay_.File("dl/report.txt").value_or("<none>"), kReport);
  EXPECT_TRUE(LoggedLine("File sent to the site - " + folder_.Native("local/report.txt") +
                         " -> folder=dl, fne=report.txt"));

  base_.QuestionCompressed = 1;
  EXPECT_EQ(base_.SendFileToSite(Local("report.txt"), u"report.txt", u"dl"), 1);
  EXPECT_EQ(relay_.File("crdl/report.txt").value_or("<none>"), Scrambled(kReport));
  EXPECT_TRUE(LoggedLine("File sent to the site - " + folder_.Native("local/report.txt") +
                         " -> folder=crdl, fne=report.txt"));
  EXPECT_TRUE(base_.PhpExchange->RequestBody.empty());

  // The client fetches it back, unscrambled, into folders made on the way.
  const AStr fetched = folder_.Path("client/Temp/dl/report.txt");
  EXPECT_EQ(base_.DownloadFileFromSite(fetched, Utf8ToAStr(relay_.Base() + "/crdl/report.txt")),
            static_cast<int>(kReport.size()));
  EXPECT_EQ(folder_.Read("client/Temp/dl/report.txt"), kReport);
  // Plain when the question was plain.
  base_.QuestionCompressed = 0;
  EXPECT_EQ(base_.DownloadFileFromSite(fetched, Utf8ToAStr(relay_.Base() + "/dl/report.txt")),
            static_cast<int>(kReport.size()));
  EXPECT_EQ(folder_.Read("client/Temp/dl/report.txt"), kReport);
}

TEST_F(ScrambledFiles, FilesThatCannotGoOutSafelyAreNotSent) {
  // A missing file: nothing, not even a log line.
  EXPECT_EQ(base_.SendFileToSite(Local("missing.txt"), u"missing.txt", u"dl"), 0);
  EXPECT_TRUE(Logged().empty());
  // Names that would leave the site's folder or add fields to the post.
  const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"../up.txt", u"dl"}, {u"/abs.txt", u"dl"}, {u"x.txt", u".."},
      {u"x.txt", u"dl&idq=1"}, {u"", u"dl"}};
  for (const auto& [name, folder] : names) {
    LogClear();
    EXPECT_EQ(base_.SendFileToSite(Local("report.txt"), name, folder), 0);
    EXPECT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].rfind("Error sending file to site - ", 0), 0u);
  }
  // A scrambled file without key data is not sent in the clear.
  LoseKey();
  base_.QuestionCompressed = 1;
  EXPECT_EQ(base_.SendFileToSite(Local("report.txt"), u"report.txt", u"dl"), 0);
  EXPECT_TRUE(relay_.RequestsTo("rb-qa.php").empty());
  EXPECT_FALSE(relay_.File("crdl/report.txt").has_value());
}

TEST_F(ScrambledFiles, ThroughTheSharedFolderAndBack) {
  base_.QuestionCompressed = 1;
  EXPECT_TRUE(base_.CopyFileToPublicDir(Local("report.txt"), u"report.txt", u"dl"));
  EXPECT_EQ(folder_.Read("shared/dl/report.txt"), Scrambled(kReport));
  EXPECT_TRUE(base_.CopyFileFromPublicDir(folder_.Path("client/Temp/dl/report.txt"), u"dl/report.txt"));
  EXPECT_EQ(folder_.Read("client/Temp/dl/report.txt"), kReport);

  base_.QuestionCompressed = 0;
  EXPECT_TRUE(base_.CopyFileToPublicDir(Local("report.txt"), u"plain.txt", u"dl"));
  EXPECT_EQ(folder_.Read("shared/dl/plain.txt"), kReport);
  EXPECT_TRUE(base_.CopyFileFromPublicDir(Local("copy.txt"), u"dl\\plain.txt"));
  EXPECT_EQ(folder_.Read("local/copy.txt"), kReport);

  // Names from answers stay inside the shared folder.
  folder_.Write("outside.txt", "outside");
  EXPECT_FALSE(base_.CopyFileToPublicDir(Local("report.txt"), u"x.txt", u".."));
  EXPECT_FALSE(base_.CopyFileToPublicDir(Local("report.txt"), u"../x.txt", u"dl"));
  EXPECT_FALSE(base_.CopyFileFromPublicDir(Local("stolen.txt"), u"../outside.txt"));
  EXPECT_FALSE(folder_.Exists("x.txt"));
  EXPECT_FALSE(folder_.Exists("local/stolen.txt"));
  EXPECT_FALSE(base_.CopyFileToPublicDir(Local("missing.txt"), u"m.txt", u"dl"));
  EXPECT_FALSE(base_.CopyFileFromPublicDir(Local("m.txt"), u"dl/missing.txt"));
  base_.SharedFolder.clear();
  EXPECT_FALSE(base_.CopyFileToPublicDir(Local("report.txt"), u"report.txt", u"dl"));
  EXPECT_FALSE(base_.CopyFileFromPublicDir(Local("c.txt"), u"report.txt"));
}

TEST_F(ScrambledFiles, UnscramblingInPlaceAndWithoutAKey) {
  folder_.Write("local/in.bin", Scrambled(kReport));
  base_.QuestionCompressed = 0;
  EXPECT_EQ(base_.UnscrambleFile(Local("in.bin")), 0);
  EXPECT_EQ(folder_.Read("local/in.bin"), Scrambled(kReport));
  base_.QuestionCompressed = 1;
  EXPECT_EQ(base_.UnscrambleFile(Local("in.bin")), 1);
  EXPECT_EQ(folder_.Read("local/in.bin"), kReport);
  EXPECT_EQ(base_.UnscrambleFile(Local("missing.bin")), 0);
  EXPECT_FALSE(folder_.Exists("local/missing.bin"));

  // Without key data no scrambled file is written anywhere, and nothing left in a buffer is.
  LoseKey();
  base_.PhpExchange->RequestBody = "earlier content";
  folder_.Write("local/in.bin", Scrambled(kReport));
  EXPECT_EQ(base_.UnscrambleFile(Local("in.bin")), 0);
  EXPECT_EQ(folder_.Read("local/in.bin"), Scrambled(kReport));
  EXPECT_FALSE(base_.CopyFileToPublicDir(Local("report.txt"), u"k.txt", u"dl"));
  EXPECT_FALSE(folder_.Exists("shared/dl/k.txt"));
  folder_.Write("shared/dl/s.txt", Scrambled(kReport));
  EXPECT_FALSE(base_.CopyFileFromPublicDir(Local("s.txt"), u"dl/s.txt"));
  EXPECT_FALSE(folder_.Exists("local/s.txt"));
  relay_.PutFile("crdl/r.txt", Scrambled(kReport));
  EXPECT_EQ(base_.DownloadFileFromSite(Local("r.txt"), Utf8ToAStr(relay_.Base() + "/crdl/r.txt")), 0);
  EXPECT_FALSE(folder_.Exists("local/r.txt"));
}

// A scrambled session's answer file goes out scrambled on the road its session id chooses.
TEST_F(ScrambledFiles, AnswerFilesOfAScrambledQuestionGoOutScrambled) {
  Open();
  base_.QuestionCompressed = 1;
  context().AnswerFiles->Add(Local("report.txt"), u"dl/report.txt");
  base_.TransferAnswerFiles(1);
  EXPECT_EQ(folder_.Read("shared/dl/report.txt"), Scrambled(kReport));
  base_.TransferAnswerFiles(2);
  EXPECT_EQ(relay_.File("crdl/report.txt").value_or("<none>"), Scrambled(kReport));
}

}  // namespace
