// Unloading part of a configuration: chosen objects' modules written in the dump layout with
// their calls of common-module functions resolved.
#include "checks/unloading.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/dump_paths.h"
#include "analyser/module_access.h"
#include "checks/output_paths.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "words/predefined_words.h"
#include "words/word_properties.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// The objects of a kind hang in the "VT" value of its row. Null means no configuration table, no
// Name column or no such kind, and the callers treat each case as having no common modules.
const ValueTreeRow* CommonModulesTree(const ClassRMT& analyser) {
  const ValueTreeRow* table = analyser.TableConfiguration;
  if (table == nullptr || table->ColumnByNameText(u"Name") == nullptr) return nullptr;
  const ValueTreeRow* kind = table->FindRowByS(u"CommonModule", StrToType64(u"Name"));
  return kind == nullptr ? nullptr : static_cast<const ValueTreeRow*>(kind->GetVByName(u"VT"));
}


// The Array stays the property of the row and is only read. A row without words gives null, which
// AppendWords and PrepareCopy accept.
const Array* TextWordsOf(const ValueTreeRow* row) {
  return static_cast<const Array*>(row->GetVByName(u"TextWords"));
}

// The child of a kept-tree row with the id, added when missing.
ValueTreeRow* FindOrAddKept(ValueTreeRow* parent, int64_t id) {
  // The search keeps ids unique below one parent, so a function called ten times is still written
  // once to its kept module.
  for (int64_t i = 0; i < parent->RowCount(); ++i) {
    ValueTreeRow* child = (*parent->rows)[static_cast<size_t>(i)];
    if (child->GetLByName(u"IdName") == id) return child;
  }
  ValueTreeRow* child = parent->AddRow(-1);
  child->SetLByName(u"IdName", id);
  return child;
}

// Ids above kLastPredefined may be spelling variants of a built-in word and are mapped back first,
// so a keyword in other letter case is recognised too.
bool IsFunctionKeyword(const ClassRMT& analyser, int64_t id) {
  const int64_t builtIn = id > wid::kLastPredefined ? analyser.BuiltInIdOfVariant(id) : id;
  return builtIn == wid::Function || builtIn == wid::Procedure;
}

void AppendWords(std::vector<int64_t>& target, const Array* words) {
  if (words != nullptr) target.insert(target.end(), words->values.items, words->values.items + words->values.count);
}

// Replaces the whole content of target but keeps the Array object, so pointers to it held by
// callers stay good. Pointers into its items must not be used afterwards, as the resizing may move
// them.
void StoreWords(Array* target, const std::vector<int64_t>& words) {
  target->values.SetCount(static_cast<int64_t>(words.size()));
  for (size_t i = 0; i < words.size(); ++i) target->values.items[i] = words[i];
}

// The directive line of a function copied into a form module, by the common module's kind.
AStrView DirectiveOf(const ValueTreeRow* module) {
  // A module with neither flag set also falls through to the client directive.
  const bool server = GetPropertyValueAbs(module, StrToType64(u"Server")) == 1;
  const bool client = GetPropertyValueAbs(module, StrToType64(u"ClientManagedApplication")) == 1;
  if (server && client) return u"AtClientAtServerNoContext";
  if (server) return u"AtServerNoContext";
  return u"AtClient";
}

// Logs the refusal of a name that would not stay one element of the output path.
bool CheckElement(AStrView name, AStrView what) {
  if (IsPlainPathElement(name)) return true;
  LogMessageDetail(u"Error! The module is not unloaded, the name is not a plain file name", AStr(what) + u" " + AStr(name));
  return false;
}

// Logs the refusal of a path below the output folder that passes through a symbolic link.
bool CheckNoLink(AStrView folder, AStrView relative) {
  if (NoLinkBelow(folder, relative)) return true;
  LogMessageDetail(u"Error! The module is not written, its path passes through a symbolic link", relative);
  return false;
}

}  // namespace

// ---- The lists of one unloading ----

