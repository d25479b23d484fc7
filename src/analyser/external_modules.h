// The two collections of loose files beside a dumped configuration, each one row of the
// analyser's TableConfiguration with a tree of its own: "ExternalModule" (external data
// processors and reports, C++ sources, each read as a module and read again only when its file
// moment changed) and "ExternalFile" (a tree of folders and files: texts and XML read as
// searchable text, C++ sources and headers parsed as modules, other files listed).
//
// Paths from the settings and from ".lst" files take "\" as "/". File masks match as
// MatchesFileMask does; excluded names compare exactly.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// The columns of the module tree and of the external files tree.
inline constexpr char16_t kExternalModuleColumns[] =
    u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";
inline constexpr char16_t kExternalFileColumns[] =
    u"Type,Name,IsDirectory,Id,IdParent,TextWords,StructureProperties,Length,MomentChange,IdName,Presentation,"
    u"CleanCode,MPS";

// The "Link" property of a row made for a symbolic link: the link stays inside the directory,
// or it leaves it (then the row is listed with the mark and its target is never read).
inline constexpr char16_t kLinkInsideMark[] = u"Inside";
inline constexpr char16_t kLinkLeavesMark[] = u"LeavesFolder";

// A text file above this size is listed in the external files tree but its text is not loaded
// (a log line says so), so that one huge file cannot exhaust memory.
inline constexpr int64_t kMaxLoadedFileSize = int64_t(64) << 20;

// FilterByFileName read as masks and excluded names: the items before the first "!" are the
// masks, the items after it the excluded names; items split at ",", empty ones dropped, none
// trimmed.
struct FileNameFilter {
  std::vector<AStr> masks;
  std::vector<AStr> excluded;
};
FileNameFilter ParseFileNameFilter(AStrView filter);

// The external module files the settings name: CatalogExternalModules as one ".epf", ".erf" or
// ".cpp" file, as a ".lst" file of paths (every line, as written), or as a comma list of folders
// listed recursively with the masks of FilterByFileName (default "*.epf" and "*.erf"); items and
// masks beginning with "//" are skipped, a mask beginning with "!" too; a mask without "*" that
// names neither ".epf" nor ".erf" gets ".*" appended.
StringList ExternalModuleFileList(ClassRMT& analyser);

// Builds the file list from the settings and hands it to RefreshExternalModulesNode.
void ListExternalModuleFiles(ClassRMT& analyser);

// Finds or makes the "ExternalModule" row, prepares the unpack work folder, updates the module
// rows from the list and refreshes the row's counters.
void RefreshExternalModulesNode(ClassRMT& analyser, const StringList& files);

// Adds, rereads or drops module rows: an empty list empties the tree; a file older than
// FilterByTimeChange (when set) loses its row; any other file gets its row, read again when its
// moment differs from the row's "Changed" (which then takes the new moment). Rows of files no
// longer listed stay.
void UpdateExternalModuleRows(ClassRMT& analyser, const StringList& files, ValueTreeRow* tree);

// The child of parent whose Name is name; a new one (Type "ExternalModule", Name and Presentation
// the name, text properties "Name", "PathToFile" and "Extension") when there is none. An existing
// row is returned unchanged.
ValueTreeRow* FindOrAddExternalModuleRow(ClassRMT& analyser, ValueTreeRow* parent, AStrView name, AStrView path,
                                         AStrView extension);

// Reads one external module file into its row again (extension without the dot): the rows below
// the row's child rows go first. The file is opened once beneath the CatalogExternalModules
// folder it was listed from (else beneath its own folder) and must be a regular file: a link
// out, a device or a FIFO is refused, logged with the reason and read as nothing. A data
// processor or report is copied through that descriptor in pieces and unpacked from the copy (a
// container the unpacker refuses adds an analyser message naming the file), a C++ file (at most
// kMaxLoadedFileSize bytes) goes to the module parser, and a ".cpp" whose ".h" lies beside it gets the header under "Files" and the header's
// classes under "Classes". Stores CountFunctions, LineCount, CountModules and CountTemplates.
void ReadExternalModule(ClassRMT& analyser, ValueTreeRow* row, AStrView path, AStrView extension);

// Rebuilds the external files tree from CatalogExternalFiles and FilterByFileName (default mask
// "*.*"): folder rows before their files, ids 1, 2, ... in the order rows are made. Each folder
// is walked beneath itself on folder descriptors to MaxFolderDepth levels (the folders left out
// below are counted in FoldersLeftOut and logged): a link is listed with its "Link" property,
// one that leaves the folder is never read, and one to a folder inside is a folder. Every file
// read (texts, XML, C++ sources and headers) is opened once beneath the folder, checked to be a
// regular file and read within kMaxLoadedFileSize. A file the download cannot serve (a FIFO,
// device or socket, a name that is no UTF-8 text or holds control characters, or lies in such a
// folder) gets the text property "NotServed" with the reason, is logged and never read; a name
// the row's "Description" and "Extension" do not give back (a final dot) is kept in "FileName".
void LoadExternalFiles(ClassRMT& analyser);

// The id of the folder row of the relative folder path, making rows for it and every missing
// parent folder first (the counter gives the ids). Known folders compare exactly.
int64_t AddFolderRows(ClassRMT& analyser, ValueTreeRow* tree, std::vector<AStr>& knownFolders,
                      std::vector<int64_t>& knownIds, AStrView folder, int64_t& counter);

}  // namespace kovra
