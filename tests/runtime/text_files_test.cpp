// Text files: the line writer and its byte order mark, whole-file writes, UTF-8 lines in byte
// streams, string lists with their encodings, and the reader of every encoding it knows.
#include <gtest/gtest.h>

#include "platform/code_pages.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/text_files.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

const std::string kMark = "\xEF\xBB\xBF";

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    LogClear();
  }
  void TearDown() override { LogClear(); }

  // The lines a new document reads from a file holding the bytes.
  StringList ReadBack(const std::string& bytes) {
    folder.Write("sample.txt", bytes);
    TextDocument document;
    document.Read(folder.Path("sample.txt"));
    return document.lines;
  }

  TempFolder folder;
};

std::string Utf16(const AStr& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Lines in code page 866, joined with CR LF.
std::string Cp866Lines(const StringList& lines) {
  std::string bytes;
  for (const AStr& line : lines) bytes += EncodeCodePage(line, CodePage::Cp866) + "\r\n";
  return bytes;
}

}  // namespace

// ---- The line writer ----

TEST_F(TextFiles, NewFileGetsTheMarkAndCrLfAfterEveryLine) {
  Utf8TextWriter writer;
  writer.Open(folder.Path("made/below/log.txt"), true);  // the folders are made first
  ASSERT_TRUE(writer.IsOpen());
  writer.WriteLine(u"строка");
  writer.WriteLine(u"");
  writer.Close();
  writer.Close();
  EXPECT_FALSE(writer.IsOpen());
  writer.WriteLine(u"ignored after close");
  EXPECT_EQ(folder.Read("made/below/log.txt"), kMark + "строка\r\n\r\n");
}

TEST_F(TextFiles, AppendingAddsNoSecondMarkButAnEmptyFileGetsOne) {
  folder.Write("plain.txt", "x\r\n");  // a file that never had a mark
  folder.Write("empty.txt", "");
  Utf8TextWriter writer;
  writer.Open(folder.Path("plain.txt"), true);
  writer.WriteLine(u"y");
  writer.Close();
  EXPECT_EQ(folder.Read("plain.txt"), "x\r\ny\r\n");
  writer.Open(folder.Path("empty.txt"), true);
  writer.WriteLine(u"z");
  writer.Close();
  EXPECT_EQ(folder.Read("empty.txt"), kMark + "z\r\n");
  // Without the append flag the file starts again.
  writer.Open(folder.Path("plain.txt"), false);
  writer.WriteLine(u"new");
  writer.Close();
  EXPECT_EQ(folder.Read("plain.txt"), kMark + "new\r\n");
}

TEST_F(TextFiles, FailedOpenRaisesAndLeavesTheWriterClosed) {
  Utf8TextWriter writer;
  EXPECT_THROW(writer.Open(u"no-folder.txt", false), Exception);  // a path without a folder
  EXPECT_FALSE(writer.IsOpen());
  writer.WriteLine(u"ignored");
  folder.Write("file", "f");
  EXPECT_THROW(writer.Open(folder.Path("file/below.txt"), false), Exception);  // no folder can be made
  EXPECT_THROW(writer.Open(folder.Path(""), false), Exception);                 // a folder is no file
  EXPECT_FALSE(writer.IsOpen());
}

TEST_F(TextFiles, AnOpenWriterKeepsOtherWritersOut) {
  folder.Write("held.txt", "old\r\n");
  Utf8TextWriter first;
  first.Open(folder.Path("held.txt"), true);
  Utf8TextWriter second;
  EXPECT_THROW(second.Open(folder.Path("held.txt"), false), Exception);
  EXPECT_THROW(WriteTextFile(u"whole", folder.Path("held.txt")), Exception);
  first.WriteLine(u"more");
  first.Close();
  EXPECT_EQ(folder.Read("held.txt"), "old\r\nmore\r\n");  // nothing was cut by the refused writers
  EXPECT_TRUE(WriteTextFile(u"whole", folder.Path("held.txt")));
  EXPECT_EQ(folder.Read("held.txt"), kMark + "whole\r\n");
}

// ---- Whole files and streams ----

TEST_F(TextFiles, WholeFileWrites) {
  EXPECT_TRUE(WriteTextFile(u"", folder.Path("new/empty.txt")));
  EXPECT_EQ(folder.Read("new/empty.txt"), kMark + "\r\n");
  EXPECT_TRUE(WriteTextFile(u"a\r\nб", folder.Path("new/empty.txt")));
  EXPECT_EQ(folder.Read("new/empty.txt"), kMark + "a\r\nб\r\n");

  TextDocument document;
  EXPECT_TRUE(document.Write(folder.Path("doc.txt")));
  EXPECT_EQ(folder.Read("doc.txt"), kMark);
  document.lines = {u"один", u"", u"three"};
  EXPECT_TRUE(document.Write(folder.Path("doc.txt")));
  EXPECT_EQ(folder.Read("doc.txt"), kMark + "один\r\n\r\nthree\r\n");
  TextDocument back;
  back.Read(folder.Path("doc.txt"));
  EXPECT_EQ(back.lines, document.lines);
  EXPECT_THROW(document.Write(u"doc.txt"), Exception);
}

TEST(Utf8Streams, LinesAndListsAppendTheirBytes) {
  std::string stream = "head";
  EXPECT_EQ(WriteUtf8Line(stream, u""), 2);
  EXPECT_EQ(WriteUtf8Line(stream, u"ж"), 4);
  EXPECT_EQ(WriteUtf8Strings(stream, StringList{u"a", u"bc"}), 7);
  EXPECT_EQ(WriteUtf8Strings(stream, StringList{}), 0);
  EXPECT_EQ(stream, "head\r\nж\r\na\r\nbc\r\n");
}