struct UnloadLists::Index {
  std::unordered_set<int64_t> commonModules;  // commonModuleIds as a set
  // Set before the tree is read, so a configuration without common modules is not searched again
  // at each call.
  bool built = false;
  std::unordered_map<int64_t, ValueTreeRow*> modules;  // module name id -> object row
  // Module name id -> function name id -> function row, filled for one module at a time when it is
  // first asked for. The rows belong to the analyser's configuration table, which must outlive
  // this index.
  std::unordered_map<int64_t, std::unordered_map<int64_t, ValueTreeRow*>> functions;
};

UnloadLists::UnloadLists(ClassRMT& analyser, AStrView leaveList, AStrView commentList, AStrView replaceList)
    : index_(std::make_unique<Index>()) {
  // All lists become word ids here once, so the passes compare numbers instead of texts. The set
  // built from the first list serves IsCommonModule, which is asked at every dot in the scanned
  // code.
  commonModuleIds = CommonModuleNameIds(analyser);
  for (int64_t i = 0; i < commonModuleIds->values.count; ++i) index_->commonModules.insert(commonModuleIds->values.items[i]);
  leaveIds = WordIdsFromList(analyser, leaveList);
  commentIds = WordIdsFromList(analyser, commentList);
  // "A->B,C->D" turns into "A,B,C,D", which gives the alternating ids that the passes read two at
  // a time.
  replacePairs = WordIdsFromList(analyser, ReplaceAll(replaceList, u"->", u","));
  keptTree = NewValueTree(u"IdName");
  keptTop = keptTree->AddRow(-1);
  keptTop->SetLByName(u"IdName", analyser.GetWordId(u"CommonModule"));
}

UnloadLists::~UnloadLists() {
  // keptTop is a row of keptTree and goes with it, so it must not be deleted on its own. The rows
  // in the index are borrowed and stay untouched.
  for (Array* list : {commonModuleIds, leaveIds, commentIds, replacePairs}) FreeArray(list);
  DeleteObject1C(keptTree);
}

bool UnloadLists::IsCommonModule(int64_t id) const { return index_->commonModules.count(id) != 0; }

ValueTreeRow* UnloadLists::FindModule(ClassRMT& analyser, int64_t moduleId) {
  if (!index_->built) {
    index_->built = true;
    if (const ValueTreeRow* tree = CommonModulesTree(analyser)) {
      for (int64_t i = 0; i < tree->RowCount(); ++i) {
        ValueTreeRow* module = (*tree->rows)[static_cast<size_t>(i)];
        // emplace keeps the row already there, so of two modules with the same name id the first
        // in configuration order is used.
        index_->modules.emplace(module->GetLByName(u"IdName"), module);
      }
    }
  }
  const auto found = index_->modules.find(moduleId);
  return found == index_->modules.end() ? nullptr : found->second;
}

ValueTreeRow* UnloadLists::FindFunction(ClassRMT& analyser, int64_t moduleId, int64_t functionId) {
  auto known = index_->functions.find(moduleId);
  if (known == index_->functions.end()) {
    // The entry is made even when the module is unknown or has no functions. The empty map then
    // answers later questions without another search.
    auto& functions = index_->functions[moduleId];
    if (const ValueTreeRow* module = FindModule(analyser, moduleId)) {
      if (const ValueTreeRow* group = ChildRowNamed(module, u"Functions")) {
        for (int64_t i = 0; i < group->RowCount(); ++i) {
          ValueTreeRow* row = (*group->rows)[static_cast<size_t>(i)];
          functions.emplace(row->GetLByName(u"IdName"), row);
        }
      }
    }
    // known still holds the end iterator from before the insertion, so the entry has to be looked
    // up again.
    known = index_->functions.find(moduleId);
  }
  const auto found = known->second.find(functionId);
  return found == known->second.end() ? nullptr : found->second;
}

// ---- Single operations ----

Array* CommonModuleNameIds(ClassRMT& analyser) {
  // The Array exists even when there are no common modules, so callers can read its count without
  // a null test.
  Array* ids = NewArray();
  if (const ValueTreeRow* tree = CommonModulesTree(analyser)) {
    for (int64_t i = 0; i < tree->RowCount(); ++i) ids->values.Add(ChildAt(tree, i)->GetLByName(u"IdName"));
  }
  return ids;
}

