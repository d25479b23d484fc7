// The relay client's services beside the protocol: one parameter of the question, session
// statistics across days with their daily log in code page 1251, and updating a local folder
// from a file list on the loopback test relay.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "datasource/php_exchange.h"
#include "datasource/relay_file_list.h"
#include "platform/code_pages.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "support/temp_folder.h"
#include "support/test_relay.h"
#include "support/test_values.h"

using namespace kovra;
using kovra::testing::TempFolder;
using kovra::testing::TestRelay;

namespace {

AStr U(const std::string& text) { return Utf8ToAStr(text); }

TEST(RelayQuestion, QueryParameterAndGuest) {
  TPhpExchange exchange;
  exchange.QuestionLines = {u"q", u"Catalog.Goods", u"login", u"", u"Q", u"upper", u"odd"};
  EXPECT_EQ(exchange.GetQueryParameter(u"q"), u"Catalog.Goods");
  EXPECT_EQ(exchange.GetQueryParameter(u"Q"), u"upper");  // names are case-sensitive
  EXPECT_EQ(exchange.GetQueryParameter(u"login"), u"Guest");
  EXPECT_EQ(exchange.GetQueryParameter(u"odd"), u"");     // a name without a value line
  EXPECT_EQ(exchange.GetQueryParameter(u"Catalog.Goods"), u"");  // values are not names
  exchange.QuestionLines = {u"login", u"Bob"};
  EXPECT_EQ(exchange.GetQueryParameter(u"login"), u"Bob");
  exchange.QuestionLines.clear();
  EXPECT_EQ(exchange.GetQueryParameter(u"login"), u"Guest");
  EXPECT_EQ(exchange.GetQueryParameter(u"page"), u"");
}

class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    exchange.StatisticsFlag = 1;
    exchange.Clock = [this] { return now; };
    settings = folder.Path("kovra.ini");
  }
  void At(int day, int hour, int minute = 0) {
    now = DateTimeParts{};
    now.year = 2024, now.month = 4, now.day = day, now.hour = hour, now.minute = minute;
  }
  std::string Log(int day) const {
    return folder.Read("kovra-idqs-2024-04-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".log");
  }

  TempFolder folder;
  TPhpExchange exchange;
  DateTimeParts now;
  AStr settings;
};

TEST_F(Statistics, LinesHeaderAndPath) {
  EXPECT_EQ(IdqStatisticsHeader().size(), 74u);
  EXPECT_EQ(AStrToUtf8(IdqStatisticsHeader()),
            "dt_beg              dt_end                idq       queries  max_ms  login");
  EXPECT_EQ(IdqStatisticsLogPath(u"/srv/kovra.ini", u"2024-04-25"), u"/srv/kovra-idqs-2024-04-25.log");
  EXPECT_EQ(IdqStatisticsLogPath(u"/srv/a.ini/b.ini", u"2024-04-25"), u"/srv/a-idqs-/b-idqs-2024-04-25.log");
}

TEST_F(Statistics, SessionsAcrossDays) {
  At(24, 22);
  exchange.AddIdqStatistics(u"101", u"Bob", 0, 120);
  exchange.AddIdqStatistics(u"101", u"Carol", 0, 80);  // the first login stays
  exchange.AddIdqStatistics(u"102", u"Петров", 0, 15);
  At(24, 23);
  exchange.AddIdqStatistics(u"101", u"", 1, 0);  // ended yesterday
  exchange.AddIdqStatistics(u"103", u"", 1, 0);  // an end without a counted question
  ASSERT_EQ(exchange.IdqStatistics.size(), 3u);
  EXPECT_EQ(exchange.IdqStatistics[0].count, 2);
  EXPECT_EQ(exchange.IdqStatistics[0].longestMs, 120);
  EXPECT_EQ(exchange.IdqStatistics[0].login, u"Bob");
  EXPECT_EQ(exchange.IdqStatistics[2].count, 0);
  EXPECT_EQ(exchange.IdqStatistics[2].login, u"");

  exchange.SaveIdqStatistics(settings);
  EXPECT_EQ(Log(24), EncodeCodePage(
                         u"dt_beg              dt_end                idq       queries  max_ms  login\r\n"
                         u"2024-04-24 22:00:00 2024-04-24 23:00:00   101  2  120 Bob\r\n"
                         u"2024-04-24 22:00:00 2024-04-24 23:00:00   102  1  15 Петров\r\n"
                         u"2024-04-24 23:00:00 2024-04-24 23:00:00   103  0  0 \r\n",
                         CodePage::Cp1251));

  // The first save of the next day forgets the sessions that ended yesterday.
  At(25, 9, 30);
  exchange.AddIdqStatistics(u"102", u"", 1, 0);  // ends today
  exchange.SaveIdqStatistics(settings);
  ASSERT_EQ(exchange.IdqStatistics.size(), 1u);
  EXPECT_EQ(exchange.IdqStatistics[0].sessionId, u"102");
  EXPECT_EQ(Log(25), EncodeCodePage(
                         u"dt_beg              dt_end                idq       queries  max_ms  login\r\n"
                         u"2024-04-24 22:00:00 2024-04-25 09:30:00   102  1  15 Петров\r\n",
                         CodePage::Cp1251));

  // Switched off: nothing is added, ended or saved, and the records stay.
  exchange.StatisticsFlag = 0;
  At(26, 1);
  exchange.AddIdqStatistics(u"104", u"Bob", 0, 5);
  exchange.SaveIdqStatistics(settings);
  EXPECT_EQ(exchange.IdqStatistics.size(), 1u);
  EXPECT_EQ(Log(26), "");

  // Nothing left after a save gives no file; no settings path gives none either.
  exchange.StatisticsFlag = 1;
  exchange.SaveIdqStatistics(settings);
  EXPECT_TRUE(exchange.IdqStatistics.empty());
  EXPECT_EQ(Log(26), "");
  exchange.AddIdqStatistics(u"105", u"Bob", 0, 5);
  exchange.SaveIdqStatistics(u"");
  EXPECT_EQ(Log(26), "");
}

