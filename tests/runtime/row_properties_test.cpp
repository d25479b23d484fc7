// Structure parameter readers (absent keys, texts never interned, the number rule) and the
// property structures of rows (negated numbers, taking over arrays and tables, clearing a tree).
#include <gtest/gtest.h>

#include <climits>

#include "runtime/exception.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"

using namespace kovra;

namespace {

// Holds one structure for the reader tests, with a different kind of value under each key from
// Value to Value8. Value9 is left out on purpose: tests use it as the absent key, so a new entry
// must not take that name.
class Parameters : public ::testing::Test {
 protected:
  // InitMap prepares args in place before the first key is set, and DestroyMap in TearDown is its
  // counterpart. The structure is a member of the fixture, so it does not go through
  // DeleteObject1C.
  void SetUp() override {
    InitMap(&args);
    args.kind = KindStructure;
    args.SetLByKey(names::Value, StrToType64(u"12"));  // the string "12"
    args.SetLByKey(names::Value2, 12);
    // Value3 holds a negative number as a text and Value7 holds one as an integer, so both forms
    // go through the number rule.
    args.SetLByKey(names::Value3, StrToType64(u"-3"));
    args.SetLByKey(names::Value4, moment);
    args.SetLByKey(names::Value5, 1234);
    args.SetLByKey(names::Value6, EmptyString);
    args.SetLByKey(names::Value7, -5);
    // A no-break space groups the digits, so this text must read as 1234. Value5 is the opposite
    // case: the integer 1234, whose text gains that separator.
    args.SetLByKey(names::Value8, StrToType64(u"1\u00A0234"));
  }
  void TearDown() override { DestroyMap(&args); }

  // Initialized when the fixture object is constructed, which happens before SetUp stores it under
  // Value4.
  const Type64 moment = PartsToMoment(DateTimeParts{2024, 2, 29, 13, 14, 15, 0});
  Structure args;
};

// The structure a row keeps in its "StructureProperties" cell.
Structure* PropertiesOf(const ValueTreeRow* row) {
  // Gives null while the cell holds no structure, as on a fresh row, so callers check before they
  // dereference. The cast is unchecked and relies on this column holding nothing but structures.
  return static_cast<Structure*>(row->GetV(names::StructureProperties));
}

// A row without a structure reads as 0, so a 0 alone does not show that the structure exists.
// Tests that care also look at PropertiesOf or at Count.
Type64 PropertyValue(const ValueTreeRow* row, AStrView name) {
  Structure* structure = PropertiesOf(row);
  Type64 value = 0;
  if (structure != nullptr) structure->GetL(name, value);
  return value;
}

// The caller owns the new array until a row's SetPropertyArray takes it over. If that call throws,
// the caller still has to free it.
Array* ArrayOf(std::initializer_list<Type64> values) {
  Array* array = NewArray();
  for (Type64 value : values) array->values.Add(value);
  return array;
}

ValueTreeRow* TableWithRows(int rows) {
  ValueTreeRow* table = NewValueTable(u"Name");
  for (int k = 0; k < rows; ++k) table->AddRow(-1)->kind = KindValueTableRow;
  return table;
}

// Frees a table whose rows may still hold properties.
void FreeTable(ValueTreeRow* table) {
  // Clearing comes first because it has to walk the rows to free the arrays and tables in their
  // properties. After DeleteObject1C those rows are gone.
  table->ClearStructureProperties();
  DeleteObject1C(table);
}

}  // namespace

// ---- Parameter readers ----

TEST_F(Parameters, NumbersFollowTheNumberRule) {
  EXPECT_EQ(args.GetNByKey(names::Value), 12);
  EXPECT_EQ(args.GetNByKey(names::Value2), 12);
  // The number rule accepts non-negative texts, so "-3" gives 0, just like a text that is no
  // number.
  EXPECT_EQ(args.GetNByKey(names::Value3), 0);
  EXPECT_EQ(args.GetNByKey(names::Value4), moment);
  EXPECT_EQ(args.GetMByKey(names::Value4), moment);
  EXPECT_EQ(args.GetNByKey(names::Value7), 0);  // a negative integer reads through its text
  EXPECT_EQ(args.GetNByKey(names::Value8), 1234);
  EXPECT_EQ(args.GetNByKey(names::Value9), 0);
  // The default of 1 stands in for an absent key, where GetNByKey gives 0.
  EXPECT_EQ(args.GetNByKeyOr1(names::Value9), 1);
  EXPECT_EQ(args.GetNByKeyOr1(names::Value), 12);
  EXPECT_EQ(args.GetNByKeyOr1(names::Value6), 0);  // present but empty: not the default
}