// Walks the tree directly, without the index of UnloadLists, so it suits single lookups made
// without an unloading.
ValueTreeRow* FindCommonModuleFunction(ClassRMT& analyser, int64_t moduleId, int64_t functionId) {
  const ValueTreeRow* tree = CommonModulesTree(analyser);
  for (int64_t i = 0; tree != nullptr && i < tree->RowCount(); ++i) {
    const ValueTreeRow* module = ChildAt(tree, i);
    if (module->GetLByName(u"IdName") != moduleId) continue;
    const ValueTreeRow* group = ChildRowNamed(module, u"Functions");
    for (int64_t f = 0; group != nullptr && f < group->RowCount(); ++f) {
      ValueTreeRow* row = (*group->rows)[static_cast<size_t>(f)];
      if (row->GetLByName(u"IdName") == functionId) return row;
    }
    // The search ends with the first module of that id, whether or not it has the function.
    return nullptr;
  }
  return nullptr;
}

int WriteModuleFile(ClassRMT& analyser, const Array* words, AStrView folder, AStrView name) {
  // Catching the exception here lets the unloading go on with the next module when one file cannot
  // be written.
  try {
    WriteTextFile(WordsToText(analyser, words, 0, 0, false), JoinPath(folder, AStr(name) + u".bsl"));
    return 1;
  } catch (const Exception& error) {
    LogMessage(error.Message());
    return -1;
  }
}

AStr BaseNameOfPath(AStrView path) {
  const size_t slash = path.find_last_of(u"/\\");
  const size_t start = slash == AStrView::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(u'.');
  // A dot before the last slash belongs to a folder name: "a.b/c" gives "". For "a/b.c.txt" start
  // is 2 and the last dot is at 5, and leaving out the inner dot gives "bc".
  if (dot == AStrView::npos || dot < start) return AStr();
  AStr name;
  for (size_t i = start; i < dot; ++i) {
    if (path[i] != u'.') name += path[i];
  }
  return name;
}

// ---- One pass of the closure ----

namespace {

// The copy of a common function prepared for the calling module: the words before its header
// erased, the name in the header replaced by newName, and the module name and a dot put before
// every call of a sibling function of the same common module, so that the next pass copies it.
void PrepareCopy(ClassRMT& analyser, UnloadLists& lists, const Array* text, int64_t moduleId, int64_t functionId,
                 int64_t newName, std::vector<int64_t>& out) {
  const int64_t count = text == nullptr ? 0 : text->values.count;
  const int64_t* words = count == 0 ? nullptr : text->values.items;
  int64_t p = 0;
  // Words before the header, such as a directive or comments, are replaced by 0, which leaves no
  // text when the module is written. The directive chosen for the calling module therefore stands
  // alone.
  for (; p < count && !IsFunctionKeyword(analyser, words[p]); ++p) out.push_back(0);
  for (; p < count && words[p] != functionId; ++p) out.push_back(words[p]);
  if (p >= count) return;
  // Only the name in the header changes here. A recursive call further down gets the module prefix
  // like a call of a sibling, and the next pass turns it into the new name.
  out.push_back(newName);
  for (++p; p < count; ++p) {
    const int64_t w = words[p];
    // In common module M, Fill(X) becomes M.Fill(X) when M has a function Fill. Built-in words are
    // passed over by their low ids, and a name after a dot is skipped because it already belongs
    // to an object or module.
    if (p < count - 2 && w > wid::PredefinedValue && (words[p + 1] == wid::OpenParen || words[p + 1] == wid::EmptyParens) &&
        words[p - 1] != wid::Dot && lists.FindFunction(analyser, moduleId, w) != nullptr) {
      out.push_back(moduleId);
      out.push_back(wid::Dot);
    }
    out.push_back(w);
  }
}

// The position of the line break that ends the run of comment lines starting at p ("//").
int64_t EndOfCommentLines(const int64_t* words, int64_t count, int64_t p) {
  // For // a, break, tab, // b, break at positions 0 to 6 the result is 6, since the indented
  // second comment continues the run. Without a closing line break the result is count.
  for (;;) {
    while (p < count && words[p] != wid::LineBreak) ++p;
    int64_t next = p + 1;
    while (next < count && (words[next] == wid::Blank || words[next] == wid::Tab)) ++next;
    if (next >= count || words[next] != wid::LineComment) return p;
    p = next;
  }
}

}  // namespace

