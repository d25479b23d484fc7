// Unloading and merging over a configuration read from a dump: the small dump fixture with three
// more common modules, unloaded into a folder and read back with the dump loader's module reader,
// and merged against a typical dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/module_access.h"
#include "checks/merging.h"
#include "checks/unloading.h"
#include "support/temp_folder.h"

namespace kovra {
namespace {

using testing::TempFolder;

// Unloads and merges modules of a configuration that was read from real dump files, then inspects
// the files written. SetUp copies the fixture into a temporary folder, adds the modules Kept, Lib
// and Old, rewrites the module of the document Sale so that it calls them, and reads the result
// into the analyser. The whole dump has to be on disk before that read. Both tests start from this
// state and write to folders of their own beside the dump. Results are checked as raw bytes, as
// routine names read back by the loader, and as messages.
class DumpRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests work on a copy because SetUp adds and overwrites files, and the merge test later
    // takes a module from it.
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder_.Native("dump"),
                          std::filesystem::copy_options::recursive);
    std::ifstream in(folder_.Native("dump/CommonModules/SalesServer.xml"), std::ios::binary);
    std::stringstream xml;
    xml << in.rdbuf();
    int n = 0;
    for (const char* name : {"Kept", "Lib", "Old"}) {
      std::string text = std::regex_replace(xml.str(), std::regex("SalesServer"), name);
      // Each new module needs an id of its own. The counter supplies the last digit, so the ids
      // end in 900, 901 and 902 and keep the length of twelve digits.
      text = std::regex_replace(text, std::regex("000000000801"), "00000000090" + std::to_string(n++));
      folder_.Write(std::string("dump/CommonModules/") + name + ".xml", text);
    }
    folder_.Write("dump/CommonModules/Kept/Ext/Module.bsl",
                  "Function KeptA() Export\r\n\tReturn 1;\r\nEndFunction\r\n\r\nFunction KeptB() Export\r\nEndFunction");
    folder_.Write("dump/CommonModules/Old/Ext/Module.bsl", "Procedure OldF() Export\r\nEndProcedure");
    // The calls form a chain of four functions, Top, Mid, Deep and Deeper, one longer than the
    // unloading test expects to be copied into the document.
    folder_.Write("dump/CommonModules/Lib/Ext/Module.bsl",
                  "Function Top() Export\r\n\tReturn Mid();\r\nEndFunction\r\n\r\n"
                  "Function Mid()\r\n\tReturn Deep();\r\nEndFunction\r\n\r\n"
                  "Function Deep()\r\n\tReturn Deeper();\r\nEndFunction\r\n\r\n"
                  "Function Deeper()\r\n\tReturn 0;\r\nEndFunction");
    // The text starts with a UTF-8 byte order mark, so the loader has to cope with one. The
    // document calls one module for each treatment tested: Kept, Old and Lib.
    folder_.Write("dump/Documents/Sale/Ext/ObjectModule.bsl",
                  "\xEF\xBB\xBFProcedure Posting(Cancel, Mode)\r\n"
                  "\tKept.KeptA();\r\n\tOld.OldF();\r\n\tx = Lib.Top();\r\n"
                  "\tRecords.Stock.Write = True;\r\nEndProcedure");
    InitAnalyser(analyser_, false);
    // The folder and the form switch are set before the read, which takes its settings from the
    // analyser.
    analyser_.CatalgModulesConfiguration = folder_.Path("dump");
    analyser_.ReadFormModules = 1;
    ReadConfigurationDump(analyser_);
  }

  // Binary mode keeps the \r\n line ends that the tests search for. A file that cannot be opened
  // gives an empty string.
  std::string Read(const std::string& relative) const {
    std::ifstream in(folder_.Native(relative), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The routine names of a written module, read back by the dump loader's module reader.
  std::vector<std::string> Routines(const std::string& relative) {
    ValueTreeRow* holder = GetModule(analyser_, u"Document", u"Sale");
    int64_t functions = 0;
    // The file is parsed into a separate "ReadBack" group below the document, apart from the
    // modules read from the dump. The group is reused by the next call, which must see only its
    // own routines.
    ReadModuleFile(analyser_, holder, folder_.Path(relative), functions, u"ReadBack", 0);
    std::vector<std::string> names;
    const ValueTreeRow* group = ChildRowNamed(holder, u"ReadBack");
    for (int64_t i = 0; group != nullptr && i < group->RowCount(); ++i) {
      const ValueTreeRow* row = (*group->rows)[static_cast<size_t>(i)];
      const AStr type = row->GetSByName(u"Type");
      if (type == u"Function" || type == u"Procedure") names.push_back(AStrToUtf8(row->GetSByName(u"Name")));
    }
    return names;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    const ValueTreeRow* table = analyser_.TableMessages;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const std::string line = AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Message"));
      // The fragment "merg" matches both "merging" and "merge", so messages from reading the dump
      // are left out.
      if (line.find("merg") == std::string::npos) continue;
      // A message names the module by its place inside the output folder, never by its path.
      lines.push_back(line);
    }
    return lines;
  }

  TempFolder folder_;
  ClassRMT analyser_;
};

