// List view rows (held or asked for) and tree view nodes, with the selection rules of each.
#include "platform/list_views.h"

#include <algorithm>

namespace kovra {

// ListView

void ListView::SetColumns(std::vector<ListColumn> columns) {
  // Keeps the state behind a list view and a tree view and calls Changed() once a change is
  // complete. In the list, RowCount answers for both held rows and owner data, so range checks and
  // KeepSelection work the same in either mode. In the tree, each node is owned by its parent's
  // children_ or by top_, while the parent, tree and selection pointers are plain links that own
  // nothing. Deleting therefore has to clear selected_ before Changed() or OnChange runs.
  columns_ = std::move(columns);
  Changed();
}

int ListView::ColumnAt(int x) const {
  if (x < 0) return -1;
  int right = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    // `right` is the first pixel past column i. With widths 100 and 50, x 99 gives 0, x 100 gives
    // 1 and x 150 gives -1; a column of width 0 is never hit.
    right += columns_[i].width;
    if (x < right) return static_cast<int>(i);
  }
  return -1;
}

void ListView::SetCheckBoxes(bool on) {
  if (checkBoxes_ == on) return;
  checkBoxes_ = on;
  Changed();
}

int ListView::RowCount() const { return ownerData_ ? ownerCount_ : static_cast<int>(rows_.size()); }

ListRow& ListView::AddRow(std::vector<AStr> cells) {
  ownerData_ = false;
  // After owner-data mode rows_ is empty, so this becomes row 0. The reference given back lasts
  // until rows_ next grows or shrinks, and writing through it does not call Changed().
  rows_.push_back(ListRow{std::move(cells)});
  Changed();
  return rows_.back();
}

void ListView::SetRow(int index, ListRow row) {
  if (ownerData_ || index < 0 || index >= RowCount()) return;
  rows_[static_cast<size_t>(index)] = std::move(row);
  Changed();
}

void ListView::DeleteRow(int index) {
  if (ownerData_ || index < 0 || index >= RowCount()) return;
  rows_.erase(rows_.begin() + index);
  // The selection is an index and does not follow its row. With three rows and row 1 selected,
  // deleting row 0 leaves 1 selected, which is the former row 2; with row 2 selected, none is left
  // selected.
  KeepSelection();
  Changed();
}

void ListView::ClearRows() {
  rows_.clear();
  if (ownerData_) ownerCount_ = 0;
  KeepSelection();
  Changed();
}

void ListView::SetRowChecked(int index, bool checked) {
  if (ownerData_ || index < 0 || index >= RowCount()) return;
  ListRow& row = rows_[static_cast<size_t>(index)];
  if (row.checked == checked) return;
  row.checked = checked;
  Changed();
}

void ListView::SetOwnerDataCount(int count) {
  ownerData_ = true;
  rows_.clear();
  ownerCount_ = std::max(count, 0);
  KeepSelection();
  Changed();
}

ListRow ListView::Row(int index) const {
  if (index < 0 || index >= RowCount()) return ListRow();
  if (!ownerData_) return rows_[static_cast<size_t>(index)];
  // Each call starts from a blank row, so nothing is carried over from an earlier read; without an
  // OnData handler the row stays blank.
  ListRow row;
  if (OnData) OnData(index, row);
  return row;
}

void ListView::SetItemIndex(int index) {
  // Mapped to -1 before the comparison, so an index out of range reports no change when nothing
  // was selected.
  if (index < 0 || index >= RowCount()) index = -1;
  if (itemIndex_ == index) return;
  itemIndex_ = index;
  Changed();
}

void ListView::KeepSelection() {
  if (itemIndex_ >= RowCount()) itemIndex_ = -1;
}

// TreeNode

void TreeNode::SetCaption(AStrView caption) {
  if (caption_ == caption) return;
  caption_ = AStr(caption);
  if (tree_ != nullptr) tree_->NodeChanged();
}

