// Fuzz target: what the web hands to the file services of a file-library directory. The first
// byte chooses the case, the rest is the input:
//   0  a name (UTF-8; UTF-16 units when the byte's bit 0x80 is set) given as the new name of a
//      folder, as the extension of a new text file and as the new name of a file. A refused name changes nothing on disk or
//      in the tree; an accepted one names one entry inside the folder it was meant for, and the
//      rename can be undone. Nothing ever appears beside the directory.
//   1  an edited text saved into a ".txt" file; 2 the same into an ".ini" file. The save
//      succeeds, the file holds the text's lines as UTF-8 with CR LF, and the text read back for
//      the editor, saved again, reads back the same (a sectioned file keeps its headers). The
//      html form holds no markup of the file's own.
// The directory lives in the process's temporary folder: "lib", its folder "a" and the file
// "a/t.<ext>", laid out again by every run; the tree is made by hand so that the runs share
// nothing but the analyser's dictionary.
#include <filesystem>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "runtime/builtins_dates.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "sacmodule/file_library.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"

using namespace kovra;

namespace {

struct Library {
  ValueTreeRow* table = nullptr;  // owns the node, which owns the tree
  ValueTreeRow* node = nullptr;
  ValueTreeRow* tree = nullptr;
  ValueTreeRow* folder = nullptr;  // "a"
  ValueTreeRow* file = nullptr;    // "a/t.<ext>"
};

Library MakeLibrary(ClassRMT& analyser, const AStr& root, AStrView extension) {
  Library library;
  library.table = NewValueTable(u"Name,Catalogue,VT");
  library.node = library.table->AddRow(-1);
  library.node->SetSByName(u"Name", u"ExternalFile");
  library.node->SetSByName(u"Catalogue", root);
  library.tree = NewValueTree(kExternalFileColumns);
  library.node->SetOByName(u"VT", library.tree);
  library.folder = library.tree->AddRow(-1);
  library.folder->SetL(names::Id, 1);
  library.folder->SetL(names::IsDirectory, 1);
  analyser.SetPropertyText(library.folder, u"Description", u"a");
  library.file = library.tree->AddRow(-1);
  library.file->SetL(names::Id, 2);
  library.file->SetL(names::IdParent, 1);
  analyser.SetPropertyText(library.file, u"Description", u"t");
  analyser.SetPropertyText(library.file, u"Extension", extension);
  return library;
}

void FreeLibrary(ClassRMT& analyser, Library& library) {
  analyser.FreeRowWordArrays(library.tree);
  DeleteObject1C(library.table);
}

std::vector<AStr> Entries(const AStr& folder) {
  std::vector<FolderEntry> entries;
  ReadFolderEntries(folder, entries);
  std::vector<AStr> names;
  for (const FolderEntry& entry : entries) names.push_back(entry.name);
  return names;
}

void NameCase(ClassRMT& analyser, const AStr& base, const AStr& root, const AStr& name) {
  Library library = MakeLibrary(analyser, root, u"txt");
  const std::vector<AStr> before = Entries(root);
  const bool accepted = CheckSinglePathElement(name).empty();

  const AStr renamed = RenameFilesFolder(analyser, library.node, library.folder, u"a", name);
  fuzz::Check(accepted || !renamed.empty(), "a refused name renames nothing", name);
  if (renamed.empty()) {
    fuzz::Check(DirectoryExists(JoinPath(root, name)) && !DirectoryExists(JoinPath(root, u"a")),
                "the folder takes the new name inside the directory", name);
    fuzz::Check(analyser.GetFromPropertyStructureString(library.folder, u"Description") == name,
                "the row takes the new name", name);
    fuzz::Check(RenameFilesFolder(analyser, library.node, library.folder, name, u"a").empty(),
                "the rename can be undone", name);
  }
  fuzz::Check(Entries(root) == before, "the directory holds what it held", name);

  const int64_t rows = library.tree->RowCount();
  const Type64 moment = DateYMDHMS(2026, 5, 4, 13, 7, 55);
  const AStr made = CreateNewFolderOrFile(analyser, library.node, library.folder, name, false, moment);
  fuzz::Check(accepted || !made.empty(), "a refused extension makes nothing", name);
  fuzz::Check(library.tree->RowCount() == rows + (made.empty() ? 1 : 0), "a row exactly for a made file", name);
  if (made.empty()) {
    const AStr path = JoinPath(root, u"a/2026-05-04." + name);
    fuzz::Check(FileExists(path), "the new file lies in the folder", name);
    fuzz::Check(DeleteFileIfExists(path) == 1, "the new file can be removed", name);
  }

  const AStr fileRenamed = RenameLibraryFile(analyser, library.node, library.file, name);
  fuzz::Check(accepted || !fileRenamed.empty(), "a refused name renames no file", name);
  if (fileRenamed.empty()) {
    fuzz::Check(FileExists(JoinPath(root, u"a/" + name + u".txt")) && !FileExists(JoinPath(root, u"a/t.txt")),
                "the file takes the new name in its folder, its extension kept", name);
    fuzz::Check(RenameLibraryFile(analyser, library.node, library.file, u"t").empty(), "the file rename can be undone",
                name);
  }
  fuzz::Check(Entries(JoinPath(root, u"a")) == std::vector<AStr>{u"t.txt"}, "the folder holds what it held", name);
  fuzz::Check(Entries(base) == std::vector<AStr>{u"lib"}, "nothing appears beside the directory", name);
  FreeLibrary(analyser, library);
}

void TextCase(ClassRMT& analyser, const AStr& root, AStrView extension, const AStr& text) {
  Library library = MakeLibrary(analyser, root, extension);
  const AStr path = JoinPath(root, u"a/t." + AStr(extension));
  fuzz::Check(fuzz::WriteWholeFile(PathToNative(path), "seed\r\n"), "the file is laid out");

  fuzz::Check(SaveFileText(analyser, library.file, path, text).empty(), "the text is saved");
  StringList lines;
  SetStringListText(lines, text);
  std::string bytes;
  AStr error;
  fuzz::Check(ReadFileBytes(path, bytes, error), "the saved file reads");
  fuzz::Check(bytes == EncodeTextBytes(StringListText(lines), TextEncoding::Utf8, true),
              "the file holds the lines as UTF-8 with CR LF");
  fuzz::Check(Entries(JoinPath(root, u"a")) == std::vector<AStr>{u"t." + AStr(extension)},
              "no temporary file is left");

  const AStr first = GetFileText(analyser, library.file, path, false, 0);
  fuzz::Check(SaveFileText(analyser, library.file, path, first).empty(), "the editor's text is saved");
  const AStr second = GetFileText(analyser, library.file, path, false, 0);
  fuzz::Check(second == first, "the editor's text saved again reads back the same", second);

  AStr html = GetFileText(analyser, library.file, path, true, 0);
  for (AStrView markup : {u"<b>", u"</b>"}) {
    for (size_t at = html.find(markup); at != AStr::npos; at = html.find(markup, at)) html.erase(at, markup.size());
  }
  fuzz::Check(html.find_first_of(u"<>") == AStr::npos, "the html form holds no markup of the file's own");
  FreeLibrary(analyser, library);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::StartRun();
  ClassRMT& analyser = fuzz::KeptReadingAnalyser();
  static const AStr base = JoinPath(fuzz::KeptTempFolder(), u"file_library");
  const AStr root = JoinPath(base, u"lib");
  std::error_code ignored;
  std::filesystem::remove_all(PathToNative(base), ignored);
  std::filesystem::create_directories(PathToNative(JoinPath(root, u"a")), ignored);

  const std::string_view input = fuzz::Bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      const AStr name = (data[0] & 0x80) != 0 ? fuzz::Utf16Text(input) : fuzz::Utf8Text(input);
      fuzz::Check(fuzz::WriteWholeFile(PathToNative(JoinPath(root, u"a/t.txt")), "seed\r\n"), "the file is laid out");
      NameCase(analyser, base, root, name);
      break;
    }
    case 1: TextCase(analyser, root, u"txt", fuzz::Utf8Text(input)); break;
    default: TextCase(analyser, root, u"ini", fuzz::Utf8Text(input)); break;
  }
  fuzz::EndRun();
  return 0;
}
