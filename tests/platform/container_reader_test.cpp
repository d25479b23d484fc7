// The container reader: a processor-like tree written by the test-side writer comes back whole,
// and damaged, hostile or oversized containers are refused with their reason and leave the
// folder empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/container_reader.h"
#include "support/container_writer.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::ContainerEntry;
using kovra::testing::ContainerMap;
using kovra::testing::TempFolder;

namespace {

// These ids serve as element names. A bare id names a description element, and the id with ".0"
// names what belongs to it, either a folder or a single file. The "root" and "versions" elements
// quote kMain in their texts, and the description under kMain quotes kForm and kManaged. Here
// kTemplate appears with ".0" alone.
const char kMain[] = "7a3f5c1e-0b2d-4e6f-8a9b-1c2d3e4f5a6b";
const char kForm[] = "a1b2c3d4-e5f6-4789-9abc-def012345678";
const char kManaged[] = "0f1e2d3c-4b5a-4968-8776-655443322110";
const char kTemplate[] = "99887766-5544-4332-8110-ffeeddccbbaa";

// The conversion to std::string comes first because two char pointers cannot be added. Id(kMain,
// ".0") gives the name of the main module folder.
std::string Id(const char* id, const char* suffix = "") { return std::string(id) + suffix; }

// What an external data processor holds: the root pointer, the main description and its
// module folder, an ordinary form (descriptor and folder), a managed form (descriptor and one
// file), a text template, the version files and an empty element.
std::vector<ContainerEntry> ProcessorTree() {
  // The three bytes of the UTF-8 byte order mark. They are part of the module text and must come
  // back with it, so a test that looks at the letters has to skip 3 bytes first.
  const std::string bom = "\xEF\xBB\xBF";
  return {
      ContainerEntry::File("root", "{2," + Id(kMain) + ",}"),
      ContainerEntry::File("version", "{\r\n{216,0,\r\n{80316,0}\r\n}\r\n}"),
      ContainerEntry::File("versions", "{1,\"\",\"" + Id(kMain) + "\"}"),
      ContainerEntry::File("copyinfo", "{4,\r\n{0},\r\n{0},\r\n{0},\r\n{0,0},\r\n{0}\r\n}"),
      ContainerEntry::File(Id(kMain), "{1,\r\n{0,{3,{\"ru\",\"Обработка\"}},\"Тест\"},\r\n{" + Id(kForm) + "," +
                                          Id(kManaged) + "}\r\n}"),
      ContainerEntry::Folder(Id(kMain, ".0"),
                             {ContainerEntry::File("info", "{3,1,{0},\"\",0}"),
                              ContainerEntry::File("text", bom + "Процедура Тест() Экспорт\r\n\tСообщить(\"//\");\r\n"
                                                                 "КонецПроцедуры\r\n")}),
      ContainerEntry::File(Id(kForm), "{1,{4,{\"ru\",\"Форма\"}},\"Форма\",0}"),
      ContainerEntry::Folder(Id(kForm, ".0"),
                             {ContainerEntry::File("form", "{27,{18,{\"\",{1,{\"ru\",\"Форма\"}}}}}"),
                              ContainerEntry::File("module", bom + "Процедура ПриОткрытии()\r\nКонецПроцедуры\r\n")}),
      ContainerEntry::File(Id(kManaged), "{1,{4,{1,0,\"ФормаУправляемая\"}},0,1}"),
      ContainerEntry::File(Id(kManaged, ".0"), "{4,\r\n},\"&НаКлиенте\r\nПроцедура Команда(К)\r\nКонецПроцедуры\",\r\n{0}}"),
      ContainerEntry::File(Id(kTemplate, ".0"), bom + "Текст макета\r\n"),
      ContainerEntry::File("empty", ""),
  };
}

// The fill constructor of std::string repeats a single byte, which cannot make a run of a letter
// that takes two bytes in UTF-8. Repeat("ж", 128) gives 256 bytes, and zero or fewer times gives
// an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Eight lowercase digits padded with zeros, the width of one block header field: 13 becomes
// "0000000d". The buffer has room for the digits and the terminating null, so a value of 2^32 or
// more would be cut to its first eight digits. Callers keep their values below that.
std::string Hex8(uint64_t value) {
  char text[9];
  snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
  return text;
}

// The position of the hex field (0 size, 1 capacity, 2 next) of the block header at the offset.
size_t Field(uint32_t block, int field) { return block + 2 + 9 * static_cast<size_t>(field); }
// Overwrites the eight digits in place. The length stays the same, so the offsets recorded in a
// ContainerMap still point at their blocks after the damage. SetField(bytes, 16, 0, 13) writes
// "0000000d" over bytes 18 to 25.
void SetField(std::string& bytes, uint32_t block, int field, uint64_t value) {
  bytes.replace(Field(block, field), 8, Hex8(value));
}

// The folder itself has to be there still: is_empty throws when the path does not exist, so a
// refusal that removed the caller's folder as well would fail the test too.
bool FolderIsEmpty(const TempFolder& folder) { return std::filesystem::is_empty(folder.Native()); }

// A small container whose documents run over several blocks of 64 bytes.
struct SmallContainer {
  // Members are initialized in the order they are declared, and the initializer of bytes reads the
  // tree and fills the map. Both must therefore stay above bytes. With the map declared below it,
  // the recorded offsets would be written to an object not yet constructed.
  std::vector<ContainerEntry> tree{
      ContainerEntry::File("root", "{2,main,}"),
      ContainerEntry::File("main", std::string(150, 'm')),
      ContainerEntry::Folder("main.0", {ContainerEntry::File("text", std::string(200, 't')),
                                        ContainerEntry::File("form", "{form}")}),
      ContainerEntry::File("last", std::string(130, 'l')),
  };
  // Offsets of the block headers of the outer container's elements, in tree order: index 1 is
  // "main", index 2 is "main.0" and the last one is "last". Adding or reordering elements in the
  // tree changes what the indices in the damage cases mean.
  ContainerMap map;
  std::string bytes = kovra::testing::WriteContainer(tree, 64, map);
};

}  // namespace

