// Unloading part of a configuration: the modules of chosen objects written in the dump layout,
// each call of a common-module function redirected, commented out, kept (the common module is
// written too, with the called functions only) or, by default, resolved by copying the function
// to the bottom of the calling module under a new name, to three levels of calls.
#pragma once
#include <cstdint>
#include <memory>

#include "runtime/astr.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// The word-id lists of one unloading and the tree of kept common modules with their called
// functions ("IdName": a top row for "CommonModule", one child per kept module, one grandchild
// per called function). Owns its Arrays and the tree.
class UnloadLists {
 public:
  // The common-module ids, the leave and comment lists as word ids, and the replace list
  // ("old->new" pairs, separated by ",") as ids alternating old, new.
  UnloadLists(ClassRMT& analyser, AStrView leaveList, AStrView commentList, AStrView replaceList);
  ~UnloadLists();
  UnloadLists(const UnloadLists&) = delete;
  UnloadLists& operator=(const UnloadLists&) = delete;

  Array* commonModuleIds = nullptr;
  Array* leaveIds = nullptr;
  Array* commentIds = nullptr;
  Array* replacePairs = nullptr;
  ValueTreeRow* keptTree = nullptr;
  ValueTreeRow* keptTop = nullptr;  // the top row of keptTree

  // The function row of the common module by ids, through an index built on first use.
  ValueTreeRow* FindFunction(ClassRMT& analyser, int64_t moduleId, int64_t functionId);
  // True when the id is one of commonModuleIds.
  bool IsCommonModule(int64_t id) const;
  // The common module's object row by its name id; null when none.
  ValueTreeRow* FindModule(ClassRMT& analyser, int64_t moduleId);

 private:
  struct Index;
  std::unique_ptr<Index> index_;
};

// Writes the modules of the objects named in filter ("Type.Name" entries separated by ",",
// compared exactly) below outputFolder in the dump layout, then each kept common module as
// CommonModules/<name>/Ext/Module.bsl. A folder or file name taken from the configuration that is
// not one plain path element is refused: its module is skipped with a message-log line.
void UnloadConfigurationPart(ClassRMT& analyser, AStrView outputFolder, AStrView filter, AStrView leaveList,
                             AStrView commentList, AStrView replaceList);

// Writes one module (the TextWords of its child rows joined) as folder/fileName.bsl; with lists,
// the called common functions are resolved first (three passes of AppendCalledCommonFunctions,
// their copies appended in order). Returns "1", or "-1" when the write failed.
AStr WriteModuleWithCommonFunctions(ClassRMT& analyser, const ValueTreeRow* moduleRow, AStrView folder,
                                    AStrView fileName, UnloadLists* lists);

// One pass over source: calls through common modules are rewritten in place and copied functions
// appended to output; added holds the ids of the functions already copied into this module.
// Returns whether output holds any word.
bool AppendCalledCommonFunctions(ClassRMT& analyser, Array* source, Array* output, AStrView fileName, Array* added,
                                 UnloadLists& lists);

// The word ids of all common-module names, in configuration order (a new Array the caller owns).
Array* CommonModuleNameIds(ClassRMT& analyser);
// The function row of a common module by the ids of their names; null when none.
ValueTreeRow* FindCommonModuleFunction(ClassRMT& analyser, int64_t moduleId, int64_t functionId);

// Writes the text of words (ids of 0 or less left out) to folder/name.bsl: UTF-8 with a byte
// order mark and CR LF after the text, the folder made first. 1, or -1 when the write raised (its
// text goes to the message log).
int WriteModuleFile(ClassRMT& analyser, const Array* words, AStrView folder, AStrView name);

// The characters between the last "/" (or "\") and the last "." of a path, other dots left out;
// "" when the path has no dot there.
AStr BaseNameOfPath(AStrView path);

}  // namespace kovra
