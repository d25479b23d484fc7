// Module variables through the analyser's own run over a copy of the dump fixture, a packed data
// processor and a C++ source: every module is checked against the variables it declares itself
// (an object module's variable is no business of the manager module beside it), and a module read
// again is checked against what its new text declares, whichever road read it again: the run
// after a change, or the recheck of one item.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/analyser_run.h"
#include "checks/module_checks.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/check_fixture.h"
#include "support/container_writer.h"
#include "support/packed_processor.h"
#include "support/program_folder.h"
#include "support/temp_folder.h"

namespace kovra {
namespace {

using testing::TempFolder;
using Strings = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr char kSale[] = "dump/Documents/Sale/Ext/ObjectModule.bsl";
constexpr char kSaleManager[] = "dump/Documents/Sale/Ext/ManagerModule.bsl";
constexpr char kGoodsForm[] = "dump/Catalogs/Goods/Forms/ItemForm/Ext/Form/Module.bsl";
constexpr char kProcessor[] = "external/Proc.epf";
constexpr char kUnitSource[] = "external/Unit.cpp";
constexpr char kUnitHeader[] = "external/Unit.h";

// The document's object module: Counter declared and used, and the declarations given.
std::string SaleModule(const std::string& declarations) {
  return declarations + "Procedure Posting(Cancel, Mode) Export\n\tCounter = 1;\n\tMessage(Counter);\nEndProcedure\n";
}

// The data processor's object module: the declarations given, then two exported routines.
std::string ProcessorModule(const std::string& declarations) {
  return declarations +
         "Procedure Run() Export\r\n\tMessage(\"run\");\r\nEndProcedure\r\n"
         "Function Total(A, B) Export\r\n\tReturn A + B;\r\nEndFunction\r\n";
}

// The tests' data processor packed with the object module given.
std::string PackedWithModule(const std::string& module) {
  std::vector<testing::ContainerEntry> entries = testing::PackedProcessorEntries();
  for (testing::ContainerEntry& entry : entries) {
    if (entry.name == "module1.0") entry.children = {testing::ContainerEntry::File("text", module)};
  }
  return testing::WriteContainer(entries);
}

// A C++ class whose private members are the ones given; the source uses "used".
std::string UnitHeader(const std::string& members) {
  return "class TUnit {\r\nprivate:\r\n  int used;\r\n" + members + "public:\r\n  int Run(int x);\r\n};\r\n";
}
constexpr char kUnitSourceText[] = "#include \"Unit.h\"\r\nint TUnit::Run(int x)\r\n{\r\n  return used + x;\r\n}\r\n";

enum class Road { None, RunAgain, Recheck };

struct Case {
  const char* what;
  Files first;               // laid before the first run
  Strings before;            // "Module variable not used" rows after it: Type|Name|Location|Variable
  Road road = Road::None;    // how the files laid then are read again
  Files second = {};         // laid after the first run
  const char16_t* kind = u"";  // the item checked again (Road::Recheck)
  const char16_t* name = u"";
  Strings after = {};        // the rows after the reread
};

const Case kCases[] = {
    {"a variable used in the object module is no unused variable of the manager module",
     {{kSale, SaleModule("Var Counter;\n")}},
     {}},
    {"object, manager and form modules are each checked against their own variables",
     {{kSale, SaleModule("Var Counter;\n")},
      {kSaleManager, "Var Idle;\nFunction PrintForms() Export\n\tReturn New Array;\nEndFunction\n"},
      {kGoodsForm, "Var FormCache;\n&AtClient\nProcedure DescriptionOnChange(Item)\n\tModified = True;\nEndProcedure\n"},
      {kProcessor, ProcessorModule("Var Shared;\r\n")}},
     {"Catalog|Goods|Forms.ItemForm.Functions|FormCache", "Document|Sale|Manager|Idle",
      "ExternalModule|Proc|Functions|Shared"}},
    {"the dump read again: a module that declares nothing now has no variables left",
     {{kSale, SaleModule("Var Counter, Stale;\n")}},
     {"Document|Sale|Functions|Stale"},
     Road::RunAgain,
     {{kSale, "Procedure Posting(Cancel, Mode) Export\n\tMessage(1);\nEndProcedure\n"}},
     u"", u"",
     {}},
    {"one document checked again after a variable was removed",
     {{kSale, SaleModule("Var Counter, Stale;\n")}},
     {"Document|Sale|Functions|Stale"},
     Road::Recheck,
     {{kSale, SaleModule("Var Counter;\n")}},
     u"Document", u"Sale",
     {}},
    {"the processor read again: its only variable removed",
     {{kProcessor, ProcessorModule("Var Stale;\r\n")}},
     {"ExternalModule|Proc|Functions|Stale"},
     Road::RunAgain,
     {{kProcessor, ProcessorModule("")}},
     u"", u"",
     {}},
    {"the processor checked again after its only variable was removed",
     {{kProcessor, ProcessorModule("Var Stale;\r\n")}},
     {"ExternalModule|Proc|Functions|Stale"},
     Road::Recheck,
     {{kProcessor, ProcessorModule("")}},
     u"ExternalModule", u"Proc",
     {}},
    {"the processor read again: a variable that stays is still reported",
     {{kProcessor, ProcessorModule("Var Stale, Kept;\r\n")}},
     {"ExternalModule|Proc|Functions|Kept", "ExternalModule|Proc|Functions|Stale"},
     Road::RunAgain,
     {{kProcessor, ProcessorModule("Var Kept;\r\n")}},
     u"", u"",
     {"ExternalModule|Proc|Functions|Kept"}},
    {"a C++ source read again with its header: a removed member is no longer reported",
     {{kUnitSource, kUnitSourceText}, {kUnitHeader, UnitHeader("  int stale;\r\n")}},
     {"ExternalModule|Unit|Functions|stale"},
     Road::RunAgain,
     {{kUnitSource, kUnitSourceText}, {kUnitHeader, UnitHeader("")}},
     u"", u"",
     {}},
};

class ModuleVariables : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.ok()); }

  // A copy of the dump fixture, the files of the case, and a variant reading both with the
  // unused-variable check on.
  void Lay(ClassRMT& a, const Files& files) {
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder.Native("dump"),
                          std::filesystem::copy_options::recursive);
    folder.MakeFolder("external");
    Write(files, std::chrono::seconds(0));
    ASSERT_TRUE(testing::LoadCheckVariant(a, folder,
                                          {{"CatalgModulesConfiguration", folder.Native("dump")},
                                           {"CatalogExternalModules", folder.Native("external")},
                                           {"FilterByFileName", "*.epf,*.cpp"}},
                                          {"ReadFormModules", "CheckConfigurationModules", "CheckExternalModules",
                                           "CheckUnusedVariables"}));
  }

  // Writes the files, a data processor's module packed, each dated the offset from now.
  void Write(const Files& files, std::chrono::seconds offset) {
    for (const auto& [path, text] : files) {
      folder.Write(path, path.ends_with(".epf") ? PackedWithModule(text) : text);
      std::filesystem::last_write_time(folder.Native(path),
                                       std::filesystem::file_time_type::clock::now() + offset);
    }
  }

  TempFolder folder;
  testing::ProgramFolderMoved program{folder.Path()};  // the processors are unpacked below it
};

