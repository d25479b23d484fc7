// Call schemes and dependent common modules: the scan of a function's clean code for calls, the
// depth-first expansion with an explicit stack, and the copy of the common functions a module
// needs into receiver files in the dump layout.
#include "checks/call_schemes.h"

#include <algorithm>
#include <unordered_map>

#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/dump_paths.h"
#include "checks/common_function_sets.h"
#include "checks/output_paths.h"
#include "checks/unloading.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/table_operations.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/word_properties.h"

namespace kovra {

// ---- The set of listed common functions ----

uint64_t IncludedCommonFunctions::Key(int64_t module, int64_t function) {
  // The module id fills the upper half and the function id the lower: module 2 and function 5 give
  // 0x0000000200000005. The casts to 32 bits keep a sign from spilling into the other half. Both
  // ids must fit in 32 bits, and the pair (0, 0) gives 0, the mark of an empty slot.
  return (static_cast<uint64_t>(static_cast<uint32_t>(module)) << 32) | static_cast<uint32_t>(function);
}

namespace {

// The product carries the low bits of the key upwards and the shift drops the weakest low bits of
// the result; callers mask what is left with the table size minus one.
size_t SlotHash(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 17); }

}  // namespace

bool IncludedCommonFunctions::Has(int64_t module, int64_t function) const {
  // Without this test the mask of an empty table would be computed from 0 - 1 and the first probe
  // would read outside the vector.
  if (seen_.empty()) return false;
  const uint64_t key = Key(module, function);
  // Linear probing, wrapping at the end through the mask. It ends because Add keeps at least half
  // of the slots at 0.
  for (size_t at = SlotHash(key) & (seen_.size() - 1);; at = (at + 1) & (seen_.size() - 1)) {
    if (seen_[at] == 0) return false;
    if (seen_[at] == key) return true;
  }
}

bool IncludedCommonFunctions::Add(int64_t module, int64_t function) {
  if (Has(module, function)) return false;
  // Grows before more than half of the slots would be in use. The first pair makes 16 slots; the
  // ninth finds (8 + 1) * 2 = 18 > 16 and makes 32. Sizes stay powers of two, which the masking
  // needs.
  if ((used_ + 1) * 2 > seen_.size()) {
    std::vector<uint64_t> old = std::move(seen_);
    seen_.assign(std::max<size_t>(16, old.size() * 2), 0);
    for (uint64_t key : old) {
      if (key == 0) continue;
      // A key's slot depends on the table size, so each old key is placed anew instead of being
      // copied to its old index.
      size_t at = SlotHash(key) & (seen_.size() - 1);
      while (seen_[at] != 0) at = (at + 1) & (seen_.size() - 1);
      seen_[at] = key;
    }
  }
  const uint64_t key = Key(module, function);
  size_t at = SlotHash(key) & (seen_.size() - 1);
  while (seen_[at] != 0) at = (at + 1) & (seen_.size() - 1);
  seen_[at] = key;
  ++used_;
  // The hash slots have no useful order; this list keeps the pairs in the order they were found,
  // and the module lists are built from it.
  pairs_.emplace_back(module, function);
  return true;
}

namespace {

struct Keys {
  Type64 Name = StrToType64(u"Name"), Type = StrToType64(u"Type"), IdName = StrToType64(u"IdName"),
         NumberCalls = StrToType64(u"NumberCalls"), Recursion = StrToType64(u"Recursion"),
         RecursionHidden = StrToType64(u"RecursionHidden"), Export = StrToType64(u"Export"),
         Module = StrToType64(u"Module"), CleanCode = StrToType64(u"CleanCode"),
         TextWords = StrToType64(u"TextWords"), Function = StrToType64(u"Function"),
         Description = StrToType64(u"Description");
};

const Keys& K() {
  // Built on the first call, not at program start, so the column names are turned into keys once
  // and only when a scheme is needed.
  static const Keys keys;
  return keys;
}

constexpr char16_t kSchemeColumns[] = u"Name,NumberCalls,Recursion,RecursionHidden,Export";


bool IsRoutine(const ValueTreeRow* row) {
  const AStr type = row->GetS(K().Type);
  return type == u"Function" || type == u"Procedure";
}

// The common-module export index read as hash maps, made once per scheme.
struct CommonIndex {
  std::unordered_map<int64_t, int64_t> globalModuleOf;  // function id -> its first global module
  IncludedCommonFunctions pairs;                          // the non-global (module, function) pairs
  const Array* ids = nullptr;                             // CommonFunctionIds

