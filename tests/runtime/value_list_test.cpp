// Value lists: items read their entries by position, insertion renumbers later items, values
// handed over as Type64 are kept as their texts.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <functional>

#include "runtime/collections.h"
#include "runtime/exception.h"

using namespace kovra;

TEST(ValueList, AddAndInsert) {
  ValueList list;
  InitValueList(&list);
  EXPECT_EQ(list.kind, KindValueList);
  // Each Add appends at the end, so the first item takes position 0 and the second position 1.
  ValueListItem* first = list.Add(u"12", u"idq");
  ValueListItem* second = list.Add(u"x", u"name");
  EXPECT_EQ(first->kind, KindValueListItem);
  EXPECT_EQ(first->GetValue(), u"12");
  EXPECT_EQ(first->GetPresentation(), u"idq");
  EXPECT_EQ(second->index, 1);

  // Inserting at 0 moves the older items to positions 1 and 2. The value 1000 is kept as text, and
  // that text has the digit-group separator, a no-break space.
  ValueListItem* inserted = list.Insert(0, 1000, StrToType64(u"big"));
  EXPECT_EQ(inserted->index, 0);
  EXPECT_EQ(first->index, 1);
  EXPECT_EQ(second->index, 2);
  EXPECT_EQ(inserted->GetValue(), u"1\u00A0000");
  EXPECT_EQ(first->GetPresentation(), u"idq");
  EXPECT_EQ(second->GetValue(), u"x");
  EXPECT_EQ(list.items, (std::vector<ValueListItem*>{inserted, first, second}));

  second->SetValue(u"y");
  second->SetPresentation(u"renamed");
  EXPECT_EQ(list.values[2], u"y");
  EXPECT_EQ(list.presentations[2], u"renamed");
  // With three items, position 4 is out of range. The error must come before anything is stored,
  // as the count stays 3.
  EXPECT_EQ(ErrorOf([&] { list.Insert(4, 1, 1); }), u"List index out of bounds (4)");
  EXPECT_EQ(list.Count(), 3);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.values.empty());
  EXPECT_TRUE(list.presentations.empty());
  DestroyValueList(&list);
  EXPECT_EQ(list.kind, KindNone);
}

TEST(ValueList, ItemOutsideTheList) {
  ValueList list;
  InitValueList(&list);
  ValueListItem* item = list.Add(u"v", u"p");
  // Position 0 is the single valid one here, and -1 and 1 lie on either side of it. Outside the
  // list the getters answer with fixed texts, "" and "0", while both setters raise.
  for (int64_t index : {-1, 1}) {
    item->index = index;
    EXPECT_EQ(item->GetPresentation(), u"");
    EXPECT_EQ(item->GetValue(), u"0");
    EXPECT_EQ(ErrorOf([&] { item->SetValue(u"x"); }), u"List index out of bounds (" + IntToAStr(index) + u")");
    EXPECT_EQ(ErrorOf([&] { item->SetPresentation(u"x"); }), u"List index out of bounds (" + IntToAStr(index) + u")");
  }
  DestroyValueList(&list);
}
