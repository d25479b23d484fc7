// The configuration dump loader: the filters, the class rows in the order of the template table
// ClassRMT.TableModulesConfiguration, the objects read again when their files changed, the
// application-level modules, and the module files that no reader opened.
#include "analyser/dump_loader.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/dump_paths.h"
#include "analyser/dump_prefetch.h"
#include "analyser/metadata_object.h"
#include "analyser/module_parser.h"
#include "analyser/name_translation.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/table_files.h"
#include "runtime/templates.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/quick_search.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// A module or description file of this many bytes or fewer (an empty UTF-8 file with its mark)
// counts as absent.
constexpr int64_t kAbsentFileSize = 3;
constexpr int64_t kLineBreakWord = 1;
// The object rows that the application-level modules make in the CommonModules tree.
constexpr AStrView kApplicationModules[] = {u"OrdinaryApplicationModule", u"ExternalConnectionModule", u"SessionModule",
                                            u"ManagedApplicationModule"};
constexpr AStrView kObjectColumns = u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";

// ModulesNotRead of the load under way, indexed by path, so that each module read finds its line
// at once. The list itself is compacted when the load ends.
struct PendingModules {
  const ClassRMT* analyser = nullptr;
  const ArrayStrings* list = nullptr;
  std::unordered_map<AStr, std::vector<size_t>> at;  // path -> its lines not yet read, in order
  std::vector<bool> read;
  // The list is still being made on a thread of its own: the paths read meanwhile, in order, to
  // be marked once it is there.
  bool listing = false;
  std::vector<AStr> readMeanwhile;

  // Marks the first line of the path not yet marked.
  void Mark(AStrView path) {
    const auto found = at.find(AStr(path));
    if (found == at.end()) return;
    for (size_t index : found->second) {
      if (!read[index]) {
        read[index] = true;
        return;
      }
    }
  }
};
PendingModules* activePending = nullptr;

int64_t bytesRead = 0;  // the bytes of the files read during the load under way
int loadWorkers = -1;   // the read-ahead's workers: -1 for as many as the CPUs allow
// Set from a signal handler, read by the loader and by the walk of the module files.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop is set from a signal handler");

// The loader on one object of the read-ahead: entered for the scope, left at its end.
class PrefetchScope {
 public:
  PrefetchScope(DumpPrefetch* prefetch, size_t job) : prefetch_(prefetch) {
    if (prefetch_ != nullptr) prefetch_->Enter(job);
  }
  ~PrefetchScope() {
    if (prefetch_ != nullptr) prefetch_->Leave();
  }
  PrefetchScope(const PrefetchScope&) = delete;
  PrefetchScope& operator=(const PrefetchScope&) = delete;

 private:
  DumpPrefetch* prefetch_;
};

// The read-ahead made active for a load, and made inactive again however the load ends.
class ActivePrefetchScope {
 public:
  explicit ActivePrefetchScope(DumpPrefetch* prefetch) { SetActivePrefetch(prefetch); }
  ~ActivePrefetchScope() { SetActivePrefetch(nullptr); }
  ActivePrefetchScope(const ActivePrefetchScope&) = delete;
  ActivePrefetchScope& operator=(const ActivePrefetchScope&) = delete;
};

// The module files (".bsl", any case, more than an empty file's bytes) below the folder, in the
// order of a recursive file table: a folder's files by name, then each subfolder's in turn. A
// link counts as a file.
void ListModuleFiles(const AStr& root, const AStr& relative, StringList& out) {
  if (DumpLoadStopRequested()) return;  // the list is dropped then
  AStr folder = relative.empty() ? root : JoinPath(root, relative);
  std::vector<FolderEntry> entries;
  if (!ReadFolderEntries(folder, entries)) return;
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  for (const FolderEntry& entry : entries) {
    if (!entry.isDirectory && entry.size > kAbsentFileSize && MatchesFileMask(entry.name, u"*.bsl")) {
      out.push_back(folder + entry.name);
    }
  }
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory) ListModuleFiles(root, relative.empty() ? entry.name : JoinPath(relative, entry.name), out);
  }
}

// Removes the first line equal to the path from ModulesNotRead.
void MarkModuleRead(ClassRMT& analyser, AStrView path) {
  ArrayStrings* list = analyser.ModulesNotRead;
  if (activePending != nullptr && activePending->listing && activePending->analyser == &analyser &&
      activePending->list == list) {
    activePending->readMeanwhile.emplace_back(path);
    return;
  }
  if (list == nullptr || list->Count() == 0) return;
  if (activePending != nullptr && activePending->analyser == &analyser && activePending->list == list) {
    activePending->Mark(path);
    return;
  }
  for (int64_t k = 0; k < list->Count(); ++k) {
    if (list->Get(k) == path) {
      list->Delete(k);
      return;
    }
  }
}

