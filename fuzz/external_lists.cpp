// Fuzz target: the lists that name external modules and files. The first line of the input is
// the file-name filter (masks, then "!" and excluded names); the rest is a ".lst" file. A folder
// of a few modules and files in the process's temporary folder (the program folder as well, so
// the unpack work folder lies there too) is listed through the filter as the modules catalogue
// and as the external files catalogue, and the ".lst" file as the modules catalogue.
//
// A link inside the folder leads to a folder beside it, which no listing enters. A folder listing
// names only entries inside the folder, none excluded; the external files tree lists only those
// entries, below folder rows it made. The ".lst" file gives its lines as written ("\" read as "/"). Of those lines the safe relative paths are read as
// modules of the folder: a row each, every row's file inside the folder. The runs share one
// analyser; each run frees the collections it made.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "words/predefined_words.h"

using namespace kovra;

namespace {

// The files laid into the folder (relative path, text).
const std::pair<const char*, const char*> kFiles[] = {
    {"First.epf", "not even a container"},
    {"Second.erf", "{1,{0}}"},
    {"Unit.cpp", "#include \"Unit.h\"\r\nint TUnit::Run(int x)\r\n{\r\n  return x + 1;\r\n}\r\n"},
    {"Unit.h", "class TUnit {\r\nprivate:\r\n  int state;\r\npublic:\r\n  int Run(int x);\r\n};\r\n"},
    {"notes.txt", "Some notes\r\n[not a section]\r\n"},
    {"data.xml", "<a><b>text</b></a>\r\n"},
    {"sub/Deep.cpp", "void Deep()\r\n{\r\n}\r\n"},
    {"sub/settings.ini", "[Main]\r\nkey=1\r\n"},
    {"sub/inner/Plain", "no extension"},
};

struct Layout {
  AStr folder;  // the catalogue folder, without a trailing "/"
  AStr list;    // the ".lst" file
};

const Layout& KeptLayout() {
  return fuzz::KeptState([] {
    const AStr temp = fuzz::KeptTempFolder();
    ProgramDir = temp + u"/";
    auto* layout = new Layout{JoinPath(temp, u"ext"), JoinPath(temp, u"list.lst")};
    for (const auto& [name, text] : kFiles) {
      const AStr path = JoinPath(layout->folder, Utf8ToAStr(name));
      EnsureDirectory(ExtractFolder(path));
      fuzz::Check(fuzz::WriteWholeFile(PathToNative(path), text), "a file of the folder is written");
    }
    // A folder beside the catalogue, and a link to it inside: a listing must not go through it.
    EnsureDirectory(JoinPath(temp, u"outside"));
    fuzz::Check(fuzz::WriteWholeFile(PathToNative(JoinPath(temp, u"outside/Secret.cpp")), "int secret;\r\n"),
                "the outside file is written");
    fuzz::Check(symlink("../outside", PathToNative(JoinPath(layout->folder, u"Linked")).c_str()) == 0,
                "the link is made");
    return layout;
  });
}

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* analyser = new ClassRMT;
    InitAnalyser(*analyser, false);
    if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
    analyser->PrepareAnalyserTable(u"TableMessages", true);
    return analyser;
  });
}

bool Inside(AStrView path, AStrView folder) {
  return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == u'/' &&
         IsSafeRelativePath(path.substr(folder.size() + 1));
}

ValueTreeRow* CollectionTree(const ClassRMT& analyser, AStrView name) {
  const ValueTreeRow* row = analyser.TableConfiguration->FindRowByS(name, names::Name);
  fuzz::Check(row != nullptr, "the collection row is made", name);
  return static_cast<ValueTreeRow*>(row->GetVByName(u"VT"));
}