// A run started again on the same day writes the lines the earlier run wrote before its own; the
// next day starts a log of its own.
TEST_F(Statistics, ARestartOnTheSameDayKeepsWhatTheEarlierRunWrote) {
  At(24, 10);
  exchange.AddIdqStatistics(u"201", u"Bob", 0, 30);
  exchange.SaveIdqStatistics(settings);  // written at the stop of the first run

  const std::string header = "dt_beg              dt_end                idq       queries  max_ms  login\r\n";
  TPhpExchange restarted;
  restarted.StatisticsFlag = 1;
  restarted.Clock = [this] { return now; };
  At(24, 11);
  restarted.AddIdqStatistics(u"202", u"Carol", 0, 7);
  restarted.SaveIdqStatistics(settings);
  At(24, 12);
  restarted.AddIdqStatistics(u"202", u"", 0, 9);
  restarted.SaveIdqStatistics(settings);  // the earlier run's line is written once, not again
  EXPECT_EQ(Log(24), header +
                         "2024-04-24 10:00:00 2024-04-24 10:00:00   201  1  30 Bob\r\n"
                         "2024-04-24 11:00:00 2024-04-24 12:00:00   202  2  9 Carol\r\n");

  At(25, 1);
  restarted.SaveIdqStatistics(settings);
  EXPECT_EQ(Log(25), header + "2024-04-24 11:00:00 2024-04-25 01:00:00   202  2  9 Carol\r\n");
}

// The file list against the loopback relay.
class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay.Running());
    ASSERT_TRUE(folder.ok());
    LogClear();
    exchange.Timeouts.connectMs = 10000;
    exchange.Timeouts.totalMs = 20000;
    site = U(relay.Base() + "/css/");
    local = folder.Path("css");
  }
  void TearDown() override { LogClear(); }

  // Sets the modification time of a local file to a local date and time.
  void Touch(const std::string& relative, int hour, int minute, int second) {
    std::tm parts{};
    parts.tm_year = 2024 - 1900, parts.tm_mon = 3, parts.tm_mday = 25;
    parts.tm_hour = hour, parts.tm_min = minute, parts.tm_sec = second, parts.tm_isdst = -1;
    const std::time_t when = std::mktime(&parts);
    utimbuf times{when, when};
    ASSERT_EQ(utime(folder.Native(relative).c_str(), &times), 0);
  }
  std::vector<std::string> Run() {
    log.clear();
    const int count = exchange.UpdateFilesFromList(site, u"files.lst", local, log);
    EXPECT_EQ(count, static_cast<int>(log.size()));
    std::vector<std::string> lines;
    for (const AStr& line : log) lines.push_back(AStrToUtf8(line));
    return lines;
  }

  TestRelay relay;
  TempFolder folder;
  TPhpExchange exchange;
  AStr site;
  AStr local;
  StringList log;
};