// A stat of the path (following links): from the read-ahead when it listed the path's folder for
// the object the loader is on, else from the file system.
DumpPrefetch::FileFacts StatOf(AStrView path) {
  DumpPrefetch::FileFacts facts;
  if (DumpPrefetch* prefetch = ActivePrefetch(); prefetch != nullptr && prefetch->Facts(path, facts)) return facts;
  struct stat info {};
  if (!path.empty() && stat(PathToNative(path).c_str(), &info) == 0) facts = DumpPrefetch::FactsOf(info);
  return facts;
}

// The moment of a module file that counts (more than 3 bytes); 0 for any other.
Type64 ModuleFileMoment(AStrView path) {
  const DumpPrefetch::FileFacts facts = StatOf(path);
  if (!facts.regular || facts.size <= kAbsentFileSize) return 0;
  return FileTimeToMoment(facts.modified);
}

Type64 PropertyRaw(const ValueTreeRow* row, AStrView name) { return GetPropertyValueRaw(row, StrToType64(name)); }
int64_t PropertyCount(const ValueTreeRow* row, AStrView name) {
  const Type64 value = PropertyRaw(row, name);
  return value < 0 ? -value : (IsObjectValue(value) ? 0 : value);
}

// A number property of the row; 0 removes it.
void StoreCount(ValueTreeRow* row, AStrView name, int64_t value) { row->SetPropertyNumber(name, value); }

AStr Field(const ValueTreeRow* row, int n) { return row->GetSByName(u"Field" + IntToString(n)); }

int64_t CellNumber(const ValueTreeRow* row, AStrView column) {
  const Type64 value = row->GetLByName(column);
  return value >= 0 && value < (int64_t(1) << 60) ? value : 0;
}
void AddToCell(ValueTreeRow* row, AStrView column, int64_t amount) {
  row->SetLByName(column, CellNumber(row, column) + amount);
}

ValueTreeRow* ObjectsOf(const ValueTreeRow* classRow) {
  const Type64 cell = classRow->GetLByName(u"VT");
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  return object != nullptr && (KindOfObject(object) == KindValueTree || KindOfObject(object) == KindValueTable)
             ? static_cast<ValueTreeRow*>(object)
             : nullptr;
}

ValueTreeRow* ChildNamed(const ValueTreeRow* row, AStrView name) {
  for (int64_t k = 0; k < row->RowCount(); ++k) {
    ValueTreeRow* child = (*row->rows)[static_cast<size_t>(k)];
    if (child->GetS(names::Name) == name) return child;
  }
  return nullptr;
}

// Appends the words of the text (and the line break when asked) to the names.
void AppendNameWords(ClassRMT& analyser, Array* names, AStrView text, bool lineBreak) {
  Array* words = TextToWords(analyser, nullptr);
  StringList lines;
  SetStringListText(lines, text);
  AppendTextWords(analyser, words, &lines);
  names->values.AddAll(words->values);
  FreeArray(words);
  if (lineBreak) names->values.Add(kLineBreakWord);
}

// The object's folder: the dump folder, the class folder and the object's name.
AStr ObjectFolder(const ClassRMT& analyser, const ValueTreeRow* objectRow, const ValueTreeRow* classRow) {
  return analyser.CatalgModulesConfiguration + u"/" + classRow->GetSByName(u"Catalogue") + u"/" +
         objectRow->GetS(names::Name);
}

// Reads a module file that counts into the row: its functions, lines and one module go to the
// counters. Returns the file's moment (0 when it does not count and nothing was read).
Type64 ReadCountingModule(ClassRMT& analyser, ValueTreeRow* row, AStrView path, AStrView group, int64_t& modules,
                          int64_t& functions, int64_t& lines) {
  const Type64 moment = ModuleFileMoment(path);
  if (moment == 0) return 0;
  int64_t found = 0;
  lines += ReadModuleFile(analyser, row, path, found, group, 0);
  functions += found;
  ++modules;
  return moment;
}