  explicit CommonIndex(ClassRMT& analyser) {
    // An empty id set is taken to mean that the common function sets have not been built yet. The
    // set is fetched again afterwards so that ids refers to it as built.
    if (CommonFunctionSetOf(analyser, kCommonFunctionIds)->values.count == 0) BuildCommonFunctionSets(analyser);
    ids = CommonFunctionSetOf(analyser, kCommonFunctionIds);
    const Array* common = CommonFunctionSetOf(analyser, kCommonFunctionPairs);
    // The sets are flat lists: module, function, module, function. Testing i + 1 keeps a lone last
    // element from being read as a pair.
    for (int64_t i = 0; i + 1 < common->values.count; i += 2) pairs.Add(common->values.items[i], common->values.items[i + 1]);
    const Array* global = CommonFunctionSetOf(analyser, kGlobalCommonFunctionPairs);
    for (int64_t i = 0; i + 1 < global->values.count; i += 2) {
      // try_emplace keeps the first entry, so a function name exported by two global modules is
      // credited to the one listed first.
      globalModuleOf.try_emplace(global->values.items[i + 1], global->values.items[i]);
    }
  }
  bool IsCommonFunction(int64_t id) const { return ids->Find(id) >= 0; }
};

// The functions of one module group by the ids of their names (the first of a name).
using SiblingMap = std::unordered_map<int64_t, ValueTreeRow*>;

// Expands calls depth first without recursion. Each frame remembers where its scan stopped, so a
// caller goes on from the next word once its callee is finished. The visited array and the
// included set belong to the caller and outlive the builder, which lets several expansions share
// them.
class SchemeBuilder {
 public:
  SchemeBuilder(ClassRMT& analyser, Array* visited, IncludedCommonFunctions* included)
      : analyser_(analyser), visited_(visited), included_(included) {
    // A null included set turns the search for common functions off, and the index is then not
    // made at all.
    if (included_ != nullptr) common_ = std::make_unique<CommonIndex>(analyser);
  }

  // Fills the scheme row with the callees of the function, depth first.
  void Expand(ValueTreeRow* schemeRow, ValueTreeRow* function) {
    Push(schemeRow, function);
    while (!stack_.empty()) {
      // Step returns true after pushing a callee, which becomes the new top and is scanned next;
      // false means that the top function has been read to its end.
      if (!Step()) Pop();
    }
  }

 private:
  struct Frame {
    ValueTreeRow* schemeRow = nullptr;
    ValueTreeRow* function = nullptr;
    int64_t id = 0;  // the id of the function's name
    // Points into siblings_. An unordered_map keeps its elements in place when it grows, so the
    // pointer holds while further groups are added.
    const SiblingMap* siblings = nullptr;
    const Array* code = nullptr;
    // Starts at 1 because the scan looks at the word before the current one.
    int64_t at = 1;
    bool inString = false;
    bool headerSeen = false;
    std::unordered_map<int64_t, ValueTreeRow*> children;  // scheme children by the id of their name
  };

  const SiblingMap* SiblingsOf(const ValueTreeRow* function) {
    const ValueTreeRow* group = function->owner;
    // The map of a group is filled only when its entry is new, so a module with many functions is
    // walked once per builder.
    auto [at, fresh] = siblings_.try_emplace(group);
    if (fresh && group != nullptr) {
      for (int64_t i = 0; i < group->RowCount(); ++i) {
        ValueTreeRow* row = ChildAt(group, i);
        // The first function of a name wins; a later one with the same name id is not reached
        // through calls.
        if (IsRoutine(row)) at->second.try_emplace(row->GetL(K().IdName), row);
      }
    }
    return &at->second;
  }