// The block capacity is the writer's choice and must not show in what is read. At 16 bytes a
// longer document has to be joined from a chain of blocks, while at 4096 the same text fits into
// one.
TEST(ContainerReader, ProcessorTreeComesBackWhole) {
  const auto tree = ProcessorTree();
  for (uint32_t blockCapacity : {0u, 16u, 64u, 512u, 4096u}) {
    // A new folder for each capacity, because unpacking refuses to replace an entry that is
    // already there and the second round would fail on the files of the first.
    TempFolder folder;
    AStr reason;
    const std::string bytes = kovra::testing::WriteContainer(tree, blockCapacity);
    ASSERT_TRUE(UnpackContainerBytes(bytes, folder.Path(), ContainerLimits(), reason))
        << blockCapacity << ": " << AStrToUtf8(reason);
    // A directory lists its entries in no set order, so the expected tree is sorted before the two
    // are compared.
    EXPECT_EQ(kovra::testing::ReadFolderTree(folder.Native()), kovra::testing::SortedTree(tree)) << blockCapacity;
    // The same bytes go through the reader once more with a sink that keeps nothing, which shows
    // that acceptance does not depend on writing to a folder.
    DiscardingSink nothing;
    EXPECT_TRUE(ReadContainer(bytes, ContainerLimits(), nothing, reason));
  }
}