TEST_F(Parameters, TextsAndFilledTests) {
  EXPECT_EQ(args.GetSByKey(names::Value5), u"1\u00A0234");
  EXPECT_EQ(args.GetSByKey(names::Value4), u"2024-02-29 13:14:15");
  EXPECT_EQ(args.GetSByKey(names::Value9), u"");
  EXPECT_TRUE(args.ValueIsFilledByKey(names::Value2));
  // Being filled is judged apart from the number rule: -5 counts as filled although GetNByKey
  // reads it as 0.
  EXPECT_TRUE(args.ValueIsFilledByKey(names::Value7));
  EXPECT_FALSE(args.ValueIsFilledByKey(names::Value6));
  EXPECT_FALSE(args.ValueIsFilledByKey(names::Value9));
  // The key is present from here on but still counts as not filled, so the test looks at the value
  // and not just at the presence of the key.
  args.SetLByKey(names::Value9, EmptyMoment);
  EXPECT_FALSE(args.ValueIsFilledByKey(names::Value9));
}

TEST_F(Parameters, KeyTextsAreLookedUpWithoutInterning) {
  // Taken before the four lookups, so that the equal count after them shows that none of them
  // added its key text to the table. The text itself must not be interned anywhere else in the
  // program, or the -1 below fails.
  const int64_t before = InternedCount();
  const char16_t* unknown = u"KeyTextNoTableHolds-7f3a";
  EXPECT_EQ(args.GetSIfKnown(unknown), u"");
  EXPECT_EQ(args.GetSIfKnownOr(unknown, u"fallback"), u"fallback");
  EXPECT_EQ(args.GetNIfKnown(unknown), 0);
  EXPECT_EQ(args.GetNIfKnownOr1(unknown), 1);
  EXPECT_EQ(InternedCount(), before);
  EXPECT_EQ(FindInternedString(unknown), -1);

  EXPECT_EQ(args.GetSIfKnown(u"Value"), u"12");
  EXPECT_EQ(args.GetSIfKnownOr(u"Value", u"fallback"), u"12");
  EXPECT_EQ(args.GetSIfKnownOr(u"Value9", u"fallback"), u"fallback");  // interned, not present
  EXPECT_EQ(args.GetSIfKnownOr(u"Value6", u"fallback"), u"");          // present and empty
  EXPECT_EQ(args.GetNIfKnown(u"Value"), 12);
  EXPECT_EQ(args.GetNIfKnownOr1(u"Value2"), 12);
  EXPECT_EQ(args.GetNIfKnownOr1(u"Value9"), 1);
}

// ---- Row properties ----

