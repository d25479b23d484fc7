// The road of a tab's question and the display of its answer: asking a tab (and polling while its
// answer is awaited), turning the answer into the page file and showing it, splitting the links
// and posted forms of a shown page into the next question, and the browser's events.
#include "client/form_client.h"

#include "datasource/data_base_server.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/markup_escape.h"

namespace kovra {

namespace {

bool StartsWith(AStrView text, AStrView start) { return text.substr(0, start.size()) == start; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A page that shows a text as it is, escaped, in UTF-8.
AStr PlainTextPage(const StringList& lines) {
  // The lines wrap within the view (a long path included), so that no reason is cut off.
  AStr page =
      u"<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>"
      u"<pre style=\"white-space:pre-wrap;overflow-wrap:anywhere\">\r\n";
  for (const AStr& line : lines) page += EscapeContentText(line) + u"\r\n";
  page += u"</pre></body></html>\r\n";
  return page;
}

// A name or value as a part of an address that ParseLinkParameters splits back into the same
// text: only the characters that split or encode an address are encoded.
AStr AddressPart(AStrView text) {
  AStr part;
  for (const char16_t c : text) {
    switch (c) {
      case u'%': part += u"%25"; break;
      case u'&': part += u"%26"; break;
      case u'=': part += u"%3D"; break;
      case u'?': part += u"%3F"; break;
      case u'+': part += u"%2B"; break;
      default: part += c;
    }
  }
  return part;
}

// The address of a link's pairs (name, value, ...): "name=value" joined by "&"; a "view" with no
// value is left out, as the question leaves it out.
AStr AddressOfPairs(const StringList& pairs) {
  AStr address;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == u"view" && pairs[i + 1].empty()) continue;
    if (!address.empty()) address += u'&';
    address += AddressPart(pairs[i]) + u"=" + AddressPart(pairs[i + 1]);
  }
  return address;
}

}  // namespace

// ---- Texts of links ----

bool IsProgramLink(AStrView uri) {
  if (!StartsWith(uri, u"file:")) return false;
  const size_t query = uri.find(u'?');
  if (query != AStrView::npos) return true;
  const AStrView path = uri.substr(0, uri.find(u'#'));
  const size_t slash = path.rfind(u'/');
  return path.substr(slash == AStrView::npos ? 0 : slash + 1) == u"rb-form.php";
}

AStr UrlFormDecode(AStrView text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'%' && i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else if (c == u'+') {
      bytes += ' ';
    } else {
      bytes += AStrToUtf8(AStrView(&text[i], 1 + ((c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) ? 1 : 0)));
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) ++i;
    }
  }
  return Utf8ToAStr(bytes);
}

AStr UrlEncodeValue(AStrView text) {
  static const char kHex[] = "0123456789ABCDEF";
  AStr result;
  for (const unsigned char byte : AStrToUtf8(text)) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '_' || byte == '.' || byte == '~') {
      result += static_cast<char16_t>(byte);
    } else {
      result += u'%';
      result += static_cast<char16_t>(kHex[byte >> 4]);
      result += static_cast<char16_t>(kHex[byte & 15]);
    }
  }
  return result;
}

AStr FileAddressToPath(AStrView address) {
  if (StartsWith(address, u"file://localhost/")) return AStr(address.substr(16));
  if (StartsWith(address, u"file:///")) return AStr(address.substr(7));
  if (StartsWith(address, u"file://")) return AStr();  // another host: no local file
  if (StartsWith(address, u"file:/")) return AStr(address.substr(5));
  return AStr();
}

AStr JsonStringText(AStrView json) {
  if (json.size() < 2 || json.front() != u'"' || json.back() != u'"') return AStr(json);
  AStr result;
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    const char16_t c = json[i];
    if (c != u'\\' || i + 2 >= json.size() + 0) {
      result += c;
      continue;
    }
    const char16_t e = json[++i];
    switch (e) {
      case u'n': result += u'\n'; break;
      case u't': result += u'\t'; break;
      case u'r': result += u'\r'; break;
      case u'b': result += u'\b'; break;
      case u'f': result += u'\f'; break;
      case u'u': {
        int code = 0;
        bool ok = i + 4 < json.size();
        for (int k = 1; ok && k <= 4; ++k) {
          const int d = HexDigit(json[i + k]);
          if (d < 0) ok = false;
          code = code * 16 + d;
        }
        if (ok) {
          result += static_cast<char16_t>(code);
          i += 4;
        } else {
          result += u"\\u";
        }
        break;
      }
      default: result += e;  // '"', '\\', '/'
    }
  }
  return result;
}

// ---- Tab records ----