// The outer container does not count towards the depth. Here "a" is level 1, "b" level 2 and "c"
// level 3, so a cap of 3 takes the tree and a cap of 2 refuses it at "c".
TEST(ContainerReader, NestedContainersUpToTheDepthCap) {
  // a/b/c/file: three containers inside the outer one.
  const std::vector<ContainerEntry> tree{ContainerEntry::Folder(
      "a", {ContainerEntry::Folder("b", {ContainerEntry::Folder("c", {ContainerEntry::File("file", "deep")})}),
            ContainerEntry::File("beside", "x")})};
  const std::string bytes = kovra::testing::WriteContainer(tree);
  ContainerLimits limits;
  AStr reason;
  {
    TempFolder folder;
    limits.maxDepth = 3;
    ASSERT_TRUE(UnpackContainerBytes(bytes, folder.Path(), limits, reason)) << AStrToUtf8(reason);
    EXPECT_EQ(folder.Read("a/b/c/file"), "deep");
    EXPECT_EQ(folder.Read("a/beside"), "x");
  }
  TempFolder folder;
  limits.maxDepth = 2;
  EXPECT_FALSE(UnpackContainerBytes(bytes, folder.Path(), limits, reason));
  EXPECT_EQ(reason, u"containers nested deeper than 2 levels");
  // The refusal covers the whole container: "a/beside" lies well within the cap, yet it may not be
  // left behind either.
  EXPECT_TRUE(FolderIsEmpty(folder));
}

// Tries each proper prefix, from no bytes at all to one byte short of the whole. Even the last
// byte counts, since a block must be present in its full capacity, padding included.
TEST(ContainerReader, EveryTruncationIsRefused) {
  const SmallContainer small;
  // One folder serves all the lengths. That works because each round asserts that it is empty
  // again, and the assertion stops the test at the first leftover, before it can disturb the next
  // length.
  TempFolder folder;
  for (size_t length = 0; length < small.bytes.size(); ++length) {
    AStr reason;
    ASSERT_FALSE(UnpackContainerBytes(small.bytes.substr(0, length), folder.Path(), ContainerLimits(), reason))
        << length;
    EXPECT_FALSE(reason.empty()) << length;
    ASSERT_TRUE(FolderIsEmpty(folder)) << length;
  }
}

