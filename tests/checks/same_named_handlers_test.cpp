// Tests of same-named handlers: variants in their order, the given object first, the objects
// lacking the function listed once, form handlers, and many variants without deep recursion.
#include "checks/same_named_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/message_log.h"
#include "words/quick_search.h"
#include "configuration_rows.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;

// A and B differ only in the assigned value, so OnWrite has two variants wherever both are used.
constexpr char16_t kTextA[] = u"Procedure OnWrite(Cancel)\r\n\tCancel = True;\r\nEndProcedure";
constexpr char16_t kTextB[] = u"Procedure OnWrite(Cancel)\r\n\tCancel = False;\r\nEndProcedure";
// The same as A but for blanks and a comment: clean code ignores both.
constexpr char16_t kTextA2[] = u"Procedure OnWrite(Cancel)\r\n  Cancel   = True; // set\r\nEndProcedure";

// SetUp initialises the analyser before the row builder receives it. A test then adds objects and
// modules, calls Loaded, and passes the result of Handler to the search.
class SameNamedHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
  }

  // Walks two levels by name, from the object to its function group and then to OnWrite. A form
  // row can stand in for the object, because its functions also hang under a "Functions" group.
  ValueTreeRow* Handler(ValueTreeRow* object, AStrView group = u"Functions") {
    return ChildRowNamed(ChildRowNamed(object, group), u"OnWrite");
  }

  // The clean code of every function, made as loading makes it.
  void Loaded(ValueTreeRow* kind) {
    auto* objects = static_cast<ValueTreeRow*>(kind->GetVByName(u"VT"));
    // Modules must be added before this pass. A function read afterwards has no clean code, which
    // one test below uses on purpose.
    for (int64_t i = 0; i < objects->RowCount(); ++i) UpdateWordsForQuickSearch(analyser_, (*objects->rows)[static_cast<size_t>(i)]);
  }

  // The rows as "Type|Location|name,name|Count". The names of the missing row are a set ordered
  // by the runtime's string values; they are shown alphabetically here.
  static std::vector<std::string> Rows(ValueTreeRow* table) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const auto* names = static_cast<const Array*>(row->GetVByName(u"ArrayNames"));
      std::vector<std::string> list;
      for (int64_t n = 0; n < names->values.count; ++n) list.push_back(AStrToUtf8(Type64ToStr(names->values.items[n])));
      // Count 0 marks the row of objects lacking the function. Only its names are sorted here,
      // since the order of names in a variant row is part of what the tests check.
      if (row->GetLByName(u"Count") == 0) {
        EXPECT_EQ(names->sorted, 1) << "the missing names are a sorted set";
        std::sort(list.begin(), list.end());
      }
      std::string joined;
      for (const std::string& name : list) joined += (joined.empty() ? "" : ",") + name;
      out.push_back(AStrToUtf8(row->GetSByName(u"Type") + u"|" + row->GetSByName(u"Location")) + "|" + joined + "|" +
                    std::to_string(row->GetLByName(u"Count")));
    }
    // The helper uses up the table it is given. Everything needed has been copied into strings by
    // now, and the caller must not touch the table again.
    DeleteObject1C(table);
    return out;
  }

  // Declared before rows_, so it is destroyed after the builder that was constructed with it.
  ClassRMT analyser_;
  std::unique_ptr<ConfigurationRows> rows_;
};

TEST_F(SameNamedHandlers, VariantsStartAtTheGivenObjectThenInTableOrder) {
  ConfigurationRows& rows = *rows_;
  ValueTreeRow* kind = rows.Kind(u"Catalog", u"Catalogs", u"Catalogs");
  ValueTreeRow* a1 = rows.Object(kind, u"Catalog", u"A1");
  ValueTreeRow* b1 = rows.Object(kind, u"Catalog", u"B1");
  ValueTreeRow* a2 = rows.Object(kind, u"Catalog", u"A2");
  ValueTreeRow* none = rows.Object(kind, u"Catalog", u"None");
  // This object gets no module at all, while None has a module without OnWrite. Both ways of
  // lacking the handler must end in the same missing row.
  rows.Object(kind, u"Catalog", u"NoModule");
  ValueTreeRow* b2 = rows.Object(kind, u"Catalog", u"B2");
  rows.Module(a1, u"Functions", kTextA);
  rows.Module(b1, u"Functions", kTextB);
  rows.Module(a2, u"Functions", kTextA2);
  rows.Module(none, u"Functions", u"Procedure Other()\r\nEndProcedure");
  rows.Module(b2, u"Functions", kTextB);
  Loaded(kind);
  // The missing row has an empty type and location, hence the leading bars. NoModule sorts before
  // None because capital M precedes small n.
  const std::string missing = "||NoModule,None|0";
  EXPECT_EQ(Rows(FindSameNamedHandlers(analyser_, Handler(a1))),
            (std::vector<std::string>{"Catalog|Functions|A1,A2|2", "Catalog|Functions|B1,B2|2", missing}));
  // Starting from A2 puts it ahead of A1 inside their variant, although A1 stands earlier in the
  // table. The B variant keeps table order.
  EXPECT_EQ(Rows(FindSameNamedHandlers(analyser_, Handler(a2))),
            (std::vector<std::string>{"Catalog|Functions|A2,A1|2", "Catalog|Functions|B1,B2|2", missing}));
  // Here the whole B variant moves to the front, led by B2, and the A variant follows in table
  // order.
  EXPECT_EQ(Rows(FindSameNamedHandlers(analyser_, Handler(b2))),
            (std::vector<std::string>{"Catalog|Functions|B2,B1|2", "Catalog|Functions|A1,A2|2", missing}));
}