  void Push(ValueTreeRow* schemeRow, ValueTreeRow* function) {
    const Keys& k = K();
    // Clean code is made on demand, for functions whose cell has no array or an empty one.
    if (ArrayInCell(function, k.CleanCode) == nullptr || ArrayInCell(function, k.CleanCode)->values.count == 0) {
      BuildCleanCode(analyser_, function, false);
    }
    // Marked before the scan starts, so a function counts as visited while its own callees are
    // still being expanded.
    visited_->FindOrAdd(function->GetL(k.IdName));
    schemeRow->SetL(k.Export, GetPropertyValueAbs(function, k.Export));
    // The former top becomes an ancestor of the new one and has to go on the path before the new
    // frame hides it.
    if (!stack_.empty()) ++onPath_[stack_.back().id];
    // Adding a frame may move the whole vector. A Frame reference taken before Push must not be
    // used after it, which is why CallSibling and Step return straight away.
    Frame& frame = stack_.emplace_back();
    frame.schemeRow = schemeRow;
    frame.function = function;
    frame.id = function->GetL(k.IdName);
    frame.siblings = SiblingsOf(function);
    frame.code = ArrayInCell(function, k.CleanCode);
  }

  void Pop() {
    stack_.pop_back();
    if (stack_.empty()) return;
    // The frame now on top is being scanned again and is no longer an ancestor, so its id leaves
    // the path. This undoes the step that Push took.
    auto found = onPath_.find(stack_.back().id);
    if (found != onPath_.end() && --found->second == 0) onPath_.erase(found);
  }

  ValueTreeRow* AddSchemeRow(Frame& frame, AStrView name, int64_t id, int64_t calls) {
    ValueTreeRow* row = frame.schemeRow->AddRow(-1);
    row->SetS(K().Name, name);
    row->SetL(K().NumberCalls, calls);
    // Remembers the row by name id, so that a repeated call from the same function finds it and
    // adds to its count.
    frame.children.try_emplace(id, row);
    return row;
  }

  void AddCommonRow(Frame& frame, int64_t module, int64_t function) {
    // The row starts and stays a leaf: the body of a common function is not scanned here, and the
    // 0 shows that its calls are not counted.
    ValueTreeRow* row = AddSchemeRow(frame, analyser_.WordTextView(function), function, 0);
    row->SetS(K().Module, analyser_.WordTextView(module));
  }

  // A call of a function of the module; true when a frame was pushed for it.
  bool CallSibling(Frame& frame, ValueTreeRow* callee) {
    const int64_t id = callee->GetL(K().IdName);
    const auto child = frame.children.find(id);
    // Tested before the visited set, since a callee that already has a row here is visited too.
    // Three calls of B from A give one row with NumberCalls 1 + 1 + 1 = 3.
    if (child != frame.children.end()) {
      child->second->SetL(K().NumberCalls, child->second->GetL(K().NumberCalls) + 1);
      return false;
    }
    // The callee is an ancestor, so the chain closes on itself: with A calling B and B calling A,
    // the row of B gets the mark. Expanding it again would never end.
    if (onPath_.contains(id)) {
      frame.schemeRow->SetL(K().RecursionHidden, 1);
      return false;
    }
    // Expanded elsewhere already, so no second row is made. If A calls B and then C, and both call
    // D, then D stands under B only.
    if (visited_->Find(id) >= 0) return false;
    // The row is added while the frame reference is still good; Push may move the frames.
    ValueTreeRow* row = AddSchemeRow(frame, callee->GetS(K().Name), id, 1);
    Push(row, callee);
    return true;
  }