TEST(ContainerReader, DamagedContainersAreRefusedWhole) {
  const SmallContainer small;
  const ContainerMap& map = small.map;
  // The table's block header is at offset 16 and takes 2 + 3 * 9 + 2 = 31 bytes, so the first
  // record starts at 47. A record has 12 bytes, with the header offset at +0 and the data offset
  // at +4. Thus contentsData + 12 * 3 + 4 = 87 is the data offset of the fourth element, "last".
  // The offset 0x40 = 64 used below falls among the table's own bytes, where no block header
  // starts.
  const uint32_t contentsData = 16 + 31;  // the table of contents is one block: its bytes follow
  // Damage to the last element is met after the earlier ones have been read, so these cases also
  // test that output already made is taken back.
  const uint32_t lastData = map.data.back();
  // Blocks of one chain follow each other here, so the second block's header is at textData + 31 +
  // 64, past the first header and its 64 bytes. Pointing its next field at textData closes a loop
  // of two blocks.
  const uint32_t textData = map.data[2];  // main.0: a nested container over several blocks
  // Each case changes one thing, so that a single check can be blamed for the refusal. The sizes
  // are picked with that in mind: b.size() - 100 for "last" is still less than the container and
  // passes as a single document, and it takes the sum with the other documents to go over.
  // 0x7FFFFF00 is already too much by itself.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char16_t* reason;  // a piece of the reason
  } cases[] = {
      {"bad hex digit in the table's header", [](std::string& b) { b[Field(16, 0) + 3] = 'g'; },
       u"not a container: no block header at offset 16"},
      {"bad hex digit in the first element header",
       [&](std::string& b) { b[Field(map.headers[0], 1) + 7] = 'x'; }, u"malformed block header at offset 111"},
      {"bad hex digit in the last element's header (earlier ones written)",
       [&](std::string& b) { b[Field(lastData, 1)] = 'z'; }, u"malformed block header"},
      {"a block that leads to itself",
       [&](std::string& b) { SetField(b, textData, 2, textData); }, u"visited twice"},
      {"a chain that loops back to its first block",
       [&](std::string& b) { SetField(b, textData + 31 + 64, 2, textData); }, u"visited twice"},
      {"a data offset past the end",
       [&](std::string& b) { b.replace(contentsData + 12 * 3 + 4, 4, std::string("\xF0\xFF\x00\x00", 4)); },
       u"lies past the end"},
      {"a data offset into the middle of a block",
       [&](std::string& b) { b.replace(contentsData + 4, 4, std::string("\x40\x00\x00\x00", 4)); },
       u"malformed block header"},
      {"a next block past the end", [&](std::string& b) { SetField(b, lastData, 2, b.size() + 5); },
       u"lies past the end"},
      {"a document longer than its chain", [&](std::string& b) { SetField(b, map.data[1], 0, 0x300); },
       u"ends before its 768 bytes"},
      {"a document longer than the container", [&](std::string& b) { SetField(b, lastData, 0, 0x7FFFFF00); },
       u"has 2147483392 bytes, more than the cap of"},
      {"documents that add up to more than the container",
       [&](std::string& b) { SetField(b, lastData, 0, b.size() - 100); }, u"add up to more than the container's"},
      {"a block capacity past the end", [&](std::string& b) { SetField(b, lastData, 1, 0x10000); },
       u"runs past the end"},
      {"a table that is no whole number of records", [](std::string& b) { SetField(b, 16, 0, 13); },
       u"not a whole number of records"},
      {"damaged deflate data", [&](std::string& b) { b[map.data[1] + 31] = '\xFF'; },
       u"element \"main\" holds damaged deflate data"},
      {"an element without a header",
       [&](std::string& b) { b.replace(contentsData + 12, 4, std::string("\xFF\xFF\xFF\x7F", 4)); },
       u"has no header"},
      {"an element header shorter than its fixed part", [&](std::string& b) { SetField(b, map.headers[0], 0, 12); },
       u"shorter than 20 bytes"},
  };
  for (const Case& c : cases) {
    // The damage is done to a copy, so the cases do not add up and the offsets in the map hold for
    // each of them.
    std::string bytes = small.bytes;
    c.damage(bytes);
    TempFolder folder;
    AStr reason;
    EXPECT_FALSE(UnpackContainerBytes(bytes, folder.Path(), ContainerLimits(), reason)) << c.what;
    // The piece of the reason matters as much as the refusal: without it, a case refused by some
    // earlier check would pass and its own check would go untested.
    EXPECT_NE(reason.find(c.reason), AStr::npos) << c.what << ": " << AStrToUtf8(reason);
    EXPECT_TRUE(FolderIsEmpty(folder)) << c.what;
  }
}

// The outer container is intact, and the element "id.0" holds a container that lacks its last
// byte. Such an element must not fall back to being stored as a plain file: its damage refuses the
// outer container too, along with "root", which comes before it.
TEST(ContainerReader, ADamagedContainerInsideAnElementRefusesTheWhole) {
  const std::string inner = kovra::testing::WriteContainer({ContainerEntry::File("text", "module")});
  const std::vector<ContainerEntry> tree{ContainerEntry::File("root", "{2,id,}"),
                                         ContainerEntry::File("id.0", inner.substr(0, inner.size() - 1))};
  TempFolder folder;
  AStr reason;
  EXPECT_FALSE(UnpackContainerBytes(kovra::testing::WriteContainer(tree), folder.Path(), ContainerLimits(), reason));
  EXPECT_NE(reason.find(u"runs past the end"), AStr::npos) << AStrToUtf8(reason);
  EXPECT_TRUE(FolderIsEmpty(folder));
}