void CheckFolderListing(ClassRMT& analyser, const Layout& layout, const FileNameFilter& filter) {
  analyser.CatalogExternalModules = layout.folder;
  for (const AStr& path : ExternalModuleFileList(analyser)) {
    fuzz::Check(Inside(path, layout.folder), "a listed module lies inside the folder", path);
    const AStr name = FileNameOfPath(path);
    fuzz::Check(!TextContains(path, u"Secret"), "no module is listed through a link", path);
    fuzz::Check(std::find(filter.excluded.begin(), filter.excluded.end(), name) == filter.excluded.end(),
                "an excluded name is not listed", name);
  }

  analyser.CatalogExternalFiles = layout.folder;
  LoadExternalFiles(analyser);
  std::set<AStr> names;
  for (const auto& [name, text] : kFiles) names.insert(FileNameOfPath(Utf8ToAStr(name)));
  names.insert(u"Linked");  // the link itself is an entry of the folder
  const ValueTreeRow* tree = CollectionTree(analyser, u"ExternalFile");
  std::set<int64_t> folderIds = {0};
  for (int64_t i = 0; i < tree->RowCount(); ++i) {
    const ValueTreeRow* row = (*tree->rows)[static_cast<size_t>(i)];
    fuzz::Check(row->GetLByName(u"Id") == i + 1, "rows are numbered in the order they are made");
    fuzz::Check(folderIds.count(row->GetLByName(u"IdParent")) == 1, "a row's parent is a folder row made before it");
    if (row->GetLByName(u"IsDirectory") == 1) {
      folderIds.insert(row->GetLByName(u"Id"));
      continue;
    }
    const AStr description = analyser.GetFromPropertyStructureString(row, u"Description");
    const AStr extension = analyser.GetFromPropertyStructureString(row, u"Extension");
    const AStr name = extension.empty() ? description : description + u"." + extension;
    fuzz::Check(names.count(name) == 1, "a listed file is a file of the folder", name);
  }
}

void CheckListFile(ClassRMT& analyser, const Layout& layout, std::string_view bytes) {
  fuzz::Check(fuzz::WriteWholeFile(PathToNative(layout.list), bytes), "the list file is written");
  TextDocument document;
  document.Read(layout.list);
  analyser.CatalogExternalModules = layout.list;
  const StringList list = ExternalModuleFileList(analyser);
  fuzz::Check(list.size() == document.lines.size(), "the list has a path per line");
  StringList inside;
  for (size_t i = 0; i < list.size(); ++i) {
    fuzz::Check(list[i] == NormalizeSeparators(document.lines[i]), "a line is a path as written", list[i]);
    // Only the folder's files are read: a list naming anything else is the user's to read.
    if (IsSafeRelativePath(list[i])) inside.push_back(JoinPath(layout.folder, list[i]));
  }
  RefreshExternalModulesNode(analyser, inside);
  const ValueTreeRow* tree = CollectionTree(analyser, u"ExternalModule");
  fuzz::Check(tree->RowCount() <= static_cast<int64_t>(inside.size()), "no more rows than paths");
  for (int64_t i = 0; i < tree->RowCount(); ++i) {
    const ValueTreeRow* row = (*tree->rows)[static_cast<size_t>(i)];
    const AStr path = analyser.GetFromPropertyStructureString(row, u"PathToFile");
    fuzz::Check(std::find(inside.begin(), inside.end(), path) != inside.end(), "a row's file is a listed path", path);
    fuzz::Check(path.starts_with(layout.folder + u"/"), "a row's file lies inside the folder", path);
  }
  // What a page shows of the reading names no path of the server.
  for (int64_t i = 0; i < analyser.TableMessages->RowCount(); ++i) {
    const AStr message = (*analyser.TableMessages->rows)[static_cast<size_t>(i)]->GetSByName(u"Message");
    fuzz::Check(message.find(layout.folder) == AStr::npos, "a message names no server path", message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const Layout& layout = KeptLayout();
  const std::string_view bytes = fuzz::Bytes(data, size);
  const size_t end = bytes.find('\n');
  const std::string_view filterLine = bytes.substr(0, end);
  const std::string_view listBytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);

  ClassRMT& analyser = Analyser();
  analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  analyser.FilterByFileName = fuzz::Utf8Text(filterLine);
  CheckFolderListing(analyser, layout, ParseFileNameFilter(analyser.FilterByFileName));
  CheckListFile(analyser, layout, listBytes);
  // The collections go with their trees, so that every run starts from none.
  analyser.FreeConfigurationTable();
  analyser.TableMessages->DeleteAllRows();
  fuzz::EndRun();
  return 0;
}