  // Scans the top frame on to its next call of an unexpanded function (pushed) or to its end
  // (false).
  bool Step() {
    Frame& frame = stack_.back();
    const Array* code = frame.code;
    const int64_t n = code == nullptr ? 0 : code->values.count;
    const int64_t* words = n == 0 ? nullptr : code->values.items;
    const int64_t self = frame.id;
    while (frame.at < n) {
      // The position moves on before the word is handled, so a frame that pushes a callee resumes
      // after this word and does not meet the same call twice.
      const int64_t k = frame.at++;
      const int64_t w = words[k];
      const int64_t p1 = words[k - 1];
      const int64_t p2 = k >= 2 ? words[k - 2] : 0;
      if (w == wid::Quote) {
        frame.inString = !frame.inString;
        // A handler named in text also counts as a call: in NotifyDescription("AfterClose" the
        // quote has the bracket before it, NotifyDescription two words back and the function name
        // next.
        if (p2 == wid::NotifyDescription && k + 1 < n) {
          const auto callee = frame.siblings->find(words[k + 1]);
          if (callee != frame.siblings->end() && CallSibling(frame, callee->second)) return true;
        }
        continue;
      }
      // Words inside string literals are not calls, and ids below wid::AtServer are passed over.
      // Quote has been dealt with above, so it does not depend on this limit.
      if (frame.inString || w < wid::AtServer) continue;
      if (p1 == wid::Dot) {
        // Add comes last because it changes the set: it may run only for a pair known to be a
        // common function. It returns false for a pair already listed, so each pair gets one row
        // however often it is called.
        if (common_ != nullptr && common_->IsCommonFunction(w) && common_->pairs.Has(p2, w) && included_->Add(p2, w)) {
          AddCommonRow(frame, p2, w);
        }
        // A name after a dot belongs to something else, so Item.Write( is not taken for a call of
        // the module's own Write.
        continue;
      }
      // A call needs a bracket right after the name. Empty brackets are a single word of their
      // own, hence the two ids.
      if (k + 1 >= n || (words[k + 1] != wid::OpenParen && words[k + 1] != wid::EmptyParens)) continue;
      if (w == self) {
        // The clean code includes the function's header, where its name is followed by a bracket
        // as well. The first such place is therefore the header, and only a second one is
        // recursion.
        if (frame.headerSeen) {
          frame.schemeRow->SetL(K().Recursion, 1);
        } else {
          frame.headerSeen = true;
        }
        continue;
      }
      // Functions of the same module are looked up before the global common ones, so a local
      // function hides a global one of the same name.
      const auto callee = frame.siblings->find(w);
      if (callee != frame.siblings->end()) {
        if (CallSibling(frame, callee->second)) return true;
        continue;
      }
      if (common_ != nullptr) {
        const auto global = common_->globalModuleOf.find(w);
        if (global != common_->globalModuleOf.end() && included_->Add(global->second, w)) {
          AddCommonRow(frame, global->second, w);
        }
      }
    }
    return false;
  }

  ClassRMT& analyser_;
  Array* visited_;
  IncludedCommonFunctions* included_;
  std::unique_ptr<CommonIndex> common_;
  std::vector<Frame> stack_;
  std::unordered_map<int64_t, int> onPath_;  // ids of the names of the scheme rows above the top one
  std::unordered_map<const ValueTreeRow*, SiblingMap> siblings_;
};

ValueTreeRow* NewSchemeTree(bool withModule) {
  ValueTreeRow* tree = NewValueTree(kSchemeColumns);
  // The Module column is there only for schemes with common functions, since AddCommonRow alone
  // fills it.
  if (withModule) tree->AddMissingColumns(u"Module");
  return tree;
}

}  // namespace

void FreeCallSchemeTree(ValueTreeRow* tree) {
  if (tree == nullptr) return;
  // Takes the tree apart from the leaves upwards with its own stack, so a long chain of calls does
  // not turn into equally deep recursion while freeing.
  std::vector<ValueTreeRow*> stack{tree};
  while (!stack.empty()) {
    ValueTreeRow* row = stack.back();
    if (row->RowCount() > 0) {
      stack.push_back(ChildAt(row, row->RowCount() - 1));
      continue;
    }
    stack.pop_back();
    // The row just popped was pushed as the last child of its parent, so deleting the parent's
    // last row removes exactly that one.
    if (!stack.empty()) stack.back()->DeleteRow(stack.back()->RowCount() - 1);
  }
  DeleteObject1C(tree);
}

bool HasAncestorNamed(const ValueTreeRow* schemeRow, AStrView name) {
  // The walk starts at the owner, so the row's own name does not count, and stops at the row
  // without an owner, which is the tree itself. A null row gives false.
  for (const ValueTreeRow* row = schemeRow == nullptr ? nullptr : schemeRow->owner; row != nullptr && row->owner != nullptr;
       row = row->owner) {
    if (row->GetS(K().Name) == name) return true;
  }
  return false;
}