// Seeded random damage: whatever the bytes, the reading ends, a refusal leaves the folder empty,
// and nothing appears beside the folder.
TEST(ContainerReader, RandomDamageStaysInsideTheFolder) {
  const std::vector<ContainerEntry> tree{
      ContainerEntry::File("root", "{2,main,}"),
      ContainerEntry::Folder("main.0", {ContainerEntry::File("text", std::string(100, 't')),
                                        ContainerEntry::Folder("x", {ContainerEntry::File("y", "z")})}),
      ContainerEntry::File("last", "l")};
  const std::string bytes = kovra::testing::WriteContainer(tree, 32);
  // Hex digits and separators keep many damaged headers readable but wrong, while the dot and
  // slash can turn a name into a path. The null in the middle is one of the choices, so the length
  // is taken with sizeof, less one for the terminator; strlen would stop at that null.
  const char alphabet[] = "0123456789abcdef7 \r\n\xff\x00./";
  // The fixed seed makes a failing round repeatable, and the output of this generator for a seed
  // is set by the standard.
  std::mt19937 random(29);
  TempFolder folder;
  folder.MakeFolder("out");
  int accepted = 0;
  for (int round = 0; round < 600; ++round) {
    std::string damaged = bytes;
    // One to four bytes are replaced. A byte may be replaced by itself or hit twice, so a round
    // can leave the container unchanged.
    for (int n = 1 + int(random() % 4); n > 0; --n) {
      damaged[random() % damaged.size()] = alphabet[random() % (sizeof alphabet - 1)];
    }
    AStr reason;
    if (UnpackContainerBytes(damaged, folder.Path("out"), ContainerLimits(), reason)) {
      ++accepted;
      // An accepted container leaves its files in "out". They have to go before the next round,
      // which would otherwise clash with them and be refused for the wrong reason.
      std::filesystem::remove_all(folder.Native("out"));
      folder.MakeFolder("out");
    } else {
      ASSERT_TRUE(std::filesystem::is_empty(folder.Native("out"))) << round << ": " << AStrToUtf8(reason);
    }
    // "out" must be the one entry at the top of the test's folder. A name that climbed out of it
    // would show up here as a second.
    ASSERT_EQ(kovra::testing::ReadFolderTree(folder.Native()).size(), 1u) << round;
  }
  EXPECT_LT(accepted, 600);  // damage that only hits padding or texts is still a container
}

