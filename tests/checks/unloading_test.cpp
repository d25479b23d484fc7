// Tests of unloading part of a configuration: calls of common-module functions kept, replaced,
// commented out or copied (to three levels), the files written and the names refused.
#include "checks/unloading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <vector>

#include "analyser/dump_loader.h"
#include "analyser/dump_paths.h"
#include "runtime/message_log.h"
#include "support/temp_folder.h"
#include "configuration_rows.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using testing::TempFolder;

// Runs UnloadConfigurationPart on a small configuration built in memory and compares the module
// files it writes to a temporary folder with exact texts. Run in document X holds one line per way
// of treating a call, and the call chain in the Lib module is one function longer than the copying
// goes. The fixture builds the configuration, a test unloads it, and the results are read back as
// raw text or through the module reader, while problems are looked for in the message log. Other
// tests give the unloading odd filters, odd names and symbolic links, and the last calls the path
// and module helpers directly.
constexpr char16_t kLib[] =
    u"Function Top() Export\r\n\tReturn Mid(0) + 1;\r\nEndFunction\r\n\r\n"
    u"Function Mid() Export\r\n\tReturn Deep();\r\nEndFunction\r\n\r\n"
    u"Function Deep() Export\r\n\tReturn Deeper();\r\nEndFunction\r\n\r\n"
    u"Function Deeper() Export\r\n\tReturn 0;\r\nEndFunction";

// The commented line and the string literal contain a call text that does match a function of Lib,
// so they show that such text stays as it is. Top is called twice to show that one copy serves
// both calls, and Missing names a function that Lib lacks.
constexpr char16_t kObjectModule[] =
    u"Procedure Run()\r\n"
    u"\tKept.KeptA();\r\n"
    u"\tOld.OldF();\r\n"
    u"\tLib.Top();\r\n"
    u"\tLib.Top();\r\n"
    u"\tMuted.Call();\r\n"
    u"\t// Lib.Deep();\r\n"
    u"\ts = \"Lib.Deep()\";\r\n"
    u"\tLib.Missing();\r\n"
    u"EndProcedure";

class Unloading : public ::testing::Test {
 protected:
  // InitAnalyser runs before the rows are built on the analyser. No common module is made for
  // Muted: its call is commented out by the list entry alone. Document Other has no modules and is
  // never named in a filter.
  void SetUp() override {
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    ConfigurationRows& rows = *rows_;
    ValueTreeRow* common = rows.Kind(u"CommonModule", u"CommonModules", u"CommonModules");
    rows.Module(rows.Object(common, u"CommonModule", u"Kept"), u"Functions",
                u"Function KeptA() Export\r\n\tReturn KeptB();\r\nEndFunction\r\n"
                u"Function KeptB() Export\r\nEndFunction\r\nFunction KeptUnused() Export\r\nEndFunction");
    rows.Module(rows.Object(common, u"CommonModule", u"Old"), u"Functions", u"Procedure OldF() Export\r\nEndProcedure");
    ValueTreeRow* lib = rows.Object(common, u"CommonModule", u"Lib");
    // This property decides the directive above copies in a form module: the round trip test
    // expects &AtServerNoContext there.
    lib->SetPropertyNumber(u"Server", 1);
    rows.Module(lib, u"Functions", kLib);
    ValueTreeRow* documents = rows.Kind(u"Document", u"Documents", u"Documents");
    document_ = rows.Object(documents, u"Document", u"X");
    rows.Module(document_, u"Functions", kObjectModule);
    rows.Module(document_, u"Manager", u"Function Made() Export\r\n\tReturn Lib.Top();\r\nEndFunction");
    rows.Form(document_, u"Main", u"&AtClient\r\nProcedure Go()\r\n\tLib.Deep();\r\nEndProcedure");
    rows.Object(documents, u"Document", u"Other");
  }

  // The last three arguments are the kept modules, the modules whose calls are commented out, and
  // the replacements written as old->new.
  void Unload(AStrView filter) {
    UnloadConfigurationPart(analyser_, folder_.Path(), filter, u"Kept", u"Muted", u"Old->New");
  }

