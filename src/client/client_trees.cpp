// The commands of the client window's two trees: showing, opening, adding, deleting and naming
// bases, the key-file controls of the bases panel, the top buttons, the address box, changing,
// refreshing, duplicating and closing tabs, the tab menu and the properties dialog.
#include "client/form_client.h"

#include "datasource/data_base_server.h"
#include "platform/desktop.h"
#include "runtime/paths.h"
#include "runtime/password_digest.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"

namespace kovra {

namespace {

// Turns the user's actions on the bases tree and the tabs tree into changes of the open base, its
// tabs and the page shown. Opening a base copies the edit fields into its record, drops the old
// tabs, adds one top tab and selects it; that selection leads to TreeViewTabsChange, which runs
// the tab's query when needed and shows the answer. CurrentBase, ShownNode, NavigationState and a
// base's RootTab are shared by these methods and must be reset before the record they refer to is
// freed. Tree nodes own their records through raw data pointers, so a record is deleted and the
// pointer nulled before its node goes.
bool StartsWith(AStrView text, AStrView start) { return text.substr(0, start.size()) == start; }

// The tab menu: command word and caption ("" shows the word itself).
struct TabMenuEntry {
  // The word is the command itself: it travels in the menu item's tag and TabMenuCommand compares
  // it literally, so a change here must be made there too.
  const char16_t* word;
  const char16_t* caption;
};
constexpr TabMenuEntry kTabMenu[] = {
    {u"Duplicate", u""},
    {u"AddToFavorites", u"Add to favorites"},
    {u"Close", u""},
    {u"ЗакрытьПодчиненные", u"Close subordinates"},
    {u"Properties", u""},
};

// A tab below the top level of the tabs tree.
bool IsSubordinate(const TreeNode* node) { return node != nullptr && node->Parent() != nullptr; }

}  // namespace

// Returns the wanted name, or the first numbered variant that no other base of the same address
// bears. With "Menu" and "Menu (2)" taken, the result is "Menu (3)". Equal names at different
// addresses are allowed, the node's own caption does not count as taken, and a node without a base
// gets the wanted name unchanged.
AStr TFormClient::FreeBaseName(const TreeNode* node, AStrView wanted) const {
  const TDataBaseClient* own = BaseOf(node);
  const auto taken = [&](const AStr& name) {
    for (TreeNode* other : TreeViewFavs.AllNodes()) {
      const TDataBaseClient* base = BaseOf(other);
      if (other != node && base != nullptr && own != nullptr && base->Address == own->Address &&
          other->Caption() == name) {
        return true;
      }
    }
    return false;
  };
  AStr name(wanted);
  // The number is appended to the wanted text and not to the last candidate, so the suffixes don't
  // pile up as "Menu (2) (3)".
  for (int64_t number = 2; taken(name); ++number) name = AStr(wanted) + u" (" + IntToAStr(number) + u")";
  return name;
}

// Must be called while the node is still in the tree, since its place among its siblings decides
// the answer. For siblings A, B, C, removing B gives C and removing C gives B; an only child gives
// its parent, and an only top node gives null.
TreeNode* TFormClient::NodeAfterRemoval(const TreeView& tree, const TreeNode* node) {
  if (node == nullptr) return nullptr;
  const auto& siblings = node->Parent() != nullptr ? node->Parent()->Children() : tree.TopNodes();
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() != node) continue;
    if (i + 1 < siblings.size()) return siblings[i + 1].get();
    if (i > 0) return siblings[i - 1].get();
  }
  return node->Parent();
}

void TFormClient::ShowNoPage() {
  ShownNode = nullptr;
  EditAddress.SetText(u"");
  EditStatusRight.SetText(u"");
  // TreeViewTabs.OnChanging refuses a new selection while this is zero or less, so it is set to 1
  // here to leave the tabs selectable.
  NavigationState = 1;
  browser_->Navigate(u"about:blank");
}

// Compares record pointers, so two bases with equal name and address are still told apart. Null
// comes back for a null base and for one that no node carries.
TreeNode* TFormClient::BaseNodeOf(const TDataBaseClient* base) const {
  if (base == nullptr) return nullptr;
  for (TreeNode* node : TreeViewFavs.AllNodes()) {
    if (BaseOf(node) == base) return node;
  }
  return nullptr;
}

