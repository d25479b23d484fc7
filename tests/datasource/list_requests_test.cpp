// Data requests of the pages through the served base, answered by its interpreter from the
// loaded dump: records that a script writes come back piece by piece, and a subsystem's content
// comes from its content words.
#include <gtest/gtest.h>

#include "datasource/module_runner.h"
#include "datasource/served_base_fixture.h"
#include "script/loaded_dump.h"

namespace kovra::testing {
namespace {

class ListRequests : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    ASSERT_NE(GetScriptInterpreter(), nullptr);
    GetScriptInterpreter()->Start(dump.analyser.get());
    GetScriptInterpreter()->Limits.maxMilliseconds = 600'000;
  }

  static Map* NewRequest() {
    auto* map = new Map;
    InitMap(map);
    map->kind = KindStructure;
    return map;
  }

  // Runs a script as the console does: a request without kind carrying the text.
  AStr RunConsoleScript(AStrView text) {
    TableHolder result(NewValueTable(u""));
    std::unique_ptr<Map, void (*)(Map*)> request(NewRequest(), [](Map* m) { DeleteStructure1C(m); });
    request->SetS(u"TextScript", text);
    CallServiceTable(result, nullptr, u"", u"", nullptr, request.get(), nullptr);
    return request->GetS(u"ResultExecution");
  }

  struct Piece {
    std::vector<AStr> rows;
    AStr total;
    AStr part;
  };
  Piece ListPiece(AStrView part, AStrView size) {
    TableHolder result(NewValueTable(u""));
    TableHolder tab(NewValueTable(u"Property,Value,Type,Name,UI,TypesForChoose"));
    TableHolder filters(NewValueTable(u"Property,Sign,Value,Type,Name,UI"));
    std::unique_ptr<Map, void (*)(Map*)> request(NewRequest(), [](Map* m) { DeleteStructure1C(m); });
    request->SetS(u"CurrentPartData", part);
    request->SetS(u"CountRowsPerOnePieceData", size);
    Array* columns = NewArray();
    CallServiceTable(result, tab, u"Catalog", u"Goods", columns, request.get(), filters);
    FreeArray(columns);
    EXPECT_EQ(request->GetS(u"Error"), u"");
    return {RowTexts(result), request->GetS(u"TotalRowsInData"), request->GetS(u"CurrentPartData")};
  }

  LoadedDump dump;
};

TEST_F(ListRequests, FortyWrittenItemsComeInPiecesOf25) {
  // Before any script used the manager the list is empty and says why.
  EXPECT_EQ(ListPiece(u"0", u"25").rows.size(), 0u);

  const AStr answer = RunConsoleScript(
      u"For i = 1 To 40 Do o = Catalogs.Goods.CreateItem(); o.Code = i; o.Description = \"Item \" + i; "
      u"o.Write(); EndDo; Return 1;");
  EXPECT_TRUE(answer.starts_with(u"Execution result")) << AStrToUtf8(answer);

  struct Case {
    AStrView part;
    AStrView size;
    size_t rows;
    AStr first;
    AStr last;
  };
  const std::vector<Case> cases = {
      {u"0", u"25", 25, u"1|Item 1", u"25|Item 25"},
      {u"1", u"25", 15, u"26|Item 26", u"40|Item 40"},
      {u"2", u"25", 0, u"", u""},
      {u"0", u"100", 40, u"1|Item 1", u"40|Item 40"},
      // Question parameters that would overflow the first row's number give no rows.
      {u"9223372036854775807", u"9223372036854775807", 0, u"", u""},
      {u"4611686018427387904", u"4", 0, u"", u""},
      {u"0", u"9223372036854775807", 40, u"1|Item 1", u"40|Item 40"},
      {u"0", u"0", 0, u"", u""},
      {u"x", u"-5", 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.part) + " of " + AStrToUtf8(c.size));
    const Piece piece = ListPiece(c.part, c.size);
    ASSERT_EQ(piece.rows.size(), c.rows);
    if (c.rows > 0) {
      EXPECT_EQ(piece.rows.front(), c.first);
      EXPECT_EQ(piece.rows.back(), c.last);
    }
    EXPECT_EQ(piece.total, u"40");
    EXPECT_EQ(piece.part, c.part);
  }
}

TEST_F(ListRequests, SubsystemContentThroughTheServedBase) {
  ValueTreeRow* sales = dump.Object(u"Subsystem", u"Sales");
  ASSERT_NE(sales, nullptr);
  TableHolder table(NewValueTable(u""));
  CallFormContent(table, sales, 1);
  EXPECT_EQ(RowTexts(table), (std::vector<AStr>{u"Catalog|Goods|Товар", u"Document|Sale|Продажа",
                                                u"AccumulationRegister|Stock|Остатки товаров"}));
}

}  // namespace
}  // namespace kovra::testing