  // Binary mode keeps the CRLF pairs, which the expected texts spell out. A missing file reads as
  // empty text and so fails the byte order mark check; the failure is not fatal, and the caller's
  // comparison still runs.
  std::string Read(const std::string& relative) const {
    std::ifstream in(folder_.Native(relative), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF")) << relative;
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
  }

  // The names of the routines of a written module, read back by the module reader.
  std::vector<std::string> Routines(const std::string& relative) {
    int64_t functions = 0;
    // Reading adds a ReadBack group under document X itself, so call this after the unloading
    // under test. Several files are read under the same group name, and the expected lists hold
    // the routines of the latest file alone.
    ReadModuleFile(analyser_, document_, folder_.Path(relative), functions, u"ReadBack", 0);
    std::vector<std::string> names;
    const ValueTreeRow* group = ChildRowNamed(document_, u"ReadBack");
    for (int64_t i = 0; group != nullptr && i < group->RowCount(); ++i) {
      const ValueTreeRow* row = (*group->rows)[static_cast<size_t>(i)];
      const AStr type = row->GetSByName(u"Type");
      if (type == u"Function" || type == u"Procedure") names.push_back(AStrToUtf8(row->GetSByName(u"Name")));
    }
    return names;
  }

  ClassRMT analyser_;
  TempFolder folder_;
  ValueTreeRow* document_ = nullptr;
  // Declared after analyser_, from which it is built, so it is destroyed first.
  std::unique_ptr<ConfigurationRows> rows_;
};

TEST_F(Unloading, ObjectModulesRoundTrip) {
  // Log lines from before this point are skipped, so the search below sees messages of this
  // unloading.
  const int64_t mark = LogCount();
  Unload(u"Document.X");

  const std::string object = Read("Documents/X/Ext/ObjectModule.bsl");
  EXPECT_TRUE(object.starts_with("Procedure Run()\r\n"
                                 "\tKept.KeptA();\r\n"
                                 "\tNew.OldF();\r\n"
                                 "\tLib_Top();\r\n"
                                 "\tLib_Top();\r\n"
                                 "\t//Muted.Call();\r\n"
                                 "\t// Lib.Deep();\r\n"
                                 "\ts = \"Lib.Deep()\";\r\n"
                                 "\tLib.Missing();\r\n"
                                 "EndProcedure"))
      << object;
  // Top is copied once; the chain Top -> Mid -> Deep is copied in three passes (a call with and
  // calls without arguments) and the deepest call stays a call of the common module.
  EXPECT_EQ(Routines("Documents/X/Ext/ObjectModule.bsl"),
            (std::vector<std::string>{"Run", "Lib_Top", "Lib_Mid", "Lib_Deep"}));
  EXPECT_NE(object.find("Function Lib_Top() Export\r\n\tReturn Lib_Mid(0) + 1;"), std::string::npos) << object;
  // Inside Lib the call is a bare Deeper(). The copy lives in another module, so the call gains
  // the Lib prefix to still reach the function.
  EXPECT_NE(object.find("Function Lib_Deep() Export\r\n\tReturn Lib.Deeper();"), std::string::npos) << object;
  EXPECT_EQ(object.find("&"), std::string::npos) << "object modules get no directive lines";

  // The manager module gets its own copies.
  EXPECT_EQ(Routines("Documents/X/Ext/ManagerModule.bsl"),
            (std::vector<std::string>{"Made", "Lib_Top", "Lib_Mid", "Lib_Deep"}));

  // A form module: a directive line above every copied function, by the common module's kind.
  const std::string form = Read("Documents/X/Forms/Main/Ext/Form/Module.bsl");
  // The form starts the chain at Deep, so two copies complete it and no call of Lib remains to be
  // followed.
  EXPECT_EQ(Routines("Documents/X/Forms/Main/Ext/Form/Module.bsl"),
            (std::vector<std::string>{"Go", "Lib_Deep", "Lib_Deeper"}));
  EXPECT_NE(form.find("\r\n&AtServerNoContext\r\nFunction Lib_Deep()"), std::string::npos) << form;
  EXPECT_NE(form.find("\r\n&AtServerNoContext\r\nFunction Lib_Deeper()"), std::string::npos) << form;

  // The kept module holds exactly the functions called, each followed by two line breaks (KeptA's
  // own text ends with the line break before KeptB).
  const std::string kept = Read("CommonModules/Kept/Ext/Module.bsl");
  // Four line breaks follow EndFunction: one from KeptA's own text, two after the function, and
  // one that ends the file, as in the Manager file of SmallPieces. KeptB is called just from
  // inside Kept, and that does not bring it in.
  EXPECT_EQ(kept, "Function KeptA() Export\r\n\tReturn KeptB();\r\nEndFunction\r\n\r\n\r\n\r\n");

  // Nothing else is written: not the other document, not the replaced or copied modules.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Native())) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder_.Native()).string());
  }
  // Directory iteration has no defined order, so the list is sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"CommonModules/Kept/Ext/Module.bsl", "Documents/X/Ext/ManagerModule.bsl",
                                             "Documents/X/Ext/ObjectModule.bsl",
                                             "Documents/X/Forms/Main/Ext/Form/Module.bsl"}));
  bool missingLogged = false;
  for (int64_t i = mark; i < LogCount(); ++i) {
    missingLogged = missingLogged || LogLine(i).find(u"Error! Shared function not found Lib.Missing") != AStr::npos;
  }
  EXPECT_TRUE(missingLogged);
  // The unloading must leave the analyser's current object cleared.
  EXPECT_TRUE(analyser_.CurrentType.empty());
  EXPECT_TRUE(analyser_.CurrentName.empty());
}