// The forms (or templates) of the object below the child row for the word: one row per XML file
// of the folder, each read by the metadata reader; forms with their modules. The names go to the
// object's property named by the translated word.
void ReadObjectParts(ClassRMT& analyser, ValueTreeRow* objectRow, AStrView folder, bool forms, int64_t& modules,
                     int64_t& functions, int64_t& lines) {
  const AStrView word = forms ? u"Forms" : u"Templates";
  ValueTreeRow* partsRow = FindOrAddChildById(analyser, objectRow, analyser.GetWordId(word));
  const AStr partsFolder = AStr(folder) + u"/" + AStr(word);
  // The XML files of the folder, as a file table of it would hold them, in its order.
  std::vector<std::pair<AStr, bool>> entries;
  DumpPrefetch* prefetch = ActivePrefetch();
  if (prefetch == nullptr || !prefetch->Listing(partsFolder, entries)) {
    std::vector<FolderEntry> read;
    ReadFolderEntries(partsFolder, read);
    for (FolderEntry& entry : read) entries.emplace_back(std::move(entry.name), entry.isDirectory);
  }
  for (int64_t k = 0; k < partsRow->RowCount(); ++k) {
    ValueTreeRow* part = (*partsRow->rows)[static_cast<size_t>(k)];
    part->ClearStructureProperties();
  }
  // Freed here unless the row takes it over, so a store that raises leaks nothing.
  std::unique_ptr<Array, void (*)(Array*)> names(NewArray(), &FreeArray);
  for (const auto& [fileName, isFolder] : entries) {
    if (isFolder || !MatchesFileMask(fileName, u"*.xml")) continue;
    const AStr name = fileName.substr(0, fileName.rfind(u'.'));
    ValueTreeRow* part = ChildNamed(partsRow, name);
    if (part == nullptr) {
      part = partsRow->AddRow(-1);
      part->SetS(names::Name, name);
      part->SetL(names::IdName, analyser.GetWordId(name, true));
      part->SetS(names::Type, forms ? u"Form" : u"Template");
    } else {
      analyser.FreeRowWordArrays(part);
    }
    AppendNameWords(analyser, names.get(), name, forms);
    FactoryXDTOGetFirstNode(analyser, part, partsFolder + u"/" + name + u".xml", forms ? u"Form" : u"Template");
    if (!forms) continue;
    const AStr modulePath = partsFolder + u"/" + name + u"/Ext/Form/Module.bsl";
    int64_t partModules = 0, partFunctions = 0, partLines = 0;
    const Type64 moment = ReadCountingModule(analyser, part, modulePath, u"Functions", partModules, partFunctions, partLines);
    StoreCount(part, u"CountFunctions", partFunctions);
    StoreCount(part, u"LineCount", partLines);
    part->SetPropertyMoment(u"Changed", moment);
    modules += partModules;
    functions += partFunctions;
    lines += partLines;
  }
  objectRow->SetPropertyArray(TranslateName(analyser, word), names.get());
  names.release();
}

// True when a module file of an object read earlier has a moment other than the one recorded:
// the object module, the manager module, command modules and form modules.
bool ModulesChanged(ClassRMT& analyser, const ValueTreeRow* objectRow, const ValueTreeRow* classRow) {
  const AStr folder = ObjectFolder(analyser, objectRow, classRow);
  const AStr tag = classRow->GetSByName(u"Tag");
  const AStr moduleName = classRow->GetSByName(u"ModuleName");
  if (tag == u"CommonForm") {
    return analyser.ReadFormModules != 0 &&
           ModuleFileMoment(folder + u"/Ext/Form/Module.bsl") != PropertyRaw(objectRow, u"ModuleChanged");
  }
  if (moduleName.empty()) return false;
  if (ModuleFileMoment(folder + u"/Ext/" + moduleName + u".bsl") != PropertyRaw(objectRow, u"ModuleChanged")) return true;
  if (moduleName == u"Module") return false;
  if (moduleName != u"ManagerModule" &&
      ModuleFileMoment(folder + u"/Ext/ManagerModule.bsl") != PropertyRaw(objectRow, u"ManagerChanged")) {
    return true;
  }
  for (int64_t k = 0; k < objectRow->RowCount(); ++k) {
    const ValueTreeRow* child = (*objectRow->rows)[static_cast<size_t>(k)];
    const AStr childName = child->GetS(names::Name);
    if (childName == u"Commands") {
      for (int64_t c = 0; c < child->RowCount(); ++c) {
        const ValueTreeRow* command = (*child->rows)[static_cast<size_t>(c)];
        const AStr name = command->GetS(names::Name);
        if (!IsPlainPathElement(name)) continue;
        const Type64 moment = ModuleFileMoment(folder + u"/Commands/" + name + u"/Ext/CommandModule.bsl");
        if (moment != 0 && moment != PropertyRaw(command, u"Changed")) return true;
      }
    } else if (analyser.ReadFormModules != 0 && childName == u"Forms") {
      for (int64_t f = 0; f < child->RowCount(); ++f) {
        const ValueTreeRow* form = (*child->rows)[static_cast<size_t>(f)];
        const AStr name = form->GetS(names::Name);
        if (!IsPlainPathElement(name)) continue;
        if (ModuleFileMoment(folder + u"/Forms/" + name + u"/Ext/Form/Module.bsl") != PropertyRaw(form, u"Changed")) {
          return true;
        }
      }
    }
  }
  return false;
}