// Copies the selected base's record into the edit fields, which OpenSelectedBase later reads back.
// Text typed for one base is therefore lost when another is selected without opening the first.
void TFormClient::TreeViewFavsChange() {
  TreeNode* node = TreeViewFavs.Selected();
  const TDataBaseClient* base = BaseOf(node);
  // The fields are filled by the program and not the user, so their handlers are held back until
  // the whole set is consistent.
  SilentHandlers quiet(*this);
  if (base != nullptr) {
    LEAddress.SetText(base->Address);
    LELogin.SetText(base->Login);
    LEPwd.SetText(base->GetPassword());
    LEFileCompression.SetText(base->KeyFilePath);
    CBFileCompression.SetChecked(base->Scrambled != 0);
    BitBtnFileCompressionSelect.SetVisible(CBFileCompression.Checked());
    // Here the path field shows for a checked box even when the path is empty;
    // CBFileCompressionClick asks for a path as well.
    LEFileCompression.SetVisible(CBFileCompression.Checked());
  } else if (node != nullptr) {
    LEAddress.SetText(u"");
    LELogin.SetText(u"");
    LEPwd.SetText(u"");
    LEFileCompression.SetText(u"");
    LEFileCompression.SetVisible(false);
  }
}

// Opens the selected base from scratch: its record takes over the edit fields, every old tab is
// freed, and a single top tab asking the start address is added and selected. With detectAgain the
// connection mode is determined anew even if the address did not change. Without a selection
// nothing happens, and the present tabs stay.
void TFormClient::TreeViewFavsDblClick(bool detectAgain) {
  if (TreeViewFavs.Selected() == nullptr) return;
  const AStr start = OpenSelectedBase(detectAgain);
  {
    // With the tabs tree silenced and nothing selected, no handler can reach a tab record while
    // the loop below is freeing them.
    SilentHandlers quiet(TreeViewTabs);
    TreeViewTabs.Select(nullptr);
    for (TreeNode* node : TreeViewTabs.AllNodes()) {
      for (TreeNode* baseNode : TreeViewFavs.AllNodes()) {
        // A base keeps a plain pointer to its top tab. It is cleared before the tab is deleted, or
        // a base opened earlier would go on pointing at freed memory.
        if (BaseOf(baseNode) != nullptr && BaseOf(baseNode)->RootTab == TabOf(node)) BaseOf(baseNode)->RootTab = nullptr;
      }
      delete TabOf(node);
      node->data = nullptr;
    }
    TreeViewTabs.Clear();
  }
  // The node shown last went with the tree, so the pointer to it must not outlive the clearing.
  ShownNode = nullptr;
  TreeNode* top = FindOrAddTab(nullptr, start);
  // The tabs are already gone at this point, so a selected node without a base ends on the blank
  // page.
  if (top == nullptr || CurrentBase == nullptr) {
    ShowNoPage();
    return;
  }
  // RootTab and NavigationState must be set before the selection: OnChanging refuses it at zero or
  // less, and the change handler it leads to already works with the tab.
  CurrentBase->RootTab = TabOf(top);
  NavigationState = 1;
  TreeViewTabs.Select(top);
}

