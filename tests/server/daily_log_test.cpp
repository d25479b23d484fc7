// The debugging switch "Output debugging information in messages (+ recording messages for each
// day in a log file)": while it is checked the log is also written to a file per day beside the
// settings file, owner-only, appended through the day (and across runs), the next day to a file
// of its own; unchecked, nothing is written. The day comes from a clock the tests set; the real
// program writes its file too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/message_log.h"
#include "server_fixture.h"
#include "support/running_program.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class DailyLog : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    SetDailyLogClock([this] { return today_; });
  }
  void TearDown() override {
    ServerWindowTest::TearDown();
    SetDailyLogClock(nullptr);
  }
  // The program folder's log file of the day, as it is named beside "Kovra.ini".
  std::string DayFile(const std::string& day) const { return "program/Kovra-messages-" + day + ".log"; }
  unsigned ModeOf(const std::string& name) const {
    struct stat info {};
    return stat(folder_.Native(name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  // The log files in the program folder.
  int LogFiles() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Native("program"))) {
      if (entry.path().filename().string().find("-messages-") != std::string::npos) ++count;
    }
    return count;
  }

  DateTimeParts today_{2024, 5, 1, 23, 59, 58, 0};
};

TEST_F(DailyLog, TheSwitchWritesTheLogToAFilePerDayBesideTheSettings) {
  Make();
  EXPECT_EQ(DailyLogFilePath(DefaultSettings(), u"2024-05-01"), folder_.Path(DayFile("2024-05-01")));
  LogMessage(u"before the switch");
  EXPECT_EQ(LogFiles(), 0);

  CheckOf(u"CBDebug").SetChecked(true);
  LogMessage(u"first line");
  LogMessageDetail(u"second line", u"Пример");
  ASSERT_TRUE(folder_.Exists(DayFile("2024-05-01")));
  EXPECT_EQ(ModeOf(DayFile("2024-05-01")), 0600u);
  std::string day = folder_.Read(DayFile("2024-05-01"));
  EXPECT_TRUE(day.starts_with("\xEF\xBB\xBF")) << day;
  EXPECT_EQ(day.find("before the switch"), std::string::npos);
  const size_t first = day.find(") - first line\r\n");
  const size_t second = day.find(") - second line - Пример\r\n");
  EXPECT_NE(first, std::string::npos) << day;
  EXPECT_NE(second, std::string::npos) << day;
  EXPECT_LT(first, second);
  // The lines are the log's own, time stamps and all.
  EXPECT_NE(day.find(AStrToUtf8(LogLine(LogCount() - 1)) + "\r\n"), std::string::npos);

  // The next day's first line opens the next day's file; the day before keeps what it had.
  today_ = {2024, 5, 2, 0, 0, 1, 0};
  LogMessage(u"next day");
  EXPECT_EQ(folder_.Read(DayFile("2024-05-01")), day);
  const std::string nextDay = folder_.Read(DayFile("2024-05-02"));
  EXPECT_TRUE(nextDay.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(nextDay.find(") - next day\r\n"), std::string::npos) << nextDay;
  EXPECT_EQ(ModeOf(DayFile("2024-05-02")), 0600u);

  // A file removed during the day is made again by the next line.
  ASSERT_EQ(unlink(folder_.Native(DayFile("2024-05-02")).c_str()), 0);
  LogMessage(u"after the removal");
  const std::string again = folder_.Read(DayFile("2024-05-02"));
  EXPECT_TRUE(again.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(again.find(") - after the removal\r\n"), std::string::npos) << again;
  EXPECT_EQ(again.find("next day"), std::string::npos);
  const std::string next = again;

  // Off: nothing more is written.
  CheckOf(u"CBDebug").SetChecked(false);
  LogMessage(u"while off");
  EXPECT_EQ(folder_.Read(DayFile("2024-05-02")), next);
  EXPECT_EQ(LogFiles(), 2);

  // A window started on settings with the switch on appends to the day's file, which stays the
  // owner's only even when it was made readable by others meanwhile.
  ASSERT_EQ(chmod(folder_.Native(DayFile("2024-05-02")).c_str(), 0644), 0);
  CheckOf(u"CBDebug").SetChecked(true);
  form().WriteSettings();
  Make();
  EXPECT_TRUE(CheckOf(u"CBDebug").Checked());
  LogMessage(u"after a restart");
  const std::string appended = folder_.Read(DayFile("2024-05-02"));
  EXPECT_TRUE(appended.starts_with(next)) << appended;
  EXPECT_EQ(appended.find("\xEF\xBB\xBF", 3), std::string::npos);
  EXPECT_NE(appended.find(") - after a restart\r\n"), std::string::npos) << appended;
  EXPECT_EQ(ModeOf(DayFile("2024-05-02")), 0600u);

  // The window's end stops the file.
  form_.reset();
  LogMessage(u"after the window");
  EXPECT_EQ(folder_.Read(DayFile("2024-05-02")).find("after the window"), std::string::npos);
}

TEST_F(DailyLog, ALinkPlantedAtTheDaysNameIsNeverWrittenThrough) {
  folder_.Write("outside.txt", "kept");
  ASSERT_EQ(symlink(folder_.Native("outside.txt").c_str(), folder_.Native(DayFile("2024-05-01")).c_str()), 0);
  Make();
  CheckOf(u"CBDebug").SetChecked(true);
  LogMessage(u"one");
  LogMessage(u"two");
  EXPECT_EQ(folder_.Read("outside.txt"), "kept");
  // Said once on the log, not for every line.
  int said = 0;
  for (const std::string& line : Logged()) {
    if (line.starts_with("Can not write a file - " + folder_.Native(DayFile("2024-05-01")))) ++said;
  }
  EXPECT_EQ(said, 1);
  // The next day's file is written again.
  today_ = {2024, 5, 2, 8, 0, 0, 0};
  LogMessage(u"three");
  EXPECT_NE(folder_.Read(DayFile("2024-05-02")).find(") - three\r\n"), std::string::npos);
}

// The real program on settings with the switch on writes the day's file beside them: its start,
// its serving and its stop.
TEST(DailyLogProgram, TheProgramWritesItsLogFile) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // The first run writes the settings; the switch is off, so no log file.
  std::string why;
  const Program::Launch launch = ProgramRunOnceInFolder(folder.Native(), why);
  ASSERT_EQ(why, "");
  std::string settings = folder.Read("program/kovra.ini");
  const size_t at = settings.find("CBDebug=0");
  ASSERT_NE(at, std::string::npos) << settings;
  settings.replace(at, 9, "CBDebug=1");
  {
    std::ofstream(folder.Native("program/kovra.ini"), std::ios::binary | std::ios::trunc) << settings;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.Native("program"))) {
    EXPECT_EQ(entry.path().filename().string().find("-messages-"), std::string::npos) << entry.path();
  }

  Program second({}, launch);
  ASSERT_TRUE(second.WaitFor(kServingText)) << second.output();
  ASSERT_TRUE(second.Signal(SIGTERM));
  ASSERT_TRUE(second.WaitForEnd());
  std::string name;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Native("program"))) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with("kovra-messages-")) name = file;
  }
  ASSERT_EQ(name.size(), std::string("kovra-messages-2024-05-01.log").size()) << name;
  EXPECT_TRUE(name.ends_with(".log"));
  struct stat info {};
  ASSERT_EQ(stat(folder.Native("program/" + name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  const std::string written = folder.Read("program/" + name);
  EXPECT_NE(written.find(kServingText), std::string::npos) << written;
  EXPECT_NE(written.find("Shutdown completed.\r\n"), std::string::npos) << written;
}

}  // namespace