// A new class row filled from the template row.
ValueTreeRow* AddClassRow(ClassRMT& analyser, const ValueTreeRow* templateRow) {
  ValueTreeRow* row = analyser.TableConfiguration->AddRow(-1);
  row->kind = KindValueTableRow;
  const AStr name = Field(templateRow, 5);
  const AStr collection = Field(templateRow, 1);
  row->SetSByName(u"Name", name);
  row->SetSByName(u"Catalogue", Field(templateRow, 3));
  row->SetOByName(u"VT", NewValueTree(kObjectColumns));
  row->SetSByName(u"NamesPropsForList", Field(templateRow, 7));
  row->SetSByName(u"NameMetadata", collection);
  row->SetLByName(u"IdType", analyser.GetWordId(name));
  row->SetLByName(u"IdMeta", analyser.GetWordId(collection));
  row->SetSByName(u"Tag", Field(templateRow, 8));
  row->SetSByName(u"ModuleName", Field(templateRow, 4));
  return row;
}

ValueTreeRow* FindClassRow(const ClassRMT& analyser, AStrView name) {
  return analyser.TableConfiguration->FindRowByS(name, names::Name);
}

void DeleteClassRow(ClassRMT& analyser, AStrView name) {
  ValueTreeRow* row = FindClassRow(analyser, name);
  if (row == nullptr) return;
  if (ValueTreeRow* objects = ObjectsOf(row); objects != nullptr && objects->rows != nullptr) {
    for (ValueTreeRow* objectRow : *objects->rows) analyser.FreeRowWordArrays(objectRow);
  }
  analyser.TableConfiguration->DeleteRow(row->index);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

AStr SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return Utf8ToAStr(text);
}

// Splits a filter setting: "*" removed, lower case, split at "," with empty items kept.
ArrayStrings* FilterItems(AStrView setting) { return StrSplitToArrayStrings(Lower(RemoveChars(setting, u"*")), u",", true); }

// Reads the class folder of one template row; returns the class row when one is kept.
ValueTreeRow* LoadClass(ClassRMT& analyser, const ValueTreeRow* templateRow, const ArrayStrings* nameList) {
  const auto started = std::chrono::steady_clock::now();
  const AStr& dump = analyser.CatalgModulesConfiguration;
  const AStr folder = Field(templateRow, 3);
  const AStr className = Field(templateRow, 5);
  DumpPrefetch* prefetch = ActivePrefetch();
  TableFiles* files = NewTableFiles(dump + u"/" + folder, u"*.xml", false);
  for (int64_t k = files->RowCount() - 1; k >= 0; --k) {
    if ((*files->rows)[static_cast<size_t>(k)]->FileIsDirectory() != 0) files->DeleteRow(k);
  }
  if (analyser.SubsystemFilterOn != 0) {
    if (folder == u"Subsystems") {
      FilterFilesByName(analyser, files, analyser.SubsystemFilterRoots);
    } else {
      FilterFilesBySubsystem(analyser, files, className);
    }
  }
  if (nameList != nullptr) FilterFilesByName(analyser, files, nameList);
  if (files->RowCount() == 0) {
    DeleteClassRow(analyser, className);
    if (nameList != nullptr && nameList->Count() == 1) {
      LogMessage(u"No metadata in folder=" + dump + u" - " + nameList->Get(0));
    }
    DestroyTableFiles(files);
    delete files;
    return nullptr;
  }

  ValueTreeRow* classRow = FindClassRow(analyser, className);
  if (classRow == nullptr) classRow = AddClassRow(analyser, templateRow);
  for (AStrView column : {u"LineCount", u"CountFunctions", u"CountModules"}) classRow->SetLByName(column, 0);
  ValueTreeRow* objects = ObjectsOf(classRow);
  int64_t readAgain = 0, linesRead = 0;
  // Which objects are read again, decided first, so that their files are read ahead while the
  // tree is built in file order.
  const auto fileCount = static_cast<size_t>(files->RowCount());
  std::vector<bool> readObject(fileCount, true);
  std::vector<size_t> jobOf(fileCount, 0);
  for (size_t k = 0; k < fileCount; ++k) {
    const ValueTreeRow* file = (*files->rows)[k];
    // A name the readers cannot take raises again below, where it is logged.
    try {
      if (const ValueTreeRow* known = objects->FindRowByS(file->FileBaseName(), names::Name)) {
        readObject[k] = file->FileModificationTime() != PropertyRaw(known, u"Changed") ||
                        ModulesChanged(analyser, known, classRow);
      }
    } catch (const Exception&) {
      continue;
    }
    if (readObject[k] && prefetch != nullptr) {
      jobOf[k] = prefetch->Add(dump + u"/" + folder + u"/" + file->FileBaseName() + u".xml",
                               dump + u"/" + folder + u"/" + file->FileBaseName());
    }
  }
  for (int64_t k = 0; k < files->RowCount() && !DumpLoadStopRequested(); ++k) {
    const ValueTreeRow* file = (*files->rows)[static_cast<size_t>(k)];
    const Type64 moment = file->FileModificationTime();
    ValueTreeRow* objectRow = nullptr;
    // A file the readers cannot take (a name that is no value, for one) is logged and passed over.
    try {
      objectRow = analyser.FindOrAddObjectRow(objects, className, file->FileBaseName(), false);
      if (readObject[static_cast<size_t>(k)]) {
        int64_t modules = 0, functions = 0, lines = 0;
        bytesRead += file->FileSize();
        PrefetchScope scope(prefetch, jobOf[static_cast<size_t>(k)]);
        ReadConfigurationObject(analyser, objectRow, classRow, moment, modules, functions, lines);
        ++readAgain;
        linesRead += lines;
      }
    } catch (const Exception& error) {
      LogMessage(u"Error in ReadConfigurationDump - " + file->FileFullName() + u" - " + error.Message());
    }
    if (objectRow == nullptr) continue;
    AddToCell(classRow, u"LineCount", PropertyCount(objectRow, u"LineCount"));
    AddToCell(classRow, u"CountFunctions", PropertyCount(objectRow, u"CountFunctions"));
    AddToCell(classRow, u"CountModules", PropertyCount(objectRow, u"CountModules"));
    if (moment > analyser.LastChangedModules) analyser.LastChangedModules = moment;
  }
  // The application-level module rows of an earlier load stand in the CommonModules tree too; the
  // pass that follows counts them, so they are not counted twice.
  int64_t count = objects->RowCount();
  if (folder == u"CommonModules") {
    for (AStrView name : kApplicationModules) count -= objects->FindRowByS(name, names::Name) != nullptr;
  }
  classRow->SetLByName(u"Count", count);
  classRow->SetSByName(u"Presentation", className + NumberInParentheses(count));
  DestroyTableFiles(files);
  delete files;
  LogMessage(u"Read " + Field(templateRow, 1) + u": objects " + IntToString(count) + u", read again " +
             IntToString(readAgain) + u", lines " + IntToString(linesRead) + u", seconds " +
             SecondsText(SecondsSince(started)));
  return classRow;
}