// Makes the selected base the current one, writes the edit fields into its record and returns the
// address its first tab asks. CurrentBase changes even when the node has no base: it becomes null
// and the result is empty, which callers must be ready for.
AStr TFormClient::OpenSelectedBase(bool detectAgain) {
  TreeNode* node = TreeViewFavs.Selected();
  if (node == nullptr) return AStr();
  CurrentBase = BaseOf(node);
  if (CurrentBase == nullptr) return AStr();
  TDataBaseClient& base = *CurrentBase;
  base.Login = LELogin.Text();
  base.KeyFilePath = LEFileCompression.Text();
  base.Scrambled = CBFileCompression.Checked() ? 1 : 0;
  // A changed address goes through SetAddress; an unchanged one is examined again only on request.
  // SetAddress therefore gets no call when the user merely reopens a base.
  if (base.Address != LEAddress.Text()) {
    base.SetAddress(LEAddress.Text());
  } else if (detectAgain) {
    base.DetectModeConnection();
  }
  base.SetPassword(LEPwd.Text());
  // "New" is the caption BBAddClick gives, and it marks a base not named yet. A name is derived
  // once from the address; any other caption, typed or loaded, is left alone.
  if (node->Caption() == u"New") {
    AStr name;
    if (base.ModeConnection == kRoadInProcess) {
      name = u"Local";
      // The record's address is copied back to the field, so that the field shows what the base
      // holds after the steps above.
      LEAddress.SetText(base.Address);
    } else if (base.ModeConnection == kRoadSharedFolder) {
      name = PathElementFromEnd(base.Address, 0);
    } else if (TextContains(base.Address, u"/index.")) {
      // An address ending in "rdbs/demo/index.php" gives "demo", the part between the two markers.
      name = TextBetween(base.Address, u"rdbs/", u"/index.");
    } else {
      const size_t slash = base.Address.rfind(u'/');
      // Takes what follows the last slash, so "host/work/sales" gives "sales". An address ending
      // in a slash gives an empty name, and the caption then stays "New" until a later opening.
      name = slash == AStr::npos ? base.Address : base.Address.substr(slash + 1);
    }
    if (!name.empty()) {
      // A second base of the same address gets a name of its own, or the file would merge them.
      name = FreeBaseName(node, name);
      base.Name = name;
      node->SetCaption(name);
    }
  }
  // Modes above 2 start at the base's own address; the others start with the menu question. The
  // same border decides in PMTabsDuplicateClick and EditAddressKeyPress whether a tab gets a
  // request number.
  return base.ModeConnection > 2 ? base.Address : AStr(u"q=Menu");
}

// The caption is passed by reference, so the numbered name chosen here is also what the tree takes
// over. Node caption and record name must stay equal: the first show finds the saved base by its
// caption.
void TFormClient::TreeViewFavsEdited(TreeNode* node, AStr& caption) {
  if (node == nullptr) return;
  if (TDataBaseClient* base = BaseOf(node)) {
    caption = FreeBaseName(node, caption);
    base->Name = caption;
  } else {
    // A node without a base is the root, whose caption is shared with the button that shows and
    // hides the bases panel.
    BasesCaption = caption;
    BitBtnFav.SetCaption(caption);
  }
}

// Adds to whichever tree is active: a base when the bases panel is visible, otherwise a duplicate
// of the selected tab below the top level. The new base starts with the values now in the edit
// fields.
void TFormClient::BBAddClick() {
  if (PanelBases.Visible()) {
    SaveSettings();
    AStr password;
    if (CBFileCompression.Checked()) {
      // With the box checked, the record gets a digest instead of the typed text. Three asterisks
      // are not digested as if they were a password: the new base then gets an empty one.
      password = LEPwd.Text() == u"***" ? AStr() : PasswordDigest(LEPwd.Text());
    } else {
      password = LEPwd.Text();
    }
    TreeNode* node = AddBase(BasesRoot, LEAddress.Text(), LELogin.Text(), password, CBFileCompression.Checked() ? 1 : 0,
                             LEFileCompression.Text(), u"New");
    TreeViewFavs.Select(node);
    // Selecting the node has refilled the fields; this call then applies the stricter rule that an
    // empty key-file path stays hidden.
    CBFileCompressionClick();
  } else if (IsSubordinate(TreeViewTabs.Selected())) {
    PMTabsDuplicateClick();
  }
}

// Deletes from the active tree, as BBAddClick adds to it. Afterwards, if no tab is selected but a
// base is, that base is opened, so removing the open base moves on to its neighbour and removing
// the top tab starts the base again.
void TFormClient::BBDelClick() {
  if (PanelBases.Visible()) {
    TreeNode* node = TreeViewFavs.Selected();
    // The root is never deleted: the tree would lose the node new bases go under.
    if (node != nullptr && node != BasesRoot) {
      TDataBaseClient* base = BaseOf(node);
      if (base != nullptr && base == CurrentBase) {
        // The open base is closed first: its tabs go and no page of it stays in use.
        SilentHandlers quiet(TreeViewTabs);
        TreeViewTabs.Select(nullptr);
        for (TreeNode* tabNode : TreeViewTabs.AllNodes()) {
          delete TabOf(tabNode);
          tabNode->data = nullptr;
        }
        TreeViewTabs.Clear();
        ShownNode = nullptr;
        // Cleared before DeleteNode frees the record, and the waiting timer is stopped because no
        // tab is left whose answer it could wait for.
        CurrentBase = nullptr;
        TimerWaitingAnswer.SetEnabled(false);
      }
      DeleteNode(node, NodeKind::Base);
    }
  } else {
    if (TreeViewTabs.Selected() != nullptr) DeleteNode(TreeViewTabs.Selected(), NodeKind::Tab);
  }
  if (TreeViewTabs.Selected() == nullptr && TreeViewFavs.Selected() != nullptr) TreeViewFavsDblClick(false);
}