// Adds to a scheme the caller already holds. With an included set the rows also write the Module
// column, so the tree must have it.
void AddCallees(ClassRMT& analyser, ValueTreeRow* schemeRow, ValueTreeRow* function, Array* visited,
                IncludedCommonFunctions* included) {
  SchemeBuilder builder(analyser, visited, included);
  builder.Expand(schemeRow, function);
}

ValueTreeRow* BuildCallSchemeTree(ClassRMT& analyser, ValueTreeRow* row, Array* visited,
                                  IncludedCommonFunctions* included, const Array* filter) {
  ValueTreeRow* tree = NewSchemeTree(included != nullptr);
  if (row == nullptr) return tree;
  SchemeBuilder builder(analyser, visited, included);
  const Keys& k = K();
  // A row of another type is taken as one function and becomes the only root; the filter and
  // earlier visits are not asked about it.
  if (row->GetS(k.Type) != u"Functions") {
    ValueTreeRow* root = tree->AddRow(-1);
    root->SetS(k.Name, row->GetS(k.Name));
    builder.Expand(root, row);
    return tree;
  }
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    ValueTreeRow* function = ChildAt(row, i);
    if (!IsRoutine(function)) continue;
    const int64_t id = function->GetL(k.IdName);
    if (filter != nullptr && filter->Find(id) < 0) continue;
    // A function already reached gets no root of its own, so the order of declaration shapes the
    // tree. If A calls B and A comes first, B appears only under A; if B comes first, both are
    // roots and A shows no row for B.
    if (visited->Find(id) >= 0) continue;
    ValueTreeRow* root = tree->AddRow(-1);
    root->SetS(k.Name, function->GetS(k.Name));
    builder.Expand(root, function);
  }
  return tree;
}

ValueTreeRow* BuildCallScheme(ClassRMT& analyser, ValueTreeRow* row, bool withCommonFunctions) {
  Array* visited = NewArray();
  // The array is marked as sorted while still empty, before the first id goes in.
  visited->sorted = 1;
  IncludedCommonFunctions included;
  ValueTreeRow* tree = BuildCallSchemeTree(analyser, row, visited, withCommonFunctions ? &included : nullptr, nullptr);
  FreeArray(visited);
  return tree;
}

// ---- Dependent common modules ----

namespace {

constexpr char16_t kReceiverColumns[] = u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";

void ResetVisited(Array* visited) {
  // The visited ids stand for names, not for particular functions. Without emptying them between
  // modules, a function would be skipped because another module has one of the same name.
  visited->values.Clear();
  visited->sorted = 1;
}

// Builds a scheme only for the sets it fills.
void FillSets(ClassRMT& analyser, ValueTreeRow* row, Array* visited, IncludedCommonFunctions& included,
              const Array* filter) {
  FreeCallSchemeTree(BuildCallSchemeTree(analyser, row, visited, &included, filter));
}

void AppendModulesOfPairs(const IncludedCommonFunctions& included, std::vector<int64_t>& modules) {
  for (const auto& [module, function] : included.Pairs()) {
    // Keeps modules in the order they are first met and adds no duplicates, so calling it again
    // with a grown set only appends the new ones.
    if (std::find(modules.begin(), modules.end(), module) == modules.end()) modules.push_back(module);
  }
}

ValueTreeRow* CommonModulesTree(ClassRMT& analyser) {
  ValueTreeRow* table = analyser.TableConfiguration;
  // A null result covers a missing table, a table without the Name column and a configuration
  // without common modules; callers treat these alike.
  if (table == nullptr || table->ColumnByNameText(u"Name") == nullptr) return nullptr;
  ValueTreeRow* kind = table->FindRowByS(u"CommonModule", K().Name);
  return kind == nullptr ? nullptr : static_cast<ValueTreeRow*>(kind->GetVByName(u"VT"));
}

ValueTreeRow* FirstChildNamed(const ValueTreeRow* row, AStrView name) {
  // A null row gives null, which lets CopyModule nest two lookups without a test in between.
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    ValueTreeRow* child = ChildAt(row, i);
    if (child->GetS(K().Name) == name) return child;
  }
  return nullptr;
}

