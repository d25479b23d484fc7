// Every writer that replaces a file, met the way an attacker with write access to the folder
// meets it: a link to an outside file planted at the target and at the names its temporary file
// used to take (the target + ".part", the target + ".tmp" + process id + "-" + a counter, 400 of
// them), before the write. The outside file stays as it was and the write is made. Then the
// copies' limits against a file that grows while it is copied.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <thread>

#include "analyser/analyser_test_helpers.h"
#include "analyser/external_modules.h"
#include "analyser/unpack_tool.h"
#include "datasource/scrambling.h"
#include "key_files.h"
#include "runtime/beneath_files.h"
#include "runtime/table_file.h"
#include "runtime/text_files.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "served_base_fixture.h"
#include "support/container_writer.h"
#include "support/packed_processor.h"
#include "support/test_relay.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

const std::string kReport = "report bytes, an odd count";
constexpr int kPlantedTemporaries = 400;

class ReplacingWriters : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    base_.SetCompressionFile(KeyFiles::Get().Full());
    folder_.Write("outside/victim.txt", "victim");
    ASSERT_EQ(chmod(folder_.Native("outside/victim.txt").c_str(), 0644), 0);
    folder_.Write("local/report.bin", kReport);
    folder_.Write("shared/dl/report.bin", kReport);
    folder_.MakeFolder("client/Downloads");
    folder_.MakeFolder("settings");
    savedProgramDir_ = ProgramDir;
    savedUnpackFolder_ = UnpackFolder;
  }
  void TearDown() override {
    ProgramDir = savedProgramDir_;
    UnpackFolder = savedUnpackFolder_;
    ServedBaseTest::TearDown();
  }
  void Link(const std::string& name) {
    ASSERT_EQ(symlink(folder_.Native("outside/victim.txt").c_str(), folder_.Native(name).c_str()), 0) << name;
  }
  // Links at the names a writer's temporary file of the target used to take.
  void PlantTemporaries(const std::string& target) {
    Link(target + ".part");
    const std::string pid = std::to_string(getpid());
    for (int n = 1; n <= kPlantedTemporaries; ++n) Link(target + ".tmp" + pid + "-" + std::to_string(n));
  }
  void ExpectVictimIntact(const std::string& row) {
    EXPECT_EQ(folder_.Read("outside/victim.txt"), "victim") << row;
    struct stat info {};
    ASSERT_EQ(stat(folder_.Native("outside/victim.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << row;
  }
  bool IsRegularFile(const std::string& name) {
    struct stat info {};
    return lstat(folder_.Native(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  AStr savedProgramDir_, savedUnpackFolder_;
};

TEST_F(ReplacingWriters, ALinkPlantedAtTheTargetOrATemporaryNameNeitherRedirectsNorStopsTheWrite) {
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  relay.PutFile("fs/report.bin", kReport);
  std::string scrambled;
  ScrambleBytes(KeyFiles::Get().Units(), kReport, scrambled);
  folder_.Write("local/in.bin", scrambled);
  // The data processor of the unpack step, read from a folder of external modules.
  folder_.Write("mods/Tool.epf", WriteContainer(PackedProcessorEntries()));
  ProgramDir = folder_.Path() + u"/";
  ASSERT_FALSE(PrepareUnpackTool().empty());
  auto analyser = FreshAnalyser();
  analyser->PrepareAnalyserTable(u"TableMessages", true);
  analyser->PrepareAnalyserTable(u"TableConfiguration", false);
  ValueTable* table = NewValueTable(u"Name");
  SetCellByName(AppendTableRow(table), u"Name", u"value");
  // The bytes the table writer gives where nothing was planted.
  ASSERT_EQ(SaveTableToFile(table, folder_.Path("settings/reference.sft")), 1);
  const std::string tableText = folder_.Read("settings/reference.sft");

  const struct {
    const char* writer;
    std::string target;       // below the test folder
    bool linkAtTarget;        // the target itself is planted too (it is no file being rewritten)
    std::function<bool()> write;
    std::string expected;     // the target's bytes afterwards; "" when the writer removes it after use
  } rows[] = {
      {"client download through the relay", "client/Downloads/report.bin", true,
       [&] {
         base_.QuestionCompressed = 0;
         return base_.DownloadFileFromSite(folder_.Path("client/Downloads/report.bin"),
                                           Utf8ToAStr(relay.Base() + "/fs/report.bin")) > 0;
       },
       kReport},
      {"client copy from the shared folder", "client/Downloads/copy.bin", true,
       [&] {
         AStr error;
         return base_.CopySharedFile(folder_.Path("shared"), u"dl/report.bin", folder_.Path("client/Downloads/copy.bin"),
                                     false, error);
       },
       kReport},
      {"copy of an answer file out of the shared folder", "local/out.bin", true,
       [&] {
         base_.QuestionCompressed = 0;
         return base_.CopyFileFromPublicDir(folder_.Path("local/out.bin"), u"dl/report.bin");
       },
       kReport},
      {"copy of an answer file into the shared folder", "shared/dl/put.bin", true,
       [&] {
         base_.QuestionCompressed = 0;
         return base_.CopyFileToPublicDir(folder_.Path("local/report.bin"), u"put.bin", u"dl");
       },
       kReport},
      {"unscrambling in place", "local/in.bin", false,
       [&] {
         base_.QuestionCompressed = 1;
         return base_.UnscrambleFile(folder_.Path("local/in.bin")) == 1;
       },
       kReport},
      {"settings text", "settings/kovra.ini", true,
       [&] {
         EncodedStringList list;
         list.defaultEncoding = TextEncoding::Utf8;
         list.lines = {u"[Setting]", u"Key=1"};
         return SaveStringsToFile(list, folder_.Path("settings/kovra.ini"));
       },
       "\xEF\xBB\xBF[Setting]\r\nKey=1\r\n"},
      {"settings table", "settings/TableLogins.sft", true,
       [&] {
         return SaveTableToFile(table, folder_.Path("settings/TableLogins.sft")) == 1;
       },
       tableText},
      {"copy of a data processor for the unpack step", "Temp/Epf-source", true,
       [&] {
         RefreshExternalModulesNode(*analyser, {folder_.Path("mods/Tool.epf")});
         const ValueTreeRow* node = analyser->TableConfiguration->FindRowByS(u"ExternalModule", names::Name);
         const auto* tree = node == nullptr ? nullptr : static_cast<const ValueTreeRow*>(node->GetVByName(u"VT"));
         // The processor was unpacked and read: its row has the module's parts below it.
         return tree != nullptr && tree->RowCount() == 1 && (*tree->rows)[0]->RowCount() > 0;
       },
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.writer);
    PlantTemporaries(row.target);
    if (row.linkAtTarget) Link(row.target);
    EXPECT_TRUE(row.write());
    ExpectVictimIntact(row.writer);
    if (row.expected.empty()) {
      EXPECT_FALSE(folder_.Exists(row.target));
    } else {
      EXPECT_TRUE(IsRegularFile(row.target));
      EXPECT_EQ(folder_.Read(row.target), row.expected);
    }
  }
  DeleteObject1C(table);
}

// The copies stop a file that a writer keeps appending to while they read it: no copy of another
// length is left, and the user's road says why.
TEST_F(ReplacingWriters, AFileAppendedToWhileCopiedEndsAsAFailureWithNoFileLeft) {
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  TPhpExchange& exchange = *base_.PhpExchange;
  exchange.RelayAddress = Utf8ToAStr(relay.RelayAddress());
  exchange.Timeouts.connectMs = 2000;
  exchange.Timeouts.totalMs = 3000;
  ASSERT_EQ(exchange.ConnectPhp(), 1);
  Open();
  context().MaxSizeDownloadFile = int64_t(256) << 20;
  base_.QuestionCompressed = 0;
  const std::string grown = folder_.Native("local/grown.bin");

  AStr why;
  const struct {
    const char* road;
    std::function<bool()> copy;
    std::function<bool()> nothingLeft;
  } roads[] = {
      {"relay",
       [&] {
         const bool sent = base_.SendFileToSite(folder_.Path("local/grown.bin"), u"grown.bin", u"fs") == 1;
         why = base_.LastFileError;
         return sent;
       },
       [&] { return !relay.File("fs/grown.bin").has_value(); }},
      {"shared folder",
       [&] {
         const bool copied = base_.CopyFileToPublicDir(folder_.Path("local/grown.bin"), u"grown.bin", u"fs");
         why = base_.LastFileError;
         return copied;
       },
       [&] { return !folder_.Exists("shared/fs/grown.bin"); }},
      {"client copy",
       [&] {
         return base_.CopySharedFile(folder_.Path("local"), u"grown.bin", folder_.Path("client/Downloads/grown.bin"),
                                     false, why);
       },
       [&] { return !folder_.Exists("client/Downloads/grown.bin"); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    folder_.Write("local/grown.bin", std::string(size_t(32) << 20, 'g'));
    std::atomic<bool> stop{false};
    std::atomic<int> appended{0};
    // The writer appends a piece every millisecond until the copy is over.
    std::thread writer([&] {
      const int fd = open(grown.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      const std::string piece(65536, 'a');
      while (fd >= 0 && !stop.load()) {
        if (write(fd, piece.data(), piece.size()) > 0) appended.fetch_add(1);
        usleep(1000);
      }
      if (fd >= 0) close(fd);
    });
    for (int waited = 0; appended.load() == 0 && waited < 50000; ++waited) usleep(100);
    const bool writing = appended.load() > 0;
    why.clear();
    const bool copied = writing && road.copy();
    stop.store(true);
    writer.join();
    ASSERT_TRUE(writing) << "the writer could not append";
    EXPECT_FALSE(copied);
    EXPECT_TRUE(road.nothingLeft());
    EXPECT_EQ(AStrToUtf8(why).rfind("The file changed while it was read - ", 0), 0u) << AStrToUtf8(why);
  }
  // No temporary file is left beside any target either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Native("shared/fs")),
                          std::filesystem::directory_iterator()),
            0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Native("client/Downloads")),
                          std::filesystem::directory_iterator()),
            0);
}

}  // namespace
