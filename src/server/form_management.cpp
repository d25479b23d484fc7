// The debug window: its layout, the tree of string-table views and what each node shows.
#include "server/form_management.h"

#include "platform/controls.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"

namespace kovra {

namespace {

// Shows the table of unique strings through a tree whose nodes carry a key record. The refresh
// button finds or adds the nodes and selects the top one, and the change handler then reads the
// key and fills either the memo or the list from the table. The records belong to records_ while
// the nodes hold plain pointers to them, so the tree has to let go of them before they are freed.
struct NodeText {
  const char16_t* key;
  const char16_t* text;
};

// The keys must match those tested in Keeps and TreeViewTabsChange; StringsList has no test of its
// own and so lists every string.
constexpr NodeText kChildren[] = {
    {u"StringsList", u"List of all rows"},
    {u"StringsLong", u"List of strings > 150 characters"},
    {u"StringsWord", u"List of words"},
    {u"StringsPhrase", u"List of phrases"},
    {u"StringsText", u"All lines are text"},
};

// Strings longer than this are the long ones.
constexpr size_t kLongString = 150;
// Added to a string's zero-based index for the HEX column: index 5 gives 0xE000000000000005.
constexpr uint64_t kStringTag = 0xE000000000000000ull;

const std::vector<ListColumn> kListColumns = {{u"c1", 100}, {u"c2", 200}, {u"c3", 200}};

// Length is counted in UTF-16 units, so 150 is not yet long and 151 is. Only the plain space
// separates words from phrases, which makes an empty string a word.
bool Keeps(AStrView key, const AStr& text) {
  if (key == u"StringsLong") return text.size() > kLongString;
  if (key == u"StringsWord") return text.find(u' ') == AStr::npos;
  if (key == u"StringsPhrase") return text.find(u' ') != AStr::npos;
  return true;
}

}  // namespace

TFormManagement::TFormManagement(const Window& owner)
    : Window(u"FormManagement"),
      TreeViewTabs(Add<TreeView>(u"TreeViewTabs")),
      MemoRight(Add<Memo>(u"MemoRight")),
      ListViewRight(Add<ListView>(u"ListViewRight")) {
  SetSize(809, 495);
  Add<Panel>(u"PanelTop");
  Add<Panel>(u"PanelAll");
  Add<Button>(u"BitBtnUpdate").SetCaption(u"Refresh");
  TreeViewTabs.SetReadOnly(true);
  MemoRight.SetReadOnly(true);
  ListViewRight.SetColumns(kListColumns);
  SetCaption(u"Debug for " + owner.Caption());
  MemoRight.SetVisible(false);
  ListViewRight.SetVisible(false);
  ListViewRight.ClearRows();
  Get<Button>(u"BitBtnUpdate").OnClick = [this] { BitBtnUpdateClick(); };
  TreeViewTabs.OnChange = [this](TreeNode* node) { TreeViewTabsChange(node); };
  OnClose = [this] { FormDestroy(); };
}

// Runs before the base Window is destroyed, while the tree can still be reached to drop its
// pointers into records_.
TFormManagement::~TFormManagement() { FormDestroy(); }

TreeNode* TFormManagement::FindOrAddNode(TreeNode* parent, AStrView key, AStrView text) {
  const auto& siblings = parent != nullptr ? parent->Children() : TreeViewTabs.TopNodes();
  for (const auto& node : siblings) {
    const auto* data = static_cast<const TDebugNodeData*>(node->data);
    if (data != nullptr && data->key == key) {
      if (node->Caption() != text) node->SetCaption(text);
      return node.get();
    }
  }
  // Each record is a separate allocation, so the pointer stored in the node stays valid when the
  // vector grows.
  records_.push_back(std::make_unique<TDebugNodeData>(TDebugNodeData{AStr(key)}));
  TreeNode& node = TreeViewTabs.AddNode(parent, text);
  node.data = records_.back().get();
  return &node;
}

void TFormManagement::BitBtnUpdateClick() {
  TreeNode* top = FindOrAddNode(nullptr, u"Strings", u"Rows");
  // FindOrAddNode has just set the caption back to the bare text, so the count does not pile up
  // with each refresh.
  top->SetCaption(top->Caption() + NumberInParentheses2(InternedCount()));
  for (const NodeText& child : kChildren) FindOrAddNode(top, child.key, child.text);
  // With the top node already selected there is no change of selection to rely on, so the handler
  // is called directly.
  if (TreeViewTabs.Selected() == top) {
    TreeViewTabsChange(top);
  } else {
    TreeViewTabs.Select(top);
  }
}

void TFormManagement::TreeViewTabsChange(TreeNode* node) {
  // Filling the sides never reaches this handler again.
  SilentHandlers quiet(TreeViewTabs);
  MemoRight.Clear();
  ListViewRight.ClearRows();
  ListViewRight.SetColumns(kListColumns);
  const auto* data = node != nullptr ? static_cast<const TDebugNodeData*>(node->data) : nullptr;
  const int64_t count = InternedCount();
  if (data != nullptr && data->key == u"Strings") {
    MemoRight.AddLine(u"SLUnique64->Count=" + IntToAStr(count));
  } else if (data != nullptr && data->key == u"StringsText") {
    std::vector<AStr> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int64_t i = 1; i <= count; ++i) lines.push_back(*InternedText(i));
    MemoRight.SetLines(std::move(lines));
  } else if (data != nullptr) {
    ListViewRight.SetColumns({{u"Index", 100}, {u"Unique string", 200}, {u"HEX", 200}});
    for (int64_t i = 0; i < count; ++i) {
      // InternedText numbers strings from 1 while the list shows them from 0, so the row with
      // Index 0 holds string 1.
      const AStr& text = *InternedText(i + 1);
      if (!Keeps(data->key, text)) continue;
      ListViewRight.AddRow({IntToAStr(i), text, Int64ToHexGroups(kStringTag + static_cast<uint64_t>(i))});
    }
  }
  // Exactly one side is visible: the memo when it has lines, otherwise the list, even an empty
  // one.
  MemoRight.SetVisible(MemoRight.LineCount() >= 1);
  ListViewRight.SetVisible(!MemoRight.Visible());
  if (ListViewRight.RowCount() > 0) {
    std::vector<ListColumn> columns = ListViewRight.Columns();
    columns[0].caption = u"Index" + NumberInParentheses2(ListViewRight.RowCount());
    ListViewRight.SetColumns(std::move(columns));
  }
}

void TFormManagement::FormDestroy() {
  {
    SilentHandlers quiet(TreeViewTabs);
    // Selection and data pointers are dropped with the handlers silenced, so no change event reads
    // a record during the teardown.
    TreeViewTabs.Select(nullptr);
    for (TreeNode* node : TreeViewTabs.AllNodes()) node->data = nullptr;
    TreeViewTabs.Clear();
  }
  records_.clear();
}

}  // namespace kovra
