// Data requests of the pages through the served base, answered by its interpreter from the
// loaded dump: records that a script writes come back piece by piece, and a subsystem's content
// comes from its content words. On a 1C infobase (the fake automation server) the main module
// fills lists of the dump's objects, while enums still come from the configuration.
#include <gtest/gtest.h>

#include <filesystem>

#include "analyser/dump_loader.h"
#include "datasource/main_module_1c.h"
#include "datasource/module_runner.h"
#include "datasource/served_base_fixture.h"
#include "script/loaded_dump.h"
#include "support/fake_1c.h"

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

// A 1C infobase whose configuration dump is the fixture's.
class InfobaseListRequests : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder_.Native("dump"),
                          std::filesystem::copy_options::recursive);
    registry_.ConfigurationPath = folder_.Path("dump");
    folder_.Write("modules/MainModule.epf", "epf");
    base_.BaseKind = 1;
    base_.Path1C = u"/bases/trade";
    base_.User1C = u"Bob";
    base_.ModulesFolder = folder_.Path("modules") + u"/";
    base_.CacheModules = 1;
  }
  void TearDown() override {
    base_.Connect(0);
    ServedBaseTest::TearDown();
    EXPECT_EQ(FakeMainModule::alive, 0);
  }
  Fake1CServer server_;
};

TEST_F(InfobaseListRequests, TheMainModuleFillsListsOfTheConfigurationsObjects) {
  std::vector<std::string> asked;
  server_.world().onModuleMade = [&asked](FakeMainModule& m) {
    m.methods[u"FillTableForListWithMeans1C"] = [&m, &asked](const AutomationArgs& args) {
      asked.push_back(ArgumentsText(args));
      auto list = m.NewTable("TableForListData", "Description,Code");
      list->AddRow({Text("Pen"), Text("001")});
      return AutomationValue();
    };
  };
  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);
  TScriptInterpreter* interpreter = GetScriptInterpreter();
  ASSERT_NE(interpreter, nullptr);
  ASSERT_EQ(interpreter->Base1C, 1);
  // The configuration's analysis reads the dump, as the module analysis of the served base does.
  ClassRMT& analyser = *registry_.GetMainAnalyser();
  analyser.CatalgModulesConfiguration = folder_.Path("dump");
  ReadConfigurationDump(analyser);

  TableHolder list(NewValueTable(u""));
  TableHolder tab(NewValueTable(u"Property,Value,Type,Name,UI,TypesForChoose"));
  TableHolder filters(NewValueTable(u"Property,Sign,Value,Type,Name,UI"));
  std::unique_ptr<Map, void (*)(Map*)> request(new Map, [](Map* m) { DeleteStructure1C(m); });
  InitMap(request.get());
  request->kind = KindStructure;
  request->SetS(u"CurrentFilterByString", u"pen");
  Array* columns = NewArray();
  CallServiceTable(list, tab, u"Catalog", u"Goods", columns, request.get(), filters);
  FreeArray(columns);
  // The main module got the list's columns, with the presentation column first and the reference.
  EXPECT_EQ(asked, std::vector<std::string>{"Catalog|Goods|Code,Description,Ref"});
  EXPECT_EQ(RowTexts(list), std::vector<AStr>{u"001|Pen"});
  EXPECT_EQ(request->GetS(u"Error"), u"");
  EXPECT_EQ(request->GetS(u"ColumnNameForReferences"), u"Description");
  // The search text's conditions went along with the request.
  EXPECT_EQ(RowTexts(filters), (std::vector<AStr>{u"Code|findstr|pen|||findstr", u"Description|findstr|pen|||findstr"}));

  // Enums are answered from the configuration even here.
  TableHolder units(NewValueTable(u""));
  std::unique_ptr<Map, void (*)(Map*)> enumRequest(new Map, [](Map* m) { DeleteStructure1C(m); });
  InitMap(enumRequest.get());
  enumRequest->kind = KindStructure;
  CallServiceTable(units, tab, u"Enum", u"Units", nullptr, enumRequest.get(), filters);
  EXPECT_EQ(RowTexts(units), (std::vector<AStr>{u"Piece|Штука|", u"Kilogram|Килограмм веса|весовой"}));
  EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace kovra::testing
