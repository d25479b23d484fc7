// Maps and Structures: one entry per key in first-set order, case-sensitive keys, the comma-list
// initialisers, the getters' answers for absent keys, and the cursor.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <functional>

#include "runtime/collections.h"
#include "runtime/exception.h"

using namespace kovra;

namespace {

// The entries as "key=value" texts, walked with the cursor.
std::vector<AStr> Entries(Map& map) {
  std::vector<AStr> out;
  // This walk uses the map's own cursor and leaves it at Count(), so a test that needs the cursor
  // in range must set its index again.
  for (map.cursor->index = 0; map.cursor->index < map.Count(); ++map.cursor->index) {
    out.push_back(map.cursor->GetKeyS() + u"=" + Type64ToStr(map.cursor->GetValueL()));
  }
  return out;
}

}  // namespace

TEST(Structure, KeysKeepTheirFirstPlaceAndDifferByCase) {
  Structure s;
  InitStructure1(&s, u"Name", 1);
  EXPECT_EQ(s.kind, KindStructure);
  s.SetS(u"Type", u"text");
  // Differs from "Name" by case alone, so it becomes a third entry instead of replacing the first.
  s.SetL(u"NAME", 3);
  s.SetL(u"Name", 2);  // replaces in place
  s.SetSByKey(StrToType64(u"Type"), u"other");
  EXPECT_EQ(Entries(s), (std::vector<AStr>{u"Name=2", u"Type=other", u"NAME=3"}));
  // Keys and values lie in two parallel lists, which must stay equally long for an index to mean
  // the same entry in both.
  EXPECT_EQ(s.keys->values.count, s.values->values.count);
}

TEST(Structure, AbsentKeysAndNonObjects) {
  Structure s;
  InitStructure1(&s, u"Count", 5);
  // Starts at 99 to show that a failed GetL writes 0 instead of leaving the variable alone.
  Type64 value = 99;
  EXPECT_FALSE(s.GetL(u"Missing", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(s.GetL(u"Count", value));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(s.GetS(u"Missing"), u"");
  EXPECT_EQ(s.GetS(u"Count"), u"5");
  // The entry exists but holds a number, so the answer is the same null as for an absent key.
  EXPECT_EQ(s.GetV(u"Count"), nullptr);
  EXPECT_EQ(s.GetV(u"Missing"), nullptr);
  EXPECT_EQ(s.GetSOrDefault(u"Missing", u"dflt"), u"dflt");
  EXPECT_EQ(s.GetSOrDefault(u"Count", u"dflt"), u"5");
  EXPECT_EQ(s.GetSEnclosed(u"Missing", u"(", u")"), u"");
  EXPECT_EQ(s.GetSEnclosed(u"Count", u"(", u")"), u"(5)");
}

TEST(Structure, ObjectValuesCarryTheirKind) {
  Structure s;
  InitMap(&s);
  EXPECT_EQ(s.kind, KindMap);
  Array* array = NewArray();
  s.SetV(u"List", array);
  EXPECT_EQ(s.GetV(u"List"), array);
  EXPECT_EQ(s.GetS(u"List"), u"Array");
  // The map does not own the array: the test frees it while the map still holds the pointer.
  DeleteObject1C(array);
}

TEST(Structure, InitialisersFromKeyLists) {
  const struct {
    const char16_t* keys;
    std::vector<AStr> entries;
  } two[] = {
      {u"Property,Value", {u"Property=1", u"Value=2"}},
      {u"Name,Name", {u"Name=2"}},
      {u"Name, Type", {u"Name=1", u" Type=2"}},
      {u",", {u"=2"}},  // two empty keys are one key
  };
  for (const auto& c : two) {
    Structure s;
    // Keys are stored from left to right through the usual setter rules, so "Name,Name" ends as
    // one entry with the later value, 2. Spaces after a comma stay part of the key.
    InitStructure2(&s, c.keys, 1, 2);
    EXPECT_EQ(s.kind, KindStructure);
    EXPECT_EQ(Entries(s), c.entries) << AStrToUtf8(c.keys);
  }
  Structure three;
  InitStructure3(&three, u"A,B,C", 1, 2, 3);
  EXPECT_EQ(Entries(three), (std::vector<AStr>{u"A=1", u"B=2", u"C=3"}));

  Structure partial;
  // The first key is stored before the missing second one is looked up, so the failure leaves
  // Property=1 behind. Only the 30 characters before the index number are compared.
  EXPECT_EQ(ErrorOf([&] { InitStructure2(&partial, u"Property", 1, 2); }).substr(0, 30),
            u"Error in TInts64::GetL, index=");
  EXPECT_EQ(Entries(partial), (std::vector<AStr>{u"Property=1"}));
  DestroyMap(&partial);
  EXPECT_EQ(partial.keys, nullptr);
  EXPECT_EQ(partial.kind, KindStructure);  // DestroyMap leaves the kind word
}

TEST(Structure, CursorOutsideTheRange) {
  Structure s;
  InitStructure1(&s, u"K", 7);
  // The cursor starts before the first entry, at -1. Out of range, reads answer 0 or "", but a
  // write raises.
  KeyAndValue* cursor = s.cursor;
  EXPECT_EQ(cursor->kind, KindKeyAndValue);
  EXPECT_EQ(cursor->map, &s);
  EXPECT_EQ(cursor->index, -1);
  EXPECT_EQ(cursor->GetKeyL(), 0);
  EXPECT_EQ(cursor->GetKeyS(), u"");
  EXPECT_EQ(cursor->GetValueL(), 0);
  EXPECT_EQ(ErrorOf([&] { cursor->SetValueL(1); }), u"Error index in TInts64::SetL");
  cursor->index = 1;
  EXPECT_EQ(cursor->GetValueL(), 0);
  cursor->index = 0;
  // Writes straight into the map's value list, so the map's own getter sees the 8.
  cursor->SetValueL(8);
  EXPECT_EQ(s.GetS(u"K"), u"8");
}