// Refresh opens the selected base when the visible bases panel points at one that is not open;
// otherwise it repeats the selected tab's request.
void TFormClient::BitBtnUpdateClick() {
  if (PanelBases.Visible() && TreeViewFavs.Selected() != nullptr && BaseOf(TreeViewFavs.Selected()) != CurrentBase) {
    TreeViewFavsDblClick(false);
    return;
  }
  TreeNode* node = TreeViewTabs.Selected();
  if (node == nullptr || CurrentBase == nullptr) return;
  TClientTab& tab = *TabOf(node);
  // A tab numbered above 1 is restarted under a new number. One with 0 or 1 goes straight to
  // TreeViewTabsChange, which queries only if the tab has not started or is waiting, and otherwise
  // shows the answer it holds.
  if (tab.RequestNumber > 1) RestartTabRequest(tab, CurrentBase->NextRequestNumber());
  TreeViewTabsChange(node);
}

void TFormClient::BitBtnFavClick() {
  PanelBases.SetVisible(!PanelBases.Visible());
  // Once the panel is hidden, the user can't see which base is selected. The selection returns to
  // the open base, so that later commands on the selected base mean the one whose tabs are
  // visible.
  if (!PanelBases.Visible() && CurrentBase != nullptr) {
    TreeNode* node = BaseNodeOf(CurrentBase);
    if (node != nullptr && TreeViewFavs.Selected() != node) TreeViewFavs.Select(node);
  }
}

void TFormClient::CBFileCompressionClick() {
  BitBtnFileCompressionSelect.SetVisible(CBFileCompression.Checked());
  // A checked box with no path shows just the select button; the path field appears once a file
  // has been chosen.
  LEFileCompression.SetVisible(CBFileCompression.Checked() && !LEFileCompression.Text().empty());
}

void TFormClient::BitBtnFileCompressionSelectClick() {
  LEFileCompression.SetText(SelectFileDialog(LEFileCompression.Text(), SettingsFolder()));
  LEFileCompression.SetVisible(!LEFileCompression.Text().empty() && CBFileCompression.Checked());
}

// The settings folder is handed to CombinePath as the base for the stored path, and OpenFolder
// ignores a folder that does not exist.
void TFormClient::LEFileCompressionSubLabelClick() {
  if (LEFileCompression.Text().empty()) return;
  OpenFolder(ExtractFolder(CombinePath(NormalizeSeparators(LEFileCompression.Text()), SettingsFolder())));
}

// Bound to focus entering the tabs tree and the address box: work there belongs to the open base,
// so a different base merely highlighted in the other tree loses the selection.
void TFormClient::SelectCurrentBaseNode() {
  if (TreeViewFavs.Selected() == nullptr || CurrentBase == nullptr) return;
  if (BaseOf(TreeViewFavs.Selected()) == CurrentBase) return;
  if (TreeNode* node = BaseNodeOf(CurrentBase)) TreeViewFavs.Select(node);
}

void TFormClient::EditAddressKeyPress(int key) {
  if (key != kKeyEnter) return;
  if (StartsWith(EditAddress.Text(), u"www.")) EditAddress.SetText(ReplaceAll(EditAddress.Text(), u"www.", u"http://"));
  TreeNode* node = TreeViewTabs.Selected();
  if (node == nullptr) return;
  TClientTab& tab = *TabOf(node);
  // Enter on an unchanged address does nothing; repeating a request is the Refresh button's task.
  if (tab.Address == EditAddress.Text()) return;
  SetTabAddress(tab, EditAddress.Text());
  // The typed address is the tab's whole next question: the links of the page shown before it
  // are dropped, and a question tab asks it under a new number (the old number's answer is the
  // page on screen), so that the answer shown is the typed one's.
  LinkParameters.clear();
  // Parsed after the clearing, so LinkParameters holds just what the typed address brings.
  ParseLinkParameters(tab.Address);
  if (CurrentBase != nullptr && CurrentBase->ModeConnection <= 2 && !StartsWith(tab.Address, u"http")) {
    tab.RequestNumber = CurrentBase->NextRequestNumber();
  }
  // The selected node stays the same, so the tree reports no change and the handler has to be
  // called directly.
  TreeViewTabsChange(node);
}