// The application-level module of a template row with an empty collection name.
void LoadApplicationModule(ClassRMT& analyser, const ValueTreeRow* templateRow, ValueTreeRow* commonModules) {
  const AStr rowName = Field(templateRow, 2);
  const AStr fileName = Field(templateRow, 4);
  const AStr path = analyser.CatalgModulesConfiguration + u"/" + Field(templateRow, 3) + u"/" + fileName + u".bsl";
  ValueTreeRow* objects = ObjectsOf(commonModules);
  if (FileSizeOf(path) <= kAbsentFileSize) {
    if (ValueTreeRow* old = objects->FindRowByS(rowName, names::Name)) {
      analyser.FreeRowWordArrays(old);
      objects->DeleteRow(old->index);
    }
    return;
  }
  ValueTreeRow* row = analyser.FindOrAddObjectRow(objects, Field(templateRow, 5), rowName, true);
  const Type64 moment = GetFileMoment(path);
  if (moment != PropertyRaw(row, u"Changed")) {
    analyser.FreeRowWordArrays(row);
    int64_t functions = 0;
    bytesRead += FileSizeOf(path);
    const int64_t lines = ReadModuleFile(analyser, row, path, functions, u"Functions", 0);
    analyser.SetPropertyText(row, u"Synonym", PresentationFromName(rowName));
    StoreCount(row, u"CountFunctions", functions);
    StoreCount(row, u"LineCount", lines);
    row->SetPropertyMoment(u"Changed", moment);
    StoreCount(row, u"Global", 1);
    if (fileName == u"ManagedApplicationModule") StoreCount(row, u"ClientManagedApplication", 1);
    if (fileName == u"ExternalConnectionModule") StoreCount(row, u"ExternalConnection", 1);
    UpdateWordsForQuickSearch(analyser, row);
  }
  AddToCell(commonModules, u"LineCount", PropertyCount(row, u"LineCount"));
  AddToCell(commonModules, u"CountFunctions", PropertyCount(row, u"CountFunctions"));
  AddToCell(commonModules, u"CountModules", 1);
  AddToCell(commonModules, u"Count", 1);
  if (moment > analyser.LastChangedModules) analyser.LastChangedModules = moment;
}