TEST(RowProperties, NumbersAreNegatedAndZeroDeletes) {
  ValueTreeRow* table = NewValueTable(u"Name,StructureProperties");
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  EXPECT_EQ(PropertiesOf(row), nullptr);
  row->SetPropertyNumber(u"Lines", 0);  // nothing to delete, but the structure is made
  ASSERT_NE(PropertiesOf(row), nullptr);
  EXPECT_EQ(PropertiesOf(row)->kind, KindStructure);
  EXPECT_EQ(PropertiesOf(row)->Count(), 0);

  row->SetPropertyNumber(u"Lines", 5);
  EXPECT_EQ(PropertyValue(row, u"Lines"), -5);
  // A second number under the same name replaces the first: -5 becomes -7 and the count stays at
  // 1.
  row->SetPropertyNumber(u"Lines", 7);
  EXPECT_EQ(PropertyValue(row, u"Lines"), -7);
  EXPECT_EQ(PropertiesOf(row)->Count(), 1);
  // Words and moments are stored as given. Of the three setters used here, the one for numbers is
  // the one that turns the sign.
  row->SetPropertyWord(u"Id", 42);
  row->SetPropertyMoment(u"Changed", MomentValue(63000000000));
  EXPECT_EQ(PropertyValue(row, u"Id"), 42);
  EXPECT_EQ(PropertyValue(row, u"Changed"), MomentValue(63000000000));
  row->SetPropertyNumber(u"Lines", 0);
  row->SetPropertyWord(u"Id", 0);
  EXPECT_EQ(PropertiesOf(row)->Count(), 1);
  // "Changed" was added third. Deleting "Lines" and "Id" closes the gaps, so it now stands at
  // index 0 of the key list.
  EXPECT_EQ(PropertiesOf(row)->keys->values.GetL(0), StrToType64(u"Changed"));

  // Huge numbers stay integers when negated: never a word with another tag.
  row->SetPropertyNumber(u"Big", INT64_MAX);
  EXPECT_EQ(PropertyValue(row, u"Big"), kMinInteger);
  row->SetPropertyNumber(u"Small", INT64_MIN);
  // INT64_MIN has no positive counterpart in 64 bits, so a plain negation would overflow. The
  // result must stop at the top of the integer range.
  EXPECT_EQ(PropertyValue(row, u"Small"), kMaxInteger);
  EXPECT_TRUE(IsInteger(PropertyValue(row, u"Big")));
  FreeTable(table);
}

TEST(RowProperties, ArraysAreTakenOverAndFreed) {
  ValueTreeRow* table = NewValueTable(u"StructureProperties");
  ValueTreeRow* row = table->AddRow(-1);

  // An empty array for an absent key is stored.
  Array* empty = NewArray();
  row->SetPropertyArray(u"Words", empty);
  // The entry refers to the very array that was passed in, not to a copy, so the row owns it from
  // now on.
  EXPECT_EQ(PropertyValue(row, u"Words"), ObjectValueOf(empty));
  // An empty array for a present key deletes the entry and frees both arrays.
  row->SetPropertyArray(u"Words", NewArray());
  EXPECT_EQ(PropertiesOf(row)->Count(), 0);

  Array* first = ArrayOf({1, 2});
  row->SetPropertyArray(u"Words", first);
  Array* second = ArrayOf({3});
  row->SetPropertyArray(u"Words", second);  // replaces and frees the first
  EXPECT_EQ(PropertyValue(row, u"Words"), ObjectValueOf(second));
  row->SetPropertyArray(u"Words", second);  // the same array again stays alive
  // Reads through the pointer kept from before the call. A setter that freed the old array without
  // comparing it with the new one would leave this pointing at freed memory.
  EXPECT_EQ(second->values.GetL(0), 3);
  row->SetPropertyArray(u"Words", nullptr);
  // A null array changes nothing: "Words" keeps its array, and the call for "Absent" adds no
  // entry, so the count is still 1.
  EXPECT_EQ(PropertyValue(row, u"Words"), ObjectValueOf(second));
  row->SetPropertyArray(u"Absent", nullptr);
  EXPECT_EQ(PropertiesOf(row)->Count(), 1);

  // A number stored under the name is simply replaced.
  row->SetPropertyNumber(u"Mixed", 3);
  row->SetPropertyArray(u"Mixed", ArrayOf({9}));
  EXPECT_EQ(PropertiesOf(row)->Count(), 2);
  FreeTable(table);
}

TEST(RowProperties, TablesAreTakenOverAndFreed) {
  ValueTreeRow* table = NewValueTable(u"StructureProperties");
  ValueTreeRow* row = table->AddRow(-1);
  // No pointer to this table is kept, because the row owns it and frees it when the replacement
  // arrives.
  row->SetPropertyTable(u"TablePropertiesAttributes", TableWithRows(2));
  ValueTreeRow* replacement = TableWithRows(1);
  row->SetPropertyTable(u"TablePropertiesAttributes", replacement);  // the old table is freed
  EXPECT_EQ(PropertyValue(row, u"TablePropertiesAttributes"), ObjectValueOf(replacement));
  row->SetPropertyTable(u"TablePropertiesAttributes", TableWithRows(0));  // empty: entry and both freed
  EXPECT_EQ(PropertiesOf(row)->Count(), 0);
  FreeTable(table);
}