ValueTreeRow* ReceiverRow(ClassRMT& analyser) {
  // Needs a TableConfiguration. CollectDependentCommonFunctions gets here only after
  // CommonModulesTree has found one.
  ValueTreeRow* table = analyser.TableConfiguration;
  ValueTreeRow* receiver = table->FindRowByS(kCommonModuleReceiver, K().Name);
  if (receiver == nullptr) {
    receiver = table->AddRow(-1);
    receiver->kind = KindValueTableRow;
    receiver->SetS(K().Name, kCommonModuleReceiver);
    receiver->SetSByName(u"NameMetadata", u"CommonModules");
    receiver->SetSByName(u"Catalogue", u"CommonModules");
  }
  if (receiver->GetVByName(u"VT") == nullptr) receiver->SetOByName(u"VT", NewValueTree(kReceiverColumns));
  return receiver;
}

Array* CopyOf(const Array* words) {
  // The copy has its own array even for null input, so the receiver's words can be released
  // without touching the source function.
  Array* copy = NewArray();
  if (words != nullptr) {
    for (int64_t i = 0; i < words->values.count; ++i) copy->values.Add(words->values.items[i]);
  }
  return copy;
}

bool SameWords(const Array* a, const Array* b) {
  const int64_t countA = a == nullptr ? 0 : a->values.count;
  const int64_t countB = b == nullptr ? 0 : b->values.count;
  if (countA != countB) return false;
  // Null and empty arrays count as the same. The test for 0 also keeps a null array from being
  // dereferenced.
  return countA == 0 || std::equal(a->values.items, a->values.items + countA, b->values.items);
}