template <class T>
T* Ensure(T*& field, T* (*make)()) {
  if (field == nullptr) field = make();
  return field;
}

}  // namespace

int64_t ReadModuleFile(ClassRMT& analyser, ValueTreeRow* row, AStrView path, int64_t& functionCount,
                       AStrView groupName, int kind) {
  // FileSizeOf and FileExists, answered by one stat.
  const DumpPrefetch::FileFacts facts = StatOf(path);
  const int64_t size = facts.exists && !facts.directory ? facts.size : 0;
  if (size <= kAbsentFileSize) {
    if (!facts.exists || facts.directory) {
      analyser.AddFileMessage(u"Attention!" + row->GetS(names::Name) + u",File with the module was not found", path,
                              u" (Possibly Unpack problems)");
    }
    return 0;
  }
  MarkModuleRead(analyser, path);
  DumpPrefetch* prefetch = ActivePrefetch();
  if (kind == kModuleText && prefetch != nullptr) {
    if (TokenizedText* tokens = prefetch->TakeTokens(path)) {
      if (tokens->lineCount > 0) functionCount += ParseTokenizedModule(analyser, row, *tokens, kind, groupName);
      return tokens->lineCount;
    }
  }
  TextDocument text;
  text.Read(path);
  const int64_t count = static_cast<int64_t>(text.lines.size());
  if (count > 0) {
    int64_t last = count;
    functionCount += ParseModuleText(analyser, row, text.lines, 1, last, kind, groupName);
  }
  return count;
}

void ReadConfigurationObject(ClassRMT& analyser, ValueTreeRow* objectRow, ValueTreeRow* classRow, Type64 knownMoment,
                             int64_t& modules, int64_t& functions, int64_t& lines) {
  analyser.FreeRowWordArrays(objectRow);
  const AStr folder = ObjectFolder(analyser, objectRow, classRow);
  const AStr tag = classRow->GetSByName(u"Tag");
  const AStr moduleName = classRow->GetSByName(u"ModuleName");
  int64_t objectModules = 0, objectFunctions = 0, objectLines = 0;
  Type64 moduleMoment = 0;

  if (tag != u"CommonForm") {
    FactoryXDTOGetFirstNode(analyser, objectRow, folder + u".xml", tag);
  } else if (analyser.ReadFormModules != 0) {
    FactoryXDTOGetFirstNode(analyser, objectRow, folder + u".xml", u"CommonForm");
    moduleMoment = ReadCountingModule(analyser, objectRow, folder + u"/Ext/Form/Module.bsl", u"Functions",
                                      objectModules, objectFunctions, objectLines);
    FactoryXDTOGetFirstNode(analyser, objectRow, folder + u"/Ext/Form.xml", u"");
  }

  if (!moduleName.empty()) {
    moduleMoment = ReadCountingModule(analyser, objectRow, folder + u"/Ext/" + moduleName + u".bsl", u"Functions",
                                      objectModules, objectFunctions, objectLines);
    if (moduleName != u"Module") {
      Type64 managerMoment = 0;
      if (moduleName != u"ManagerModule") {
        managerMoment = ReadCountingModule(analyser, objectRow, folder + u"/Ext/ManagerModule.bsl", u"Manager",
                                           objectModules, objectFunctions, objectLines);
      }
      if (ValueTreeRow* commands = ChildNamed(objectRow, u"Commands")) {
        for (int64_t k = 0; k < commands->RowCount(); ++k) {
          ValueTreeRow* command = (*commands->rows)[static_cast<size_t>(k)];
          const AStr name = command->GetS(names::Name);
          if (!IsPlainPathElement(name)) continue;
          const AStr path = folder + u"/Commands/" + name + u"/Ext/CommandModule.bsl";
          const Type64 moment = ModuleFileMoment(path);
          if (moment == 0 || moment == PropertyRaw(command, u"Changed")) continue;
          int64_t commandModules = 0, commandFunctions = 0, commandLines = 0;
          ReadCountingModule(analyser, command, path, u"Functions", commandModules, commandFunctions, commandLines);
          StoreCount(command, u"CountFunctions", commandFunctions);
          StoreCount(command, u"LineCount", commandLines);
          command->SetPropertyMoment(u"Changed", moment);
          objectModules += commandModules;
          objectFunctions += commandFunctions;
          objectLines += commandLines;
        }
      }
      if (analyser.ReadFormModules != 0) {
        ReadObjectParts(analyser, objectRow, folder, true, objectModules, objectFunctions, objectLines);
      }
      if (analyser.ReadTemplates != 0) {
        ReadObjectParts(analyser, objectRow, folder, false, objectModules, objectFunctions, objectLines);
      }
      objectRow->SetPropertyMoment(u"ManagerChanged", managerMoment);
    }
  }

  UpdateWordsForQuickSearch(analyser, objectRow);
  StoreCount(objectRow, u"CountModules", objectModules);
  StoreCount(objectRow, u"CountFunctions", objectFunctions);
  StoreCount(objectRow, u"LineCount", objectLines);
  objectRow->SetPropertyMoment(u"ModuleChanged", moduleMoment);
  objectRow->SetPropertyMoment(u"Changed", knownMoment != 0 ? knownMoment : moduleMoment);
  modules += objectModules;
  functions += objectFunctions;
  lines += objectLines;
}

