// Merging common modules with those of a typical configuration's dump.
#include "checks/merging.h"

#include <sys/stat.h>

#include <unordered_map>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/dump_paths.h"
#include "analyser/dump_loader.h"
#include "analyser/module_access.h"
#include "checks/output_paths.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/templates.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/word_texts.h"

namespace kovra {

namespace {


const Array* TextWordsOf(const ValueTreeRow* row) {
  return static_cast<const Array*>(row->GetVByName(u"TextWords"));
}

// stat follows symbolic links, so a link to a regular file passes here; the merge tests for links
// separately. A missing path or a directory gives false.
bool IsRegularFile(AStrView path) {
  struct stat info {};
  return stat(PathToNative(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every row of Type "Functions" below the row, depth first.
void CollectModuleRows(ValueTreeRow* row, std::vector<ValueTreeRow*>& modules) {
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    ValueTreeRow* child = (*row->rows)[static_cast<size_t>(i)];
    if (child->GetSByName(u"Type") == u"Functions") modules.push_back(child);
    CollectModuleRows(child, modules);
  }
}

// Whether the filter chooses the object: the first item that decides for it, in order.
bool FilterChooses(const StringList& items, AStrView objectName) {
  // The items must already be lower-case, as only the object name is lowered here. No items means
  // that every object is chosen.
  if (items.empty()) return true;
  const AStr name = Lower(objectName);
  for (const AStr& item : items) {
    // An item with "!" can only choose, not reject: when the name holds its text, the next item is
    // asked. With "!a,!b" the name "a" is chosen by the second item, and only a name holding both
    // is left out.
    if (item.find(u'!') != AStr::npos) {
      if (name.find(ReplaceAll(item, u"!", u"")) == AStr::npos) return true;
    } else if (name.find(item) != AStr::npos) {
      return true;
    }
  }
  return false;
}

bool IsPseudoRow(const ValueTreeRow* row) {
  const int64_t id = row->GetLByName(u"IdName");
  return id == wid::BeginModule || id == wid::EndModule;
}

// Clean code is rebuilt for both rows first, so the comparison doesn't rest on what the cells held
// before. Two missing Arrays count as equal, one missing Array as a difference.
bool SameCleanCode(ClassRMT& analyser, ValueTreeRow* local, ValueTreeRow* typical) {
  BuildCleanCode(analyser, local, false);
  BuildCleanCode(analyser, typical, false);
  const auto* a = static_cast<const Array*>(local->GetVByName(u"CleanCode"));
  const auto* b = static_cast<const Array*>(typical->GetVByName(u"CleanCode"));
  if (a == nullptr || b == nullptr) return a == b;
  return !a->Differs(*b);
}

// The typical row's text standing in for the local row: a row's text carries the line breaks
// that follow it in its module, so the typical text's own trailing line breaks are replaced by the
// local row's. Otherwise the typical module's last function, which has none, would run into the
// next local function ("EndFunctionFunction").
AStr TypicalTextInPlace(const ClassRMT& analyser, const ValueTreeRow* typical, const ValueTreeRow* local) {
  auto trailingBreaks = [](const Array* words) {
    int64_t n = 0;
    while (words != nullptr && n < words->values.count &&
           words->values.items[words->values.count - 1 - n] == wid::LineBreak) {
      ++n;
    }
    return n;
  };
  const Array* words = TextWordsOf(typical);
  const int64_t count = words == nullptr ? 0 : words->values.count;
  // Five typical words with one trailing break leave four, so words 0 to 3 are written. If the
  // local row ends in two breaks, two are then added. A text made of breaks only leaves nothing to
  // write.
  const int64_t kept = count - trailingBreaks(words);
  AStr text = kept > 0 ? WordsToText(analyser, words, 0, kept - 1, false) : AStr();
  for (int64_t n = trailingBreaks(TextWordsOf(local)); n > 0; --n) text += u"\r\n";
  return text;
}

// The dump folder of an object's kind: "CommonModules" for common modules and kinds the
// template does not know.
AStr KindFolder(const ValueTreeRow* templates, AStrView type) {
  if (type == u"CommonModule") return u"CommonModules";
  for (int64_t i = 0; i < templates->RowCount(); ++i) {
    const ValueTreeRow* row = ChildAt(templates, i);
    // Field5 holds the kind as the rows name it, Field3 the folder it has in the dump.
    if (row->GetSByName(u"Field5") == type) return row->GetSByName(u"Field3");
  }
  return u"CommonModules";
}

}  // namespace

// Each module goes through the same steps: its typical counterpart is read in below the same
// object, the functions are compared by name, the result is written or an old one removed, and the
// typical rows are taken out again.
void MergeCommonModules(ClassRMT& analyser) {
  ValueTreeRow* templates = TableFromTemplate(GetTemplate(u"ClassRMT.TableModulesConfiguration"));
  // The rows are gathered into a list before any merging, because the loop below adds and deletes
  // rows under the same objects.
  std::vector<ValueTreeRow*> modules;
  ValueTreeRow* table = analyser.TableConfiguration;
  for (int64_t k = 0; table != nullptr && k < table->RowCount(); ++k) {
    if (auto* objects = static_cast<ValueTreeRow*>(ChildAt(table, k)->GetVByName(u"VT"))) CollectModuleRows(objects, modules);
  }
  // ModuleRows is filled before the folder settings are tested, so it is up to date even when no
  // merge takes place.
  if (analyser.ModuleRows == nullptr) analyser.ModuleRows = NewArray();
  analyser.ModuleRows->values.Clear();
  for (ValueTreeRow* module : modules) analyser.ModuleRows->values.AddObject(module, module->kind);

  const AStr typicalFolder = analyser.CatalogModulesConfigurationTypicalForMerging;
  const AStr outputFolder = analyser.CatalogForFixedModules;
  if (typicalFolder.empty() || outputFolder.empty()) {
    DeleteObject1C(templates);
    return;
  }
  EnsureDirectory(outputFolder);
  StringList filterItems;
  const AStr filter = analyser.GetParameter(u"FilterByNameForConfigurationModules", 255);
  // A filter of "*Sales*,!Test" becomes the items "sales" and "!test"; the stars carry no meaning,
  // since items are searched for anywhere in the name.
  if (!filter.empty()) filterItems = SplitAtChars(Lower(ReplaceAll(filter, u"*", u"")), u",", true);
  Array* skipIds = analyser.WordsForSkipFunctionsOnMerge.empty()
                       ? nullptr
                       : WordIdsFromList(analyser, analyser.WordsForSkipFunctionsOnMerge);

  for (ValueTreeRow* module : modules) {
    ValueTreeRow* object = module->owner;
    if (object == nullptr) continue;
    const AStr type = object->GetSByName(u"Type");
    const AStr name = object->GetSByName(u"Name");
    analyser.CurrentType = type;
    analyser.CurrentName = name;
    analyser.CurrentLocation = module->GetSByName(u"Name");
    if (!FilterChooses(filterItems, name)) continue;
    const AStr folder = KindFolder(templates, type);
    // Both values become parts of the input and the output path, so they are tested before either
    // path is put together.
    if (!IsPlainPathElement(folder) || !IsPlainPathElement(name)) {
      LogMessageDetail(u"Error! The module is not merged, the name is not a plain file name", folder + u"/" + name);
      continue;
    }
    const AStr relative = folder + u"/" + name + u"/Ext/Module.bsl";
    const AStr typicalFile = typicalFolder + u"/" + relative;
    // A module without a typical file is passed over without a message, and an output file it may
    // already have stays as it is.
    if (!IsRegularFile(typicalFile)) continue;
    if (!NoLinkBelow(typicalFolder, relative) || !NoLinkBelow(outputFolder, relative)) {
      LogMessageDetail(u"Error! The module is not merged, its path passes through a symbolic link", relative);
      continue;
    }

    int64_t functionCount = 0;
    // The typical functions arrive as another child of the object, named "FunctionsTypical", which
    // is how the loop below finds them.
    ReadModuleFile(analyser, object, typicalFile, functionCount, u"FunctionsTypical", 0);
    ValueTreeRow* typical = nullptr;
    for (int64_t i = 0; i < object->RowCount(); ++i) {
      ValueTreeRow* child = (*object->rows)[static_cast<size_t>(i)];
      if (child->GetSByName(u"Name") == u"FunctionsTypical") typical = child;
    }
    std::unordered_map<AStr, ValueTreeRow*> typicalByName;
    for (int64_t i = 0; typical != nullptr && i < typical->RowCount(); ++i) {
      ValueTreeRow* row = (*typical->rows)[static_cast<size_t>(i)];
      // emplace keeps the first row when the typical module holds a name twice.
      typicalByName.emplace(row->GetSByName(u"Name"), row);
    }

    // Both texts are put together from the same rows in the same way, so they differ only where a
    // typical text was taken. The walk follows the local rows, so functions found only in the
    // typical module are not added.
    AStr current;
    AStr merged;
    for (int64_t i = 0; i < module->RowCount(); ++i) {
      ValueTreeRow* row = (*module->rows)[static_cast<size_t>(i)];
      const AStr text = WordsToText(analyser, TextWordsOf(row), 0, 0, false);
      current += text;
      const auto found = typicalByName.find(row->GetSByName(u"Name"));
      // The local text stays for any one of these reasons. The test for a missing name must stand
      // before the comparison, which uses the row that was found.
      if (IsPseudoRow(row) || found == typicalByName.end() || SameCleanCode(analyser, row, found->second) ||
          ArrayHasAnyOf(TextWordsOf(row), skipIds)) {
        merged += text;
      } else {
        merged += TypicalTextInPlace(analyser, found->second, row);
      }
    }
    // The word arrays are freed before their row goes. From here on the pointers in typicalByName
    // are no longer valid.
    if (typical != nullptr) {
      analyser.FreeRowWordArrays(typical);
      object->DeleteRow(typical->index);
    }

    const AStr outFolder = outputFolder + u"/" + folder + u"/" + name + u"/Ext";
    const AStr outFile = outFolder + u"/Module.bsl";
    if (merged != current) {
      EnsureDirectory(outFolder);
      WriteTextFile(merged, outFile);
      analyser.AddFileMessage(u"The module was formed by merging", outFile);
    } else {
      DeleteFileIfExists(outFile);
      analyser.AddMessage(u"No merge changes in the module", name);
    }
  }
  if (skipIds != nullptr) FreeArray(skipIds);
  DeleteObject1C(templates);
}

}  // namespace kovra