// Copies the functions of one common module that the result lists into its receiver file.
void CopyModule(ClassRMT& analyser, ValueTreeRow* result, ValueTreeRow* receiverTree, AStrView folder, int64_t module) {
  const Keys& k = K();
  const AStr name(analyser.WordTextView(module));
  std::vector<ValueTreeRow*> rows;  // the result rows of the module
  for (int64_t i = 0; i < result->RowCount(); ++i) {
    ValueTreeRow* row = ChildAt(result, i);
    if (row->GetS(k.Module) == name) rows.push_back(row);
  }
  auto failAll = [&](AStrView text) {
    for (ValueTreeRow* row : rows) row->SetS(k.Description, text);
  };
  const AStr relative = u"CommonModules/" + name + u"/Ext";
  // The name becomes a folder below the target, so it is checked before a path is built from it or
  // the disk is touched.
  if (!IsPlainPathElement(name)) {
    failAll(u"The module name is not a plain file name, nothing is written: " + name);
    return;
  }
  if (!NoLinkBelow(folder, relative + u"/Module.bsl")) {
    failAll(u"The module path passes through a symbolic link, nothing is written: " + relative);
    return;
  }
  const AStr moduleFolder = JoinPath(folder, relative);
  const AStr moduleFile = JoinPath(moduleFolder, u"Module.bsl");
  ValueTreeRow* source = FirstChildNamed(FirstChildNamed(CommonModulesTree(analyser), name), u"Functions");

  ValueTreeRow* receiver = analyser.FindOrAddObjectRow(receiverTree, u"CommonModule", name, false);
  // The receiver row may hold words from an earlier copy; they are released before the module file
  // is read in again.
  analyser.FreeRowWordArrays(receiver);
  // What is on disk decides what counts as Same or changed. Without a file the module starts empty
  // and each listed function found in the source is Added.
  if (FileExists(moduleFile)) {
    int64_t functions = 0;
    ReadModuleFile(analyser, receiver, moduleFile, functions, u"Functions", 0);
  }
  ValueTreeRow* group = FirstChildNamed(receiver, u"Functions");
  if (group == nullptr) {
    group = receiver->AddRow(-1);
    group->SetS(k.Name, u"Functions");
  }
  // The group is looked up again by its Type before writing, so an empty Type has to be filled in
  // here.
  if (group->GetS(k.Type).empty()) group->SetS(k.Type, group->GetS(k.Name));
  if (source == nullptr) return;
  // The first result row of each function name, and the receiver's copy of each name.
  std::unordered_map<AStr, ValueTreeRow*> rowOf;
  for (ValueTreeRow* row : rows) rowOf.try_emplace(row->GetS(k.Function), row);
  std::unordered_map<AStr, ValueTreeRow*> copyOf;
  for (int64_t i = 0; i < group->RowCount(); ++i) copyOf.try_emplace(ChildAt(group, i)->GetS(k.Name), ChildAt(group, i));

  bool first = true;
  AStr folderFailure;
  bool changed = false;
  std::vector<ValueTreeRow*> changedRows;
  for (int64_t i = 0; i < source->RowCount(); ++i) {
    const ValueTreeRow* function = ChildAt(source, i);
    const AStr functionName = function->GetS(k.Name);
    const auto found = rowOf.find(functionName);
    if (found == rowOf.end()) continue;
    ValueTreeRow* row = found->second;
    // The folder is made only when the first listed function turns up in the source, so a module
    // with nothing to copy leaves no empty folder behind.
    if (first) {
      first = false;
      if (!DirectoryExists(moduleFolder)) EnsureDirectory(moduleFolder);
      // Success is judged by looking for the folder again, not by what EnsureDirectory reports.
      if (!DirectoryExists(moduleFolder)) folderFailure = u"Can't create a path " + moduleFolder;
    }
    if (!folderFailure.empty()) {
      // Nothing of this module can be written: no row may read as copied.
      row->SetS(k.Description, folderFailure);
      continue;
    }
    const Array* words = ArrayInCell(function, k.TextWords);
    const auto known = copyOf.find(functionName);
    ValueTreeRow* copy = known == copyOf.end() ? nullptr : known->second;
    AStr status;
    if (copy == nullptr) {
      copy = group->AddRow(-1);
      // Recorded at once, so a second source function of the same name is compared with this copy
      // instead of being added again.
      copyOf.emplace(functionName, copy);
      copy->SetS(k.Name, functionName);
      copy->SetS(k.Type, function->GetS(k.Type));
      copy->SetO(k.TextWords, CopyOf(words));
      status = u"Added";
    } else if (SameWords(ArrayInCell(copy, k.TextWords), words)) {
      status = u"Same";
    } else {
      // The old words are released before the cell takes the new array, which would otherwise
      // replace the reference to them.
      ReleaseCellObject(copy, k.TextWords);
      copy->SetO(k.TextWords, CopyOf(words));
      status = u"Изменена";
    }
    row->SetS(k.Description, status);
    if (status != u"Same") {
      changed = true;
      changedRows.push_back(row);
    }
  }
  // When all the functions compared are the same, the module file is not rewritten.
  if (!changed) return;
  const ValueTreeRow* written = nullptr;
  for (int64_t i = 0; i < receiver->RowCount() && written == nullptr; ++i) {
    if (ChildAt(receiver, i)->GetS(k.Type) == u"Functions") written = ChildAt(receiver, i);
  }
  if (written == nullptr || WriteModuleWithCommonFunctions(analyser, written, moduleFolder, u"Module", nullptr) != u"1") {
    // The rows already say that their function was copied; after a failed write that text is
    // replaced, while rows marked Same keep theirs, as the file still holds those functions.
    for (ValueTreeRow* row : changedRows) row->SetS(k.Description, u"Can't write the file " + moduleFile);
  }
}

}  // namespace