void TreeNode::SetImages(int imageIndex, int selectedIndex) {
  if (imageIndex_ == imageIndex && selectedIndex_ == selectedIndex) return;
  imageIndex_ = imageIndex;
  selectedIndex_ = selectedIndex;
  if (tree_ != nullptr) tree_->NodeChanged();
}

void TreeNode::SetExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  if (tree_ != nullptr) tree_->NodeChanged();
}

int TreeNode::Index() const {
  // Needs a node that AddNode made, since tree_ is used unchecked. The const_cast is for the
  // lookup alone; nothing is changed.
  const auto& siblings = tree_->SiblingsOf(const_cast<TreeNode*>(this));
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

int TreeNode::Level() const {
  int level = 0;
  for (const TreeNode* node = parent_; node != nullptr; node = node->parent_) ++level;
  return level;
}

// TreeView

TreeView::~TreeView() = default;

std::vector<std::unique_ptr<TreeNode>>& TreeView::SiblingsOf(TreeNode* node) {
  return node->parent_ != nullptr ? node->parent_->children_ : top_;
}

TreeNode& TreeView::AddNode(TreeNode* parent, AStrView caption) {
  auto node = std::make_unique<TreeNode>();
  node->tree_ = this;
  node->parent_ = parent;
  node->caption_ = AStr(caption);
  // Taken before the pointer is moved away. The node itself stays where it is on the heap, so the
  // reference holds even when the vector grows.
  TreeNode& result = *node;
  (parent != nullptr ? parent->children_ : top_).push_back(std::move(node));
  Changed();
  return result;
}

namespace {
bool Contains(const TreeNode* root, const TreeNode* node) {
  for (; node != nullptr; node = node->Parent()) {
    if (node == root) return true;
  }
  return false;
}
}  // namespace

void TreeView::DeleteNode(TreeNode* node) {
  if (node == nullptr || node->tree_ != this) return;
  // Worked out before the erase, because Contains climbs from the selected node through parent
  // links that the erase may destroy.
  const bool lostSelection = Contains(node, selected_);
  auto& siblings = SiblingsOf(node);
  siblings.erase(std::find_if(siblings.begin(), siblings.end(), [node](const auto& p) { return p.get() == node; }));
  if (lostSelection) selected_ = nullptr;
  Changed();
  if (lostSelection) Fire(OnChange, nullptr);
}

void TreeView::Clear() {
  if (top_.empty()) return;
  const bool lostSelection = selected_ != nullptr;
  selected_ = nullptr;
  top_.clear();
  Changed();
  if (lostSelection) Fire(OnChange, nullptr);
}

namespace {
void Collect(const std::vector<std::unique_ptr<TreeNode>>& nodes, std::vector<TreeNode*>& all) {
  for (const auto& node : nodes) {
    // A node goes in ahead of its subtree: A with child B, followed by C, gives A, B, C.
    all.push_back(node.get());
    Collect(node->Children(), all);
  }
}
}  // namespace

std::vector<TreeNode*> TreeView::AllNodes() const {
  std::vector<TreeNode*> all;
  Collect(top_, all);
  return all;
}

bool TreeView::Select(TreeNode* node) {
  if (node != nullptr && node->tree_ != this) return false;
  if (node == selected_) return true;
  bool allow = true;
  Fire(OnChanging, node, allow);
  if (!allow) return false;
  // Set before OnChange fires, so a handler that reads Selected() sees the new node. A refusal
  // above leaves the old selection in place.
  selected_ = node;
  Changed();
  Fire(OnChange, node);
  return true;
}

void TreeView::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  Changed();
}

void TreeView::EditCaption(TreeNode* node, AStrView caption) {
  if (readOnly_ || node == nullptr || node->tree_ != this) return;
  AStr text(caption);
  Fire(OnEdited, node, text);
  // Takes the text as the handlers left it; when that equals the old caption, SetCaption does
  // nothing.
  node->SetCaption(text);
}

}  // namespace kovra
