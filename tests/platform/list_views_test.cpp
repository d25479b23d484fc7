// List views (held rows and owner data, selection, columns under the pointer) and tree views
// (nodes, selection that may be refused, deletion, in-place captions).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/list_views.h"

using namespace kovra;

namespace {

// Exercises the list and tree models without a window. List rows come from one of two sources:
// held in the list by AddRow, or asked of OnData at each read once a count is set. Tree selection
// goes through OnChanging, which may refuse it, and then OnChange. Both models drop a selection
// whose row index or node no longer exists, and the tree reports that loss without asking first.
TEST(ListView, HeldRowsKeepTheSelectionWhileItExists) {
  ListView list(u"ListViewDownloads");
  list.AddRow({u"a.txt", u"10"});
  list.AddRow({u"b.txt"});
  list.AddRow({u"c.txt", u"30"});
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.Row(1).Cell(1), u"");  // a cell past the row's cells
  EXPECT_EQ(list.Row(9).cells.size(), 0u);

  list.SetItemIndex(2);
  // The selection is a number and does not follow its row: c.txt moves from index 2 to 1, while
  // index 2 falls outside the two rows left.
  list.DeleteRow(0);
  EXPECT_EQ(list.ItemIndex(), -1);  // index 2 no longer exists
  EXPECT_EQ(list.Row(0).Cell(0), u"b.txt");
  list.SetItemIndex(0);
  list.DeleteRow(1);
  EXPECT_EQ(list.ItemIndex(), 0);
  list.SetItemIndex(5);
  EXPECT_EQ(list.ItemIndex(), -1);

  list.SetCheckBoxes(true);
  list.SetRowChecked(0, true);
  list.SetRowChecked(4, true);  // ignored
  EXPECT_TRUE(list.Row(0).checked);
  list.SetRow(0, ListRow{{u"new"}});
  EXPECT_EQ(list.Row(0).Cell(0), u"new");
  list.ClearRows();
  EXPECT_EQ(list.RowCount(), 0);
}

TEST(ListView, OwnerDataReadsTheTableAsItIsNow) {
  std::vector<AStr> table = {u"/srv/films", u"/srv/books"};
  ListView list(u"ListViewDirs");
  // The lambda indexes the table unchecked, so the list must never ask for a row at or past the
  // count it was given.
  list.OnData = [&](int index, ListRow& row) { row.cells = {table[static_cast<size_t>(index)], u"*.avi"}; };
  list.SetOwnerDataCount(static_cast<int>(table.size()));
  EXPECT_TRUE(list.OwnerData());
  EXPECT_EQ(list.Row(1).Cell(0), u"/srv/books");
  table[1] = u"/srv/music";  // the window's table changed: the next read shows it
  EXPECT_EQ(list.Row(1).Cell(0), u"/srv/music");
  EXPECT_EQ(list.Row(2).Cell(0), u"");  // past the count OnData is not asked

  list.SetItemIndex(1);
  table.pop_back();
  // The count must be lowered along with the table. Until this call the list still believes in row
  // 1, which pop_back has removed; the call also drops the selection on it.
  list.SetOwnerDataCount(1);
  EXPECT_EQ(list.ItemIndex(), -1);
  list.DeleteRow(0);  // held-row operations do nothing in owner-data mode
  EXPECT_EQ(list.RowCount(), 1);
}

TEST(ListView, ColumnUnderThePointer) {
  ListView list(u"ListViewDirs");
  list.SetColumns({{u"Directory", 200}, {u"Filter by extensions", 120}});
  // Each column includes its left edge and excludes its right: the first covers 0 to 199, the
  // second 200 to 319, since 200 + 120 = 320 is already outside.
  const std::pair<int, int> cases[] = {{-1, -1}, {0, 0}, {199, 0}, {200, 1}, {319, 1}, {320, -1}};
  for (const auto& [x, column] : cases) EXPECT_EQ(list.ColumnAt(x), column) << x;
}

struct Tree : ::testing::Test {
  TreeView tree{u"TreeViewTabs"};
  std::vector<std::string> events;
  bool allow = true;

  void SetUp() override {
    tree.OnChanging = [this](TreeNode* node, bool& allowChange) {
      // The question is recorded before the answer is given, so a refused selection still leaves a
      // "changing" entry.
      events.push_back("changing " + Name(node));
      allowChange = allow;
    };
    tree.OnChange = [this](TreeNode* node) { events.push_back("change " + Name(node)); };
  }
  // A cleared selection reaches the handlers as a null node, written here as "none".
  static std::string Name(const TreeNode* node) { return node ? AStrToUtf8(node->Caption()) : "none"; }
};

