// TFormManagement: the debug window of the server. Its tree lists views of the process-wide
// table of unique strings (the count, all of them, the long ones, words, phrases, the whole
// table as text); choosing a node fills the memo or the list beside the tree. It reads the
// table and changes nothing.
#pragma once
#include <memory>
#include <vector>

#include "platform/list_views.h"
#include "platform/window.h"

namespace kovra {

// The data record of a tree node: the key saying what the node lists.
struct TDebugNodeData {
  AStr key;
};

class TFormManagement : public Window {
 public:
  // The window's caption is "Debug for " + the owner's caption.
  explicit TFormManagement(const Window& owner);
  ~TFormManagement() override;

  // Builds or refreshes the tree and selects its top node.
  void BitBtnUpdateClick();
  // The node with the key below the parent (among the top nodes without one), its text set;
  // added as the last child when there is none.
  TreeNode* FindOrAddNode(TreeNode* parent, AStrView key, AStrView text);
  // Fills the memo or the list for the node.
  void TreeViewTabsChange(TreeNode* node);
  // Frees the node records and empties the tree.
  void FormDestroy();

  TreeView& TreeViewTabs;
  Memo& MemoRight;
  ListView& ListViewRight;

 private:
  std::vector<std::unique_ptr<TDebugNodeData>> records_;
};

}  // namespace kovra