AStr TabParameter(const TClientTab& tab, AStrView name) {
  for (size_t i = 0; i + 1 < tab.QuestionLines.size(); i += 2) {
    if (tab.QuestionLines[i] == name) return tab.QuestionLines[i + 1];
  }
  return AStr();
}

void SetTabAddress(TClientTab& tab, AStrView address) {
  tab.AnswerLines.clear();
  tab.QuestionLines.clear();
  tab.Waiting = 0;
  tab.Bytes = 0;
  tab.Elapsed = 0;
  tab.StartMoment = 0;
  tab.Address = AStr(address);
  if (StartsWith(address, u"http")) tab.RequestNumber = 0;
}

void RestartTabRequest(TClientTab& tab, int32_t requestNumber) {
  tab.RequestNumber = requestNumber;
  tab.AnswerLines.clear();
  tab.Waiting = 0;
  tab.Bytes = 0;
  tab.Elapsed = 0;
  tab.StartMoment = 0;
}

// ---- Asking and showing ----

AStr TFormClient::PageFilePath() const {
  return SettingsFolder() + u"Temp/" + (CurrentBase ? CurrentBase->SessionId : AStr()) + u".html";
}

void TFormClient::RunTabQuery(TreeNode* node, bool show) {
  if (CurrentBase == nullptr || node == nullptr) return;
  TClientTab& tab = *TabOf(node);
  if (tab.RequestNumber > 0) {
    if (LinkParameters.empty()) ParseLinkParameters(tab.Address);
    MergeTabParameters(*CurrentBase, tab.QuestionLines, LinkParameters, 1);
    if (tab.Waiting == 0 && tab.StartMoment != 0) RestartTabRequest(tab, CurrentBase->NextRequestNumber());
    node->SetCaption(CurrentBase->ClientQuery(tab));
  }
  if (show) ShowTabAnswer(node);
  if (tab.RequestNumber < 1) {
    TitleFromPage = true;
  } else {
    TitleFromPage = false;
    TimerWaitingAnswer.SetEnabled(tab.Waiting != 0);
  }
}

void TFormClient::ShowTabAnswer(TreeNode* node) {
  if (node == nullptr || CurrentBase == nullptr) return;
  TClientTab& tab = *TabOf(node);
  ShownNode = node;
  MemoPars.Clear();
  MemoResult.Clear();
  MemoHtml.Clear();
  CurrentBase->ClearFileItems();
  AStr target;
  if (tab.RequestNumber <= 0) {
    EditStatusRight.SetText(u"");
    EditAddress.SetText(tab.Address);
    target = tab.Address;
    if (!StartsWith(target, u"http")) target = u"http://" + target;
    if (CurrentBase->ModeConnection == kRoadRelayPlain && target.find(u'?') == AStr::npos) {
      // The relay site's own pages for the base's login; the values are encoded, and the
      // address (which holds the password) is never shown or logged.
      if (!CurrentBase->Password.empty()) {
        target += u"/rb-menu.php?login=" + UrlEncodeValue(CurrentBase->Login) + u"&pwd=" +
                  UrlEncodeValue(CurrentBase->Password);
      } else {
        target += u"/index.php";
        if (!CurrentBase->Login.empty()) target += u"?login=" + UrlEncodeValue(CurrentBase->Login);
      }
    }
  } else {
    if (tab.AnswerLines.empty()) tab.AnswerLines.push_back(u"<empty>");
    const AStr& first = tab.AnswerLines[0];
    AStr page;
    if (StartsWith(first, u"<!DOCTYPE html>")) {
      for (const AStr& line : tab.AnswerLines) page += line + u"\r\n";
    } else if (tab.AnswerLines.size() == 1 || StartsWith(first, u"error")) {
      page = PlainTextPage(tab.AnswerLines);
    } else {
      Answer.Clear();
      LinkParameters.clear();
      if (!tab.Address.empty()) ParseLinkParameters(tab.Address);
      AStr redirect;
      for (size_t i = 0; i + 1 < tab.AnswerLines.size(); i += 2) {
        const AStr& name = tab.AnswerLines[i];
        const AStr& value = tab.AnswerLines[i + 1];
        if (StartsWith(name, u"m:")) {
          if (name != u"m:c") AddMessage(value);
          continue;
        }
        if (name == u"img") {
          // The picture of the page's kind; a kind without a picture shows none.
          const int index = static_cast<int>(StringListIndexOf(TabImageNames, value));
          node->SetImages(index >= 0 ? index : -1, index >= 0 ? index : -1);
        } else if (name == u"title") {
          node->SetCaption(value);
        } else if (name == u"go") {
          const size_t q = value.find(u'?');
          redirect = q == AStr::npos ? value : value.substr(q + 1);
        } else if (TextContains(name, u":src") && !StartsWith(value, u"file:")) {
          CurrentBase->AddFileItem(ReplaceAll(name, u":src", u""), value);
        } else if (name.find(u":size") != AStr::npos && name.find(u":size") >= 1) {
          CurrentBase->SetFileItemValue(ReplaceAll(name, u":size", u""), value);
        }
        Answer.Add(name, value);
      }
      const AStr error = CurrentBase->LoadAnswerFiles();
      if (!error.empty()) AddMessage(error);
      page = Renderer.RenderPage(Answer);
      tab.Address = MergeTabParameters(*CurrentBase, tab.QuestionLines, LinkParameters, 0);
      if (!redirect.empty()) tab.Address = redirect;
    }
    SetStringListText(PageLines, page);
    std::string bytes = "\xEF\xBB\xBF";
    for (const AStr& line : PageLines) bytes += AStrToUtf8(line) + "\r\n";
    target = PageFilePath();
    try {
      EnsureDirectory(ExtractFolder(target));
      WriteFileAtomically(target, bytes);
    } catch (const Exception& error) {
      AddMessage(u"Can not write a file - " + target, error.Message());
    }
    EditAddress.SetText(tab.Address);
    EditStatusRight.SetText(CurrentBase->StatusLine(tab));
  }
  NavigationState = tab.RequestNumber == 0 ? -1 : 0;
  browser_->Navigate(target);
  if (tab.RequestNumber == 0) {
    TitleScriptPending = 1;
    browser_->ExecuteScript(u"document.title");
  }
}