TEST_F(Tree, NodesInOrderWithParentsAndLevels) {
  TreeNode& root = tree.AddNode(nullptr, u"Menu");
  TreeNode& list = tree.AddNode(&root, u"List");
  TreeNode& form = tree.AddNode(&list, u"Form");
  TreeNode& second = tree.AddNode(&root, u"History");
  TreeNode& other = tree.AddNode(nullptr, u"Other");
  std::vector<std::string> names;
  for (TreeNode* node : tree.AllNodes()) names.push_back(Name(node));
  // A parent comes first, then its whole subtree, then its next sibling; here that is also the
  // order of adding.
  EXPECT_EQ(names, (std::vector<std::string>{"Menu", "List", "Form", "History", "Other"}));
  EXPECT_EQ(form.Parent(), &list);
  // Levels count from 0 at the top: Menu 0, List 1, Form 2.
  EXPECT_EQ(form.Level(), 2);
  // Index is the place among siblings, so History after List and Other after Menu are both 1.
  EXPECT_EQ(second.Index(), 1);
  EXPECT_EQ(other.Index(), 1);
  EXPECT_TRUE(events.empty());  // adding selects nothing
}

TEST_F(Tree, SelectionAsksFirstAndMayBeRefused) {
  TreeNode& a = tree.AddNode(nullptr, u"a");
  TreeNode& b = tree.AddNode(nullptr, u"b");
  EXPECT_TRUE(tree.Select(&a));
  EXPECT_TRUE(tree.Select(&a));  // no change: nothing asked
  allow = false;                 // a page is loading
  EXPECT_FALSE(tree.Select(&b));
  EXPECT_EQ(tree.Selected(), &a);
  allow = true;
  EXPECT_TRUE(tree.Select(nullptr));
  // The refused b has a "changing" without a "change", and clearing the selection is asked about
  // like any other move.
  EXPECT_EQ(events, (std::vector<std::string>{"changing a", "change a", "changing b", "changing none", "change none"}));

  TreeView otherTree(u"TreeViewFavs");
  TreeNode& foreign = otherTree.AddNode(nullptr, u"x");
  // A node of another tree is refused although allow is true again.
  EXPECT_FALSE(tree.Select(&foreign));
}

TEST_F(Tree, DeletingTheSelectedSubtreeLeavesNoSelection) {
  TreeNode& root = tree.AddNode(nullptr, u"root");
  TreeNode& keep = tree.AddNode(&root, u"keep");
  TreeNode& gone = tree.AddNode(&root, u"gone");
  TreeNode& child = tree.AddNode(&gone, u"child");
  tree.Select(&keep);
  tree.DeleteNode(&gone);  // the selection is elsewhere: kept, no events
  EXPECT_EQ(tree.Selected(), &keep);
  EXPECT_EQ(root.Children().size(), 1u);

  TreeNode& again = tree.AddNode(&root, u"again");
  TreeNode& inner = tree.AddNode(&again, u"inner");
  tree.Select(&inner);
  events.clear();
  tree.DeleteNode(&again);  // the selection was inside
  EXPECT_EQ(tree.Selected(), nullptr);
  // Deletion only reports the lost selection; OnChanging is not asked, unlike in Select.
  EXPECT_EQ(events, (std::vector<std::string>{"change none"}));
  (void)child;

  tree.Select(&root);
  events.clear();
  tree.Clear();
  EXPECT_TRUE(tree.TopNodes().empty());
  // Clearing the whole tree gives one event, not one for each node removed.
  EXPECT_EQ(events, (std::vector<std::string>{"change none"}));
}

TEST_F(Tree, CaptionsEditedInPlace) {
  TreeNode& node = tree.AddNode(nullptr, u"New");
  // The handler gets the new caption by reference and may change it before the node takes it, so
  // an empty edit ends as "Bases".
  tree.OnEdited = [](TreeNode*, AStr& caption) {
    if (caption.empty()) caption = u"Bases";
  };
  tree.EditCaption(&node, u"Shop");
  EXPECT_EQ(node.Caption(), u"Shop");
  tree.EditCaption(&node, u"");
  EXPECT_EQ(node.Caption(), u"Bases");
  tree.SetReadOnly(true);
  tree.EditCaption(&node, u"Refused");
  EXPECT_EQ(node.Caption(), u"Bases");

  int redraws = 0;
  tree.SetObserver([&](Control&, ViewChange) { ++redraws; });
  node.SetImages(2, 3);
  node.SetImages(2, 3);
  node.SetExpanded(true);
  // The first SetImages and SetExpanded count one each; the repeated SetImages changes nothing and
  // is not reported.
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(node.SelectedIndex(), 3);
}

}  // namespace
