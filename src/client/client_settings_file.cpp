// The client settings file: its reader and writer, the record of the open tabs, and the two
// ways bases enter the bases tree (a line of the file, the list of a first start).
//
// The file is UTF-8 with a byte order mark and CR LF, written whole to a temporary name and
// renamed over the old one, readable by its owner only. The password of a base without
// compression (the relay needs it as typed) is stored protected at rest ("enc1:"); a plain field
// of an older file is still read as the password itself.
#include "client/form_client.h"

#include <algorithm>
#include <limits>

#include "platform/protected_text.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/str_to_number.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

// The context bound to a protected base password.
constexpr char16_t kPasswordContext[] = u"ClientBasePassword";

// The lines of the section whose header equals the name ignoring case, up to the next line
// beginning with "["; found says whether the header was there.
StringList SectionLines(const StringList& lines, AStrView header, bool& found, int64_t& firstLine) {
  StringList section;
  found = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!found) {
      if (SameTextIgnoringCase(lines[i], header)) {
        found = true;
        firstLine = static_cast<int64_t>(i) + 2;  // 1-based number of the section's first line
      }
      continue;
    }
    if (!lines[i].empty() && lines[i][0] == u'[') break;
    section.push_back(lines[i]);
  }
  return section;
}

// The value of the key in a section: the text after the first "=" of the line whose name equals
// the key ignoring case; found says whether there is one.
AStr KeyValue(const StringList& section, AStrView key, bool& found) {
  for (const AStr& line : section) {
    const size_t eq = line.find(u'=');
    if (eq == AStr::npos) continue;
    if (SameTextIgnoringCase(AStrView(line).substr(0, eq), key)) {
      found = true;
      return line.substr(eq + 1);
    }
  }
  found = false;
  return AStr();
}

// A whole number read from a key; false when the key is missing or holds no whole number.
bool KeyNumber(const StringList& section, AStrView key, int64_t& number) {
  bool found = false;
  const AStr text = TrimAll(KeyValue(section, key, found));
  if (!found || !IsNumberString(text)) return false;
  number = StrToNumber(text);
  return true;
}

// The password field as the file keeps it: protected unless it is empty or a digest of a
// scrambled base (which is no secret as typed).
AStr StoredPasswordField(const TDataBaseClient& base) {
  if (base.Password.empty() || base.Scrambled != 0) return base.Password;
  AStr stored, error;
  if (ProtectText(base.Password, kPasswordContext, stored, error)) return stored;
  LogMessageDetail(u"The password of a base is not saved", error);
  return AStr();
}

}  // namespace

AStr BasesLineOf(const TDataBaseClient& base, AStrView passwordField) {
  return base.Address + u"," + base.Login + u"," + AStr(passwordField) + u"," + IntToAStr(base.Scrambled) + u"," +
         base.KeyFilePath + u"," + base.Name;
}

void TFormClient::LoadSettings() {
  if (FileExists(SettingsPath)) {
    EncodedStringList file;
    LoadStringsFromFile(file, SettingsPath);
    IniLines = file.lines;
    bool found = false;
    int64_t first = 0;
    const StringList setting = SectionLines(IniLines, u"[Setting]", found, first);
    {
      SilentHandlers quiet(*this);
      bool has = false;
      const AStr bounds = KeyValue(setting, u"FormBounds", has);
      if (has) RestoreFormBounds(bounds, Bounds);
      int64_t number = 0;
      if (KeyNumber(setting, u"PageControlBottom.Height", number))
        PageControlBottom.SetSize(PageControlBottom.Width(), static_cast<int>(number));
      if (KeyNumber(setting, u"PanelBases.Width", number)) PanelBases.SetSize(static_cast<int>(number), PanelBases.Height());
      if (KeyNumber(setting, u"TreeViewTabs.Width", number))
        TreeViewTabs.SetSize(static_cast<int>(number), TreeViewTabs.Height());
      EditIntervalWait.SetText(KeyNumber(setting, u"EditIntervalWait", number) ? IntToAStr(number) : u"3000");
      EditZoomFactor.SetText(KeyNumber(setting, u"EditZoomFactor", number) ? IntToAStr(number) : u"100");
      CBClearDataOnClose.SetChecked(KeyNumber(setting, u"CBClearDataOnClose", number) && number != 0);
      SelectedBaseName = KeyValue(setting, u"NameSelectBase", has);
      const AStr caption = KeyValue(setting, u"NameBases", has);
      if (!caption.empty()) BasesCaption = caption;
    }
    EditIntervalWaitChange();
    EditZoomFactorChange();
    BitBtnFav.SetCaption(BasesCaption);
    ClearBaseNodes();
    CurrentBase = nullptr;
    BasesRoot = &TreeViewFavs.AddNode(nullptr, BasesCaption);
    const StringList bases = SectionLines(IniLines, u"[Bases]", found, first);
    for (size_t i = 0; i < bases.size(); ++i) {
      const StringList parts = SplitAtChars(bases[i], u",", true);
      if (parts.size() < 5) continue;
      AStr address = parts[0], login = parts[1], password = parts[2], keyFile, name;
      int64_t compression = 0;
      if (parts.size() >= 6) {
        if (!IsNumberString(TrimAll(parts[3]))) {
          // The line is not taken; its number tells the user where it is (its text may hold a
          // password).
          AddMessage(kSettingsLineSkipped, u"line " + IntToAStr(first + static_cast<int64_t>(i)));
          continue;
        }
        // A flag kept as a number; one past the window's integer is kept as the largest, so it
        // stays on and writes back as a number the next reading takes.
        compression = std::min<int64_t>(StrToNumber(TrimAll(parts[3])), std::numeric_limits<int>::max());
        keyFile = parts[4];
        name = parts[5];
      } else {
        keyFile = parts[3];
        name = parts[4];
      }
      if (IsProtectedText(password)) {
        AStr plain, error;
        if (!UnprotectText(password, kPasswordContext, plain, error)) {
          AddMessage(u"The password of a base can not be read, it is to be typed again", name);
          plain.clear();
        }
        password = plain;
      }
      AddBase(BasesRoot, address, login, password, static_cast<int>(compression), keyFile, name);
    }
    PageControlBottom.SetActivePage(&TabSheetMessages);
  } else {
    PageControlBottom.SetActivePage(&TabSheetAbout);
  }
  if (TreeViewFavs.AllNodes().size() <= 1) {
    AddDefaultBases();
    SaveSettings();
    FirstLaunch = true;
  }
}