TEST(ContainerReader, OnlyPlainNamesReachTheFolder) {
  struct Case {
    std::vector<ContainerEntry> tree;
    // A piece of the expected reason. A control character in a name is quoted as a question mark,
    // so the tab in "tab\tname" is looked for as "tab?name".
    const char16_t* reason;
  } cases[] = {
      {{ContainerEntry::File("../x", "up")}, u"element name \"../x\" is not a plain name"},
      {{ContainerEntry::File("..", "up")}, u"is not a plain name"},
      {{ContainerEntry::File(".", "here")}, u"is not a plain name"},
      {{ContainerEntry::File("", "nameless")}, u"empty name"},
      {{ContainerEntry::File("a/b", "")}, u"is not a plain name"},
      {{ContainerEntry::File("a\\b", "")}, u"is not a plain name"},
      {{ContainerEntry::File("/etc/x", "")}, u"is not a plain name"},
      {{ContainerEntry::File("tab\tname", "")}, u"element name \"tab?name\" is not a plain name"},
      {{ContainerEntry::File("del\x7f", "")}, u"is not a plain name"},
      {{ContainerEntry::File(std::string(256, 'a'), "")}, u"longer than 255 bytes"},
      {{ContainerEntry::File(Repeat("ж", 128), "")}, u"longer than 255 bytes"},  // 128 letters, 256 bytes
      {{ContainerEntry::File("same", "1"), ContainerEntry::File("same", "2")}, u"\"same\" appears twice"},
      // A bad name deep inside: the folders already made go too.
      {{ContainerEntry::File("root", "{}"),
        ContainerEntry::Folder("id.0", {ContainerEntry::File("text", "t"), ContainerEntry::File("../../x", "")})},
       u"is not a plain name"},
  };
  for (const Case& c : cases) {
    // The work folder sits inside a folder of the test's own, so an escape is seen there and
    // nothing outside the test can be mistaken for one.
    TempFolder outer;
    outer.MakeFolder("work");
    AStr reason;
    const std::string bytes = kovra::testing::WriteContainer(c.tree);
    EXPECT_FALSE(UnpackContainerBytes(bytes, outer.Path("work"), ContainerLimits(), reason)) << AStrToUtf8(c.reason);
    EXPECT_NE(reason.find(c.reason), AStr::npos) << AStrToUtf8(reason);
    EXPECT_TRUE(std::filesystem::is_empty(outer.Native("work"))) << AStrToUtf8(c.reason);
    // Both climbing names would land on this path: "work/../x" directly, and "work/id.0/../../x"
    // from inside the nested folder.
    EXPECT_FALSE(outer.Exists("x")) << AStrToUtf8(c.reason);
  }
  // The longest plain name, Cyrillic names and the same name at two levels are fine.
  TempFolder folder;
  AStr reason;
  // The limit is counted in bytes and 255 itself is allowed. Duplicates are looked for within one
  // container, so a folder "text" may hold a file "text".
  const std::vector<ContainerEntry> fine{ContainerEntry::File(std::string(255, 'a'), "long"),
                                         ContainerEntry::File("Макет.0", "ru"),
                                         ContainerEntry::Folder("text", {ContainerEntry::File("text", "inner")})};
  EXPECT_TRUE(UnpackContainerBytes(kovra::testing::WriteContainer(fine), folder.Path(), ContainerLimits(), reason))
      << AStrToUtf8(reason);
  EXPECT_EQ(folder.Read("text/text"), "inner");
}