int64_t FilterFilesByName(ClassRMT& analyser, TableFiles* files, const ArrayStrings* items) {
  const AStr& dump = analyser.CatalgModulesConfiguration;
  for (int64_t k = 0; k < files->RowCount();) {
    bool keep = false;
    if (items != nullptr && items->Count() > 0) {
      AStr relative = (*files->rows)[static_cast<size_t>(k)]->FileFullName();
      if (!dump.empty()) relative = ReplaceAll(relative, dump, u"");
      relative = Lower(ReplaceAll(ReplaceAll(relative, u"/", u"."), u"\\", u"."));
      for (const AStr& item : items->lines) {
        if (item.find(u'!') != AStr::npos) {
          keep = relative.find(ReplaceAll(item, u"!", u"")) == AStr::npos;
        } else {
          keep = relative.find(item) != AStr::npos;
        }
        if (keep) break;
      }
    }
    if (keep) {
      ++k;
    } else {
      files->DeleteRow(k);
    }
  }
  return files->RowCount();
}

int64_t FilterFilesBySubsystem(ClassRMT& analyser, TableFiles* files, AStrView className) {
  const Array* filter = analyser.AVFilterByMetadataSubsystems;
  const int64_t classId = analyser.GetWordId(className);
  std::unordered_set<int64_t> selected;
  if (filter != nullptr) {
    for (int64_t i = 2; i < filter->values.count; ++i) {
      if (filter->values.items[i - 2] == classId) selected.insert(filter->values.items[i]);
    }
  }
  for (int64_t k = 0; k < files->RowCount();) {
    const int64_t nameId = analyser.GetWordId((*files->rows)[static_cast<size_t>(k)]->FileBaseName());
    if (selected.count(nameId) != 0) {
      ++k;
    } else {
      files->DeleteRow(k);
    }
  }
  return files->RowCount();
}

void RequestDumpLoadStop() { stopRequested.store(true, std::memory_order_relaxed); }
bool DumpLoadStopRequested() { return stopRequested.load(std::memory_order_relaxed); }

void SetDumpLoadWorkers(int workers) { loadWorkers = workers; }