// Runs the tab's query if it has not started or is still waiting, then shows what the tab holds.
// Moving back to an answered tab thus shows its stored answer without a new request. The node must
// carry a tab record, since it is used without a test.
void TFormClient::TreeViewTabsChange(TreeNode* node) {
  if (node == nullptr) return;
  TClientTab& tab = *TabOf(node);
  if (tab.StartMoment == 0 || tab.Waiting == 1) {
    // No picture until the answer names its page's kind: the first picture is another kind's.
    node->SetImages(-1, -1);
    RunTabQuery(node, false);
  }
  ShowTabAnswer(node);
}

void TFormClient::TreeViewTabsMouseUp(MouseButton button) {
  if (button == MouseButton::Right) {
    // The menu is rebuilt for each right click. Clearing it first also restarts the item names at
    // PMTab0, because AddTabMenuItem numbers them by the current count.
    PMTreeViewTabs.Clear();
    for (const TabMenuEntry& entry : kTabMenu) AddTabMenuItem(entry.word, entry.caption);
    PMTreeViewTabs.Popup();
  } else if (button == MouseButton::Middle) {
    PMTabsDuplicateClick();
  }
}

// Adds a sibling with the same question, answer lines and caption, then selects it. The top tab is
// excluded because it belongs to the base as its RootTab.
void TFormClient::PMTabsDuplicateClick() {
  TreeNode* node = TreeViewTabs.Selected();
  if (!IsSubordinate(node) || CurrentBase == nullptr) return;
  // A request number is drawn just for modes up to 2; tabs of the other modes carry 0, which
  // BitBtnUpdateClick takes as nothing to restart.
  const int32_t number = CurrentBase->ModeConnection > 2 ? 0 : CurrentBase->NextRequestNumber();
  const TClientTab& source = *TabOf(node);
  auto copy = std::make_unique<TClientTab>();
  copy->Address = source.Address;
  copy->QuestionLines = source.QuestionLines;
  copy->AnswerLines = source.AnswerLines;
  copy->RequestNumber = number;
  TreeNode& added = TreeViewTabs.AddNode(node->Parent(), node->Caption());
  // The node takes over ownership here. This must come before the selection, whose handler
  // dereferences the record at once.
  added.data = copy.release();
  TreeViewTabs.Select(&added);
}

// Stores the command word in the item's tag, so the visible caption can differ from the word or be
// translated without affecting TabMenuCommand.
void TFormClient::AddTabMenuItem(AStrView word, AStrView caption) {
  const Type64 value = StrToType64(word);
  MenuItem& item = PMTreeViewTabs.AddItem(AStr(u"PMTab") + IntToAStr(static_cast<int64_t>(PMTreeViewTabs.Items().size())),
                                          caption.empty() ? Type64ToStr(value) : caption);
  item.SetTag(value);
  // The handler keeps a reference to the item, so an item must stay at its address until the menu
  // is cleared.
  item.OnClick = [this, &item] { TabMenuCommand(item); };
}

// Runs the command named by the item's tag on the selected tab. The selection is read at the time
// of the click, so it can be null, and each branch deals with that itself or in the method it
// calls.
void TFormClient::TabMenuCommand(const MenuItem& item) {
  const AStr word = Type64ToStr(item.Tag());
  TreeNode* node = TreeViewTabs.Selected();
  if (word == u"Duplicate") {
    PMTabsDuplicateClick();
  } else if (word == u"AddToFavorites") {
    if (CurrentBase == nullptr || !IsSubordinate(node) || CurrentBase->RootTab == nullptr) return;
    const TClientTab& tab = *TabOf(node);
    // A tab whose answer is still outstanding is not added to the favorites.
    if (tab.Waiting != 0) return;
    // The base's own tab carries the question, with a request number of its own.
    TClientTab& carrier = *CurrentBase->RootTab;
    // Names and values alternate in this list: q=Favorite, action=addfav, then the tab's address
    // as name and its caption as ref.
    carrier.QuestionLines = {u"q", u"Favorite", u"action", u"addfav", u"name", tab.Address, u"ref", node->Caption()};
    RestartTabRequest(carrier, CurrentBase->NextRequestNumber());
    AddMessage(CurrentBase->ClientQuery(carrier));
    // The top tab gets its menu question back; otherwise its next refresh would send the addition
    // to the favorites again.
    carrier.QuestionLines = {u"q", u"Menu"};
  } else if (word == u"Close") {
    if (node == nullptr) return;
    DeleteNode(node, NodeKind::Tab);
    // The top tab closed: the base starts again with a fresh one, as "-" does.
    if (TreeViewTabs.Selected() == nullptr && TreeViewFavs.Selected() != nullptr) TreeViewFavsDblClick(false);
  } else if (word == u"ЗакрытьПодчиненные") {
    // The selected node itself stays, so the selection needs no moving and DeleteChildren can be
    // called without DeleteNode's preparations.
    if (node != nullptr) DeleteChildren(node, NodeKind::Tab);
  } else if (word == u"Properties") {
    ShowProperties(word);
  }
}