// At each dot outside strings and comments the word before it is taken as the module and the word
// after it as the function. The order of the branches decides when a module is in several lists:
// replacing comes first, then commenting out, then leaving, and copying is the last choice.
bool AppendCalledCommonFunctions(ClassRMT& analyser, Array* source, Array* output, AStrView fileName, Array* added,
                                 UnloadLists& lists) {
  const int64_t count = source == nullptr ? 0 : source->values.count;
  if (count > 2) {
    // The pass reads source and writes the rewritten words to done, so that the words it puts
    // before earlier ones cost nothing; the call name ahead of the scan is rewritten in place.
    int64_t* words = source->values.items;
    std::vector<int64_t> done;
    done.reserve(static_cast<size_t>(count) + 16);
    // Starts with what output already holds, because StoreWords at the end replaces the content of
    // output as a whole.
    std::vector<int64_t> copies;
    AppendWords(copies, output);
    bool inString = false;
    // The last two words are not examined, so words[i + 1] can be read and rewritten without a
    // bound check. They are added unexamined after the loop.
    const int64_t limit = count - 2;
    int64_t i = 0;
    for (; i < limit; ++i) {
      const int64_t w = words[i];
      if (w == wid::Quote) inString = !inString;
      if (inString) {
        done.push_back(w);
        continue;
      }
      // Comment lines are copied in one piece: a quote in them would flip inString, and a dotted
      // name in them is no call. The end is capped at limit so that the words after it are not
      // added twice.
      if (w == wid::LineComment) {
        const int64_t end = std::min(EndOfCommentLines(words, count, i), limit);
        done.insert(done.end(), words + i, words + end);
        i = end - 1;
        continue;
      }
      if (w != wid::Dot || i == 0) {
        done.push_back(w);
        continue;
      }
      const int64_t module = words[i - 1];
      const bool common = lists.IsCommonModule(module);
      const bool commented = ArrayHasValue(lists.commentIds, module);
      if (!common && !commented) {
        done.push_back(w);
        continue;
      }
      const int64_t function = words[i + 1];
      int64_t replaced = 0;
      // The first pair for the module is used. The bound k + 1 leaves out an old name at the end
      // of the list that has no new one.
      for (int64_t k = 0; k + 1 < lists.replacePairs->values.count; k += 2) {
        if (lists.replacePairs->values.items[k] == module) {
          replaced = lists.replacePairs->values.items[k + 1];
          break;
        }
      }
      if (replaced > 0) {
        // done.back() is the module name, already copied in the previous step. With A->B the call
        // A.F() becomes B.F(), and the function name follows unchanged in the next step.
        done.back() = replaced;
        done.push_back(w);
        continue;
      }
      if (commented) {
        // The comment mark goes before the module name already in done, so M.F(X) becomes //
        // M.F(X) and the rest of that line is commented out with it.
        done.insert(done.end() - 1, wid::LineComment);
        done.push_back(w);
        continue;
      }
      if (ArrayHasValue(lists.leaveIds, module)) {
        // The call stays as written and is noted in the kept tree, from which
        // UnloadConfigurationPart later writes the common module with just the noted functions.
        // Whether the function exists is not checked at this point.
        FindOrAddKept(FindOrAddKept(lists.keptTop, module), function);
        done.push_back(w);
        continue;
      }
      const ValueTreeRow* row = lists.FindFunction(analyser, module, function);
      // A call that cannot be resolved is logged and left as it is, and the pass goes on.
      if (row == nullptr) {
        LogMessage(u"Error! Shared function not found " + analyser.GetWordText(module) + u"." +
                   analyser.GetWordText(function));
        done.push_back(w);
        continue;
      }
      const int64_t newName =
          analyser.GetWordId(analyser.GetWordText(module) + u"_" + analyser.GetWordText(function));
      // M.F( becomes 0, 0, M_F(. Both zeros leave no text, so just the new name appears in the
      // written module.
      done.back() = 0;   // the module name
      done.push_back(0);  // the dot
      // added is shared by the three passes over one module, so a function copied in an earlier
      // pass is not copied again and its further calls only receive the new name.
      if (!ArrayHasValue(added, function)) {
        copies.push_back(wid::LineBreak);
        // The first copy is set off by two line breaks, later ones by one.
        if (copies.size() == 1) copies.push_back(wid::LineBreak);
        // "Module" is the file name used for form modules, where each copied function gets its own
        // directive line. FindModule finds a row here, because the function row was found through
        // it.
        if (fileName == u"Module") {
          copies.push_back(wid::Ampersand);
          copies.push_back(analyser.GetWordId(DirectiveOf(lists.FindModule(analyser, module))));
          copies.push_back(wid::LineBreak);
        }
        PrepareCopy(analyser, lists, TextWordsOf(row), module, function, newName, copies);
        added->values.Add(function);
      }
      // The scan has not reached this word yet, so the next step copies the new name to done.
      words[i + 1] = newName;
    }
    done.insert(done.end(), words + i, words + count);
    // words points into source, so source may be overwritten only now, when everything has been
    // read from it.
    StoreWords(source, done);
    StoreWords(output, copies);
  }
  return output != nullptr && output->values.count > 0;
}