// The "Module variable not used" rows of the error table, sorted.
Strings UnusedVariables(const ClassRMT& a) {
  Strings out;
  const ValueTreeRow* table = a.TableCheckModules;
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const ValueTreeRow* r = (*table->rows)[static_cast<size_t>(i)];
    if (r->GetS(names::Error) != u"Module variable not used") continue;
    out.push_back(AStrToUtf8(r->GetS(names::Type) + u"|" + r->GetS(names::Name) + u"|" + r->GetS(names::Location) +
                             u"|" + r->GetS(names::Variable)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ModuleVariables, EachModuleItsOwnVariablesOnEveryRoadOfReading) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Every case in a folder of its own.
    std::filesystem::remove_all(folder.Native("dump"));
    std::filesystem::remove_all(folder.Native("external"));
    ClassRMT a;
    Lay(a, c.first);
    RunAnalyser(a, false);
    EXPECT_EQ(UnusedVariables(a), c.before);
    if (c.road == Road::None) continue;

    ValueTreeRow* item = c.road == Road::Recheck ? GetModule(a, c.kind, c.name) : nullptr;
    if (c.road == Road::Recheck) {
      ASSERT_NE(item, nullptr);
    }
    // A later moment makes the readers take the files again.
    Write(c.second, std::chrono::seconds(60));
    if (c.road == Road::RunAgain) {
      // The rows of the first run stay in the table by design until their item is checked again;
      // emptied here (as the reread page does), the table holds what the run after the reread says.
      a.TableCheckModules->DeleteAllRows();
      RunAnalyser(a, false);
    } else {
      RereadAndCheckObject(a, item);
    }
    EXPECT_EQ(UnusedVariables(a), c.after);
  }
}

}  // namespace
}  // namespace kovra
