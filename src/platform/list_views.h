// The two list controls of a window: a list view of rows and columns (holding its rows, or
// asking the window for each row it shows) and a tree view of nodes.
#pragma once
#include <memory>
#include <vector>

#include "platform/control.h"

namespace kovra {

struct ListColumn {
  AStr caption;
  int width = 100;  // pixels
};

// One row: cells[0] is the row's caption, the rest the texts of the other columns.
struct ListRow {
  std::vector<AStr> cells;
  bool checked = false;  // the row's check box, in a list with check boxes
  int imageIndex = -1;
  // The cell of a column; empty past the row's cells.
  AStr Cell(size_t column) const { return column < cells.size() ? cells[column] : AStr(); }
};

// A list view. It holds its rows, or, in owner-data mode, only a row count and asks OnData for a
// row each time one is read, so it always shows the window's table as it is now.
class ListView : public Control {
 public:
  using Control::Control;

  const std::vector<ListColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<ListColumn> columns);
  // The column under x pixels from the list's left edge: -1 left of the first column or past
  // the last one.
  int ColumnAt(int x) const;
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool on);

  // Held rows. Adding, changing or deleting rows keeps the selection on its index when it still
  // exists, else none is selected.
  int RowCount() const;
  ListRow& AddRow(std::vector<AStr> cells);
  void SetRow(int index, ListRow row);
  void DeleteRow(int index);
  void ClearRows();
  void SetRowChecked(int index, bool checked);

  // Owner data: the window fills each row asked for. Setting the count switches the list to
  // owner-data mode, where held rows are dropped.
  bool OwnerData() const { return ownerData_; }
  void SetOwnerDataCount(int count);
  std::function<void(int index, ListRow& row)> OnData;

  // A row as it is now (filled by OnData in owner-data mode); an empty row past the end.
  ListRow Row(int index) const;

  // The selected row; -1 when none. An index outside the rows means none.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  // Asks the view to draw every row again (after the window's table changed).
  void Invalidate() { Changed(); }

 private:
  void KeepSelection();
  std::vector<ListColumn> columns_;
  std::vector<ListRow> rows_;
  bool checkBoxes_ = false;
  bool ownerData_ = false;
  int ownerCount_ = 0;
  int itemIndex_ = -1;
};

class TreeView;

// A node of a tree view. `data` points to the window's record for the node; the window owns
// that record and frees it before it deletes the node.
class TreeNode {
 public:
  const AStr& Caption() const { return caption_; }
  void SetCaption(AStrView caption);
  int ImageIndex() const { return imageIndex_; }
  int SelectedIndex() const { return selectedIndex_; }
  void SetImages(int imageIndex, int selectedIndex);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);
  void* data = nullptr;

  TreeNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TreeNode>>& Children() const { return children_; }
  // Position among the parent's children (or among the top nodes).
  int Index() const;
  int Level() const;

 private:
  friend class TreeView;
  TreeView* tree_ = nullptr;
  TreeNode* parent_ = nullptr;
  AStr caption_;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TreeNode>> children_;
};

// A tree view with one selected node. Selecting asks OnChanging first, which may refuse, then
// fires OnChange; both fire only when the selection really changes.
class TreeView : public Control {
 public:
  using Control::Control;
  ~TreeView() override;

  const std::vector<std::unique_ptr<TreeNode>>& TopNodes() const { return top_; }
  // Appends a node as the last child of `parent` (a top node when parent is nullptr).
  TreeNode& AddNode(TreeNode* parent, AStrView caption);
  // Deletes a node and its subtree. When the selection was inside it, none is selected
  // (OnChange fires with nullptr; OnChanging is not asked).
  void DeleteNode(TreeNode* node);
  void Clear();
  // Every node, depth first, parents before children.
  std::vector<TreeNode*> AllNodes() const;

  TreeNode* Selected() const { return selected_; }
  // Gives false when OnChanging refused. nullptr clears the selection.
  bool Select(TreeNode* node);

  // Captions edited in place by the user (when not read-only): OnEdited may change the new
  // caption before the node takes it.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  void EditCaption(TreeNode* node, AStrView caption);

  Event<TreeNode*, bool&> OnChanging;  // node about to be selected, allow-change flag
  Event<TreeNode*> OnChange;           // node now selected (nullptr: none)
  Event<TreeNode*, AStr&> OnEdited;    // node, new caption

 private:
  friend class TreeNode;
  std::vector<std::unique_ptr<TreeNode>>& SiblingsOf(TreeNode* node);
  std::vector<std::unique_ptr<TreeNode>> top_;
  TreeNode* selected_ = nullptr;
  bool readOnly_ = false;
  void NodeChanged() { Changed(); }
};

}  // namespace kovra