TEST_F(SameNamedHandlers, OneVariantWhenAllAgreeAndNoMissingRow) {
  ConfigurationRows& rows = *rows_;
  ValueTreeRow* kind = rows.Kind(u"Document", u"Documents", u"Documents");
  ValueTreeRow* first = nullptr;
  for (const char16_t* name : {u"X", u"Y", u"Z"}) {
    ValueTreeRow* object = rows.Object(kind, u"Document", name);
    rows.Module(object, u"Manager", kTextA);
    if (first == nullptr) first = object;
  }
  Loaded(kind);
  EXPECT_EQ(Rows(FindSameNamedHandlers(analyser_, Handler(first, u"Manager"))),
            (std::vector<std::string>{"Document|Manager|X,Y,Z|3"}));
}

TEST_F(SameNamedHandlers, FormHandlersCompareWithTheFormOfTheSameName) {
  ConfigurationRows& rows = *rows_;
  ValueTreeRow* kind = rows.Kind(u"Document", u"Documents", u"Documents");
  ValueTreeRow* d1 = rows.Object(kind, u"Document", u"D1");
  ValueTreeRow* d2 = rows.Object(kind, u"Document", u"D2");
  ValueTreeRow* d3 = rows.Object(kind, u"Document", u"D3");
  ValueTreeRow* form = rows.Form(d1, u"Main", kTextA);
  rows.Form(d2, u"Main", kTextA);
  // D3 has the same handler text, but in a form of another name, so it counts as lacking Main's
  // handler.
  rows.Form(d3, u"Other", kTextA);
  rows.Module(d3, u"Functions", kTextA);  // the object module does not count
  Loaded(kind);
  EXPECT_EQ(Rows(FindSameNamedHandlers(analyser_, Handler(form))),
            (std::vector<std::string>{"Document|Forms.Main.Functions|D1,D2|2", "||D3|0"}));
}

TEST_F(SameNamedHandlers, FunctionWithoutCleanCodeIsLoggedAndLeftOut) {
  ConfigurationRows& rows = *rows_;
  ValueTreeRow* kind = rows.Kind(u"Catalog", u"Catalogs", u"Catalogs");
  ValueTreeRow* a = rows.Object(kind, u"Catalog", u"A");
  ValueTreeRow* b = rows.Object(kind, u"Catalog", u"B");
  rows.Module(a, u"Functions", kTextA);
  Loaded(kind);
  rows.Module(b, u"Functions", kTextA);  // read after loading: no clean code yet
  // Log lines are indexed from 0, so the count before the search is the index of the first line it
  // adds.
  const int64_t mark = LogCount();
  // B appears neither as a variant nor in a missing row: it has the function, but nothing to
  // compare.
  EXPECT_EQ(Rows(FindSameNamedHandlers(analyser_, Handler(a))), (std::vector<std::string>{"Catalog|Functions|A|1"}));
  ASSERT_EQ(LogCount(), mark + 1);
  EXPECT_NE(LogLine(mark).find(u"Error, no SDZFunction.CleanCode B.OnWrite"), AStr::npos) << AStrToUtf8(LogLine(mark));
}

TEST_F(SameNamedHandlers, TenThousandVariantsNeedNoDeepStack) {
  ValueTreeRow* kind = rows_->Kind(u"Catalog", u"Catalogs", u"Catalogs");
  auto* objects = static_cast<ValueTreeRow*>(kind->GetVByName(u"VT"));
  const int64_t groupId = analyser_.GetWordId(u"Functions");
  const int64_t functionId = analyser_.GetWordId(u"OnWrite");
  constexpr int kObjects = 10000;
  objects->InsertRows(-1, kObjects);
  for (int i = 0; i < kObjects; ++i) {
    ValueTreeRow* object = (*objects->rows)[static_cast<size_t>(i)];
    object->SetSByName(u"Type", u"Catalog");
    object->SetSByName(u"Name", u"C" + IntToAStr(i));
    ValueTreeRow* group = object->AddRow(-1);
    group->SetSByName(u"Name", u"Functions");
    group->SetLByName(u"IdName", groupId);
    ValueTreeRow* function = group->AddRow(-1);
    function->SetSByName(u"Name", u"OnWrite");
    function->SetLByName(u"IdName", functionId);
    Array* code = NewArray();
    // Objects 7 and 5007 both get 1007 in separate arrays, so they match by content and not by
    // sharing an array.
    code->values.Add(1000 + i % 5000);  // two objects per variant
    function->SetOByName(u"CleanCode", code);
  }
  // Row 7 is not the first, so moving its variant to the front shows in the result.
  ValueTreeRow* given = (*objects->rows)[7];
  const std::vector<std::string> result =
      Rows(FindSameNamedHandlers(analyser_, ChildRowNamed(ChildRowNamed(given, u"Functions"), u"OnWrite")));
  // 10000 objects in pairs give 5000 variants, with no missing row because each object has the
  // function. The assertion stops the test before the indexing below if the size is wrong.
  ASSERT_EQ(result.size(), 5000u);
  EXPECT_EQ(result[0], "Catalog|Functions|C7,C5007|2");
  // After the given object's variant, the rest follow the table from its start, so C0 leads the
  // second row.
  EXPECT_EQ(result[1], "Catalog|Functions|C0,C5000|2");
  EXPECT_EQ(result.back(), "Catalog|Functions|C4999,C9999|2");
}

}  // namespace
}  // namespace kovra