TreeNode* TFormClient::AddBase(TreeNode* parent, AStrView address, AStrView login, AStrView password,
                               int compression, AStrView compressionFile, AStrView name) {
  if (address.empty() && name.empty()) return nullptr;
  for (TreeNode* node : TreeViewFavs.AllNodes()) {
    TDataBaseClient* base = BaseOf(node);
    if (base != nullptr && base->Address == address && node->Caption() == name) {
      base->Login = AStr(login);
      base->Password = AStr(password);
      base->KeyFilePath = AStr(compressionFile);
      base->Scrambled = compression;
      return node;
    }
  }
  auto base = std::make_unique<TDataBaseClient>();
  base->Login = AStr(login);
  base->Password = AStr(password);
  base->KeyFilePath = AStr(compressionFile);
  base->Scrambled = compression;
  base->Name = AStr(name);
  base->SetAddress(address);
  TreeNode& node = TreeViewFavs.AddNode(parent, name);
  node.data = base.release();
  return &node;
}

void TFormClient::ClearBaseNodes() {
  SilentHandlers quiet(TreeViewFavs);
  TreeViewFavs.Select(nullptr);
  for (TreeNode* node : TreeViewFavs.AllNodes()) {
    if (BaseOf(node) == CurrentBase) CurrentBase = nullptr;
    delete BaseOf(node);
    node->data = nullptr;
  }
  TreeViewFavs.Clear();
}

void TFormClient::AddDefaultBases() {
  ClearBaseNodes();
  BasesRoot = &TreeViewFavs.AddNode(nullptr, BasesCaption);
  AddBase(BasesRoot, SiteAddress + u"/rdbs/" + DemoBaseRelayId, u"Guest", DemoBasePassword, 0, u"", u"Demo");
}

void TFormClient::SaveSettings() {
  IniLines.clear();
  IniLines.push_back(SiteAddress);
  IniLines.push_back(u"[Setting]");
  IniLines.push_back(u"FormBounds=" + FormBoundsToString(Bounds));
  IniLines.push_back(u"PageControlBottom.Height=" + IntToAStr(PageControlBottom.Height()));
  IniLines.push_back(u"PanelBases.Width=" + IntToAStr(PanelBases.Width()));
  IniLines.push_back(u"TreeViewTabs.Width=" + IntToAStr(TreeViewTabs.Width()));
  IniLines.push_back(u"EditIntervalWait=" + EditIntervalWait.Text());
  IniLines.push_back(u"EditZoomFactor=" + EditZoomFactor.Text());
  IniLines.push_back(AStr(u"CBClearDataOnClose=") + (CBClearDataOnClose.Checked() ? u"1" : u"0"));
  IniLines.push_back(u"NameBases=" + BasesCaption);
  // Before the first show nothing is selected yet: the name read from the file is kept.
  const AStr selected = TreeViewFavs.Selected() != nullptr ? TreeViewFavs.Selected()->Caption() : SelectedBaseName;
  if (!selected.empty()) IniLines.push_back(u"NameSelectBase=" + selected);
  IniLines.push_back(u"[Bases]");
  for (TreeNode* node : TreeViewFavs.AllNodes()) {
    if (const TDataBaseClient* base = BaseOf(node)) IniLines.push_back(BasesLineOf(*base, StoredPasswordField(*base)));
  }
  for (const auto& top : TreeViewTabs.TopNodes()) {
    const TDataBaseClient* owner = nullptr;
    for (TreeNode* node : TreeViewFavs.AllNodes()) {
      if (BaseOf(node) != nullptr && BaseOf(node)->RootTab == TabOf(top.get())) owner = BaseOf(node);
    }
    if (owner == nullptr) continue;
    IniLines.push_back(u"[" + owner->Name + u"]");
    IniLines.push_back(BasesLineOf(*owner, StoredPasswordField(*owner)));
    if (CBClearDataOnClose.Checked()) continue;
    for (const auto& child : top->Children()) WriteTabSection(child.get(), IniLines, u"[-");
  }
  std::string bytes = "\xEF\xBB\xBF";
  for (const AStr& line : IniLines) bytes += AStrToUtf8(line) + "\r\n";
  try {
    WriteFileAtomically(SettingsPath, bytes, true);
  } catch (const Exception& error) {
    AddMessage(u"Can not write the settings file " + SettingsPath, error.Message());
  }
}

void TFormClient::WriteTabSection(TreeNode* node, StringList& lines, AStrView prefix) {
  const TClientTab* tab = TabOf(node);
  if (tab == nullptr) return;
  lines.push_back(AStr(prefix) + node->Caption() + u"]");
  lines.push_back(tab->Address);
  lines.push_back(IntToAStr(tab->RequestNumber));
  for (const AStr& line : tab->QuestionLines) lines.push_back(line);
  const AStr deeper = AStr(prefix) + u"-";
  for (const auto& child : node->Children()) WriteTabSection(child.get(), lines, deeper);
}

}  // namespace kovra
