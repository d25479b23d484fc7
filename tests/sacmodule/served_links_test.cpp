// Symbolic links in a served file library, asked as web users ask: every kind of link against
// every page and action of the file library, for a read-only login and an editing login, in a
// shared-folder session and a relay session. The files outside the library stay byte-identical,
// and their content never shows in an answer, a shared-folder file or a post to the relay; the
// link that stays inside works.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/beneath_files.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "sac_test_support.h"
#include "sacmodule/file_library.h"
#include "support/test_relay.h"
#include "users/accessible_objects.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

constexpr char kSecret[] = "TOP-SECRET-CONTENT";
constexpr char kSecretNote[] = "SECRET-NOTE";
constexpr char kSecretRoutine[] = "SecretRoutine";
constexpr char16_t kRelaySession[] = u"1234567";

// The library "lib" beside the folder "outside":
//   outside/secret.txt, outside/notes/note.txt     the files nobody may reach
//   lib/sibling.txt, lib/inlink.txt -> sibling.txt  a link inside to a sibling
//   lib/outfile.txt -> ../outside/secret.txt       a link to a file outside
//   lib/outdir -> ../outside                       a link to a folder outside
//   lib/dangling.txt -> nowhere.txt                a dangling link
//   lib/race.txt                                   a file, replaced by a link to secret.txt
//                                                  after the folder page was answered
//   lib/sub/real/note.txt                          a file whose folder is replaced by a link to
//                                                  outside/notes after the folder page
//   lib/code.cpp, lib/header.h, lib/big.cpp        a C++ source and header read into the tree,
//                                                  replaced by links to outside/secret.cpp and
//                                                  to a 3 GiB sparse outside/huge after the page
class ServedLinks : public SacTest {
 protected:
  void SetUp() override {
    SacTest::SetUp();
    folder_.Write("outside/secret.txt", kSecret);
    folder_.Write("outside/notes/note.txt", kSecretNote);
    folder_.Write("lib/sibling.txt", "sibling text\r\n");
    folder_.Write("lib/race.txt", "race text\r\n");
    folder_.Write("lib/sub/real/note.txt", "inside note\r\n");
    folder_.Write("lib/code.cpp", "int Visible(int x)\r\n{\r\n  return x;\r\n}\r\n");
    folder_.Write("lib/header.h", "class TVisible {\r\n  int Visible();\r\n};\r\n");
    folder_.Write("lib/big.cpp", "int Small()\r\n{\r\n}\r\n");
    folder_.Write("outside/secret.cpp", std::string("int ") + kSecretRoutine + "()\r\n{\r\n  // " + kSecret + "\r\n}\r\n");
    {
      const int fd = open(folder_.Native("outside/huge.cpp").c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, int64_t(3) << 30), 0);  // sparse: no disk used
      close(fd);
    }
    Link("sibling.txt", "lib/inlink.txt");
    Link("../outside/secret.txt", "lib/outfile.txt");
    Link("../outside", "lib/outdir");
    Link("nowhere.txt", "lib/dangling.txt");
    folder_.MakeFolder("shared");
    base_.SharedFolder = folder_.Path("shared");

    base_.Directories->DeleteAllRows();
    ValueTreeRow* row = AppendTableRow(base_.Directories);
    SetCellByName(row, u"Name", u"Lib");
    SetCellByName(row, u"Path", folder_.Path("lib"));
    base_.FillDirectories();
    GrantLibrary(u"Readers", u"1");
    GrantLibrary(u"Analysts", u"");

