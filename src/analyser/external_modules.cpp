// External modules (data processors, reports, C++ sources) and the external files tree.
#include "analyser/external_modules.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/cpp_header_classes.h"
#include "analyser/dump_loader.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "analyser/name_translation.h"
#include "analyser/unpack_tool.h"
#include "analyser/unpacked_container.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_values.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/table_files.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "sacmodule/file_content.h"
#include "words/predefined_words.h"
#include "words/quick_search.h"

namespace kovra {

namespace {

// True when the first occurrence of the extension is the text's last four characters.
bool EndsWithFirst(AStrView text, AStrView extension) {
  const size_t at = text.find(extension);
  return at != AStrView::npos && at + extension.size() == text.size();
}

bool Contains(const std::vector<AStr>& list, AStrView text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The items of a comma list, empty ones dropped, none trimmed.
std::vector<AStr> CommaItems(AStrView text) {
  std::vector<AStr> items;
  SplitToList(text, u",", items);
  return items;
}

// The file name of a path cut at its last ".": base name and extension without the dot.
void SplitFileName(AStrView path, AStr& base, AStr& extension) {
  const AStr name = FileNameOfPath(path);
  const size_t dot = name.rfind(u'.');
  if (dot == AStr::npos) {
    base = name;
    extension.clear();
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

// A stored count read back: numbers are stored negated; a missing property counts 0.
int64_t PropertyCount(const ValueTreeRow* row, AStrView name) {
  const Type64 raw = GetPropertyValueRaw(row, StrToType64(name));
  if (raw < 0 && raw >= -(int64_t(1) << 60)) return -raw;
  if (raw > 0 && raw < (int64_t(1) << 60)) return raw;
  return 0;
}

ValueTreeRow* TreeOf(const ValueTreeRow* node) {
  const Type64 cell = node->GetLByName(u"VT");
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  return object != nullptr && KindOfObject(object) == KindValueTree ? static_cast<ValueTreeRow*>(object) : nullptr;
}

// The TableConfiguration row of the name, made when missing with its tree and names.
ValueTreeRow* FindOrAddCollectionRow(ClassRMT& analyser, AStrView name, AStrView collection, AStrView columns) {
  if (analyser.TableConfiguration == nullptr || analyser.TableConfiguration->ColumnCount() == 0) {
    analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  }
  ValueTreeRow* table = analyser.TableConfiguration;
  if (ValueTreeRow* row = table->FindRowByS(name, names::Name); row != nullptr && TreeOf(row) != nullptr) return row;
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  row->SetSByName(u"Name", name);
  row->SetOByName(u"VT", NewValueTree(columns));
  row->SetSByName(u"NameMetadata", collection);
  row->SetLByName(u"IdType", analyser.GetWordId(name, true));
  row->SetLByName(u"IdMeta", analyser.GetWordId(collection, true));
  return row;
}

// Every row of the tree goes, with the word texts held below it.
void EmptyTree(ClassRMT& analyser, ValueTreeRow* tree) {
  if (tree->rows != nullptr) {
    for (ValueTreeRow* row : *tree->rows) analyser.FreeRowWordArrays(row);
  }
  analyser.FreeRowWordArrays(tree);
}

// The files of one listing that are files (not folders) and not excluded, as full paths. The
// folder is walked beneath itself: a link that leaves it, or names a folder, is not listed.
void AppendListedFiles(AStrView folder, AStrView mask, const std::vector<AStr>& excluded, StringList& list) {
  const AStr root = ExpandProgramPath(folder);
  BeneathRoot(root).Walk([&](const BeneathEntry& file) {
    if (file.isDirectory || file.linkToFolder) return;
    if (!mask.empty() && !MatchesFileMask(file.name, mask)) return;
    if (Contains(excluded, file.name)) return;
    const AStr relative = file.folder.empty() ? file.name : file.folder + u"/" + file.name;
    if (file.leavesRoot) {
      LogMessageDetail(kLinkLeavesFolder, JoinPath(root, relative));
      return;
    }
    list.push_back(JoinPath(root, relative));
  });
}

// True when the header beside a source is there and stays in the source's folder.
bool HeaderBeside(AStrView headerPath) {
  const BeneathPath header(headerPath);
  try {
    const BeneathInfo info = BeneathRoot(header.root).Stat(header.relative);
    return info.exists && !info.isDirectory;
  } catch (const Exception& refused) {
    LogMessageDetail(refused.Message(), headerPath);
    return false;
  }
}

// The path of the header paired with a C++ source: its extension replaced, folders untouched.
AStr HeaderPathOf(AStrView sourcePath) {
  return AStr(sourcePath.substr(0, sourcePath.size() - 4)) + u".h";
}

// True when the row's "Description" and "Extension" give the file's name back as it is written:
// "x." has the extension "" and would be read as "x", and a text the word ids do not keep
// unchanged would name another file.
bool RowGivesName(ClassRMT& analyser, const ValueTreeRow* row, AStrView name) {
  const AStr base = analyser.GetFromPropertyStructureString(row, u"Description");
  const AStr extension = analyser.GetFromPropertyStructureString(row, u"Extension");
  return (extension.empty() ? base : base + u"." + extension) == name;
}

// A module file of 3 bytes or less holds no module (as the dump loader counts it).
constexpr size_t kAbsentModuleBytes = 3;

// An external module file beneath the folder of CatalogExternalModules it was listed from (the
// longest such folder above it), else beneath its own folder: a link swapped in for the file or
// for a folder below the listed one is resolved beneath that folder and refused when it leaves.
BeneathPath ModuleBeneathPath(const ClassRMT& analyser, AStrView path) {
  AStr best;
  for (const AStr& item : CommaItems(analyser.CatalogExternalModules)) {
    if (item.starts_with(u"//")) continue;
    const AStr folder = ExpandProgramPath(item);
    if (folder.size() > best.size() && path.size() > folder.size() + 1 && path.starts_with(folder) &&
        path[folder.size()] == u'/') {
      best = folder;
    }
  }
  if (best.empty()) return BeneathPath(path);
  return BeneathPath(best, path.substr(best.size() + 1));
}

// Reads a module file beneath its root, a regular file of at most kMaxLoadedFileSize bytes,
// and parses it into the row in the kind's mode; the lines read. A refused or unreadable file
// is logged once with the reason, adds an analyser message, and reads as no lines.
int64_t ReadModuleBeneath(ClassRMT& analyser, ValueTreeRow* row, const BeneathPath& file, int64_t& functionCount,
                          int kind) {
  std::string bytes;
  try {
    const BeneathRoot root(file.root);
    const BeneathInfo info = root.Stat(file.relative);
    if (!info.exists) {
      analyser.AddFileMessage(u"Attention!" + row->GetS(names::Name) + u",File with the module was not found",
                              file.Full());
      return 0;
    }
    bytes = root.ReadBytes(file.relative, kMaxLoadedFileSize);
  } catch (const Exception& refused) {
    LogMessageDetail(u"The module file is not read - " + refused.Message(), file.Full());
    analyser.AddMessage(u"The module file is not read", refused.Message());
    return 0;
  }
  if (bytes.size() <= kAbsentModuleBytes) return 0;
  StringList lines;
  DecodeDocumentLines(bytes, lines);
  bytes = std::string();
  const int64_t count = static_cast<int64_t>(lines.size());
  if (count > 0) {
    int64_t last = count;
    functionCount += ParseModuleText(analyser, row, lines, 1, last, kind, u"Functions");
  }
  return count;
}

// Unpacks a data processor or report from a copy made through the opener: the container is
// read beneath its root from a descriptor checked to be a regular file, in pieces, into a file
// beside the work folder, which the unpack step reads and which goes afterwards.
bool UnpackBeneath(const BeneathPath& file, AStr& reason) {
  const AStr work = UnpackFolder.empty() ? PrepareUnpackTool() : UnpackFolder;
  if (work.empty()) {
    reason = u"no work folder set";
    return false;
  }
  const AStr copy = work + u"-source";
  const ContainerLimits limits;
  try {
    AtomicFileWriter writer(copy, true);
    BeneathRoot(file.root).ReadPieces(file.relative, [&writer](std::string_view piece) { writer.Append(piece); },
                                      limits.maxInputBytes);
    writer.Commit();
  } catch (const Exception& refused) {
    DeleteFileIfExists(copy);
    reason = refused.Message();
    return false;
  }
  const bool unpacked = RunUnpackTool(copy, limits);
  DeleteFileIfExists(copy);
  if (!unpacked) reason = u"the unpack step refused the container";
  return unpacked;
}

}  // namespace

FileNameFilter ParseFileNameFilter(AStrView filter) {
  FileNameFilter result;
  const size_t bang = filter.find(u'!');
  if (bang == AStrView::npos) {
    result.masks = CommaItems(filter);
  } else {
    result.masks = CommaItems(filter.substr(0, bang));
    result.excluded = CommaItems(filter.substr(bang + 1));
  }
  return result;
}

StringList ExternalModuleFileList(ClassRMT& analyser) {
  const AStr s = analyser.CatalogExternalModules;
  StringList list;
  for (AStrView single : {AStrView(u".epf"), AStrView(u".erf"), AStrView(u".cpp")}) {
    if (EndsWithFirst(s, single)) {
      list.push_back(NormalizeSeparators(s));
      return list;
    }
  }
  if (EndsWithFirst(s, u".lst")) {
    TextDocument document;
    document.Read(NormalizeSeparators(s));
    for (const AStr& line : document.lines) list.push_back(NormalizeSeparators(line));
    return list;
  }
  FileNameFilter filter = ParseFileNameFilter(analyser.FilterByFileName);
  if (filter.masks.empty()) filter.masks = {u"*.epf", u"*.erf"};
  for (const AStr& folder : CommaItems(s)) {
    if (folder.starts_with(u"//")) continue;
    for (const AStr& mask : filter.masks) {
      if (mask.starts_with(u"//") || mask.starts_with(u"!")) continue;
      AStr used = mask;
      const bool namesModule = mask.find(u".epf") != AStr::npos || mask.find(u".erf") != AStr::npos;
      if (!namesModule && mask.find(u'*') == AStr::npos) used += u".*";
      AppendListedFiles(folder, used, filter.excluded, list);
    }
  }
  return list;
}

void ListExternalModuleFiles(ClassRMT& analyser) { RefreshExternalModulesNode(analyser, ExternalModuleFileList(analyser)); }

void RefreshExternalModulesNode(ClassRMT& analyser, const StringList& files) {
  ValueTreeRow* node = FindOrAddCollectionRow(analyser, u"ExternalModule", u"ExternalModules", kExternalModuleColumns);
  node->SetSByName(u"Catalogue", ReplaceAll(analyser.CatalogExternalModules, u",", u"\n"));
  analyser.UnpackedFolder = PrepareUnpackTool();
  ValueTreeRow* tree = TreeOf(node);
  UpdateExternalModuleRows(analyser, files, tree);

  const int64_t count = tree->RowCount();
  int64_t lines = 0, functions = 0, modules = 0;
  for (int64_t k = 0; k < count; ++k) {
    const ValueTreeRow* row = (*tree->rows)[static_cast<size_t>(k)];
    lines += PropertyCount(row, u"LineCount");
    functions += PropertyCount(row, u"CountFunctions");
    modules += PropertyCount(row, u"CountModules");
  }
  node->SetLByName(u"Count", count);
  node->SetSByName(u"Presentation", u"ExternalModule" + NumberInParentheses(count));
  node->SetLByName(u"LineCount", lines);
  node->SetLByName(u"CountFunctions", functions);
  node->SetLByName(u"CountModules", modules);
}

void UpdateExternalModuleRows(ClassRMT& analyser, const StringList& files, ValueTreeRow* tree) {
  if (files.empty()) {
    EmptyTree(analyser, tree);
    NoteModulesReread();
    return;
  }
  const Type64 changedKey = StrToType64(u"Changed");
  const bool timeFilter = analyser.FilterByTimeChange != EmptyMoment && analyser.FilterByTimeChange != 0;
  for (const AStr& path : files) {
    AStr base, extension;
    SplitFileName(path, base, extension);
    const Type64 moment = GetFileMoment(path);
    if (timeFilter && moment < analyser.FilterByTimeChange) {
      if (ValueTreeRow* row = tree->FindRowByS(base, names::Name)) {
        analyser.FreeRowWordArrays(row);
        tree->DeleteRow(row->index);
        NoteModulesReread();
      }
      continue;
    }
    ValueTreeRow* row = FindOrAddExternalModuleRow(analyser, tree, base, path, extension);
    if (GetPropertyValueRaw(row, changedKey) == moment) continue;
    if (moment > analyser.LastChangedModules) analyser.LastChangedModules = moment;
    row->SetPropertyMoment(u"Changed", moment);
    ReadExternalModule(analyser, row, path, extension);
  }
}

ValueTreeRow* FindOrAddExternalModuleRow(ClassRMT& analyser, ValueTreeRow* parent, AStrView name, AStrView path,
                                         AStrView extension) {
  if (ValueTreeRow* row = parent->FindRowByS(name, names::Name)) return row;
  ValueTreeRow* row = parent->AddRow(-1);
  row->SetS(names::Type, u"ExternalModule");
  row->SetS(names::Name, name);
  row->SetS(names::Presentation, name);
  analyser.SetPropertyText(row, u"Name", name);
  analyser.SetPropertyText(row, u"PathToFile", path);
  analyser.SetPropertyText(row, u"Extension", extension);
  return row;
}

void ReadExternalModule(ClassRMT& analyser, ValueTreeRow* row, AStrView path, AStrView extension) {
  // The rows the interpreter may hold below this module are about to go.
  NoteModulesReread();
  if (row->rows != nullptr) {
    for (ValueTreeRow* child : *row->rows) analyser.FreeRowWordArrays(child);
  }
  int64_t functions = 0, lines = 0, forms = 0, templates = 0;
  const BeneathPath file = ModuleBeneathPath(analyser, path);
  if (!IsCppExtension(extension)) {
    AStr reason;
    if (UnpackBeneath(file, reason)) {
      lines = ReadUnpackedContainer(analyser, analyser.UnpackedFolder, row, functions);
    } else {
      LogMessageDetail(u"The external module could not be unpacked - " + reason, path);
      analyser.AddMessage(u"The external module could not be unpacked", analyser.ShownPath(path));
    }
    if (analyser.ReadFormModules != 0) forms = FindOrAddChildById(analyser, row, wid::Forms)->RowCount();
    if (analyser.ReadTemplates != 0) templates = FindOrAddChildById(analyser, row, wid::Templates)->RowCount();
  } else {
    lines = ReadModuleBeneath(analyser, row, file, functions, extension == u"h" ? kCppHeaderModule : kCppSourceModule);
    if (extension == u"cpp" && path.ends_with(u".cpp")) {
      const AStr headerPath = HeaderPathOf(path);
      if (HeaderBeside(headerPath)) {
        ValueTreeRow* filesRow = FindOrAddChildById(analyser, row, wid::Files);
        ValueTreeRow* headerRow =
            FindOrAddExternalModuleRow(analyser, filesRow, row->GetS(names::Name), headerPath, u"h");
        ReadExternalModule(analyser, headerRow, headerPath, u"h");
        ParseCppHeaderClasses(analyser, row, headerRow);
      }
    }
  }
  UpdateWordsForQuickSearch(analyser, row);
  // The module parser has already added the lines to LinesRead.
  row->SetPropertyNumber(u"CountFunctions", functions);
  row->SetPropertyNumber(u"LineCount", lines);
  row->SetPropertyNumber(u"CountModules", functions > 0 ? forms + 1 : forms);
  row->SetPropertyNumber(u"CountTemplates", templates);
}

int64_t AddFolderRows(ClassRMT& analyser, ValueTreeRow* tree, std::vector<AStr>& knownFolders,
                      std::vector<int64_t>& knownIds, AStrView folder, int64_t& counter) {
  for (size_t k = 0; k < knownFolders.size(); ++k) {
    if (knownFolders[k] == folder) return knownIds[k];
  }
  const size_t slash = folder.rfind(u'/');
  const AStrView own = slash == AStrView::npos ? folder : folder.substr(slash + 1);
  const AStrView parentPath = slash == AStrView::npos ? AStrView() : folder.substr(0, slash);
  const int64_t parentId =
      parentPath.empty() ? 0 : AddFolderRows(analyser, tree, knownFolders, knownIds, parentPath, counter);
  ++counter;
  ValueTreeRow* row = tree->AddRow(-1);
  row->SetLByName(u"IsDirectory", 1);
  row->SetLByName(u"Id", counter);
  row->SetLByName(u"IdParent", parentId);
  analyser.SetPropertyText(row, u"Description", own);
  knownFolders.emplace_back(folder);
  knownIds.push_back(counter);
  UpdateWordsForQuickSearch(analyser, row);
  return counter;
}

void LoadExternalFiles(ClassRMT& analyser) {
  ValueTreeRow* node = FindOrAddCollectionRow(analyser, u"ExternalFile", u"ExternalFiles", kExternalFileColumns);
  node->SetSByName(u"Catalogue", analyser.CatalogExternalFiles);
  ValueTreeRow* tree = TreeOf(node);
  EmptyTree(analyser, tree);
  NoteModulesReread();

  FileNameFilter filter = ParseFileNameFilter(analyser.FilterByFileName);
  if (filter.masks.empty()) filter.masks = {u"*.*"};
  int64_t counter = 0;
  int64_t fileCount = 0;
  int64_t foldersLeftOut = 0;
  TextDocument document;

  for (const AStr& folder : CommaItems(analyser.CatalogExternalFiles)) {
    if (folder.starts_with(u"//")) continue;
    std::vector<AStr> knownFolders;
    std::vector<int64_t> knownIds;
    // One walk of the folder on descriptors; each mask then takes its files in the walk's order.
    const AStr root = ExpandProgramPath(folder);
    RegisterServedRoot(root);
    std::vector<BeneathEntry> entries;
    const BeneathRoot::WalkResult walked = BeneathRoot(root).Walk(
        [&entries](const BeneathEntry& entry) {
          if (!entry.isDirectory) entries.push_back(entry);
        },
        static_cast<int>(std::clamp<int64_t>(analyser.MaxFolderDepth, 1, 4096)));
    if (walked.foldersLeftOut > 0) {
      foldersLeftOut += walked.foldersLeftOut;
      LogMessageDetail(u"Folders deeper than " + IntToAStr(analyser.MaxFolderDepth) + u" levels left out - " +
                           IntToAStr(walked.foldersLeftOut),
                       root);
    }
    for (const AStr& mask : filter.masks) {
      AStr lastKey;
      int64_t lastId = 0;
      for (const BeneathEntry& file : entries) {
        if (!mask.empty() && !MatchesFileMask(file.name, mask)) continue;
        const size_t dot = file.name.rfind(u'.');
        const AStr base = dot == AStr::npos ? file.name : file.name.substr(0, dot);
        if (base.empty() || Contains(filter.excluded, file.name)) continue;

        const AStr& key = file.folder;
        if (key != lastKey || lastId == 0) {
          lastId = key.empty() ? 0 : AddFolderRows(analyser, tree, knownFolders, knownIds, key, counter);
          lastKey = key;
        }
        const AStr extension = dot == AStr::npos ? AStr() : file.name.substr(dot + 1);
        const BeneathPath path(root, key.empty() ? file.name : key + u"/" + file.name);
        const Type64 length = file.size;
        const Type64 moment = file.leavesRoot ? EmptyMoment : FileTimeToMoment(file.unixSeconds);

        ValueTreeRow* row = tree->AddRow(-1);
        row->SetLByName(u"Id", ++counter);
        row->SetLByName(u"IdParent", lastId);
        analyser.SetPropertyText(row, u"Description", base);
        if (!extension.empty()) analyser.SetPropertyText(row, u"Extension", extension);
        row->SetLByName(u"Length", length);
        row->SetPropertyNumber(u"Length", length);
        row->SetLByName(u"MomentChange", moment);
        row->SetPropertyMoment(u"Changed", moment);
        if (file.isLink) analyser.SetPropertyText(row, u"Link", file.leavesRoot ? kLinkLeavesMark : kLinkInsideMark);

        // What the program cannot serve is listed without a download: a name that is no text
        // of its own (or lies in such a folder), a FIFO, device or socket. A name the row's
        // texts do not give back as it is written (a final dot) keeps it in "FileName".
        AStr unserved;
        if (!file.nameCarried) {
          unserved = u"The name cannot be carried as text";
        } else if (file.isSpecial) {
          unserved = u"Not a regular file";
        } else if (!RowGivesName(analyser, row, file.name)) {
          analyser.SetPropertyText(row, u"FileName", file.name);
          if (analyser.GetFromPropertyStructureString(row, u"FileName") != file.name) {
            unserved = u"The name cannot be carried as text";
          }
        }
        if (!unserved.empty()) {
          analyser.SetPropertyText(row, u"NotServed", unserved);
          LogMessageDetail(unserved + u", listed without a download", path.Full());
        }

        // A link that leaves the directory is listed, never read; a link to a folder is a folder.
        const bool readable = !file.leavesRoot && unserved.empty();
        const bool cpp = extension == u"cpp" || extension == u"h";
        const bool text = ArrayHasText(analyser.TextFileExtensions, extension);
        const bool xml = ArrayHasText(analyser.XmlFileExtensions, extension);
        if (!readable) {
          if (file.leavesRoot) LogMessageDetail(kLinkLeavesFolder, path.Full());
        } else if ((cpp || text || xml) && length > kMaxLoadedFileSize) {
          LogMessageDetail(u"File too large to read, listed only", path.Full());
        } else if (cpp) {
          int64_t functions = 0;
          ReadModuleBeneath(analyser, row, path, functions, extension == u"h" ? kCppHeaderModule : kCppSourceModule);
        } else if (text) {
          row->SetS(names::Name, u"Text");
          LoadFileContent(analyser, document, row, path, extension, 0);
        } else if (xml) {
          row->SetS(names::Name, u"XML");
          LoadFileContent(analyser, document, row, path, extension, 2);
        }
        UpdateWordsForQuickSearch(analyser, row);
        ++fileCount;
      }
    }
  }
  const int64_t rows = tree->RowCount();
  node->SetLByName(u"Count", fileCount);
  node->SetSByName(u"Presentation", u"ExternalFile" + NumberInParentheses(rows));
  node->SetLByName(u"LineCount", 0);
  analyser.FoldersLeftOut = foldersLeftOut;
  LogMessage(analyser.CatalogExternalFiles + u" - Defined external files - " + IntToAStr(rows));
}

}  // namespace kovra