TreeNode* TFormClient::FindOrAddTab(TreeNode* parent, AStrView address) {
  if (address.empty() || CurrentBase == nullptr) return nullptr;
  if (parent != nullptr) {
    for (const auto& child : parent->Children()) {
      TClientTab* tab = TabOf(child.get());
      if (tab != nullptr && tab->Address == address && TabParameter(*tab, u"p:findstr").empty()) {
        RestartTabRequest(*tab, CurrentBase->NextRequestNumber());
        return child.get();
      }
    }
  }
  auto tab = std::make_unique<TClientTab>();
  tab->Address = AStr(address);
  tab->RequestNumber =
      (CurrentBase->ModeConnection > 2 || StartsWith(address, u"http")) ? 0 : CurrentBase->NextRequestNumber();
  TreeNode& node = TreeViewTabs.AddNode(parent, address);
  node.data = tab.release();
  return &node;
}

AStr TFormClient::ParseLinkParameters(AStrView text) {
  LinkParameters.clear();
  AStr address;
  AStr accumulator;
  auto entry = [this](const AStr& raw, bool isValue) {
    AStr decoded = UrlFormDecode(raw);
    if (isValue) decoded = ReplaceAll(decoded, u"\r\n", u"<CRLF>");
    LinkParameters.push_back(decoded);
  };
  for (const char16_t c : text) {
    if (c == u'?') {
      address = UrlFormDecode(accumulator);
      accumulator.clear();
    } else if (c == u'=' || c == u'&') {
      entry(accumulator, c == u'&');
      accumulator.clear();
    } else {
      accumulator += c;
    }
  }
  if (!accumulator.empty()) {
    if (!LinkParameters.empty() && !LinkParameters.back().empty()) {
      entry(accumulator, true);
    } else {
      address = UrlFormDecode(accumulator);
    }
  }
  return address;
}

void TFormClient::FollowLink(bool newWindow, AStr base) {
  if (newWindow && StartsWith(base, u"file:")) {
    if (!TextContains(base, u"rb-form.php")) {
      OpenLocalFile(base);
      return;
    }
    if (LinkParameters.size() >= 2) {
      for (size_t i = 0; i + 1 < LinkParameters.size(); i += 2) {
        if (LinkParameters[i] != u"q") continue;
        if (LinkParameters[i + 1] == u"loadfile") {
          DownloadFileFromLink();
          return;
        }
        // The new tab's address is the link's whole question, which its page answers.
        base = AddressOfPairs(LinkParameters);
        break;
      }
    }
  }
  if (StartsWith(base, u"http://") || StartsWith(base, u"https://")) {
    AStr query;
    for (size_t i = 0; i + 1 < LinkParameters.size(); i += 2) {
      if (!query.empty()) query += u"&";
      query += UrlEncodeValue(LinkParameters[i]) + u"=" + UrlEncodeValue(LinkParameters[i + 1]);
    }
    if (!query.empty()) base += u"?" + query;
    LinkParameters.clear();
    EditAddress.SetText(base);
  }
  TreeNode* selected = TreeViewTabs.Selected();
  if (newWindow) {
    TreeNode* node = FindOrAddTab(selected, base);
    TreeViewTabs.Select(node);
    return;
  }
  if (selected == nullptr) return;
  RunTabQuery(selected, true);
}