TEST_F(Unloading, FilterEntriesMatchExactly) {
  // A leading blank, a different letter case, an unknown name and an empty filter each select
  // nothing; empty does not mean everything.
  for (AStrView filter : {u" Document.X", u"Document.x", u"Document.Y", u""}) {
    Unload(filter);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("Documents")));
  Unload(u"Document.Missing, Document.X");  // the second entry has a leading blank
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("Documents")));
  // An entry without a match does not stop the entries after it. This successful run comes last
  // because its files would spoil the checks for an absent folder.
  Unload(u"Document.Missing,Document.X");
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("Documents/X/Ext/ObjectModule.bsl")));
}

TEST_F(Unloading, NamesThatAreNoPlainPathElementAreRefused) {
  ValueTreeRow* documents = analyser_.TableConfiguration->FindRowByS(u"Document", StrToType64(u"Name"));
  auto* tree = static_cast<ValueTreeRow*>(documents->GetVByName(u"VT"));
  ValueTreeRow* bad = analyser_.FindOrAddObjectRow(tree, u"Document", u"..", false);
  rows_->Module(bad, u"Functions", u"Procedure P()\r\nEndProcedure");
  rows_->Form(document_, u"../../../escaped", u"Procedure F()\r\nEndProcedure");
  const int64_t mark = LogCount();
  std::filesystem::create_directories(folder_.Native("out"));
  // The entry "Document..." is the type Document, a dot, and the object name "..".
  UnloadConfigurationPart(analyser_, folder_.Path("out"), u"Document...,Document.X", u"", u"", u"");
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("out/Documents/X/Ext/ObjectModule.bsl")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/Documents/Ext")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("escaped")));
  int refused = 0;
  for (int64_t i = mark; i < LogCount(); ++i) {
    if (LogLine(i).find(u"the name is not a plain file name") != AStr::npos) ++refused;
  }
  // One refusal is for the object and one for the form; document X's object module is written all
  // the same.
  EXPECT_EQ(refused, 2);
}

TEST_F(Unloading, NothingIsWrittenThroughASymbolicLink) {
  TempFolder outside;
  std::filesystem::create_directories(folder_.Native("out/Documents/X"));
  // The links must be in place before unloading. Forms is a link but X is not, so the object
  // module under X/Ext can still be written.
  std::filesystem::create_symlink(outside.Native(), folder_.Native("out/Documents/X/Forms"));
  std::filesystem::create_directories(folder_.Native("out/CommonModules/Kept"));
  std::filesystem::create_symlink(outside.Native(), folder_.Native("out/CommonModules/Kept/Ext"));
  const int64_t mark = LogCount();
  UnloadConfigurationPart(analyser_, folder_.Path("out"), u"Document.X", u"Kept", u"", u"");
  EXPECT_TRUE(std::filesystem::is_empty(outside.Native()));
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("out/Documents/X/Ext/ObjectModule.bsl")));
  int refused = 0;
  for (int64_t i = mark; i < LogCount(); ++i) {
    if (LogLine(i).find(u"passes through a symbolic link") != AStr::npos) ++refused;
  }
  EXPECT_EQ(refused, 2);  // the form module and the kept module
}

TEST_F(Unloading, SmallPieces) {
  // The text after the last dot is dropped and earlier dots in the file name are removed, so
  // Module.v1.bsl gives Modulev1.
  EXPECT_EQ(BaseNameOfPath(u"/a/b.c/Module.v1.bsl"), u"Modulev1");
  EXPECT_EQ(BaseNameOfPath(u"C:\\x\\Name.txt"), u"Name");
  // A dot in a folder name does not count, and a file name without a dot gives an empty result.
  EXPECT_EQ(BaseNameOfPath(u"/a.b/none"), u"");
  // The last view needs its explicit length, since it would otherwise end at the null character.
  for (AStrView bad : {AStrView(u""), AStrView(u"."), AStrView(u".."), AStrView(u"a/b"), AStrView(u"a\\b"),
                       AStrView(u"a\0b", 3)}) {
    EXPECT_FALSE(IsPlainPathElement(bad)) << AStrToUtf8(bad);
  }
  // Just "." and ".." are refused for their dots; three dots, or dots within a name, are ordinary.
  for (AStrView good : {AStrView(u"..."), AStrView(u"a..b"), AStrView(u"Документ"), AStrView(u".x")}) {
    EXPECT_TRUE(IsPlainPathElement(good));
  }

  // Without lists the module's text is written alone.
  EXPECT_EQ(WriteModuleWithCommonFunctions(analyser_, ChildRowNamed(document_, u"Manager"), folder_.Path("plain"),
                                           u"Manager", nullptr),
            u"1");
  // With nullptr for the lists, Lib.Top() stays a call and nothing is copied. The folder plain did
  // not exist before the call.
  EXPECT_EQ(Read("plain/Manager.bsl"), "Function Made() Export\r\n\tReturn Lib.Top();\r\nEndFunction\r\n");
  // A folder that cannot be made: -1.
  folder_.Write("file", "x");
  // A regular file stands where the parent folder would have to be.
  EXPECT_EQ(WriteModuleWithCommonFunctions(analyser_, ChildRowNamed(document_, u"Manager"), folder_.Path("file/sub"),
                                           u"Manager", nullptr),
            u"-1");
}

}  // namespace
}  // namespace kovra