// Empties a node from the deepest level up, freeing each record before its tree node. The
// selection is left to the caller, which must make sure that it does not lie among the removed
// nodes.
void TFormClient::DeleteChildren(TreeNode* node, NodeKind kind) {
  if (node == nullptr) return;
  TreeView& tree = kind == NodeKind::Tab ? TreeViewTabs : TreeViewFavs;
  // Each pass removes the first child, so the list shrinks until it is empty; an iterator over it
  // would be invalidated by the deletion.
  while (!node->Children().empty()) {
    TreeNode* child = node->Children().front().get();
    DeleteChildren(child, kind);
    if (kind == NodeKind::Tab) {
      if (child == ShownNode) ShownNode = nullptr;
      delete TabOf(child);
    } else {
      // CurrentBase is compared while the record still exists and cleared before the delete, so
      // that no later method works on a freed base.
      if (BaseOf(child) == CurrentBase) CurrentBase = nullptr;
      delete BaseOf(child);
    }
    child->data = nullptr;
    tree.DeleteNode(child);
  }
}

// Removes a node with everything below it and frees the records. Both trees use it; the kind
// decides which tree is changed and which record type is deleted, so it must match the node.
void TFormClient::DeleteNode(TreeNode* node, NodeKind kind) {
  if (node == nullptr) return;
  TreeView& tree = kind == NodeKind::Tab ? TreeViewTabs : TreeViewFavs;
  // A selected node passes the selection to its neighbour (the next, else the previous node, else
  // its parent), so that the page and the base fields show what is selected.
  TreeNode* selected = tree.Selected();
  bool lostSelection = false;
  // Walks from the selected node up to the top. Deleting A while its grandchild C is selected also
  // counts as losing the selection, because C goes with it.
  for (const TreeNode* at = selected; at != nullptr; at = at->Parent()) lostSelection = lostSelection || at == node;
  TreeNode* next = lostSelection ? NodeAfterRemoval(tree, node) : nullptr;
  {
    // The guard ends with this block, so the selection of the neighbour below is reported and
    // refreshes the page or the base fields.
    SilentHandlers quiet(tree);
    if (lostSelection) tree.Select(nullptr);
    DeleteChildren(node, kind);
    if (kind == NodeKind::Tab) {
      if (node == ShownNode) ShownNode = nullptr;
      TClientTab* tab = TabOf(node);
      // The open base must forget its top tab before the delete, as the favorites command writes
      // through this pointer.
      if (CurrentBase != nullptr && CurrentBase->RootTab == tab) CurrentBase->RootTab = nullptr;
      delete tab;
    } else {
      if (BaseOf(node) == CurrentBase) CurrentBase = nullptr;
      delete BaseOf(node);
    }
    node->data = nullptr;
    tree.DeleteNode(node);
  }
  if (!lostSelection) return;
  if (next != nullptr) tree.Select(next);
  // Reached when no neighbour existed or the selection was not taken up: the page of the deleted
  // tab must not stay on screen.
  if (kind == NodeKind::Tab && tree.Selected() == nullptr) ShowNoPage();
}

// The dialog is created on first use and then kept. Panels hidden, shown or disabled by the
// previous call would carry over, so they are set back here before each use.
TFormClientProps& TFormClient::PreparePropertiesDialog() {
  if (!props_) props_ = std::make_unique<TFormClientProps>();
  props_->BaseFolder = SettingsFolder();
  props_->PanelBasesSet.SetVisible(false);
  props_->PanelPars.SetVisible(false);
  props_->PanelBasesSet.SetEnabled(true);
  props_->PanelTop.SetEnabled(true);
  return *props_;
}