// ---- The reader ----

TEST_F(TextFiles, ReadsEveryMarkedAndUnmarkedUnicodeForm) {
  const StringList expected{u"Привет", u"мир", u"", u"end"};
  const AStr text = u"Привет\r\nмир\n\rend\r\n";
  const std::string utf8 = AStrToUtf8(text);
  EXPECT_EQ(ReadBack(utf8), expected);
  EXPECT_EQ(ReadBack(kMark + utf8), expected);
  EXPECT_EQ(ReadBack(Utf16(text, false)), expected);
  EXPECT_EQ(ReadBack(Utf16(text, true)), expected);
  EXPECT_EQ(ReadBack("one\rtwo"), (StringList{u"one", u"two"}));
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(TextFiles, ReadsCodePage1251WhenNotUtf8) {
  const StringList lines{u"Привет, мир", u"вторая строка"};
  std::string bytes;
  for (const AStr& line : lines) bytes += EncodeCodePage(line, CodePage::Cp1251) + "\r\n";
  ASSERT_FALSE(IsValidUtf8(bytes));
  EXPECT_EQ(ReadBack(bytes), lines);
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(TextFiles, CodePage866NeedsMoreThanTenHitsInTheFirstTwentyLines) {
  // In code page 866 "о" and "й" are the bytes that code page 1251 reads as "®" and "©": each line
  // with "мой" adds two hits, "он" one, "да" none.
  auto sample = [](int twoHitLines, int oneHitLines) {
    StringList lines;
    for (int k = 0; k < twoHitLines; ++k) lines.push_back(u"мой");
    for (int k = 0; k < oneHitLines; ++k) lines.push_back(u"он");
    while (lines.size() < 20) lines.push_back(u"да");
    return lines;
  };
  const StringList eleven = sample(5, 1);
  EXPECT_EQ(ReadBack(Cp866Lines(eleven)), eleven);

  const StringList ten = sample(5, 0);
  const StringList asRead = ReadBack(Cp866Lines(ten));
  ASSERT_EQ(asRead.size(), ten.size());
  EXPECT_EQ(asRead[0], DecodeCodePage(EncodeCodePage(u"мой", CodePage::Cp866), CodePage::Cp1251));
  EXPECT_NE(asRead[0], u"мой");

  // Hits after the twentieth line do not count.
  StringList late = sample(5, 0);
  for (int k = 0; k < 10; ++k) late.push_back(u"мой");
  EXPECT_NE(ReadBack(Cp866Lines(late))[0], u"мой");
}

TEST_F(TextFiles, EmptyAndMissingFiles) {
  EXPECT_TRUE(ReadBack("").empty());
  EXPECT_TRUE(ReadBack(kMark).empty());
  EXPECT_EQ(LogCount(), 0);

  TextDocument document;
  document.lines = {u"kept"};
  const AStr missing = folder.Path("missing.txt");
  document.Read(missing);
  EXPECT_EQ(document.lines, StringList{u"kept"});
  ASSERT_EQ(LogCount(), 1);
  const AStr expected =
      u" - Error Cannot open file \"" + missing + u"\". No such file or directory in SL->LoadFromFile " + missing;
  EXPECT_TRUE(LogLine(0).ends_with(expected)) << AStrToUtf8(LogLine(0));
}

// ---- String lists with an encoding ----

TEST_F(TextFiles, Utf8ListsLoadAndSaveInTheEncodingFound) {
  auto list = NewUtf8StringList();
  EXPECT_EQ(list->defaultEncoding, TextEncoding::Utf8);
  list->lines = {u"а", u"b"};
  EXPECT_TRUE(SaveStringsToFile(*list, folder.Path("list.txt")));
  EXPECT_EQ(folder.Read("list.txt"), kMark + "а\r\nb\r\n");

  // A UTF-16 file is read by its mark and saved back the same way.
  const std::string utf16 = Utf16(u"x\r\nж\r\n", false);
  folder.Write("wide.txt", utf16);
  EXPECT_TRUE(LoadStringsFromFile(*list, folder.Path("wide.txt")));
  EXPECT_EQ(list->lines, (StringList{u"x", u"ж"}));
  EXPECT_EQ(list->loadedEncoding, TextEncoding::Utf16LE);
  EXPECT_TRUE(SaveStringsToFile(*list, folder.Path("wide-copy.txt")));
  EXPECT_EQ(folder.Read("wide-copy.txt"), utf16);

  // Missing files and bytes that are not UTF-8 empty the list.
  EXPECT_FALSE(LoadStringsFromFile(*list, folder.Path("missing.txt")));
  EXPECT_TRUE(list->lines.empty());
  list->lines = {u"stale"};
  folder.Write("ansi.txt", EncodeCodePage(u"Привет", CodePage::Cp1251));
  EXPECT_FALSE(LoadStringsFromFile(*list, folder.Path("ansi.txt")));
  EXPECT_TRUE(list->lines.empty());
  EXPECT_FALSE(SaveStringsToFile(*list, folder.Path("no/folder.txt")));
}

TEST_F(TextFiles, PlainListsUseCodePage1251) {
  EncodedStringList list;
  const std::string ansi = EncodeCodePage(u"Привет\r\nмир\r\n", CodePage::Cp1251);
  folder.Write("ansi.txt", ansi);
  EXPECT_TRUE(LoadStringsFromFile(list, folder.Path("ansi.txt")));
  EXPECT_EQ(list.lines, (StringList{u"Привет", u"мир"}));
  EXPECT_TRUE(SaveStringsToFile(list, folder.Path("ansi-copy.txt")));
  EXPECT_EQ(folder.Read("ansi-copy.txt"), ansi);
}