TEST(ContainerReader, CapsRefuseBombsAndFloods) {
  const std::string megabyte(1 << 20, '\0');
  struct Case {
    const char* what;
    std::vector<ContainerEntry> tree;
    // Lowers the caps under test and leaves the rest at their defaults, so another cap does not
    // refuse the container first.
    std::function<void(ContainerLimits&)> limit;
    const char16_t* reason;
  } cases[] = {
      {"a megabyte of zeros under a 64 KB element cap", {ContainerEntry::File("bomb", megabyte)},
       [](ContainerLimits& l) { l.maxElementBytes = 64 << 10; },
       u"element \"bomb\" inflates to more than the cap of 65536 bytes"},
      // Just past the cap the stream's last bytes are still inside the inflater when its input
      // ends: the reason is still the cap.
      {"one byte past a 64 KB element cap", {ContainerEntry::File("bomb", std::string((64 << 10) + 1, 'z'))},
       [](ContainerLimits& l) { l.maxElementBytes = 64 << 10; },
       u"element \"bomb\" inflates to more than the cap of 65536 bytes"},
      {"100 bytes past a 64 KB element cap", {ContainerEntry::File("bomb", std::string((64 << 10) + 100, 'z'))},
       [](ContainerLimits& l) { l.maxElementBytes = 64 << 10; },
       u"element \"bomb\" inflates to more than the cap of 65536 bytes"},
      {"64 KB past a 64 KB element cap", {ContainerEntry::File("bomb", std::string(128 << 10, 'z'))},
       [](ContainerLimits& l) { l.maxElementBytes = 64 << 10; },
       u"element \"bomb\" inflates to more than the cap of 65536 bytes"},
      {"one byte past the cap in all",
       {ContainerEntry::File("a", std::string(50000, 'a')), ContainerEntry::File("b", std::string(50001, 'b'))},
       [](ContainerLimits& l) {
         // Both elements stay under 65536 bytes, which leaves the refusal to the cap on the sum:
         // 50000 + 50001 is 100001, one byte over.
         l.maxElementBytes = 64 << 10;
         l.maxTotalBytes = 100000;
       },
       u"inflate to more than the cap of 100000 bytes in all"},
      {"elements under their cap that pass the cap in all",
       {ContainerEntry::File("a", std::string(40000, 'a')), ContainerEntry::File("b", std::string(40000, 'b')),
        ContainerEntry::File("c", std::string(40000, 'c'))},
       [](ContainerLimits& l) {
         // The first two elements make 80000 bytes and pass. The third would bring the sum to
         // 120000, so the total has to be carried from one element to the next.
         l.maxElementBytes = 64 << 10;
         l.maxTotalBytes = 100000;
       },
       u"inflate to more than the cap of 100000 bytes in all"},
      {"more elements than the cap, counting nested ones",
       {ContainerEntry::File("a", "1"), ContainerEntry::Folder("f", {ContainerEntry::File("b", "2"),
                                                                     ContainerEntry::File("c", "3")})},
       [](ContainerLimits& l) { l.maxElements = 3; }, u"more than 3 elements"},
      {"more elements than the cap, the nested ones first",
       {ContainerEntry::Folder("f", {ContainerEntry::File("b", "2"), ContainerEntry::File("c", "3")}),
        ContainerEntry::File("a", "1")},
       [](ContainerLimits& l) { l.maxElements = 3; }, u"more than 3 elements"},
      {"a header over its cap", {ContainerEntry::File(std::string(60, 'n'), "")},
       [](ContainerLimits& l) { l.maxHeaderBytes = 64; }, u"more than the cap of 64"},
      {"an input over its cap", {ContainerEntry::File("a", "1")}, [](ContainerLimits& l) { l.maxInputBytes = 100; },
       u"more than the cap of 100"},
  };
  for (const Case& c : cases) {
    // Fresh limits for each case, or the lowered caps of one would carry over to the next.
    ContainerLimits limits;
    c.limit(limits);
    TempFolder folder;
    AStr reason;
    EXPECT_FALSE(UnpackContainerBytes(kovra::testing::WriteContainer(c.tree), folder.Path(), limits, reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), AStr::npos) << c.what << ": " << AStrToUtf8(reason);
    EXPECT_TRUE(FolderIsEmpty(folder)) << c.what;
  }
  // At the cap exactly, one element and all together, the container is taken whole.
  ContainerLimits limits;
  // Caps are inclusive. "full" inflates to exactly 65536 bytes, and with the single byte of "one"
  // the sum is exactly 65537, so a comparison that refused equality would fail here.
  limits.maxElementBytes = 64 << 10;
  limits.maxTotalBytes = (64 << 10) + 1;
  TempFolder folder;
  AStr reason;
  EXPECT_TRUE(UnpackContainerBytes(kovra::testing::WriteContainer({ContainerEntry::File("full", std::string(64 << 10, 'z')),
                                                                   ContainerEntry::File("one", "1")}),
                                   folder.Path(), limits, reason))
      << AStrToUtf8(reason);
  EXPECT_EQ(folder.Read("full"), std::string(64 << 10, 'z'));
}