// Shows the request data of a tab below the top level, or otherwise the connection settings of the
// open base. Confirmed settings pass through the window's own edit fields, so that opening the
// base reads them the same way as typed ones.
void TFormClient::ShowProperties(AStrView word) {
  if (word != u"Properties") return;
  TFormClientProps& dialog = PreparePropertiesDialog();
  TreeNode* node = TreeViewTabs.Selected();
  if (IsSubordinate(node)) {
    const TClientTab& tab = *TabOf(node);
    dialog.MemoProps.SetLines({u"NumFile=" + IntToAStr(tab.RequestNumber), u"Interval=" + IntToAStr(tab.Elapsed),
                               u"ByteGet=" + IntToAStr(tab.Bytes), u"WaitingAnswer=" + IntToAStr(tab.Waiting),
                               u"Address=" + tab.Address});
    dialog.MemoPars.SetLines(tab.QuestionLines);
    dialog.PanelPars.SetVisible(true);
    dialog.SetSize(30 + dialog.PanelPars.Width(), 70 + dialog.PanelPars.Height() + dialog.PanelTop.Height());
    dialog.ShowModal();
    return;
  }
  if (CurrentBase == nullptr) {
    dialog.SetCaption(ProductName);
    dialog.PanelTop.SetCaption(u"First launch of the client");
    // No base is open yet on the first launch. This call makes the selected one current, so that
    // the dialog has values to show; without a usable selection the method ends below.
    OpenSelectedBase(false);
  }
  if (CurrentBase == nullptr) return;
  dialog.LECaption.SetText(CurrentBase->Name);
  dialog.LEAddress.SetText(CurrentBase->Address);
  dialog.LELogin.SetText(CurrentBase->Login);
  dialog.LEPwd.SetText(CurrentBase->GetPassword());
  dialog.LEFileCompression.SetText(CurrentBase->KeyFilePath);
  dialog.CBFileCompression.SetChecked(CurrentBase->Scrambled != 0);
  dialog.PanelBasesSet.SetVisible(true);
  // While the controls are locked the settings can be read but not edited, and neither button can
  // be pressed.
  dialog.PanelBasesSet.SetEnabled(!LockControlsWhileNavigating);
  dialog.PanelTop.SetEnabled(!LockControlsWhileNavigating);
  dialog.BitBtnGo.SetEnabled(!LockControlsWhileNavigating);
  dialog.BitBtnCancel.SetEnabled(!LockControlsWhileNavigating);
  dialog.SetSize(30 + dialog.PanelBasesSet.Width(), 70 + dialog.PanelBasesSet.Height() + dialog.PanelTop.Height());
  if (dialog.ShowModal() != DialogResult::Ok) {
    // Cancelling the first launch's dialog keeps none of the first-start list: the client starts
    // with no base, and the settings file holds none.
    if (FirstLaunch) {
      CurrentBase = nullptr;
      DeleteChildren(BasesRoot, NodeKind::Base);
      TreeViewFavs.Select(nullptr);
      SaveSettings();
    }
    return;
  }
  // The name is made free among bases of this address before it goes to both the record and the
  // caption, with the base's own node left out of the comparison.
  const AStr name = FreeBaseName(BaseNodeOf(CurrentBase), dialog.LECaption.Text());
  CurrentBase->Name = name;
  {
    // The fields are replaced as a group with their handlers quiet; the opening that follows picks
    // them up in OpenSelectedBase.
    SilentHandlers quiet(*this);
    LEAddress.SetText(dialog.LEAddress.Text());
    LELogin.SetText(dialog.LELogin.Text());
    LEPwd.SetText(dialog.LEPwd.Text());
    LEFileCompression.SetText(dialog.LEFileCompression.Text());
    CBFileCompression.SetChecked(dialog.CBFileCompression.Checked());
  }
  if (TreeViewFavs.Selected() != nullptr) TreeViewFavs.Selected()->SetCaption(name);
  // During the first launch FormShow opens the base right after this dialog returns; opening it
  // here too would do the work twice.
  if (!FirstLaunch) TreeViewFavsDblClick(true);
}

}  // namespace kovra
