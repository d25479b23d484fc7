// The message log: time stamps, seconds since the previous line, raw lines and separators.
#include <gtest/gtest.h>

#include "runtime/message_log.h"
#include "runtime/values.h"

using namespace kovra;

namespace {

// Each test starts from an empty log with the previous stamp just now.
class MessageLogTest : public ::testing::Test {
 protected:
  // The log and LastLogMoment are shared by the whole process, so both are reset here. With the
  // stamp set to now, a message logged at once shows (0) as its seconds.
  void SetUp() override {
    LogClear();
    LastLogMoment = LocalNow();
  }
  void TearDown() override { LogClear(); }

  // The argument counts milliseconds. The moment is rebuilt in two pieces, because SecondsToParts
  // takes whole seconds only and the remainder below 1000 has to be put into millisecond
  // separately.
  static DateTimeParts SecondsAgo(int64_t ms) {
    DateTimeParts now = LocalNow();
    int64_t total = PartsToMilliseconds(now) - ms;
    DateTimeParts p = SecondsToParts(total / 1000);
    p.millisecond = static_cast<int>(total % 1000);
    return p;
  }
};

}  // namespace

TEST_F(MessageLogTest, LineShapeAndSeconds) {
  LastLogMoment = SecondsAgo(12900);
  LogMessage(u"hello");
  ASSERT_EQ(LogCount(), 1);
  const AStr line = LogLine(0);
  // The stamp takes 19 characters; " (12) - hello" adds 13. The 12.9 seconds are cut to 12, not
  // rounded up.
  ASSERT_EQ(line.size(), 19 + 13u);
  EXPECT_EQ(TagOf(StrToType64(line.substr(0, 19))), kTagMoment);
  EXPECT_EQ(line.substr(19), u" (12) - hello");
  LogMessage(u"again");
  // The first message moved LastLogMoment forward, so this one counts from there.
  EXPECT_EQ(LogLine(1).substr(19), u" (0) - again");
}

TEST_F(MessageLogTest, DetailAndNumber) {
  LogMessageDetail(u"text", u"");
  LogMessageDetail(u"text", u"detail");
  LogMessageNumber(u"count", -1234567);
  // An empty detail still gets its " - ", so the line ends in a space.
  EXPECT_EQ(LogLine(0).substr(19), u" (0) - text - ");
  EXPECT_EQ(LogLine(1).substr(19), u" (0) - text - detail");
  EXPECT_EQ(LogLine(2).substr(19), u" (0) - count - -1234567");
}

TEST_F(MessageLogTest, RawLinesDoNotMoveTheStamp) {
  const DateTimeParts earlier = SecondsAgo(5000);
  LastLogMoment = earlier;
  LogMessageLines({u"raw 1", u"raw 2"}, true);
  EXPECT_EQ(LogLine(0), u"raw 1");
  EXPECT_EQ(LogLine(1), u"raw 2");
  EXPECT_EQ(PartsToMilliseconds(LastLogMoment), PartsToMilliseconds(earlier));
  LogMessage(u"stamped");
  EXPECT_EQ(LogLine(2).substr(19), u" (5) - stamped");
}

TEST_F(MessageLogTest, LinesWithoutRawStampTheFirstOnly) {
  LogMessageLines({}, false);
  EXPECT_EQ(LogCount(), 0);
  // Without raw, only the first line gets stamp and seconds; the second is stored bare.
  LogMessageLines({u"first", u"second"}, false);
  ASSERT_EQ(LogCount(), 2);
  EXPECT_EQ(LogLine(0).substr(19), u" (0) - first");
  EXPECT_EQ(LogLine(1), u"second");
}

TEST_F(MessageLogTest, SeparatorIsNotRepeated) {
  LogSeparator();
  LogSeparator();
  EXPECT_EQ(LogCount(), 1);
  EXPECT_EQ(LogLine(0), u"----------------");
  LogMessage(u"x");
  LogSeparator();
  // One separator, the message and a new separator make 3: a separator is dropped only directly
  // after another.
  EXPECT_EQ(LogCount(), 3);
  DiscardMessage(u"ignored", u"ignored");
  EXPECT_EQ(LogCount(), 3);
}