TEST_F(DumpRoundTrip, UnloadedDocumentReadsBack) {
  ASSERT_NE(GetModule(analyser_, u"CommonModule", u"Lib"), nullptr);
  UnloadConfigurationPart(analyser_, folder_.Path("out"), u"Document.Sale", u"Kept", u"", u"Old->SalesServer");

  const std::string object = Read("out/Documents/Sale/Ext/ObjectModule.bsl");
  // All three treatments show in these lines: the call to Kept is unchanged, Old is renamed to
  // SalesServer, and Lib.Top becomes the local Lib_Top.
  EXPECT_NE(object.find("\tKept.KeptA();\r\n\tSalesServer.OldF();\r\n\tx = Lib_Top();\r\n"), std::string::npos)
      << object;
  EXPECT_EQ(Routines("out/Documents/Sale/Ext/ObjectModule.bsl"),
            (std::vector<std::string>{"Posting", "Lib_Top", "Lib_Mid", "Lib_Deep"}));
  // Three levels of Lib are copied, and the call from the third to the fourth keeps its module
  // name.
  EXPECT_NE(object.find("Return Lib.Deeper();"), std::string::npos) << object;
  EXPECT_EQ(Routines("out/Documents/Sale/Ext/ManagerModule.bsl"), std::vector<std::string>{"PrintForms"});
  const std::string kept = Read("out/CommonModules/Kept/Ext/Module.bsl");
  // Finding KeptA first proves that the file was written; without it, the search for the uncalled
  // KeptB would also succeed on an empty string.
  EXPECT_NE(kept.find("Function KeptA()"), std::string::npos);
  EXPECT_EQ(kept.find("KeptB"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/CommonModules/Lib")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/CommonModules/Old")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/Catalogs")));
}

TEST_F(DumpRoundTrip, MergeAgainstATypicalDump) {
  // The typical module differs in the head comment and the body of PriceOf and has no Total, so
  // one merge shows what is taken over and what stays.
  folder_.Write("typical/CommonModules/SalesServer/Ext/Module.bsl",
                "// Sales on the server, typical\r\n\r\nFunction PriceOf(Item) Export\r\n\tReturn 1;\r\nEndFunction\r\n\r\n"
                "Procedure Post(Document) Export\r\nEndProcedure\r\n");
  analyser_.CatalogModulesConfigurationTypicalForMerging = folder_.Path("typical");
  analyser_.CatalogForFixedModules = folder_.Path("fixed");
  MergeCommonModules(analyser_);
  const std::string merged = Read("fixed/CommonModules/SalesServer/Ext/Module.bsl");
  EXPECT_NE(merged.find("Function PriceOf(Item) Export\r\n\tReturn 1;\r\nEndFunction"), std::string::npos) << merged;
  EXPECT_NE(merged.find("// Sales on the server\r\n"), std::string::npos) << "the module head stays local";
  EXPECT_NE(merged.find("Function Total(Rows)"), std::string::npos) << "local-only functions stay";
  // Kept, Lib and Old have no typical counterpart and must not add messages of their own.
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"The module was formed by merging - CommonModules/SalesServer/Ext/Module.bsl"});

  // Nothing changed against the typical module any more: the output of the first run goes.
  std::filesystem::copy_file(folder_.Native("dump/CommonModules/SalesServer/Ext/Module.bsl"),
                             folder_.Native("typical/CommonModules/SalesServer/Ext/Module.bsl"),
                             std::filesystem::copy_options::overwrite_existing);
  // The messages of the first run are removed so that the last comparison sees only those of the
  // second.
  analyser_.PrepareAnalyserTable(u"TableMessages", true);
  MergeCommonModules(analyser_);
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("fixed/CommonModules/SalesServer/Ext/Module.bsl")));
  EXPECT_EQ(Messages(), std::vector<std::string>{"No merge changes in the module - SalesServer"});
}

}  // namespace
}  // namespace kovra
