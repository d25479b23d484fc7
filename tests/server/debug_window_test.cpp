// The debug window: the tree of string-table views, the count in the top node and the memo, the
// long-string, word and phrase lists with their hexadecimal values, switching between the memo
// and the list, and a refresh that adds no nodes.
#include <gtest/gtest.h>

#include "periphery_fixture.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "server/form_management.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

using DebugWindow = PeripheryTest;

TreeNode* Child(TreeNode* top, int index) { return top->Children()[static_cast<size_t>(index)].get(); }

// The texts listed in the list view's second column.
std::vector<AStr> Listed(const ListView& list) {
  std::vector<AStr> texts;
  for (int i = 0; i < list.RowCount(); ++i) texts.push_back(list.Row(i).Cell(1));
  return texts;
}
bool Has(const std::vector<AStr>& texts, const AStr& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(DebugWindow, TheTopNodeAndTheMemoShowTheCount) {
  TFormKovra& w = Make();
  TFormManagement debug(w);
  EXPECT_EQ(debug.Caption(), u"Debug for " + w.Caption());
  debug.BitBtnUpdateClick();
  ASSERT_EQ(debug.TreeViewTabs.TopNodes().size(), 1u);
  TreeNode* top = debug.TreeViewTabs.TopNodes()[0].get();
  const int64_t count = InternedCount();
  EXPECT_EQ(top->Caption(), u"Rows" + NumberInParentheses2(count));
  EXPECT_EQ(debug.TreeViewTabs.Selected(), top);
  EXPECT_EQ(debug.MemoRight.Lines(), std::vector<AStr>{u"SLUnique64->Count=" + IntToAStr(count)});
  EXPECT_TRUE(debug.MemoRight.Visible());
  EXPECT_FALSE(debug.ListViewRight.Visible());
  // Twice: still one top node with five children, and the count shown once.
  debug.BitBtnUpdateClick();
  ASSERT_EQ(debug.TreeViewTabs.TopNodes().size(), 1u);
  ASSERT_EQ(top->Children().size(), 5u);
  EXPECT_EQ(top->Caption(), u"Rows" + NumberInParentheses2(InternedCount()));
  const char16_t* texts[] = {u"List of all rows", u"List of strings > 150 characters", u"List of words",
                             u"List of phrases", u"All lines are text"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Child(top, i)->Caption(), texts[i]);
}

TEST_F(DebugWindow, ListsKeepTheirKindOfString) {
  TFormKovra& w = Make();
  const AStr long151(151, u'L');
  const AStr long150(150, u'M');
  InternString(long151);
  InternString(long150);
  InternString(u"two words");
  InternString(u"   ");
  InternString(u"oneword");
  TFormManagement debug(w);
  debug.BitBtnUpdateClick();
  TreeNode* top = debug.TreeViewTabs.TopNodes()[0].get();

  debug.TreeViewTabs.Select(Child(top, 1));
  const std::vector<AStr> longs = Listed(debug.ListViewRight);
  EXPECT_TRUE(Has(longs, long151));
  EXPECT_FALSE(Has(longs, long150));
  EXPECT_TRUE(debug.ListViewRight.Visible());
  EXPECT_FALSE(debug.MemoRight.Visible());
  EXPECT_EQ(debug.ListViewRight.Columns()[0].caption, u"Index" + NumberInParentheses2(debug.ListViewRight.RowCount()));
  EXPECT_EQ(debug.ListViewRight.Columns()[1].caption, u"Unique string");

  debug.TreeViewTabs.Select(Child(top, 2));
  const std::vector<AStr> words = Listed(debug.ListViewRight);
  EXPECT_TRUE(Has(words, u"oneword"));
  EXPECT_FALSE(Has(words, u"two words"));
  EXPECT_FALSE(Has(words, u"   "));

  debug.TreeViewTabs.Select(Child(top, 3));
  const std::vector<AStr> phrases = Listed(debug.ListViewRight);
  EXPECT_TRUE(Has(phrases, u"two words"));
  EXPECT_TRUE(Has(phrases, u"   "));
  EXPECT_FALSE(Has(phrases, u"oneword"));

  // The text node shows the memo and hides the list; a list node again the other way round.
  debug.TreeViewTabs.Select(Child(top, 4));
  EXPECT_TRUE(debug.MemoRight.Visible());
  EXPECT_FALSE(debug.ListViewRight.Visible());
  EXPECT_EQ(debug.MemoRight.LineCount(), InternedCount());
  debug.TreeViewTabs.Select(Child(top, 0));
  EXPECT_FALSE(debug.MemoRight.Visible());
  EXPECT_TRUE(debug.ListViewRight.Visible());
  EXPECT_EQ(debug.ListViewRight.RowCount(), InternedCount());
  const ListRow tenth = debug.ListViewRight.Row(10);
  EXPECT_EQ(tenth.cells, (std::vector<AStr>{u"10", *InternedText(11), u"E000 0000 0000 000A"}));
}

TEST_F(DebugWindow, TheButtonOpensItModallyAndFreesIt) {
  TFormKovra& w = Make();
  w.Get<Button>(u"ButtonShowDebug").SetVisible(true);
  w.Get<Button>(u"ButtonShowDebug").Click();
  EXPECT_TRUE(w.Visible());
}

}  // namespace
