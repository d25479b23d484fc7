// Stand-in for the path of a file-library row (see the header).
#include "checks/external_file_path_standin.h"

#include <unordered_set>

#include "analyser/class_rmt.h"
#include "runtime/paths.h"
#include "runtime/value_tree.h"

namespace kovra {

// Builds the path from the name outwards: each folder found by following IdParent is put in front,
// and the node's Catalogue goes on last. A stored PathToFile wins over all of this and is returned
// as it is, without the extension.
AStr GetExternalFilePath(ClassRMT& analyser, const ValueTreeRow* node, const ValueTreeRow* row, AStrView name,
                         AStrView extension) {
  const AStr catalogue = node == nullptr ? AStr() : NormalizeSeparators(node->GetSByName(u"Catalogue"));
  if (row == nullptr) return catalogue;
  const AStr stored = analyser.GetFromPropertyStructureString(row, u"PathToFile");
  if (!stored.empty()) return stored;
  AStr path = name.empty() ? analyser.GetFromPropertyStructureString(row, u"Description") : AStr(name);
  const auto* tree = node == nullptr ? nullptr : static_cast<const ValueTreeRow*>(node->GetVByName(u"VT"));
  // Walks up by IdParent; a chain that comes back to a folder already met stops there.
  std::unordered_set<int64_t> met;
  // For a file x in folder b (Id 5), itself in a (Id 2), the path grows from x to b/x to a/b/x,
  // and a parent of 0 ends the walk.
  for (int64_t parent = row->GetLByName(u"IdParent"); parent > 0 && tree != nullptr && met.insert(parent).second;) {
    const ValueTreeRow* folder = nullptr;
    for (int64_t i = 0; i < tree->RowCount() && folder == nullptr; ++i) {
      const ValueTreeRow* candidate = (*tree->rows)[static_cast<size_t>(i)];
      if (candidate->GetLByName(u"Id") == parent) folder = candidate;
    }
    // A parent id with no row ends the walk, keeping the folders gathered so far.
    if (folder == nullptr) break;
    path = JoinPath(analyser.GetFromPropertyStructureString(folder, u"Description"), path);
    parent = folder->GetLByName(u"IdParent");
  }
  path = JoinPath(catalogue, path);
  if (!extension.empty()) path += u"." + AStr(extension);
  return path;
}

}  // namespace kovra