TEST(ContainerReader, OtherLayoutsHaveTheirOwnReasons) {
  // The wide layout: 20 bytes in front, then a block header whose three fields have 16 hex digits
  // instead of 8, which makes it 2 + 3 * 17 + 2 = 55 bytes long.
  std::string wide = std::string(8, '\xFF') + std::string(12, '\0') + "\r\n" + std::string(16, '0') + " " +
                     std::string(16, '0') + " " + "000000007fffffff" + " \r\n";
  // The same wide block header at offset 16, where the narrow layout has its first one. The reader
  // has to tell the two apart by the width of the fields, not by the position.
  std::string wideAt16 = std::string("\xFF\xFF\xFF\x7F", 4) + std::string(12, '\0') + "\r\n" +
                         std::string(16, '0') + " " + std::string(16, '0') + " " + "000000007fffffff" + " \r\n";
  // An element whose bytes are a container of the wide layout.
  const std::string nestedWide = kovra::testing::WriteContainer({ContainerEntry::File("inner", wideAt16)});
  struct Case {
    std::string bytes;
    const char16_t* reason;
  } cases[] = {
      {wide, u"a container with 64-bit offsets is not supported"},
      {wideAt16, u"a container with 64-bit offsets is not supported"},
      {nestedWide, u"element \"inner\" is a container with 64-bit offsets, which is not supported"},
      {"PK\x03\x04 not this kind", u"too short for a container (18 bytes)"},
      {std::string(200, 'x'), u"not a container: no block header at offset 16"},
      {"", u"too short for a container (0 bytes)"},
  };
  // The reasons are compared whole here, not by a piece. Text of 18 bytes is refused for its
  // length, while 200 bytes of "x" are long enough and fail at the missing block header.
  for (const Case& c : cases) {
    TempFolder folder;
    AStr reason;
    EXPECT_FALSE(UnpackContainerBytes(c.bytes, folder.Path(), ContainerLimits(), reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(FolderIsEmpty(folder));
  }
}

TEST(ContainerReader, FilesAndFoldersOfTheCaller) {
  const std::string bytes = kovra::testing::WriteContainer(ProcessorTree());
  TempFolder folder;
  folder.Write("container.epf", bytes);
  folder.Write("big.epf", bytes);
  folder.MakeFolder("out");
  folder.MakeFolder("taken");
  // "root" is also an element of the processor tree, so unpacking into "taken" runs into this
  // file.
  folder.Write("taken/root", "mine");
  AStr reason;

  // An entry already there is neither replaced nor removed; what the reading made goes.
  EXPECT_FALSE(UnpackContainerFile(folder.Path("container.epf"), folder.Path("taken"), ContainerLimits(), reason));
  EXPECT_NE(reason.find(u"cannot make \"root\""), AStr::npos) << AStrToUtf8(reason);
  EXPECT_EQ(kovra::testing::ReadFolderTree(folder.Native("taken")),
            (std::vector<ContainerEntry>{ContainerEntry::File("root", "mine")}));

  EXPECT_FALSE(UnpackContainerFile(folder.Path("missing.epf"), folder.Path("out"), ContainerLimits(), reason));
  EXPECT_NE(reason.find(u"cannot be read"), AStr::npos);
  // A folder given as the container is refused by its kind, before anything is read from it.
  EXPECT_FALSE(UnpackContainerFile(folder.Path("out"), folder.Path("out"), ContainerLimits(), reason));
  EXPECT_EQ(reason, u"the container is not a regular file");
  ContainerLimits small;
  small.maxInputBytes = 1000;
  EXPECT_FALSE(UnpackContainerFile(folder.Path("big.epf"), folder.Path("out"), small, reason));
  EXPECT_NE(reason.find(u"more than the cap of 1000"), AStr::npos);
  // The target folder has to exist beforehand: unpacking does not create "none" but refuses.
  EXPECT_FALSE(UnpackContainerFile(folder.Path("container.epf"), folder.Path("none"), ContainerLimits(), reason));
  EXPECT_NE(reason.find(u"cannot be opened"), AStr::npos);
  // Also the condition for the next step, which unpacks into the same "out" and needs it free of
  // leftovers from the refusals above.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Native("out")));

  ASSERT_TRUE(UnpackContainerFile(folder.Path("container.epf"), folder.Path("out"), ContainerLimits(), reason));
  // Skips the 3 bytes of the byte order mark and takes 18 bytes, which are the nine Cyrillic
  // letters of the word at two bytes each.
  EXPECT_EQ(folder.Read("out/" + Id(kMain, ".0") + "/text").substr(3, 18), "Процедура");
}