TEST(RowProperties, SettersNeedTheColumn) {
  ValueTreeRow* table = NewValueTable(u"Name");
  ValueTreeRow* row = table->AddRow(-1);
  try {
    row->SetPropertyNumber(u"Lines", 5);
    // Without this line the test would pass when nothing is thrown, since the check of the message
    // runs only in the handler.
    ADD_FAILURE() << "a row without the column must raise";
  } catch (const Exception& e) {
    // The message names GetV because the setter fails while it fetches the structure from the
    // missing column, before anything is stored.
    EXPECT_EQ(e.Message(), u"Error index in ValueTreeRow::GetV");
  }
  Array* array = ArrayOf({1});
  EXPECT_THROW(row->SetPropertyArray(u"Words", array), Exception);
  FreeArray(array);  // not taken over
  // The row took no properties, so the table is deleted without clearing it first.
  DeleteObject1C(table);
}

TEST(RowProperties, ClearingATreeFreesEveryLevelAndKeepsTheStructures) {
  ValueTreeRow* tree = NewValueTree(u"Name,StructureProperties");
  ValueTreeRow* parent = tree->AddRow(-1);
  ValueTreeRow* child = parent->AddRow(-1);
  ValueTreeRow* grandchild = child->AddRow(-1);
  ValueTreeRow* bare = tree->AddRow(-1);  // no properties at all
  // An array, a number and a table are spread over three levels, so clearing must go down to the
  // grandchild and free both kinds of object.
  parent->SetPropertyArray(u"Words", ArrayOf({1, 2, 3}));
  parent->SetPropertyNumber(u"Lines", 4);
  child->SetPropertyTable(u"Attributes", TableWithRows(3));
  grandchild->SetPropertyArray(u"Content", ArrayOf({5}));
  // Kept to show that clearing empties the same structure and does not put a new one in its place.
  Structure* parentProperties = PropertiesOf(parent);

  tree->ClearStructureProperties();
  EXPECT_EQ(PropertiesOf(parent), parentProperties);
  for (const ValueTreeRow* row : {parent, child, grandchild}) {
    ASSERT_NE(PropertiesOf(row), nullptr);
    EXPECT_EQ(PropertiesOf(row)->Count(), 0);
    // The cursor must go back to -1, since an old index would point at an entry that no longer
    // exists.
    EXPECT_EQ(PropertiesOf(row)->cursor->index, -1);
  }
  // Clearing makes no structure for a row that had none.
  EXPECT_EQ(PropertiesOf(bare), nullptr);
  // The rows can take properties again; freeing the tree frees the structures.
  child->SetPropertyNumber(u"Lines", 1);
  EXPECT_EQ(PropertyValue(child, u"Lines"), -1);
  DeleteObject1C(tree);
}

TEST(RowProperties, PropertyRowsWriteZeroAsEmpty) {
  ValueTreeRow* table = NewValueTable(u"Property,Value");
  // The value comes first and the property name second. The value "0" is stored as EmptyString,
  // while "12" stays a text.
  table->AddPropertyRow(u"0", u"Count");
  table->AddPropertyRow(u"12", u"Lines");
  ASSERT_EQ(table->RowCount(), 2);
  const ValueTreeRow* first = (*table->rows)[0];
  EXPECT_EQ(first->kind, KindValueTableRow);
  EXPECT_EQ(first->GetS(names::Property), u"Count");
  EXPECT_EQ(first->GetL(names::Value), EmptyString);
  EXPECT_EQ((*table->rows)[1]->GetS(names::Value), u"12");
  // Compares the stored word itself: it is the string "12", not the integer 12, which GetS alone
  // might not tell apart.
  EXPECT_EQ((*table->rows)[1]->GetL(names::Value), StrToType64(u"12"));
  DeleteObject1C(table);
}