void TFormClient::SetNavigationLock(bool enabled) {
  BitBtnUpdate.SetEnabled(enabled);
  if (!LockControlsWhileNavigating) return;
  BBAdd.SetEnabled(enabled);
  BBDel.SetEnabled(enabled);
  BitBtnFav.SetEnabled(enabled);
  TreeViewTabs.SetEnabled(enabled);
  EditAddress.SetReadOnly(!enabled);
}

void TFormClient::TimerWaitingAnswerTimer() {
  TreeNode* node = TreeViewTabs.Selected();
  if (node == nullptr) {
    TimerWaitingAnswer.SetEnabled(false);
    return;
  }
  RunTabQuery(node, true);
}

// ---- Browser events ----

void TFormClient::BrowserNavigationStarting(AStrView uri, bool& cancel) {
  if (NavigationState == -1) return;
  // State 0 awaits the load of our own page file; a program link (the page's question for
  // "rb-form.php", a posted form) is never that load, however soon after it the user clicks.
  const bool programLink = IsProgramLink(uri);
  if (NavigationState == 0) {
    NavigationState = 1;
    if (!programLink) return;
  }
  SetNavigationLock(false);
  TreeNode* node = TreeViewTabs.Selected();
  if (CurrentBase == nullptr || node == nullptr) {
    // No tab to answer it in; the engine would only show its file error. Nothing navigates then,
    // so nothing would end the lock.
    if (programLink) {
      cancel = true;
      SetNavigationLock(true);
    }
    return;
  }
  LinkParameters.clear();
  const TClientTab& tab = *TabOf(node);
  if (tab.RequestNumber == 0) {
    EditAddress.SetText(tab.Address);
    return;
  }
  // The window answers the navigation in the tab: the engine does not go there.
  cancel = true;
  const AStr base = ParseLinkParameters(uri);
  userAct_ = false;  // a navigation of the page itself never starts a file action
  FollowLink(false, base);
}

void TFormClient::BrowserNewWindowRequested(AStrView uri, bool userAct, bool& handled) {
  if (NavigationState == -1) return;
  if (NavigationState == 0) {
    NavigationState = 1;
    if (!IsProgramLink(uri)) return;
  }
  handled = true;
  const AStr base = ParseLinkParameters(uri);
  userAct_ = userAct;
  FollowLink(true, base);
  userAct_ = false;
}

void TFormClient::BrowserNavigationCompleted(bool success) {
  SetNavigationLock(true);
  if (success && TextContains(EditAddress.Text(), u"q=Dir.")) {
    browser_->ExecuteScript(
        u"var curaudio = document.getElementById(\"CurrentAudio\"); if (curaudio) curaudio.play();");
  }
  if (success && TitleScriptPending <= 0 && TextContains(EditAddress.Text(), u"findstr=")) {
    // A module text opened for a searched word shows the occurrence of the hit it was opened
    // at (marked as a search result), else its first occurrence, wherever it stands.
    browser_->ExecuteScript(
        u"var found = document.querySelector(\".cd1c .findstr\") || document.querySelector(\".cd1c .cd1cy\"); "
        u"if (found) found.scrollIntoView({block: \"center\"});");
  }
}

void TFormClient::BrowserTitleChanged(AStrView title) {
  if (ShownNode == nullptr) return;
  if (ShownNode->Parent() == nullptr) {
    if (CurrentBase != nullptr) ShownNode->SetCaption(CurrentBase->Name);
    return;
  }
  if (FirstShowState == 1) {
    FirstShowState = 2;
    return;
  }
  if (TitleFromPage) ShownNode->SetCaption(title);
}

void TFormClient::BrowserScriptResult(AStrView json) {
  if (TitleScriptPending <= 0) return;
  TreeNode* node = TreeViewTabs.Selected();
  if (CurrentBase != nullptr && CurrentBase->ModeConnection >= 3 && node != nullptr && node->Parent() != nullptr &&
      TitleScriptPending == 1) {
    // The result is JSON: its string is read as such (URL decoding would eat "+" and "%").
    AStr title = ReplaceAll(JsonStringText(json), u"\\u003C", u"<");
    title = ReplaceAll(title, u"\"", u"");
    node->SetCaption(title);
  }
  TitleScriptPending = 0;
}

void TFormClient::BrowserCreated(bool success) {
  if (success) return;
  MemoAbout.InsertLine(0, u"The web view could not be started!!!");
  PageControlBottom.SetActivePage(&TabSheetAbout);
}

}  // namespace kovra
