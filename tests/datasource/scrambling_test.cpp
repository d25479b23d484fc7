// The key file and the scrambling: loading the key data and its checksum from files of every
// accepted and refused size, resolving and creating key files, the scrambled text layout against
// golden vectors, the decoder's refusals and reading rules, the start in the key and its wrap,
// and the stream form of files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "datasource/data_base_server.h"
#include "datasource/scrambling.h"
#include "key_files.h"
#include "runtime/exception.h"
#include "runtime/beneath_files.h"
#include "runtime/message_log.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::KeyFiles;
using kovra::testing::TempFolder;

namespace {

constexpr int64_t kN = 8388608;  // key units

StringList Lines(std::initializer_list<const char16_t*> lines) {
  StringList list;
  for (const char16_t* line : lines) list.emplace_back(line);
  return list;
}

std::string ProgramFile() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The whole content of a file, read in one piece (key files are large).
std::string ReadWhole(const std::string& native) {
  std::ifstream in(native, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A served base of its own per test, holding the test key unless a test says otherwise.
class Scrambling : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    LogClear();
  }
  void UseTestKey() {
    base_.SetCompressionFile(KeyFiles::Get().Full());
    ASSERT_EQ(base_.KeyData.size(), static_cast<size_t>(kN));
  }
  const std::vector<uint16_t>& key() const { return KeyFiles::Get().Units(); }

  TempFolder folder_;
  TDataBaseServer base_;
};

// ---- Key file ----

TEST_F(Scrambling, KeyDataIsTheFirst16MiBAsLittleEndianUnitsWithTheirDecimalSum) {
  UseTestKey();
  EXPECT_EQ(base_.KeyFilePath, KeyFiles::Get().Full());
  EXPECT_TRUE(base_.KeyData == key());
  EXPECT_EQ(base_.KeyChecksum, u"274950986766");
  // A file longer than 16 MiB gives the same key: only its start is read.
  std::string longer = KeyFiles::Get().Bytes() + "tail bytes";
  folder_.Write("long.cry", longer);
  base_.SetCompressionFile(folder_.Path("long.cry"));
  EXPECT_TRUE(base_.KeyData == key());
  EXPECT_EQ(base_.KeyChecksum, u"274950986766");
}

TEST_F(Scrambling, KeyFilesFrom8MiBOnAreTakenAndTheUnitsBeyondThemAreZero) {
  const KeyFiles& files = KeyFiles::Get();
  struct Case {
    AStr path;
    int result;
    const char16_t* checksum;
    size_t unitsFromFile;  // whole units the file gives
  };
  const Case cases[] = {
      {files.Exact(), 1, u"137448007831", kN / 2},
      {files.Odd(), 1, u"137448008000", kN / 2},  // and the low byte of one more unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.path));
    TDataBaseServer base;
    base.KeyFilePath = c.path;
    ASSERT_EQ(base.DefineDataForCrypt(), c.result);
    ASSERT_EQ(base.KeyData.size(), static_cast<size_t>(kN));
    EXPECT_EQ(base.KeyChecksum, c.checksum);
    EXPECT_TRUE(std::equal(key().begin(), key().begin() + static_cast<ptrdiff_t>(c.unitsFromFile),
                           base.KeyData.begin()));
    const bool odd = c.path == files.Odd();
    EXPECT_EQ(base.KeyData[c.unitsFromFile], odd ? (key()[c.unitsFromFile] & 0xFF) : 0);
    EXPECT_TRUE(std::all_of(base.KeyData.begin() + static_cast<ptrdiff_t>(c.unitsFromFile) + 1,
                            base.KeyData.end(), [](uint16_t unit) { return unit == 0; }));
  }
}

TEST_F(Scrambling, RefusedKeyFilesLeaveNoKeyDataButTheOldChecksum) {
  UseTestKey();
  folder_.MakeFolder("a folder");
  // A pipe nobody writes to is refused at once, not waited on.
  ASSERT_EQ(mkfifo(AStrToUtf8(folder_.Path("a pipe")).c_str(), 0600), 0);
  const std::pair<AStr, int> refused[] = {
      {KeyFiles::Get().Short(), -4},  // one byte short of 8 MiB
      {folder_.Path("missing.cry"), -3},
      {folder_.Path("a folder"), -3},
      {folder_.Path("a pipe"), -3},
      {u"/dev/zero", -3},
  };
  for (const auto& [path, result] : refused) {
    UseTestKey();
    base_.KeyFilePath = path;
    EXPECT_EQ(base_.DefineDataForCrypt(), result) << AStrToUtf8(path);
    EXPECT_TRUE(base_.KeyData.empty());
    EXPECT_EQ(base_.KeyChecksum, u"274950986766");
    // Every use tries again and finds no key.
    StringList out;
    EXPECT_EQ(base_.EncryptStrings(Lines({u"ab"}), out, u"7"), u"Error! DefineDataForCrypt");
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(AStrView(kKeyFileTooSmall), u"File smaller than 8 Mb!");

  // No path: nothing is loaded and the key held stays.
  UseTestKey();
  base_.KeyFilePath.clear();
  EXPECT_EQ(base_.DefineDataForCrypt(), 0);
  EXPECT_EQ(base_.KeyData.size(), static_cast<size_t>(kN));
}

TEST_F(Scrambling, KeyFilePathsAreResolvedAndOnlyAChangedPathReloads) {
  const AStr keyFolder = KeyFiles::Get().Full().substr(0, KeyFiles::Get().Full().rfind(u'/') + 1);
  base_.SettingsFolder = keyFolder;
  base_.SetCompressionFile(u"full.cry");  // relative: below the settings folder
  EXPECT_EQ(base_.KeyFilePath, keyFolder + u"full.cry");
  EXPECT_EQ(base_.KeyChecksum, u"274950986766");

  // The same path again reloads nothing.
  base_.KeyData[5] ^= 1;
  base_.SetCompressionFile(u"full.cry");
  EXPECT_NE(base_.KeyData[5], key()[5]);
  // A path written with "\" is the same path.
  AStr backslashed = keyFolder + u"full.cry";
  std::replace(backslashed.begin(), backslashed.end(), u'/', u'\\');
  base_.SetCompressionFile(backslashed);
  EXPECT_NE(base_.KeyData[5], key()[5]);

  base_.SettingsFolder = u"/settings/";
  const std::pair<const char16_t*, const char16_t*> paths[] = {
      {u"keys\\k.cry", u"/settings/keys/k.cry"},
      {u"k.cry", u"/settings/k.cry"},
      {u"/srv/keys/k.cry", u"/srv/keys/k.cry"},
      {u"\\srv\\keys\\k.cry", u"/srv/keys/k.cry"},
  };
  for (const auto& [given, resolved] : paths) {
    base_.SetCompressionFile(given);
    EXPECT_EQ(base_.KeyFilePath, resolved);
  }
  // No path: the program's own file.
  base_.SetCompressionFile(u"");
  EXPECT_EQ(AStrToUtf8(base_.KeyFilePath), ProgramFile());
}

TEST_F(Scrambling, ANewKeyFileIsRandomOwnerOnlyAndLoadedAtOnce) {
  // Refused: no path, and the program's own file however it is named.
  EXPECT_EQ(base_.CreateCompressionFile(), 0);
  base_.SetCompressionFile(u"");
  EXPECT_EQ(base_.CreateCompressionFile(), 0);
  std::filesystem::create_symlink(ProgramFile(), folder_.Native("program-link"));
  base_.KeyFilePath = folder_.Path("program-link");
  EXPECT_EQ(base_.CreateCompressionFile(), 0);

  base_.SetCompressionFile(folder_.Path("new.cry"));
  EXPECT_TRUE(base_.KeyData.empty());
  ASSERT_EQ(base_.CreateCompressionFile(), 1);
  const std::string first = ReadWhole(folder_.Native("new.cry"));
  ASSERT_EQ(first.size(), 16777216u);
  struct stat info {};
  ASSERT_EQ(stat(folder_.Native("new.cry").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Every 64-bit word lies below 7 x 2^60, and the words are not all alike.
  uint64_t ored = 0;
  uint64_t highest = 0;
  for (size_t i = 0; i < first.size(); i += 8) {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | static_cast<unsigned char>(first[i + static_cast<size_t>(b)]);
    highest = std::max(highest, word);
    ored |= word;
  }
  EXPECT_LT(highest, uint64_t{7} << 60);
  EXPECT_EQ(ored >> 60, 7u);
  // The new key is the one held and compared.
  ASSERT_EQ(base_.KeyData.size(), static_cast<size_t>(kN));
  TDataBaseServer reader;
  reader.SetCompressionFile(folder_.Path("new.cry"));
  EXPECT_EQ(base_.KeyChecksum, reader.KeyChecksum);

  // Made again: another key; a key file that exists keeps its owner's permissions.
  chmod(folder_.Native("new.cry").c_str(), 0640);
  ASSERT_EQ(base_.CreateCompressionFile(), 1);
  EXPECT_NE(ReadWhole(folder_.Native("new.cry")), first);
  EXPECT_NE(base_.KeyChecksum, reader.KeyChecksum);
  ASSERT_EQ(stat(folder_.Native("new.cry").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A folder that does not exist: refused, said in the log, nothing left behind.
  base_.KeyFilePath = folder_.Path("no such folder/k.cry");
  EXPECT_EQ(base_.CreateCompressionFile(), 0);
  EXPECT_FALSE(folder_.Exists("no such folder"));
  EXPECT_GT(LogCount(), 0);
}

// ---- Scrambled text ----

TEST_F(Scrambling, GoldenVectorsOfTheTextLayout) {
  UseTestKey();
  // "ab" is a, b, CR, LF: four units from key unit S + 1 = 4 + 7 + 1 on.
  StringList out = Lines({u"kept"});
  EXPECT_EQ(base_.EncryptStrings(Lines({u"ab"}), out, u"7"), u"000000DA");
  EXPECT_EQ(out, Lines({u"kept", u"539827D69C537485"}));
  // Only the last six characters of the session id count.
  for (const char16_t* id : {u"1234567", u"234567", u"99234567"}) {
    out.clear();
    EXPECT_EQ(base_.EncryptStrings(Lines({u"ab"}), out, id), u"000000DA");
    EXPECT_EQ(out, Lines({u"BDBF9E98B54E619C"})) << AStrToUtf8(id);
  }
  // No text: no line, the checksum 00000000.
  out.clear();
  EXPECT_EQ(base_.EncryptStrings(StringList(), out, u"7"), u"00000000");
  EXPECT_TRUE(out.empty());

  // 28 units fill one line; the 29th starts a second line of 4 digits.
  out.clear();
  base_.EncryptStrings({AStr(26, u'x')}, out, u"7");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 112u);
  out.clear();
  base_.EncryptStrings({AStr(27, u'x')}, out, u"7");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size(), 112u);
  EXPECT_EQ(out[1].size(), 4u);
  for (const AStr& line : out) {
    EXPECT_EQ(line.find_first_not_of(u"0123456789ABCDEF"), AStr::npos);
  }

  // The checksum is a 32-bit sum that wraps: 65538 units U+FFFF and CR LF.
  out.clear();
  const AStr high(65538, u'\xFFFF');
  EXPECT_EQ(base_.EncryptStrings({high}, out, u"7"), u"00010015");
  out.insert(out.begin(), {u"cryptcrc", u"00010015"});
  StringList back;
  ASSERT_TRUE(base_.DecryptStrings(out, back, u"7", u"00010015"));
  EXPECT_EQ(back, StringList{high});
}

TEST_F(Scrambling, ScrambledTextsDecodeBackExactly) {
  UseTestKey();
  const StringList texts[] = {
      Lines({u"login", u"Carol", u"q", u"Menu"}),
      Lines({u"", u"Привет, мир", u"\U0001F600 and a lone \xD800", u"<CRLF>"}),
      {AStr(5000, u'z'), AStr(1, u'\0')},
  };
  for (const char16_t* id : {u"7", u"1234567", u"0"}) {
    for (const StringList& text : texts) {
      StringList scrambled = Lines({u"cryptcrc", u""});
      scrambled[1] = base_.EncryptStrings(text, scrambled, id);
      StringList plain = Lines({u"kept"});
      ASSERT_TRUE(base_.DecryptStrings(scrambled, plain, id, scrambled[1]));
      StringList expected = Lines({u"kept"});
      expected.insert(expected.end(), text.begin(), text.end());
      EXPECT_EQ(plain, expected);
      // Another session's start in the key gives other units and fails the checksum.
      StringList other;
      if (!text.empty()) {
        EXPECT_FALSE(base_.DecryptStrings(scrambled, other, u"8", scrambled[1]));
      }
    }
  }
}

TEST_F(Scrambling, TheDecoderRefusesWhatDoesNotAddUp) {
  UseTestKey();
  const StringList good = Lines({u"cryptcrc", u"000000DA", u"539827D69C537485"});
  struct Case {
    StringList lines;
    AStr checksum;
    const char16_t* reason;
  };
  const Case cases[] = {
      {good, u"000000DB", u"error decrypt data, SsIn->Count = 3"},
      {good, u"000000da", u"error decrypt data, SsIn->Count = 3"},  // lower case
      {good, u" 000000DA", u"error decrypt data, SsIn->Count = 3"},
      {good, u"", u"error decrypt data, SsIn->Count = 3"},
      {Lines({u"cryptcrc", u"00000000"}), u"00000000", u"empty decrypt data"},
      {Lines({u"cryptcrc"}), u"", u"empty decrypt data"},
  };
  for (const Case& c : cases) {
    StringList out = Lines({u"kept"});
    EXPECT_FALSE(base_.DecryptStrings(c.lines, out, u"7", c.checksum));
    EXPECT_EQ(out, Lines({u"kept", c.reason}));
  }

  // Digits that are not hexadecimal, and a session id whose tail is no number, raise; the
  // output is left as it was.
  const std::pair<StringList, const char16_t*> raising[] = {
      {Lines({u"cryptcrc", u"000000DA", u"539827D69C53748G"}), u"7"},
      {Lines({u"cryptcrc", u"000000DA", u"+39827D69C537485"}), u"7"},
      {good, u"12a"},
      {good, u""},
  };
  for (const auto& [lines, id] : raising) {
    StringList out = Lines({u"kept"});
    EXPECT_THROW(base_.DecryptStrings(lines, out, id, u"000000DA"), ConversionError);
    EXPECT_EQ(out, Lines({u"kept"}));
  }
  StringList unused;
  EXPECT_THROW(base_.EncryptStrings(Lines({u"ab"}), unused, u"12 "), ConversionError);
  EXPECT_TRUE(unused.empty());
}

TEST_F(Scrambling, TheDecoderReadsAnyCaseSkipsShortLinesAndIgnoresPartialGroups) {
  UseTestKey();
  const StringList variants[] = {
      Lines({u"cryptcrc", u"000000DA", u"539827d69c537485"}),
      Lines({u"cryptcrc", u"000000DA", u"5398", u"", u"ABC", u"27D69C537485"}),
      Lines({u"cryptcrc", u"000000DA", u"539827D69C537485ZZ"}),
      Lines({u"cryptcrc", u"000000DA", u"539827D6Z", u"9C537485"}),
  };
  for (const StringList& lines : variants) {
    StringList out;
    EXPECT_TRUE(base_.DecryptStrings(lines, out, u"7", u"000000DA")) << AStrToUtf8(lines[2]);
    EXPECT_EQ(out, Lines({u"ab"}));
  }
}

TEST_F(Scrambling, WithoutKeyDataNothingIsScrambled) {
  base_.KeyFilePath = folder_.Path("missing.cry");
  StringList out = Lines({u"kept"});
  EXPECT_EQ(base_.EncryptStrings(Lines({u"ab"}), out, u"7"), u"Error! DefineDataForCrypt");
  EXPECT_EQ(out, Lines({u"kept"}));
  EXPECT_FALSE(base_.DecryptStrings(Lines({u"cryptcrc", u"000000DA", u"0061"}), out, u"7", u"000000DA"));
  EXPECT_EQ(out, Lines({u"kept", u"error DefineDataForCrypt"}));
  std::string destination = "unchanged";
  EXPECT_EQ(base_.ScrambleStream("ABC", destination), 4294967295u);
  EXPECT_EQ(base_.UnscrambleStream("ABC", destination), 4294967295u);
  EXPECT_EQ(destination, "unchanged");
}

TEST(ScrambleStartInTheKey, FollowsTheTextAndTheSessionOrStartsAtZero) {
  EXPECT_EQ(ScrambleStart(4, 7, kN), 11);
  EXPECT_EQ(ScrambleStart(4, kN - 9, kN), kN - 5);  // 4 + T + 4 = N - 1
  EXPECT_EQ(ScrambleStart(4, kN - 8, kN), 0);       // 4 + T + 4 = N
  EXPECT_EQ(ScrambleStart(kN / 2, 0, kN), 0);
  EXPECT_EQ(ScrambleStart(0, 999999, kN), 999999);
  EXPECT_EQ(SessionKeyOffset(u"000123"), 123);
  EXPECT_EQ(SessionKeyOffset(u"1785999999"), 999999);
  EXPECT_EQ(SessionKeyOffset(u"x000042"), 42);
  for (const char16_t* id : {u"", u"-1", u"12a", u"１２"}) {
    EXPECT_THROW(SessionKeyOffset(id), ConversionError) << AStrToUtf8(id);
  }
}

TEST_F(Scrambling, TheKeyPositionWrapsToUnitOneAfterTheLastKeyUnit) {
  UseTestKey();
  // More units than the key holds: S is 0 and unit k uses key unit k, then key unit 1 again.
  StringList text;
  const size_t lineUnits = 1002;  // 1000 characters and CR LF
  for (size_t i = 0; i * lineUnits < static_cast<size_t>(kN) + 100; ++i) {
    text.push_back(AStr(1000, static_cast<char16_t>(u'A' + i % 26)));
  }
  StringList scrambled = Lines({u"cryptcrc", u""});
  scrambled[1] = base_.EncryptStrings(text, scrambled, u"7");
  const AStr plain = StringListText(text);
  // The scrambled unit k (counted from 1) read from the hexadecimal lines.
  const auto unitAt = [&](size_t k) {
    const AStr& line = scrambled[2 + (k - 1) / 28];
    return static_cast<uint16_t>(std::stoul(AStrToUtf8(line.substr(((k - 1) % 28) * 4, 4)), nullptr, 16));
  };
  const size_t n = static_cast<size_t>(kN);
  EXPECT_EQ(unitAt(1), plain[0] ^ key()[1]);
  EXPECT_EQ(unitAt(n - 1), plain[n - 2] ^ key()[n - 1]);
  EXPECT_EQ(unitAt(n), plain[n - 1] ^ key()[1]);
  EXPECT_EQ(unitAt(n + 1), plain[n] ^ key()[2]);

  StringList back;
  ASSERT_TRUE(base_.DecryptStrings(scrambled, back, u"7", scrambled[1]));
  EXPECT_TRUE(back == text);
}

// ---- Streams ----

TEST_F(Scrambling, StreamsScrambleUnitsFromKeyUnitOneAndCopyAnOddLastByte) {
  UseTestKey();
  std::string scrambled = "stale";
  EXPECT_EQ(base_.ScrambleStream("ABC", scrambled), 0x4241u);
  EXPECT_EQ(scrambled, std::string("\xD7\xF7" "C"));
  std::string plain;
  EXPECT_EQ(base_.UnscrambleStream(scrambled, plain), 0x4241u);
  EXPECT_EQ(plain, "ABC");

  EXPECT_EQ(base_.ScrambleStream("", scrambled), 0u);
  EXPECT_TRUE(scrambled.empty());

  // Longer than the key: unit N (counted from 1) uses key unit 1 again.
  const size_t n = static_cast<size_t>(kN);
  std::string big(2 * n + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  ASSERT_NE(base_.ScrambleStream(big, scrambled), 4294967295u);
  ASSERT_EQ(scrambled.size(), big.size());
  const auto unitOf = [](const std::string& bytes, size_t i) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  EXPECT_EQ(unitOf(scrambled, n - 2), unitOf(big, n - 2) ^ key()[n - 1]);
  EXPECT_EQ(unitOf(scrambled, n - 1), unitOf(big, n - 1) ^ key()[1]);
  EXPECT_EQ(scrambled.back(), big.back());
  const uint32_t sum = base_.UnscrambleStream(scrambled, plain);
  EXPECT_TRUE(plain == big);
  EXPECT_EQ(sum, base_.ScrambleStream(big, scrambled));
}

// Pieces of any lengths, odd ones included, give the stream form of the whole.
TEST_F(Scrambling, PiecesOfAnyLengthScrambleAsTheWholeStream) {
  UseTestKey();
  std::string plain(100003, '\0');
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 131 + 17);
  std::string whole;
  const uint32_t sum = base_.ScrambleStream(plain, whole);
  for (const size_t step : {size_t(1), size_t(3), size_t(4096), size_t(65537)}) {
    StreamScrambler scrambler(base_.KeyData, true);
    std::string joined, out;
    for (size_t at = 0; at < plain.size(); at += step) {
      scrambler.Piece(std::string_view(plain).substr(at, step), out);
      joined += out;
    }
    scrambler.Finish(out);
    joined += out;
    EXPECT_TRUE(joined == whole) << step;
    EXPECT_EQ(scrambler.sum(), sum) << step;
  }
}

// An answer file goes into the shared folder and from there into the client's folder in
// pieces, scrambled and unscrambled on the way, and arrives byte-equal; a file that is no
// regular file or leaves its served folder makes no file at all and is logged.
TEST_F(Scrambling, AnswerFilesTravelThroughTheSharedFolderInPiecesAndWhole) {
  UseTestKey();
  std::string content(3 * kFilePieceBytes + 5, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 1000);
  folder_.Write("lib/file.bin", content);
  folder_.Write("secret.bin", "secret");
  ASSERT_EQ(symlink("../secret.bin", folder_.Native("lib/out.bin").c_str()), 0);
  ASSERT_EQ(mkfifo(folder_.Native("lib/fifo.bin").c_str(), 0600), 0);
  folder_.MakeFolder("shared");
  folder_.MakeFolder("client");
  RegisterServedRoot(folder_.Path("lib"));
  base_.SharedFolder = folder_.Path("shared");
  for (const int scrambled : {0, 1}) {
    SCOPED_TRACE(scrambled);
    base_.QuestionCompressed = scrambled;
    ASSERT_TRUE(base_.CopyFileToPublicDir(folder_.Path("lib/file.bin"), u"file.bin", u"fs"));
    EXPECT_EQ(ReadWhole(folder_.Native("shared/fs/file.bin")) == content, scrambled == 0);
    AStr error;
    ASSERT_TRUE(base_.CopySharedFile(folder_.Path("shared"), u"fs/file.bin", folder_.Path("client/file.bin"),
                                     scrambled == 1, error))
        << AStrToUtf8(error);
    EXPECT_TRUE(ReadWhole(folder_.Native("client/file.bin")) == content);
    EXPECT_TRUE(base_.CopyFileFromPublicDir(folder_.Path("client/again.bin"), u"fs/file.bin"));
    EXPECT_TRUE(ReadWhole(folder_.Native("client/again.bin")) == content);

    LogClear();
    for (const char16_t* refused : {u"out.bin", u"fifo.bin", u"missing.bin"}) {
      EXPECT_FALSE(base_.CopyFileToPublicDir(folder_.Path("lib/") + refused, refused, u"fs")) << AStrToUtf8(refused);
      EXPECT_FALSE(std::filesystem::exists(folder_.Native("shared/fs/" + AStrToUtf8(refused))));
    }
    std::string log;
    for (int64_t i = 0; i < LogCount(); ++i) log += AStrToUtf8(LogLine(i)) + "\n";
    EXPECT_NE(log.find("The link leaves the served folder - out.bin"), std::string::npos) << log;
    EXPECT_NE(log.find("Not a file - fifo.bin"), std::string::npos) << log;
    // Only the finished files are there: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Native("shared/fs")),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace
