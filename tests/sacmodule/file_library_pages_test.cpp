// The folder and file pages of a file-library directory answered in process: a small tree
// written into a temporary folder is opened as a directory of the served base, and questions go
// in as lines and come out as answer parameters. Covered: the top level, a folder and all files;
// pieces of a long text; an ".ini" saved from the editor; renames of a folder and a file;
// new folders and text files; moves to the previous and next file; downloads; a read-only login;
// names that hold markup; the property table of a row.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "analyser/analyser_init.h"
#include "analyser/analyser_test_helpers.h"
#include "analyser/class_rmt.h"
#include "client/form_client.h"
#include "numbered_lines.h"
#include "runtime/array_strings.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/resources.h"
#include "runtime/value_tree.h"
#include "sac_test_support.h"
#include "sacmodule/file_library.h"
#include "sacmodule/sac_module.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The directory "Lib":
//   a/ a/b/ a/inner.txt a/b/deep.txt long.txt (301 lines) notes.ini (two sections)
//   Film (2001).mkv one.mp3 two.mp3 pic.jpg <b>&.txt
class LibraryPages : public SacTest {
 protected:
  void SetUp() override {
    SacTest::SetUp();
    lib_ = folder_.Native("lib");
    folder_.Write("lib/a/inner.txt", "inner\r\n");
    folder_.Write("lib/a/b/deep.txt", "deep\r\n");
    folder_.Write("lib/long.txt", NumberedLines(301));
    folder_.Write("lib/notes.ini", kIni);
    folder_.Write("lib/Film (2001).mkv", std::string(20, 'v'));
    folder_.Write("lib/one.mp3", std::string(10, 'x'));
    folder_.Write("lib/two.mp3", std::string(12, 'y'));
    folder_.Write("lib/pic.jpg", std::string(30, 'p'));
    folder_.Write("lib/<b>&.txt", "x <b>& y\r\n");
    // The shared folder of the shared-folder sessions: their answer files go there.
    folder_.MakeFolder("shared");
    base_.SharedFolder = folder_.Path("shared");
    SetDirectory(folder_.Path("lib"));
    // The read-only profile of Rita may see the directory.
    ValueTable* table = NewValueTable(kAccessibleColumns);
    for (const auto& [type, name] : {std::pair{u"Module", u"SearchByFilesConfigurations"}, std::pair{u"Dir", u"Lib"}}) {
      ValueTreeRow* row = AppendTableRow(table);
      SetCellByName(row, u"Type", type);
      SetCellByName(row, u"Name", name);
      SetCellByName(row, u"ReadOnly", u"1");
    }
    SaveAccessibleObjects(context(), table, u"Readers");
    DeleteObject1C(table);
  }

  void SetDirectory(const AStr& path) {
    base_.Directories->DeleteAllRows();
    ValueTreeRow* row = AppendTableRow(base_.Directories);
    SetCellByName(row, u"Name", u"Lib");
    SetCellByName(row, u"Path", path);
    base_.FillDirectories();
  }

  // The directory's analyser, read by the first question.
  ClassRMT& Analyser() {
    ClassRMT* analyser =
        GetVariantAnalyser(u"Lib", folder_.Path("settings") + u"/SearchOnFiles/Lib.ini");
    EXPECT_NE(analyser, nullptr);
    return *analyser;
  }
  ValueTreeRow* Tree() {
    ClassRMT& a = Analyser();
    ValueTreeRow* node = a.TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
    return FileTreeOf(node);
  }
  // The Id of the row whose "Description" is the name ("" when there is none).
  std::u16string Id(AStrView description) {
    if (Tree() == nullptr) Open();
    for (const ValueTreeRow* row : *Tree()->rows) {
      if (Analyser().GetFromPropertyStructureString(row, u"Description") == description) {
        return IntToAStr(row->GetL(names::Id));
      }
    }
    ADD_FAILURE() << "no row " << AStrToUtf8(description);
    return u"0";
  }
  void Open() { Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}})); }


  // The names below a folder of the directory on disk, sorted ("/" after a folder).
  std::set<std::string> Disk(const std::string& relative = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(lib_ + (relative.empty() ? "" : "/" + relative))) {
      names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    return names;
  }
  // Everything below the directory, names and contents.
  std::map<std::string, std::string> DiskContents() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(lib_)) {
      const std::string name = std::filesystem::relative(entry.path(), lib_).string();
      files[name] = entry.is_directory() ? "/" : ReadFile(entry.path());
    }
    return files;
  }
  bool HasCommand(const std::string& name) const {
    for (const auto& [key, value] : Pairs()) {
      if (key.rfind("b:", 0) == 0 && value == name) return true;
    }
    return false;
  }
  // The file reference ("pfne") of the answer's download link, decoded; "" when it has none.
  std::string LinkedReference() const {
    for (const auto& [key, value] : Pairs()) {
      const size_t at = value.find("q=loadfile&pfne=");
      if (key.rfind("c:", 0) != 0 || at == std::string::npos) continue;
      const std::string encoded = value.substr(at + 16, value.find('&', at + 16) - at - 16);
      std::string decoded;
      for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
          decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          decoded += encoded[i] == '+' ? ' ' : encoded[i];
        }
      }
      return decoded;
    }
    return "";
  }
  // The number of answer values equal to the text.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& entry : Pairs()) n += entry.second == text ? 1 : 0;
    return n;
  }

  static constexpr char kIni[] = "[Main]\r\nkey=1\r\n[Other]\r\nname=2\r\n";
  std::string lib_;
};

// ---- Tab pictures ----

// Each page names the picture of its kind for its tab, and the program ships that picture.
TEST_F(LibraryPages, EveryPageKindNamesAPictureTheProgramShips) {
  Open();
  const struct {
    std::u16string q;
    const char* img;
  } cases[] = {
      {u"Dir.Lib", "Group"},
      {u"Dir.Lib." + Id(u"a"), "Group"},
      {u"Dir.Lib." + Id(u"long"), "Text"},
      {u"Dir.Lib." + Id(u"notes"), "Text"},
      {u"Dir.Lib." + Id(u"Film (2001)"), "Video"},
      {u"Dir.Lib." + Id(u"one"), "Audio"},
      {u"Dir.Lib." + Id(u"pic"), "Picture"},
      {u"Module.SAC", "Search"},
  };
  std::set<std::string> shipped;
  for (const EmbeddedResource* resource = kEmbeddedResources; resource->name != nullptr; ++resource) {
    shipped.insert(resource->name);
  }
  for (const auto& c : cases) {
    Answer(As(u"Administrator", {{u"q", c.q}}));
    EXPECT_EQ(Value("img"), c.img) << AStrToUtf8(c.q);
    EXPECT_EQ(shipped.count("images/" + std::string(c.img) + ".jpg"), 1u) << c.img;
  }
}

// ---- Folder pages ----

TEST_F(LibraryPages, TopLevelListsItsFoldersAndFilesWithTheCommands) {
  Open();
  EXPECT_EQ(Text(), "Directory - Lib") << Dump();
  EXPECT_EQ(Value("title"), "Lib");
  for (const char* command : {"CreateFolder", "CreateNewFile_txt", "ShowAllFiles", "RereadAgain", "Marked"}) {
    EXPECT_TRUE(HasCommand(command)) << command << "\n" << Dump();
  }
  EXPECT_TRUE(AnswerMentions("Search history"));
  // Folders and files of the top level only.
  EXPECT_TRUE(AnswerMentions(">a</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions(">long</a>"));
  EXPECT_TRUE(AnswerMentions(">Film (2001)</a>"));
  EXPECT_FALSE(AnswerMentions(">deep</a>"));
  EXPECT_FALSE(AnswerMentions(">inner</a>"));
  // A name holding markup shows as written.
  EXPECT_TRUE(AnswerMentions(">&lt;b&gt;&amp;</a>")) << Dump();
  EXPECT_FALSE(AnswerMentions("<b>&"));
}

TEST_F(LibraryPages, FolderShowsItsPathNameFieldAndContents) {
  const std::u16string a = Id(u"a");
  const std::u16string b = Id(u"b");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + b}}));
  EXPECT_EQ(Text(), "") << Dump();
  EXPECT_EQ(Value("title"), "b");
  // The path: a link to the top level, a link to a, and b itself as plain text.
  EXPECT_TRUE(AnswerMentions("q=Dir.Lib\">Lib</a> \\ <a target=\"_blank\" href=\"rb-form.php?q=Dir.Lib." +
                             AStrToUtf8(a) + "\">a</a> \\ b")) << Dump();
  EXPECT_TRUE(AnswerMentions(">deep</a>"));
  EXPECT_FALSE(AnswerMentions(">inner</a>"));
  EXPECT_FALSE(HasCommand("ShowAllFiles"));
  EXPECT_TRUE(HasCommand("CreateFolder"));
  EXPECT_TRUE(AnswerMentions("Change folder name"));
  // An Id naming no row, or no number, gives the top level.
  for (const char16_t* q : {u"Dir.Lib.999", u"Dir.Lib.x", u"Dir.Lib.1.2"}) {
    Answer(As(u"Administrator", {{u"q", q}}));
    EXPECT_EQ(Text(), "Directory - Lib") << AStrToUtf8(q);
  }
}

TEST_F(LibraryPages, AllFilesListsEveryFileWithItsFolderPath) {
  const std::u16string b = Id(u"b");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"action", u"ShowAllFiles"}}));
  EXPECT_EQ(Text(), "") << Dump();
  EXPECT_TRUE(HasCommand("ShowTree"));
  EXPECT_FALSE(HasCommand("ShowAllFiles"));
  EXPECT_FALSE(HasCommand("CreateFolder"));
  EXPECT_TRUE(AnswerMentions(">deep</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions(">inner</a>"));
  const std::u16string a = Id(u"a");
  EXPECT_TRUE(AnswerMentions("q=Dir.Lib." + AStrToUtf8(b) + "\">a/b</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions("q=Dir.Lib." + AStrToUtf8(a) + "\">a</a>")) << Dump();
  // No folder rows: the folders show only as the paths of files (the one "Group" is the tab's
  // picture).
  EXPECT_EQ(Value("img"), "Group");
  EXPECT_EQ(Count("Group"), 1) << Dump();
  // "ShowTree" brings the folder view back.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"action", u"ShowTree"}}));
  EXPECT_EQ(Text(), "Directory - Lib");
}

TEST_F(LibraryPages, SortedTableLargestFirst) {
  Open();
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"sort", u"Length-"}}));
  const std::string dump = Dump();
  // long.txt is the largest file, then the picture; folders (no length) come last.
  const size_t largest = dump.find(">long</a>");
  const size_t picture = dump.find(">pic</a>");
  const size_t folder = dump.find(">a</a>");
  ASSERT_NE(largest, std::string::npos) << dump;
  EXPECT_LT(largest, picture);
  EXPECT_LT(picture, folder);
}

TEST_F(LibraryPages, SearchTextGivesTheSearchPage) {
  Open();
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"p:findstr", u"line"}}));
  EXPECT_EQ(Text(), "Lib - Search - line (301)") << Dump();
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"action", u"Close"}}));
  EXPECT_EQ(Text(), "Directory - Lib") << Dump();
}

TEST_F(LibraryPages, DirectoryPathWrittenWithATrailingSlashStillFindsItsTree) {
  SetDirectory(folder_.Path("lib") + u"/");
  Open();
  EXPECT_EQ(Text(), "Directory - Lib") << Dump();
}

// ---- Changes from the folder page ----

TEST_F(LibraryPages, FolderRenamedOnlyToAFreeName) {
  const std::u16string a = Id(u"a");
  folder_.MakeFolder("lib/taken");
  Answer(As(u"Administrator",
            {{u"q", u"Dir.Lib." + a}, {u"action", u"RecordNameFolder"}, {u"p:DescriptionFolder", u"taken"}}));
  EXPECT_EQ(Errors(), "Such a folder already exists - taken|") << Dump();
  EXPECT_TRUE(folder_.Exists("lib/a/b/deep.txt"));

  Answer(As(u"Administrator",
            {{u"q", u"Dir.Lib." + a}, {u"action", u"RecordNameFolder"}, {u"p:DescriptionFolder", u"renamed"}}));
  EXPECT_EQ(Errors(), "") << Dump();
  EXPECT_EQ(Value("title"), "renamed");
  EXPECT_TRUE(folder_.Exists("lib/renamed/b/deep.txt"));
  EXPECT_FALSE(folder_.Exists("lib/a"));
  // The files inside follow the folder.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + Id(u"deep")}}));
  EXPECT_TRUE(AnswerMentions("deep")) << Dump();
  EXPECT_TRUE(AnswerMentions(">renamed</a>")) << Dump();
}

TEST_F(LibraryPages, NewFoldersAndTextFilesTakeTheMomentsNames) {
  const std::u16string a = Id(u"a");
  const std::string day = AStrToUtf8(FormatYMDHMSFileName(CurrentDate()).substr(0, 10));
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + a}, {u"action", u"CreateNewFile_txt"}}));
  EXPECT_EQ(Errors(), "") << Dump();
  EXPECT_TRUE(AnswerMentions(">" + day + "</a>")) << Dump();  // listed at once
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + a}, {u"action", u"CreateNewFile_txt"}}));
  EXPECT_EQ(Errors(), "") << Dump();
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"action", u"CreateFolder"}}));
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"action", u"CreateFolder"}}));
  EXPECT_EQ(Errors(), "") << Dump();

  int files = 0;
  for (const std::string& name : Disk("a")) {
    if (name.rfind(day, 0) == 0) {
      EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".txt") << name;
      EXPECT_EQ(folder_.Read("lib/a/" + name), "\xEF\xBB\xBF\r\n");
      ++files;
    }
  }
  EXPECT_EQ(files, 2);
  int folders = 0;
  for (const std::string& name : Disk()) folders += name.rfind(day, 0) == 0 && name.back() == '/' ? 1 : 0;
  EXPECT_EQ(folders, 2);
  EXPECT_TRUE(folder_.Exists("lib/a/" + day + ".txt"));
  EXPECT_TRUE(folder_.Exists("lib/" + day));
  for (const std::string& name : Disk("a")) {
    if (name.rfind(day, 0) == 0 && name != day + ".txt") {
      EXPECT_EQ(name.size(), day.size() + 3 + 4) << name;  // the second: + "-hh"
    }
  }
  // A new text has no text read yet: its page offers only its properties.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + Id(Utf8ToAStr(day))}}));
  EXPECT_TRUE(AnswerMentions("Properties")) << Dump();
  EXPECT_FALSE(AnswerMentions("Design"));
  EXPECT_FALSE(AnswerMentions("<pre>"));
}

TEST_F(LibraryPages, ReadOnlyLoginChangesNothingOnDisk) {
  const std::u16string a = Id(u"a");
  const std::u16string notes = Id(u"notes");
  const std::u16string film = Id(u"Film (2001)");
  const auto before = DiskContents();
  const std::vector<Params> questions = {
      {{u"q", u"Dir.Lib." + a}, {u"action", u"RecordNameFolder"}, {u"p:DescriptionFolder", u"x"}},
      {{u"q", u"Dir.Lib." + a}, {u"action", u"CreateFolder"}},
      {{u"q", u"Dir.Lib"}, {u"action", u"CreateNewFile_txt"}},
      {{u"q", u"Dir.Lib." + film}, {u"action", u"RecordNameFile"}, {u"p:DescriptionFile", u"y"}},
      {{u"q", u"Dir.Lib." + notes},
       {u"action", u"RecordContentsFile"},
       {u"page", u"Design"},
       {u"p:ContentFileToEdit", u"changed"}},
      {{u"q", u"Dir.Lib"}, {u"action", u"RereadAgain"}},
  };
  for (const Params& question : questions) {
    Answer(As(u"Rita", question));
    EXPECT_EQ(Errors(), "") << Dump();
    EXPECT_FALSE(HasCommand("CreateFolder"));
    EXPECT_FALSE(AnswerMentions("Change folder name"));
    EXPECT_FALSE(AnswerMentions("Change file name"));
  }
  EXPECT_EQ(DiskContents(), before);
  // Viewing and moving stay.
  Answer(As(u"Rita", {{u"q", u"Dir.Lib." + notes}}));
  EXPECT_EQ(Text(), "notes") << Dump();
  EXPECT_TRUE(HasCommand("ShowNextFile"));
}

// ---- File pages ----

TEST_F(LibraryPages, LongTextShowsInTwoPieces) {
  const std::u16string id = Id(u"long");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"page", u"Content_2"}}));
  EXPECT_EQ(Text(), "long - Term 2") << Dump();
  EXPECT_TRUE(AnswerMentions("Term 1"));
  EXPECT_TRUE(AnswerMentions("line 301")) << Dump();
  EXPECT_FALSE(AnswerMentions("line 300\n"));
  EXPECT_FALSE(AnswerMentions("Design"));
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"page", u"Content_1"}}));
  EXPECT_EQ(Text(), "long - Term 1") << Dump();
  EXPECT_TRUE(AnswerMentions("line 300")) << Dump();
  EXPECT_FALSE(AnswerMentions("line 301"));
}

TEST_F(LibraryPages, TextWithMarkupShowsAsWrittenAndFoundTextIsMarked) {
  const std::u16string id = Id(u"<b>&");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"p:findstr", u"<b>"}}));
  EXPECT_TRUE(AnswerMentions("x <cd1cy>&lt;b&gt;</span>&amp; y")) << Dump();
  EXPECT_TRUE(AnswerMentions("\\ &lt;b&gt;&amp;.txt")) << Dump();
  EXPECT_FALSE(AnswerMentions("x <b>&"));
}

TEST_F(LibraryPages, IniSavedFromTheEditorKeepsItsHeaders) {
  const std::u16string id = Id(u"notes");
  // Its sections are parts of one text: shown whole, with their headers, on one page.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}}));
  EXPECT_TRUE(AnswerMentions("<pre>[<b>Main</b>]<CRLF>key=1<CRLF>[<b>Other</b>]<CRLF>name=2")) << Dump();
  EXPECT_FALSE(AnswerMentions("Term 2"));
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"page", u"Design"}}));
  EXPECT_TRUE(HasCommand("RecordContentsFile")) << Dump();
  EXPECT_TRUE(AnswerMentions("[Main]<CRLF>key=1<CRLF>[Other]<CRLF>name=2")) << Dump();

  // Saved unchanged (a browser posts CR LF): nothing is written.
  const auto moment = std::filesystem::last_write_time(lib_ + "/notes.ini");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id},
                               {u"action", u"RecordContentsFile"},
                               {u"page", u"Design"},
                               {u"p:ContentFileToEdit", u"[Main]\r\nkey=1\r\n[Other]\r\nname=2\r\n"}}));
  EXPECT_EQ(Errors(), "") << Dump();
  EXPECT_EQ(folder_.Read("lib/notes.ini"), kIni);
  EXPECT_EQ(std::filesystem::last_write_time(lib_ + "/notes.ini"), moment);

  // Posted to a new tab, as every question here is: the posted text is what is saved.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id},
                               {u"action", u"RecordContentsFile"},
                               {u"page", u"Design"},
                               {u"p:ContentFileToEdit", u"[Main]\nkey=7\n[Other]\nname=2\n"}}));
  EXPECT_EQ(Errors(), "") << Dump();
  EXPECT_EQ(folder_.Read("lib/notes.ini"), "\xEF\xBB\xBF[Main]\r\nkey=7\r\n[Other]\r\nname=2\r\n");
  EXPECT_TRUE(AnswerMentions("key=7")) << Dump();
}

TEST_F(LibraryPages, FileRenamedKeepingItsExtensionAndRefusedNamesChangeNothing) {
  const std::u16string id = Id(u"Film (2001)");
  const auto before = DiskContents();
  const std::u16string refused[] = {u"..", u"x/y", u"x\\y", u"x:y", u"", std::u16string(u"a\0b", 3)};
  for (const std::u16string& name : refused) {
    Answer(As(u"Administrator",
              {{u"q", u"Dir.Lib." + id}, {u"action", u"RecordNameFile"}, {u"p:DescriptionFile", name}}));
    EXPECT_NE(Errors(), "") << AStrToUtf8(name) << "\n" << Dump();
    EXPECT_EQ(DiskContents(), before) << AStrToUtf8(name);
  }
  folder_.Write("lib/taken.mkv", "t");
  Answer(As(u"Administrator",
            {{u"q", u"Dir.Lib." + id}, {u"action", u"RecordNameFile"}, {u"p:DescriptionFile", u"taken"}}));
  EXPECT_EQ(Errors(), "Such a file already exists - taken.mkv|") << Dump();
  EXPECT_EQ(folder_.Read("lib/taken.mkv"), "t");

  Answer(As(u"Administrator",
            {{u"q", u"Dir.Lib." + id}, {u"action", u"RecordNameFile"}, {u"p:DescriptionFile", u"Other (1999)"}}));
  EXPECT_EQ(Errors(), "") << Dump();
  EXPECT_EQ(Text(), "Other (1999)");
  EXPECT_TRUE(folder_.Exists("lib/Other (1999).mkv"));
  EXPECT_FALSE(folder_.Exists("lib/Film (2001).mkv"));
  // A later page of the same row reads the new name.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}}));
  EXPECT_EQ(Text(), "Other (1999)") << Dump();
}

TEST_F(LibraryPages, NextAndPreviousWrapAroundFilesOfTheSameExtension) {
  const std::u16string one = Id(u"one");
  const std::u16string two = Id(u"two");
  ASSERT_LT(std::stoi(AStrToUtf8(one)), std::stoi(AStrToUtf8(two)));
  const struct {
    std::u16string from;
    const char16_t* action;
    std::u16string to;
  } cases[] = {
      {one, u"ShowNextFile", two},
      {two, u"ShowNextFile", one},  // past the highest Id back to the first
      {one, u"ShowPrevFile", two},  // before the first to the highest
      {two, u"ShowPrevFile", one},
  };
  for (const auto& c : cases) {
    Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + c.from}, {u"action", c.action}}));
    EXPECT_EQ(Value("go"), "rb-form.php?q=Dir.Lib." + AStrToUtf8(c.to)) << Dump();
    EXPECT_EQ(Value("q"), "Dir.Lib." + AStrToUtf8(c.to));
  }
  // The only picture has no neighbour: the link stays on it.
  const std::u16string pic = Id(u"pic");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + pic}, {u"action", u"ShowNextRandom"}}));
  EXPECT_EQ(Value("go"), "rb-form.php?q=Dir.Lib." + AStrToUtf8(pic));
}

TEST_F(LibraryPages, AudioAndPictureArePlayedAndOfferedForDownload) {
  const std::u16string one = Id(u"one");
  const std::u16string two = Id(u"two");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + one}}));
  // A shared-folder session gets the file by its name on the site.
  EXPECT_TRUE(AnswerMentions("fs/1-" + AStrToUtf8(one) + ".mp3")) << Dump();
  EXPECT_TRUE(AnswerMentions("rb-form.php?q=Dir.Lib." + AStrToUtf8(two))) << Dump();  // the player's next
  EXPECT_TRUE(AnswerMentions("Download"));
}

TEST_F(LibraryPages, DownloadForARelaySessionPostsTheFileBeforeOfferingIt) {
  TestRelay relay;
  ConnectRelay(relay);
  relay.ClearRequests();
  const auto posts = [&relay] {
    size_t count = 0;
    for (const RecordedRequest& request : relay.Requests()) count += request.method == "POST" ? 1 : 0;
    return count;
  };
  const std::u16string id = Id(u"long");
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), u"1234567");
  EXPECT_EQ(Text(), "long.txt") << Dump();
  EXPECT_EQ(Value("title"), "Download file");
  EXPECT_TRUE(AnswerMentions("q=loadfile&pfne=fs%2F1-" + AStrToUtf8(id) + ".txt&fne=long.txt")) << Dump();
  // On the site when the link is offered, and not posted a second time after the answer.
  EXPECT_EQ(relay.File("fs/1-" + AStrToUtf8(id) + ".txt").value_or("<none>"), folder_.Read("lib/long.txt"));
  EXPECT_EQ(context().AnswerFiles->Count(), 0) << Dump();
  EXPECT_EQ(posts(), 1u);
  // Unchanged, it is not posted again when the page is asked again.
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), u"1234567");
  EXPECT_TRUE(AnswerMentions("q=loadfile&pfne=fs%2F1-" + AStrToUtf8(id) + ".txt&fne=long.txt")) << Dump();
  EXPECT_EQ(posts(), 1u);
}

TEST_F(LibraryPages, RelaySessionOffersFilesBelowTheLimitOnly) {
  const std::u16string one = Id(u"one");  // 10 bytes
  const std::u16string two = Id(u"two");  // 12 bytes
  context().MaxSizeDownloadFile = 12;
  TestRelay relay;
  ConnectRelay(relay);
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + two}}), u"1234567");
  EXPECT_TRUE(AnswerMentions("Download the file in parts")) << Dump();
  EXPECT_FALSE(AnswerMentions("fs/1-" + AStrToUtf8(two) + ".mp3"));
  EXPECT_EQ(context().AnswerFiles->Count(), 0);
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + two}, {u"view", u"LoadFileParts"}}), u"1234567");
  EXPECT_EQ(Value("title"), "Download the file in parts") << Dump();
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + one}}), u"1234567");
  EXPECT_TRUE(AnswerMentions("fs/1-" + AStrToUtf8(one) + ".mp3")) << Dump();
  EXPECT_FALSE(AnswerMentions("Download the file in parts"));
  // A local session knows no such limit.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + two}}));
  EXPECT_TRUE(AnswerMentions("fs/1-" + AStrToUtf8(two) + ".mp3")) << Dump();
}

// The peak memory of the process so far, in bytes.
int64_t PeakMemory() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_maxrss) * 1024;
}

// A file listed small by the walk and swapped for a huge one before it is asked for: each road
// stops at its own limit whatever the listing said, sends nothing, leaves no file, logs once and
// tells the user which limit the file met; no memory is spent on the file.
TEST_F(LibraryPages, AFileSwappedForABiggerOneAfterTheWalkStopsAtTheRoadsLimit) {
  folder_.Write("lib/swap.bin", std::string(1024, 's'));
  const std::u16string id = Id(u"swap");
  const std::string reference = "fs/1-" + AStrToUtf8(id) + ".bin";
  TestRelay relay;
  ConnectRelay(relay);
  const struct {
    const char16_t* session;
    int64_t size;        // of the sparse file swapped in
    std::string limit;   // as the page names it
  } roads[] = {
      {u"1234567", int64_t(3) << 29, "(more than 31457280 bytes)"},  // the relay: 1.5 GiB
      {u"101", int64_t(103) << 27, "(more than 10000000000 bytes)"},  // the shared folder: 10.3 GiB
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(AStrToUtf8(road.session));
    std::filesystem::remove(lib_ + "/swap.bin");
    const int fd = open((lib_ + "/swap.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, road.size), 0);
    close(fd);
    LogClear();
    const int64_t before = PeakMemory();
    AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), road.session);
    EXPECT_LT(PeakMemory() - before, int64_t(64) << 20);
    EXPECT_EQ(LinkedReference(), "") << Dump();
    EXPECT_TRUE(AnswerMentions("The file is not offered for download - The file is too large - swap.bin " +
                               road.limit))
        << Dump();
    EXPECT_FALSE(relay.File(reference).has_value());
    EXPECT_FALSE(std::filesystem::exists(folder_.Native("shared/fs")) &&
                 !std::filesystem::is_empty(folder_.Native("shared/fs")));
    int logged = 0;
    for (int64_t i = 0; i < LogCount(); ++i) logged += AStrToUtf8(LogLine(i)).find("too large") != std::string::npos;
    EXPECT_EQ(logged, 1);
  }
}

// ---- Offered copies: their reasons, the files written over while copied, the copy cache ----

// A download asked after the listing, of a file since deleted or replaced by a folder, is refused
// on each road with a reason that names the file by its path in the library; no answer value
// names a path of the server, and the log keeps the whole path.
TEST_F(LibraryPages, AFileGoneAfterTheListingIsNamedByItsPathInTheLibrary) {
  const std::u16string id = Id(u"deep");
  TestRelay relay;
  ConnectRelay(relay);
  const std::string refused = "The file is not offered for download - ";
  const struct {
    const char* change;
    const char16_t* session;
    std::string expected;
  } cases[] = {
      {"deleted", u"1234567", refused + "File not found - a/b/deep.txt"},
      {"replaced by a folder", u"1234567", refused + "File not found - a/b/deep.txt"},
      {"deleted", u"101", refused + "Cannot open file \"a/b/deep.txt\". No such file or directory"},
      {"replaced by a folder", u"101", refused + "Not a file - a/b/deep.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.change) + ", session " + AStrToUtf8(c.session));
    std::filesystem::remove_all(lib_ + "/a/b/deep.txt");
    if (std::string(c.change) == "replaced by a folder") folder_.MakeFolder("lib/a/b/deep.txt");
    LogClear();
    AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), c.session);
    EXPECT_EQ(LinkedReference(), "") << Dump();
    EXPECT_TRUE(AnswerMentions(c.expected)) << Dump();
    for (const auto& [key, value] : Pairs()) {
      EXPECT_EQ(value.find(folder_.Native()), std::string::npos) << key << " = " << value;
    }
    EXPECT_EQ(Text().find(folder_.Native()), std::string::npos);
    bool logged = false;
    for (int64_t i = 0; i < LogCount(); ++i) logged |= AStrToUtf8(LogLine(i)).find(lib_ + "/a/b/deep.txt") != std::string::npos;
    EXPECT_TRUE(logged);
  }
  EXPECT_FALSE(relay.File("fs/1-" + AStrToUtf8(id) + ".txt").has_value());
}

// A copy into a shared folder that has no space left names the cause and offers no link; the
// folder keeps no part of the file. The full disk is the copy's own descriptor put onto /dev/full.
TEST_F(LibraryPages, ACopyIntoAFullSharedFolderNamesTheCause) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const std::u16string id = Id(u"inner");
  const AStr shared = folder_.Path("shared");
  SetBeneathOpenObserver([&](int fd, const AStr& root, AStrView) {
    if (root == shared && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) dup2(full, fd);
  });
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), u"101");
  SetBeneathOpenObserver(nullptr);
  close(full);
  EXPECT_EQ(LinkedReference(), "") << Dump();
  EXPECT_TRUE(AnswerMentions("The file is not offered for download - Cannot write file - fs/1-" + AStrToUtf8(id) +
                             ".txt. No space left on device"))
      << Dump();
  for (const auto& [key, value] : Pairs()) EXPECT_EQ(value.find(folder_.Native()), std::string::npos) << value;
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Native("shared/fs")));
}

// A file written over in place while the shared folder's copy of it is made, its size and times
// then put back as they were, fails the copy: no link is offered and no copy is left. The copy's
// descriptor is put onto a pipe, so the writer acts while the copy waits in its first write.
TEST_F(LibraryPages, AFileWrittenOverWhileCopiedWithItsTimesPutBackIsNotOffered) {
  const std::string content(3 * kFilePieceBytes + 5, 'o');
  folder_.Write("lib/big.bin", content);
  const std::u16string id = Id(u"big");
  const AStr shared = folder_.Path("shared");
  std::thread writer;
  SetBeneathOpenObserver([&](int fd, const AStr& root, AStrView) {
    if (root != shared || (fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY) return;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    dup2(ends[1], fd);
    close(ends[1]);
    writer = std::thread([this, drain = ends[0], size = content.size()] {
      char buffer[65536];
      if (read(drain, buffer, 1) == 1) {
        const int file = open((lib_ + "/big.bin").c_str(), O_WRONLY);
        struct stat before {};
        fstat(file, &before);
        const ssize_t written = pwrite(file, "NEW", 3, static_cast<off_t>(size - 3));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        futimens(file, times);
        close(file);
        EXPECT_EQ(written, 3);
      }
      while (read(drain, buffer, sizeof buffer) > 0) {
      }
      close(drain);
    });
  });
  AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), u"101");
  SetBeneathOpenObserver(nullptr);
  if (writer.joinable()) writer.join();
  EXPECT_EQ(LinkedReference(), "") << Dump();
  EXPECT_TRUE(AnswerMentions("The file is not offered for download - The file changed while it was read - big.bin"))
      << Dump();
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Native("shared/fs")));
  struct stat info {};
  ASSERT_EQ(stat((lib_ + "/big.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, static_cast<off_t>(content.size()));  // the size as it was: only the change time tells
}

// A copy made for a road is made again when its file is written over in place with its size and
// times put back: the cache of copies knows the file by what the writer cannot put back. A copy
// on one road is no copy on the other.
TEST_F(LibraryPages, ACopyIsMadeAgainWhenItsFileIsWrittenOverWithItsTimesPutBack) {
  const std::u16string id = Id(u"inner");
  const std::string reference = "fs/1-" + AStrToUtf8(id) + ".txt";
  const std::string inner = lib_ + "/a/inner.txt";
  TestRelay relay;
  ConnectRelay(relay);
  const auto copies = [&] {
    std::string onRoads;
    for (const char16_t* session : {u"101", u"1234567"}) {
      AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), session);
      EXPECT_EQ(LinkedReference(), reference) << Dump();
    }
    return folder_.Read("shared/" + reference) + "|" + relay.File(reference).value_or("<none>");
  };
  folder_.Write("lib/a/inner.txt", "first\r\n");
  EXPECT_EQ(copies(), "first\r\n|first\r\n");
  struct stat before {};
  ASSERT_EQ(stat(inner.c_str(), &before), 0);
  folder_.Write("lib/a/inner.txt", "again\r\n");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, inner.c_str(), times, 0), 0);
  EXPECT_EQ(copies(), "again\r\n|again\r\n");
}

// A file without an extension is offered, copied and shown under its own name, and a name that
// ends in a dot keeps it.
TEST_F(LibraryPages, AFileWithoutAnExtensionKeepsItsOwnName) {
  folder_.Write("lib/README", "read me\n");
  folder_.Write("lib/--help", "help\n");
  folder_.Write("lib/ends with dot.", "dot\n");
  const struct {
    const char16_t* description;
    std::string name;
  } files[] = {{u"README", "README"}, {u"--help", "--help"}, {u"ends with dot", "ends with dot."}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::u16string id = Id(file.description);
    AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), u"101");
    EXPECT_TRUE(AnswerMentions("&fne=" + AStrToUtf8(UrlEncodeValue(Utf8ToAStr(file.name))))) << Dump();
    EXPECT_EQ(Text(), file.name);
    const std::string reference = LinkedReference();
    EXPECT_EQ(reference, "fs/1-" + AStrToUtf8(id));
    EXPECT_EQ(folder_.Read("shared/" + reference), folder_.Read("lib/" + file.name));
    // The path the page shows ends with the name itself.
    AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}}), u"101");
    EXPECT_TRUE(AnswerMentions(" \\ " + file.name)) << Dump();
    EXPECT_FALSE(AnswerMentions(" \\ " + file.name + ".")) << Dump();
  }
}

TEST_F(LibraryPages, PropertiesPageLinksTheLocalFileAndFolder) {
  const std::u16string id = Id(u"deep");
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"page", u"Properties"}}));
  EXPECT_TRUE(AnswerMentions("Additionally:")) << Dump();
  EXPECT_TRUE(AnswerMentions("<a href=\"file://" + lib_ + "/a/b/deep.txt\" target=\"_blank\">" + lib_ +
                             "/a/b/deep.txt</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions("<a href=\"file://" + lib_ + "/a/b\" target=\"_blank\">")) << Dump();
  // The property table: the extension and size, not the name.
  EXPECT_TRUE(AnswerMentions("Extension")) << Dump();
}

TEST_F(LibraryPages, OutsideLinksOnlyWithAnAddressSet) {
  Open();
  EXPECT_FALSE(AnswerMentions("kp_query")) << Dump();
  SetGeneralParameter(context(), u"FilmDescriptionAddress", u"https://films.example/index.php", u"String", u"1");
  SetGeneralParameter(context(), u"FilmDescriptionName", u"Films", u"String", u"1");
  Open();
  EXPECT_TRUE(AnswerMentions("https://films.example/index.php?first=yes&amp;year=2001&amp;kp_query=Film")) << Dump();
  EXPECT_FALSE(AnswerMentions("search.example"));
  SetGeneralParameter(context(), u"WebSearchAddress", u"https://search.example/?text=", u"String", u"1");
  SetGeneralParameter(context(), u"WebSearchName", u"Search", u"String", u"1");
  Open();
  EXPECT_TRUE(AnswerMentions("<a href=\"https://search.example/?text=one\" target=\"_blank\">Search</a>")) << Dump();
  // The file page shows the link among its properties.
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + Id(u"two")}, {u"page", u"Properties"}}));
  EXPECT_TRUE(AnswerMentions("https://search.example/?text=two")) << Dump();
}

// ---- The property table of a row ----

class PropertyRows : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    module.Analyser = analyser.get();
    table = NewValueTable(u"Name,StructureProperties");
    row = table->AddRow(-1);
    analyser->SetPropertyText(row, u"Description", u"<b>&");
    analyser->SetPropertyText(row, u"Extension", u"t;x");
    row->SetPropertyNumber(u"Length", 1234);
    row->SetPropertyMoment(u"Changed", StrToMoment(u"2026-05-04 13:07:55"));
    ValueTable* inner = NewValueTable(u"A");
    inner->AddRow(-1);
    row->SetPropertyTable(u"TablePropertiesAttributes", inner);
  }
  void TearDown() override {
    analyser->FreeRowWordArrays(table);
    DeleteObject1C(table);
  }
  std::vector<std::string> Rows(AStrView include, AStrView exclude) {
    ValueTable* result = module.PropertyTable(row, include, exclude);
    std::vector<std::string> rows;
    for (const ValueTreeRow* r : *result->rows) {
      AStr value = r->GetSByName(u"Value");
      const Type64 cell = r->GetLByName(u"Value");
      if (const auto* lines = IsObjectValue(cell) ? static_cast<const ArrayStrings*>(Type64ToObject(cell)) : nullptr;
          lines != nullptr && lines->kind == KindArrayStrings) {
        value = StrConcatArrayStrings(lines, u"|");
      }
      rows.push_back(AStrToUtf8(r->GetSByName(u"Property") + u"=" + value));
    }
    DeleteObject1C(result);
    return rows;
  }

  std::unique_ptr<ClassRMT> analyser;
  TSearchByFilesConfigurationsModule module;
  ValueTable* table = nullptr;
  ValueTreeRow* row = nullptr;
};

TEST_F(PropertyRows, KeysInOrderTablesLeftOutTextsEscaped) {
  const std::string length = AStrToUtf8(FormatIntGrouped(1234));
  EXPECT_EQ(Rows(u"", u""), (std::vector<std::string>{"Description=&lt;b&gt;&amp;", "Extension=t;x",
                                                      "Length=" + length, "Changed=2026-05-04 13:07:55"}));
  EXPECT_EQ(Rows(u"Length,Extension", u"Length"), (std::vector<std::string>{"Extension=t;x", "Length=" + length}));
  EXPECT_EQ(Rows(u"", u"Description,Changed"), (std::vector<std::string>{"Extension=t;x", "Length=" + length}));
  // Lines naming a configuration object become links under the keys that link them.
  InitAnalyser(*analyser, false);
  analyser->InitPredefinedWords();
  module.LinkPrefix = u"SAC.VS1.";
  analyser->SetPropertyText(row, u"Type", u"Catalog.Goods\n<x>");
  analyser->SetPropertyText(row, u"Comment", u"Catalog.Goods");
  EXPECT_EQ(Rows(u"Type,Comment", u""),
            (std::vector<std::string>{"Type=<a[SAC.VS1.Catalog.Goods]>Catalog.Goods</a>|&lt;x&gt;",
                                      "Comment=Catalog.Goods"}));
  // A row of a table without properties gives the two columns and no rows.
  ValueTable* bare = NewValueTable(u"Name");
  ValueTable* result = module.PropertyTable(bare->AddRow(-1), u"", u"");
  EXPECT_EQ(result->ColumnCount(), 2);
  EXPECT_EQ(result->RowCount(), 0);
  DeleteObject1C(result);
  DeleteObject1C(bare);
}

}  // namespace

namespace {

// The file rows whose "Description" is the text, with their Ids.
std::vector<const ValueTreeRow*> RowsNamed(ClassRMT& analyser, const ValueTreeRow* tree, AStrView description) {
  std::vector<const ValueTreeRow*> rows;
  for (const ValueTreeRow* row : *tree->rows) {
    if (analyser.GetFromPropertyStructureString(row, u"Description") == description) rows.push_back(row);
  }
  return rows;
}

}  // namespace

// Names the file system allows and the program may not carry: each file is either downloaded
// byte-equal under its own name through the shared folder, or listed without a link (and
// offered nothing); a link to a folder inside is a folder.
TEST_F(LibraryPages, OddNamesAreDownloadedByteEqualOrListedWithoutALink) {
  folder_.MakeFolder("shared");
  base_.SharedFolder = folder_.Path("shared");
  const struct {
    std::string disk;         // the name on disk, below the directory
    const char16_t* row;      // the row's "Description" ("" when the name is no text)
    bool served;
  } cases[] = {
      {"back\\slash.txt", u"back\\slash", true},
      {"trailing dot.", u"trailing dot", true},
      {"two..dots.txt", u"two..dots", true},
      {"bad\xff.txt", u"", false},
      {"carriage\rreturn.txt", u"", false},
      {"line\nfeed.txt", u"", false},
      {"folder\nwith feed/in.txt", u"", false},
      {"pipe.txt", u"pipe", false},
  };
  for (const auto& c : cases) {
    if (c.disk == "pipe.txt") {
      ASSERT_EQ(mkfifo((lib_ + "/" + c.disk).c_str(), 0600), 0);
    } else {
      folder_.Write("lib/" + c.disk, "content of " + c.disk);
    }
  }
  ASSERT_EQ(symlink("a", (lib_ + "/in-dir").c_str()), 0);
  LogClear();
  Answer(As(u"Administrator", {{u"q", u"Dir.Lib"}, {u"view", u"ShowAllFiles"}}));
  ClassRMT& a = Analyser();
  const ValueTreeRow* tree = Tree();
  ASSERT_NE(tree, nullptr);
  const std::string page = Dump();

  int unserved = 0;
  for (const ValueTreeRow* row : *tree->rows) {
    if (!a.GetFromPropertyStructureString(row, u"NotServed").empty()) {
      ++unserved;
      const std::string id = std::to_string(row->GetL(names::Id));
      EXPECT_EQ(page.find("q=Dir.Lib." + id + "\""), std::string::npos) << id << "\n" << page;
      // The file page offers nothing for it either.
      Answer(As(u"Administrator", {{u"q", u"Dir.Lib." + Utf8ToAStr(id)}, {u"view", u"LoadFile"}}));
      EXPECT_EQ(context().AnswerFiles->Count(), 0) << id;
    }
  }
  EXPECT_EQ(unserved, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disk);
    if (!c.served) {
      if (*c.row != u'\0') {
        EXPECT_NE(RowsNamed(a, tree, c.row).size(), 0u);
      }
      continue;
    }
    const std::vector<const ValueTreeRow*> rows = RowsNamed(a, tree, c.row);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(a.GetFromPropertyStructureString(rows[0], u"NotServed"), u"");
    const AStr id = IntToAStr(rows[0]->GetL(names::Id));
    EXPECT_NE(page.find("q=Dir.Lib." + AStrToUtf8(id) + "\""), std::string::npos) << page;
    AnswerAs(As(u"Administrator", {{u"q", u"Dir.Lib." + id}, {u"view", u"LoadFile"}}), u"101");
    const std::string reference = LinkedReference();
    ASSERT_NE(reference, "") << Dump();
    EXPECT_EQ(folder_.Read("shared/" + reference), "content of " + c.disk) << reference;
  }
  // The link to the folder inside is a folder holding the folder's file.
  const std::vector<const ValueTreeRow*> linked = RowsNamed(a, tree, u"in-dir");
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0]->GetL(names::IsDirectory), 1);
  bool inside = false;
  for (const ValueTreeRow* row : RowsNamed(a, tree, u"inner")) inside = inside || row->GetL(names::IdParent) == linked[0]->GetL(names::Id);
  EXPECT_TRUE(inside);
}

// A tree deeper than the depth bound is read to the bound; the top page and the log say that the
// deeper folders were left out.
TEST_F(LibraryPages, ATreeDeeperThanTheBoundIsReadToItAndThePageSaysSo) {
  std::string deep;
  for (int level = 1; level <= kDefaultWalkDepth + 2; ++level) deep += "d/";
  folder_.Write("lib/" + deep + "below.txt", "below\r\n");
  folder_.Write("lib/" + deep.substr(0, 2 * kDefaultWalkDepth) + "kept.txt", "kept\r\n");
  LogClear();
  Open();
  EXPECT_TRUE(AnswerMentions("Folders deeper than 256 levels are left out - 1")) << Dump();
  bool logged = false;
  for (int64_t i = 0; i < LogCount(); ++i) {
    logged = logged || AStrToUtf8(LogLine(i)).find("Folders deeper than 256 levels left out - 1") != std::string::npos;
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(RowsNamed(Analyser(), Tree(), u"kept").size(), 1u);
  EXPECT_EQ(RowsNamed(Analyser(), Tree(), u"below").size(), 0u);
}