ValueTreeRow* CollectDependentCommonFunctions(ClassRMT& analyser, ValueTreeRow* row, bool wholeObject,
                                             AStrView folder) {
  const Keys& k = K();
  ValueTreeRow* result = NewValueTable(u"Module,Function,Export,Description");
  Array* visited = NewArray();
  visited->sorted = 1;
  IncludedCommonFunctions included;
  std::vector<int64_t> modules;

  FillSets(analyser, row, visited, included, nullptr);
  ValueTreeRow* parent = row == nullptr ? nullptr : row->owner;
  // The parent must have an owner itself: a parent without one is the top of the tree, and its
  // children are not parts of one object.
  if (wholeObject && parent != nullptr && parent->owner != nullptr) {
    for (int64_t i = 0; i < parent->RowCount(); ++i) {
      ValueTreeRow* child = ChildAt(parent, i);
      if (child == row) continue;
      const AStr name = child->GetS(k.Name);
      if (name == u"Manager") {
        // Only the visited names are reset. The included set goes on growing, so the calls of the
        // object's modules add up.
        ResetVisited(visited);
        FillSets(analyser, child, visited, included, nullptr);
      } else if (name == u"Forms") {
        for (int64_t f = 0; f < child->RowCount(); ++f) {
          ValueTreeRow* form = ChildAt(child, f);
          ResetVisited(visited);
          for (int64_t g = 0; g < form->RowCount(); ++g) {
            ValueTreeRow* group = ChildAt(form, g);
            if (group->GetS(k.Name) == u"Functions") FillSets(analyser, group, visited, included, nullptr);
          }
        }
      }
    }
  }
  AppendModulesOfPairs(included, modules);

  ValueTreeRow* commonModules = CommonModulesTree(analyser);
  if (commonModules == nullptr) {
    FreeArray(visited);
    SortRows(result, u"Module,Function");
    return result;
  }
  Array* filter = NewArray();
  // Works as a queue: modules found during a pass are appended at its end and reached later by the
  // same loop. The index stays valid when the vector grows, where an iterator would not.
  for (size_t m = 0; m < modules.size(); ++m) {
    const int64_t module = modules[m];
    ValueTreeRow* moduleRow = FirstChildNamed(commonModules, analyser.WordTextView(module));
    for (int64_t g = 0; moduleRow != nullptr && g < moduleRow->RowCount(); ++g) {
      ValueTreeRow* group = ChildAt(moduleRow, g);
      if (group->GetS(k.Name) != u"Functions") continue;
      ResetVisited(visited);
      filter->values.Clear();
      filter->sorted = 1;
      // Only the functions already listed for this module become roots, so its other exports are
      // left out unless a root calls them. The loop over the pairs ends before FillSets adds new
      // ones.
      for (const auto& [pairModule, function] : included.Pairs()) {
        if (pairModule == module) filter->FindOrAdd(function);
      }
      FillSets(analyser, group, visited, included, filter);
      for (int64_t i = 0; i < visited->values.count; ++i) {
        const int64_t id = visited->values.items[i];
        // What remains are the functions that the roots need inside their own module. If Save is
        // listed and calls Pack, visited holds both and Pack gets a row here, without the Export
        // mark.
        if (filter->Find(id) >= 0) continue;
        ValueTreeRow* local = result->AddRow(-1);
        local->kind = KindValueTableRow;
        local->SetS(k.Module, analyser.WordTextView(module));
        local->SetS(k.Function, analyser.WordTextView(id));
      }
    }
    AppendModulesOfPairs(included, modules);
  }
  FreeArray(filter);
  FreeArray(visited);

  // Nothing was found to copy, so the result is this one message and the target folder is neither
  // made nor checked.
  if (included.Empty()) {
    ValueTreeRow* none = result->AddRow(-1);
    none->kind = KindValueTableRow;
    none->SetS(k.Description, u"No calls to shared modules found");
    return result;
  }
  for (const auto& [module, function] : included.Pairs()) {
    ValueTreeRow* exported = result->AddRow(-1);
    exported->kind = KindValueTableRow;
    exported->SetS(k.Module, analyser.WordTextView(module));
    exported->SetS(k.Function, analyser.WordTextView(function));
    exported->SetL(k.Export, 1);
  }
  // A relative folder lies below the program's folder, never the current one.
  const AStr target = ExpandProgramPath(folder);
  if (!target.empty() && !DirectoryExists(target)) EnsureDirectory(target);
  // The functions found are still returned, with the failure as one more row, so the caller sees
  // what would have been copied.
  if (target.empty() || !DirectoryExists(target)) {
    ValueTreeRow* failure = result->AddRow(-1);
    failure->kind = KindValueTableRow;
    failure->SetS(k.Description, u"Cannot create a PathForUnloadingSharedModules");
    return result;
  }
  ValueTreeRow* receiverTree = static_cast<ValueTreeRow*>(ReceiverRow(analyser)->GetVByName(u"VT"));
  // Runs after all rows are in the result, because CopyModule looks for its module's rows there
  // and writes each outcome into them.
  for (int64_t module : modules) CopyModule(analyser, result, receiverTree, target, module);
  SortRows(result, u"Module,Function");
  return result;
}

}  // namespace kovra