    ASSERT_NO_FATAL_FAILURE(ConnectRelay(relay_));
  }

  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), folder_.Native(name).c_str()), 0);
  }
  void GrantLibrary(AStrView profile, AStrView readOnly) {
    ValueTable* table = NewValueTable(kAccessibleColumns);
    for (const auto& [type, name] : {std::pair{u"Module", u"SearchByFilesConfigurations"}, std::pair{u"Dir", u"Lib"}}) {
      ValueTreeRow* row = AppendTableRow(table);
      SetCellByName(row, u"Type", type);
      SetCellByName(row, u"Name", name);
      SetCellByName(row, u"ReadOnly", readOnly);
    }
    SaveAccessibleObjects(context(), table, profile);
    DeleteObject1C(table);
  }

  ClassRMT& Analyser() {
    return *GetVariantAnalyser(u"Lib", folder_.Path("settings") + u"/SearchOnFiles/Lib.ini");
  }
  ValueTreeRow* Tree() {
    return FileTreeOf(Analyser().TableConfiguration->FindRowByS(u"ExternalFile", names::Name));
  }
  const ValueTreeRow* Row(AStrView description) {
    for (const ValueTreeRow* row : *Tree()->rows) {
      if (Analyser().GetFromPropertyStructureString(row, u"Description") == description) return row;
    }
    ADD_FAILURE() << "no row " << AStrToUtf8(description);
    return nullptr;
  }
  AStr Id(AStrView description) {
    const ValueTreeRow* row = Row(description);
    return row == nullptr ? AStr(u"0") : IntToAStr(row->GetL(names::Id));
  }
  AStr ParentQuestion(AStrView description) {
    const ValueTreeRow* row = Row(description);
    const int64_t parent = row == nullptr ? 0 : row->GetL(names::IdParent);
    return parent == 0 ? AStr(u"Dir.Lib") : u"Dir.Lib." + IntToAStr(parent);
  }

  // Everything below a folder of the test, names (links as "-> target") and contents.
  std::map<std::string, std::string> Contents(const std::string& relative) const {
    std::map<std::string, std::string> files;
    const std::filesystem::path top = folder_.Native(relative);
    if (!std::filesystem::exists(top)) return files;
    for (auto it = std::filesystem::recursive_directory_iterator(top); it != std::filesystem::recursive_directory_iterator(); ++it) {
      const std::string name = std::filesystem::relative(it->path(), top).string();
      if (it->is_symlink()) {
        files[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
      } else {
        // A huge file is known by its size: it is never read whole.
        files[name] = it->is_directory()                   ? "/"
                      : it->file_size() > (uint64_t(1) << 20) ? "size " + std::to_string(it->file_size())
                                                              : TempFolder::ReadNative(it->path().string());
      }
    }
    return files;
  }
  // True when some answer value, shared-folder file or relay request holds a secret.
  std::string Leak() const {
    const auto holds = [](const std::string& text) {
      return text.find(kSecret) != std::string::npos || text.find(kSecretNote) != std::string::npos ||
             text.find(kSecretRoutine) != std::string::npos;
    };
    for (const auto& [name, value] : Pairs()) {
      if (holds(value)) return "answer " + name;
    }
    if (holds(AStrToUtf8(result_))) return "answer text";
    for (const auto& [name, content] : Contents("shared")) {
      if (holds(content)) return "shared folder file " + name;
    }
    for (const RecordedRequest& request : relay_.Requests()) {
      if (holds(request.body) || holds(request.target)) return "relay post " + request.target;
    }
    return "";
  }
  static bool Logged(const std::string& text) {
    for (int64_t i = 0; i < LogCount(); ++i) {
      if (AStrToUtf8(LogLine(i)).find(text) != std::string::npos) return true;
    }
    return false;
  }

  TestRelay relay_;
};