// ---- Modules and the whole unloading ----

AStr WriteModuleWithCommonFunctions(ClassRMT& analyser, const ValueTreeRow* moduleRow, AStrView folder,
                                    AStrView fileName, UnloadLists* lists) {
  std::vector<int64_t> words;
  for (int64_t i = 0; i < moduleRow->RowCount(); ++i) AppendWords(words, TextWordsOf(ChildAt(moduleRow, i)));
  Array* text = NewArray();
  StoreWords(text, words);
  if (lists != nullptr) {
    Array* added = NewArray();
    Array* passes[3] = {NewArray(), NewArray(), NewArray()};
    // The first pass resolves the calls in the module itself, the second those in the functions it
    // copied, the third those in the copies of the second. The copies made by the third pass are
    // not scanned, so calls in them keep the module name.
    AppendCalledCommonFunctions(analyser, text, passes[0], fileName, added, *lists);
    AppendCalledCommonFunctions(analyser, passes[0], passes[1], fileName, added, *lists);
    AppendCalledCommonFunctions(analyser, passes[1], passes[2], fileName, added, *lists);
    // Appending waits until all passes are done, because each pass also rewrites the copies made
    // by the one before it.
    for (Array* pass : passes) {
      text->values.AddAll(pass->values);
      FreeArray(pass);
    }
    FreeArray(added);
  }
  const int result = WriteModuleFile(analyser, text, folder, fileName);
  FreeArray(text);
  return result == 1 ? AStr(u"1") : AStr(u"-1");
}

namespace {

// One module of a chosen object written to outputFolder/relativeFolder/fileName.bsl.
void WriteUnloaded(ClassRMT& analyser, const ValueTreeRow* module, AStrView outputFolder, AStrView relativeFolder,
                   AStrView fileName, UnloadLists& lists) {
  // The test covers the file name as well as the folders, and it comes before the write, which
  // makes missing folders.
  if (!CheckNoLink(outputFolder, AStr(relativeFolder) + u"/" + AStr(fileName) + u".bsl")) return;
  WriteModuleWithCommonFunctions(analyser, module, JoinPath(outputFolder, relativeFolder), fileName, &lists);
}

}  // namespace