void ReadConfigurationDump(ClassRMT& analyser) {
  const auto started = std::chrono::steady_clock::now();
  const AStr dump = analyser.CatalgModulesConfiguration;
  if (dump.empty()) return;
  bytesRead = 0;
  analyser.PrepareAnalyserTable(u"TableConfiguration", false);
  Ensure(analyser.ModulesNotRead, &NewArrayStrings);
  Ensure(analyser.SubsystemFilterPaths, &NewArrayStrings);
  Ensure(analyser.SubsystemFilterRoots, &NewArrayStrings);

  // The subsystem filter: kept from a filtered run before, or made from the setting.
  if (analyser.AVFilterByMetadataSubsystems != nullptr && analyser.AVFilterByMetadataSubsystems->values.count > 0) {
    analyser.SubsystemFilterOn = 1;
  } else if (!analyser.FilterBySubsystem.empty()) {
    analyser.SubsystemFilterOn = 1;
    ArrayStrings* items = FilterItems(analyser.FilterBySubsystem);
    for (const AStr& item : items->lines) {
      analyser.SubsystemFilterPaths->Add(item);
      const size_t dot = item.find(u'.');
      analyser.SubsystemFilterRoots->Add(dot == AStr::npos ? item : item.substr(0, dot));
    }
    FreeArrayStrings(items);
  }
  ArrayStrings* nameList = analyser.FilterByNameForConfigurationModules.empty()
                               ? nullptr
                               : FilterItems(analyser.FilterByNameForConfigurationModules);

  // The module files that some reader should open, on a fresh unfiltered load.
  // The module files that some reader should open, on a fresh unfiltered load: listed on a
  // thread of their own while the load goes on (the walk touches no table of the runtime).
  analyser.ModulesNotRead->Clear();
  std::future<StringList> moduleFiles;
  if (analyser.FilterByNameForConfigurationModules.empty() && analyser.FilterBySubsystem.empty() &&
      analyser.ReadFormModules != 0 && analyser.TableConfiguration->RowCount() == 0) {
    moduleFiles = std::async(std::launch::async, [dump] {
      StringList found;
      ListModuleFiles(dump, u"", found);
      return found;
    });
  }
  PendingModules pending;
  pending.analyser = &analyser;
  pending.list = analyser.ModulesNotRead;
  pending.listing = moduleFiles.valid();
  activePending = &pending;
  // A load cut short by an error leaves no pointer to this frame behind.
  struct PendingScope {
    ~PendingScope() { activePending = nullptr; }
  } pendingScope;

  ValueTreeRow* templates = TableFromTemplate(GetTemplate(u"ClassRMT.TableModulesConfiguration"));

  const AStr configurationFile = dump + u"/Configuration.xml";
  if (FileExists(configurationFile)) {
    if (analyser.ConfigurationObjectTree == nullptr) {
      analyser.ConfigurationObjectTree = NewValueTree(kObjectColumns);
      analyser.ConfigurationRow = nullptr;
    }
    ValueTreeRow* tree = analyser.ConfigurationObjectTree;
    if (tree->RowCount() == 0) {
      analyser.ConfigurationRow = tree->AddRow(-1);
    } else {
      (*tree->rows)[0]->ClearStructureProperties();
    }
    bytesRead += FileSizeOf(configurationFile);
    FactoryXDTOGetFirstNode(analyser, (*tree->rows)[0], configurationFile, u"Configuration");
  }

  ValueTreeRow* commonModules = nullptr;
  const int workers = loadWorkers >= 0 ? loadWorkers : DumpPrefetch::WorkerCount();
  std::unique_ptr<DumpPrefetch> prefetch =
      workers > 0 ? std::make_unique<DumpPrefetch>(workers, analyser.ReadTemplates != 0) : nullptr;
  ActivePrefetchScope active(prefetch.get());
  for (int64_t k = 0; k < templates->RowCount() && !DumpLoadStopRequested(); ++k) {
    const ValueTreeRow* templateRow = (*templates->rows)[static_cast<size_t>(k)];
    if (Field(templateRow, 1).empty()) continue;
    const AStr folder = Field(templateRow, 3);
    if (folder == u"CommonForms" && analyser.ReadFormModules == 0) continue;
    if (nameList != nullptr && nameList->Count() == 1 && !StrStartsWith(nameList->Get(0), Lower(folder))) continue;
    ValueTreeRow* classRow = LoadClass(analyser, templateRow, nameList);
    if (classRow != nullptr && classRow->GetSByName(u"Catalogue") == u"CommonModules") commonModules = classRow;
  }
  if (commonModules != nullptr) {
    for (int64_t k = 0; k < templates->RowCount() && !DumpLoadStopRequested(); ++k) {
      const ValueTreeRow* templateRow = (*templates->rows)[static_cast<size_t>(k)];
      if (Field(templateRow, 1).empty()) LoadApplicationModule(analyser, templateRow, commonModules);
    }
  }

  activePending = nullptr;
  if (DumpLoadStopRequested()) {
    // Cut short: the modules not reached are not ones that no reader opens, so none is listed.
    if (moduleFiles.valid()) moduleFiles.get();
    analyser.ModulesNotRead->Clear();
    if (nameList != nullptr) FreeArrayStrings(nameList);
    DeleteObject1C(templates);
    LogMessage(u"Configuration read stopped: " + SecondsText(static_cast<double>(bytesRead) / (1024.0 * 1024.0)) +
               u" MB, seconds " + SecondsText(SecondsSince(started)));
    return;
  }
  // What no reader opened stays in the list, in its order.
  if (moduleFiles.valid()) {
    analyser.ModulesNotRead->lines = moduleFiles.get();
    pending.read.assign(analyser.ModulesNotRead->lines.size(), false);
    for (size_t k = 0; k < analyser.ModulesNotRead->lines.size(); ++k) {
      pending.at[analyser.ModulesNotRead->lines[k]].push_back(k);
    }
    for (const AStr& path : pending.readMeanwhile) pending.Mark(path);
  }
  ArrayStrings* notRead = analyser.ModulesNotRead;
  StringList left;
  for (size_t k = 0; k < notRead->lines.size(); ++k) {
    if (!pending.read[k]) left.push_back(std::move(notRead->lines[k]));
  }
  notRead->lines = std::move(left);
  for (const AStr& path : notRead->lines) LogMessage(u"Module not read - " + path);

  if (nameList != nullptr) FreeArrayStrings(nameList);
  DeleteObject1C(templates);
  LogMessage(u"Configuration read: " + SecondsText(static_cast<double>(bytesRead) / (1024.0 * 1024.0)) + u" MB, seconds " +
             SecondsText(SecondsSince(started)));
}

}  // namespace kovra