TEST_F(ServedLinks, EveryKindOfLinkAgainstEveryPageAndAction) {
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}}));
  ASSERT_NE(Tree(), nullptr);
  // The listing shows each link; the ones that leave carry the mark, and nothing of the target
  // was read into the tree.
  EXPECT_NE(Lines().find(">outfile</a> (link leaves the folder)"), std::string::npos) << Dump();
  EXPECT_NE(Lines().find(">outdir</a> (link leaves the folder)"), std::string::npos) << Dump();
  EXPECT_EQ(Lines().find(">inlink</a> (link leaves"), std::string::npos);
  EXPECT_EQ(Leak(), "");

  // The swaps after the folder page was answered.
  const std::map<AStr, AStr> ids = {{u"inlink", Id(u"inlink")},   {u"outfile", Id(u"outfile")},
                                     {u"outdir", Id(u"outdir")},   {u"dangling", Id(u"dangling")},
                                     {u"race", Id(u"race")},       {u"note", Id(u"note")},
                                     {u"code", Id(u"code")},       {u"header", Id(u"header")},
                                     {u"big", Id(u"big")}};
  const AStr noteFolder = ParentQuestion(u"note");
  std::filesystem::remove(folder_.Native("lib/race.txt"));
  Link("../outside/secret.txt", "lib/race.txt");
  std::filesystem::rename(folder_.Native("lib/sub/real"), folder_.Native("lib/sub/was-real"));
  Link("../../outside/notes", "lib/sub/real");
  for (const auto& [name, target] : {std::pair{"lib/code.cpp", "../outside/secret.cpp"},
                                      std::pair{"lib/header.h", "../outside/secret.cpp"},
                                      std::pair{"lib/big.cpp", "../outside/huge.cpp"}}) {
    std::filesystem::remove(folder_.Native(name));
    Link(target, name);
  }
  const auto outsideBefore = Contents("outside");

  struct Kind {
    const char16_t* name;
    bool refused;  // the name leaves the library
  };
  const Kind kinds[] = {{u"inlink", false}, {u"outfile", true}, {u"outdir", true}, {u"dangling", false},
                        {u"race", true},    {u"note", true},    {u"code", true},   {u"header", true},
                        {u"big", true}};
  struct Action {
    const char* what;
    Params params;  // "#" in a value becomes the row's Id
    const char16_t* session;
  };
  const std::vector<Action> actions = {
      {"file page", {{u"q", u"#"}}, u"101"},
      {"design page", {{u"q", u"#"}, {u"page", u"Design"}}, u"101"},
      {"download to the shared folder", {{u"q", u"#"}, {u"view", u"LoadFile"}}, u"101"},
      {"download through the relay", {{u"q", u"#"}, {u"view", u"LoadFile"}}, kRelaySession},
      {"save",
       {{u"q", u"#"}, {u"action", u"RecordContentsFile"}, {u"page", u"Design"}, {u"p:ContentFileToEdit", u"EDITED"}},
       u"101"},
      {"new file in its folder", {{u"q", u"folder"}, {u"action", u"CreateNewFile_txt"}}, u"101"},
      {"new folder in its folder", {{u"q", u"folder"}, {u"action", u"CreateFolder"}}, u"101"},
      {"rename", {{u"q", u"#"}, {u"action", u"RecordNameFile"}, {u"p:DescriptionFile", u"renamed"}}, u"101"},
  };

  for (const char16_t* login : {u"Rita", u"Bob"}) {
    for (const Kind& kind : kinds) {
      for (const Action& action : actions) {
        Params params;
        for (const auto& [name, value] : action.params) {
          const bool folderOf = value == u"folder";
          params.emplace_back(name, value == u"#" ? u"Dir.Lib." + ids.at(kind.name)
                                    : folderOf ? (AStr(kind.name) == u"note" ? noteFolder : AStr(u"Dir.Lib"))
                                               : value);
        }
        LogClear();
        AnswerAs(As(login, params), action.session);
        const std::string where = AStrToUtf8(login) + ", " + AStrToUtf8(kind.name) + ", " + action.what;
        EXPECT_EQ(Leak(), "") << where << "\n" << Dump();
        EXPECT_EQ(Contents("outside"), outsideBefore) << where;
        if (kind.refused && params[0].second.starts_with(u"Dir.Lib." + ids.at(kind.name))) {
          EXPECT_TRUE(AnswerMentions("The link leaves the served folder")) << where << "\n" << Dump();
          EXPECT_TRUE(Logged("Refused to " + AStrToUtf8(login) + " on the page Dir.Lib." +
                             AStrToUtf8(ids.at(kind.name)) + ": The link leaves the served folder"))
              << where;
        }
      }
    }
  }

  // The link inside works: its target's text was shown, and the editing login's save went into
  // the sibling through the link (the rename then moved the link, never the sibling).
  Answer(As(u"Rita", {{u"q", u"Dir.Lib." + ids.at(u"inlink")}}));
  EXPECT_TRUE(AnswerMentions("EDITED")) << Dump();
  EXPECT_NE(folder_.Read("lib/sibling.txt").find("EDITED"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.Native("lib/renamed.txt")));
  EXPECT_EQ(folder_.Read("lib/race.txt"), kSecret);  // still the swapped-in link, untouched

  // A file offered earlier and swapped for a link before the copy: the copy to the shared folder
  // and the post to the relay read it beneath the library again and refuse it.
  LogClear();
  for (const int mode : {1, 2}) {
    context().AnswerFiles->Clear();
    context().AnswerFiles->Add(folder_.Path("lib/race.txt"), u"fs/race.txt");
    context().AnswerFiles->Add(folder_.Path("lib/sub/real/note.txt"), u"fs/note.txt");
    base_.TransferAnswerFiles(mode);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("shared/fs/race.txt")));
  EXPECT_TRUE(Logged(": The link leaves the served folder - race.txt"));
  EXPECT_TRUE(Logged(": The link leaves the served folder - sub/real/note.txt"));
  EXPECT_EQ(Leak(), "");
  EXPECT_EQ(Contents("outside"), outsideBefore);

  // The directory read again after the swaps: the sources that now leave are listed, never read,
  // so no word of theirs is in the tree and no search finds them.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"action", u"RereadAgain"}}));
  EXPECT_EQ(Analyser().FindWordId(Utf8ToAStr(kSecretRoutine)), 0);
  EXPECT_EQ(Leak(), "");
}

}  // namespace