void UnloadConfigurationPart(ClassRMT& analyser, AStrView outputFolder, AStrView filter, AStrView leaveList,
                             AStrView commentList, AStrView replaceList) {
  const StringList entries = SplitAtChars(filter, u",", true);
  // One set of lists serves all chosen objects, so the kept tree gathers the calls of every module
  // written below.
  UnloadLists lists(analyser, leaveList, commentList, replaceList);
  if (outputFolder.empty() || !EnsureDirectory(outputFolder)) {
    LogMessageDetail(u"Error! The folder for unloading cannot be made", outputFolder);
    return;
  }
  const ValueTreeRow* table = analyser.TableConfiguration;
  for (int64_t k = 0; table != nullptr && k < table->RowCount(); ++k) {
    const ValueTreeRow* kind = ChildAt(table, k);
    const auto* objects = static_cast<const ValueTreeRow*>(kind->GetVByName(u"VT"));
    const AStr catalogue = kind->GetSByName(u"Catalogue");
    for (int64_t o = 0; objects != nullptr && o < objects->RowCount(); ++o) {
      const ValueTreeRow* object = ChildAt(objects, o);
      const AStr name = object->GetSByName(u"Name");
      const AStr entry = object->GetSByName(u"Type") + u"." + name;
      // The entry is built like "Catalog.Goods" and compared with its letter case. Objects not
      // named in the filter are passed over silently.
      if (std::find(entries.begin(), entries.end(), entry) == entries.end()) continue;
      analyser.CurrentType = object->GetSByName(u"Type");
      analyser.CurrentName = name;
      // Both texts become folders of the output path, so they are tested before any path is put
      // together.
      if (!CheckElement(catalogue, u"folder") || !CheckElement(name, u"object")) continue;
      const AStr folder = catalogue + u"/" + name;
      for (int64_t c = 0; c < object->RowCount(); ++c) {
        const ValueTreeRow* child = ChildAt(object, c);
        const AStr childName = child->GetSByName(u"Name");
        // For catalogue Catalogs and object Goods this gives Catalogs/Goods/Ext/ObjectModule.bsl,
        // and the manager's module goes to the same folder.
        if (childName == u"Functions") {
          WriteUnloaded(analyser, child, outputFolder, folder + u"/Ext", u"ObjectModule", lists);
        } else if (childName == u"Manager") {
          WriteUnloaded(analyser, child, outputFolder, folder + u"/Ext", u"ManagerModule", lists);
        } else if (childName == u"Forms") {
          for (int64_t f = 0; f < child->RowCount(); ++f) {
            const ValueTreeRow* form = ChildAt(child, f);
            // Rows of another type below Forms have no form module to write and are skipped.
            if (form->GetSByName(u"Type") != u"Form") continue;
            const AStr formName = form->GetSByName(u"Name");
            const ValueTreeRow* module = ChildRowNamed(form, u"Functions");
            if (module == nullptr || !CheckElement(formName, u"form")) continue;
            WriteUnloaded(analyser, module, outputFolder, folder + u"/Forms/" + formName + u"/Ext/Form", u"Module", lists);
          }
        }
      }
    }
  }

  // This must follow the loop over the objects, since its passes fill the kept tree. Functions are
  // written in the order of their first call.
  for (int64_t m = 0; m < lists.keptTop->RowCount(); ++m) {
    const ValueTreeRow* kept = ChildAt(lists.keptTop, m);
    const int64_t moduleId = kept->GetLByName(u"IdName");
    const AStr moduleName = analyser.GetWordText(moduleId);
    analyser.CurrentName = moduleName;
    if (!CheckElement(moduleName, u"common module")) continue;
    std::vector<int64_t> words;
    for (int64_t f = 0; f < kept->RowCount(); ++f) {
      const ValueTreeRow* row = lists.FindFunction(analyser, moduleId, ChildAt(kept, f)->GetLByName(u"IdName"));
      // Calls enter the kept tree without a check that the function exists, so names with no
      // function row are dropped here.
      if (row == nullptr) continue;
      AppendWords(words, TextWordsOf(row));
      words.push_back(wid::LineBreak);
      words.push_back(wid::LineBreak);
    }
    const AStr relative = u"CommonModules/" + moduleName + u"/Ext";
    if (!CheckNoLink(outputFolder, relative + u"/Module.bsl")) continue;
    Array* text = NewArray();
    StoreWords(text, words);
    // The words of a kept module are written as they stand: no pass runs over them, and their own
    // calls of common modules remain.
    WriteModuleFile(analyser, text, JoinPath(outputFolder, relative), u"Module");
    FreeArray(text);
  }
  analyser.CurrentType.clear();
  analyser.CurrentName.clear();
}

}  // namespace kovra