TEST_F(FileList, NewerFilesAreFetchedAndOthersLeft) {
  relay.PutFile("css/files.lst", "\xEF\xBB\xBF" "2024-04-25 10:00:00=main.css\r\n"
                                 "2024-04-25 10:00:02=same.css\r\n"
                                 "2024-04-25 10:00:03=odd.css\r\n"
                                 "2024-04-25 10:00:00=img/logo.png\r\n"
                                 "2024-04-25 10:00:00=gone.css\r\n");
  relay.PutFile("css/main.css", "body{}");
  relay.PutFile("css/same.css", "new same");
  relay.PutFile("css/odd.css", "new odd");
  relay.PutFile("css/img/logo.png", "PNG");
  folder.Write("css/same.css", "old same");
  Touch("css/same.css", 10, 0, 2);  // the same moment as listed
  folder.Write("css/odd.css", "old odd");
  Touch("css/odd.css", 10, 0, 3);   // file times are kept to even seconds

  const std::string base = relay.Base() + "/css/";
  const std::string mine = folder.Native("css");
  EXPECT_EQ(Run(), (std::vector<std::string>{
                       base + "main.css->" + mine + "/main.css",
                       "Local file is newer in time: " + base + "same.css->" + mine + "/same.css",
                       "Local file is newer in time: " + base + "odd.css->" + mine + "/odd.css",
                       base + "img/logo.png->" + mine + "/img/logo.png",
                   }));  // a listed file the site lacks is not logged
  EXPECT_EQ(folder.Read("css/main.css"), "body{}");
  EXPECT_EQ(folder.Read("css/img/logo.png"), "PNG");
  EXPECT_EQ(folder.Read("css/same.css"), "old same");
  EXPECT_EQ(folder.Read("css/odd.css"), "old odd");
  EXPECT_FALSE(folder.Exists("css/gone.css"));

  // The fetched files are now newer than the list.
  const std::vector<std::string> again = Run();
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(again[0].rfind("Local file is newer in time: ", 0), 0u);
}

TEST_F(FileList, BadLinesStopTheUpdateAndNothingIsWrittenOutside) {
  const std::string base = relay.Base() + "/css/";
  const std::string listUrl = base + "files.lst";
  relay.PutFile("css/a.css", "a");
  relay.PutFile("evil.css", "evil");
  const std::pair<std::string, std::string> cases[] = {
      {"2024-04-25 10:00:00=", "2024-04-25 10:00:00="},                      // an empty name
      {"2024-04-25 10:00=a.css", "2024-04-25 10:00=a.css"},                  // a short moment
      {"no equals sign", "no equals sign"},
      {"2024-13-45 10:00:00=a.css", "2024-13-45 10:00:00=a.css"},            // no such moment
      {"2024-04-25 10:00:00=../evil.css", "2024-04-25 10:00:00=../evil.css"},  // leaves the folder
      {"2024-04-25 10:00:00=/etc/evil.css", "2024-04-25 10:00:00=/etc/evil.css"},
      {"2024-04-25 10:00:00=sub\\..\\..\\evil.css", "2024-04-25 10:00:00=sub\\..\\..\\evil.css"},
  };
  for (const auto& [line, shown] : cases) {
    SCOPED_TRACE(line);
    relay.PutFile("css/files.lst", "2024-04-25 10:00:00=a.css\n" + line + "\n2024-04-25 10:00:00=b.css\n");
    std::filesystem::remove_all(folder.Native("css"));
    EXPECT_EQ(Run(), (std::vector<std::string>{base + "a.css->" + folder.Native("css") + "/a.css",
                                               "Error load file: " + listUrl + "->" + shown}));
    EXPECT_FALSE(folder.Exists("evil.css"));
    EXPECT_FALSE(folder.Exists("css/b.css"));
  }

  // An empty list is no list: nothing is made.
  std::filesystem::remove_all(folder.Native("css"));
  relay.PutFile("css/files.lst", "");
  EXPECT_EQ(Run().size(), 1u);
  EXPECT_EQ(log[0].rfind(u"Error load file ", 0), 0u);
  EXPECT_FALSE(folder.Exists("css"));
}

TEST_F(FileList, AListThatCannotBeFetched) {
  // The list is fetched into a file of this fetch's own in the Temp folder, gone afterwards.
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 1u);
  const std::string start = "Error load file " + relay.Base() + "/css/files.lst->" + AStrToUtf8(TempDir) + "temp-";
  EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(".lst")) << lines[0];
  EXPECT_FALSE(std::filesystem::exists(lines[0].substr(lines[0].find("->") + 2)));
  relay.StopListening();
  EXPECT_EQ(Run().size(), 1u);
  EXPECT_FALSE(folder.Exists("css"));
}

TEST(RemoteFileListReader, LinesAndEntries) {
  EXPECT_EQ(RemoteFileListLines("\xEF\xBB\xBF" "a\r\nb\nc\rd"), (StringList{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(RemoteFileListLines("\xFF\xFE"), StringList{u"\uFFFD\uFFFD"});
  std::vector<RemoteFileEntry> entries;
  EXPECT_EQ(ReadRemoteFileList({u"2024-04-25 10:00:00=x=y.css", u"2024-04-25 10:00:01=d/e.css"}, u"/local", entries),
            -1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"x=y.css");  // split at the first "="
  EXPECT_EQ(entries[0].localPath, u"/local/x=y.css");
  EXPECT_EQ(entries[1].moment, At(2024, 4, 25, 10, 0, 1));
  EXPECT_EQ(ReadRemoteFileList({u"2024-04-25 10:00:00=a", u"bad"}, u"/local", entries), 1);
  EXPECT_EQ(entries.size(), 1u);
}

}  // namespace
