// Helpers of the search and checks page tests: the page links of an answer as a browser sees
// them (target decoded, caption as written), and a link followed as the next question.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "sac_test_support.h"

namespace kovra::testing {

struct PageLink {
  std::string target;   // the q of the link with its further parameters, as written
  std::string caption;  // the anchor's text, as written (escaped)
};

class SacPagesTest : public SacTest {
 protected:
  // Every anchor to "rb-form.php?q=" in the answer values, in answer order.
  std::vector<PageLink> Links() const {
    static const std::string kOpen = "href=\"rb-form.php?q=";
    std::vector<PageLink> links;
    for (const auto& [key, value] : Pairs()) {
      for (size_t at = value.find(kOpen); at != std::string::npos; at = value.find(kOpen, at)) {
        at += kOpen.size();
        const size_t quote = value.find('"', at);
        const size_t close = value.find("</a>", quote);
        if (quote == std::string::npos || close == std::string::npos) break;
        const size_t text = value.find('>', quote) + 1;
        links.push_back({value.substr(at, quote - at), value.substr(text, close - text)});
        at = close;
      }
    }
    return links;
  }
  // The links whose target begins with the text.
  std::vector<PageLink> LinksTo(const std::string& prefix) const {
    std::vector<PageLink> found;
    for (const PageLink& link : Links()) {
      if (link.target.rfind(prefix, 0) == 0) found.push_back(link);
    }
    return found;
  }
  // The data table the page bound to its table element of that name; null when none.
  ValueTable* BoundTable(AStrView name) {
    ValueTable* data = context().FormDataTable;
    for (int64_t i = 0; data != nullptr && i < data->RowCount(); ++i) {
      ValueTreeRow* row = (*data->rows)[static_cast<size_t>(i)];
      if (row->GetSByName(u"Property") == name) return static_cast<ValueTable*>(row->GetVByName(u"Value"));
    }
    return nullptr;
  }
  bool HasLink(const std::string& target) const {
    for (const PageLink& link : Links()) {
      if (link.target == target) return true;
    }
    return false;
  }

  // A text read back from a link the way the browser's form reading does.
  static std::u16string UrlDecode(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else if (text[i] == '+') {
        bytes += ' ';
      } else {
        bytes += text[i];
      }
    }
    return Utf8ToAStr(bytes);
  }
  // The question a link asks: q, then each "&name=value" of the target, decoded.
  static Params Followed(const std::string& target) {
    Params params;
    size_t start = 0;
    bool first = true;
    for (;;) {
      const size_t amp = target.find('&', start);
      const std::string part = target.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      if (first) {
        params.emplace_back(u"q", UrlDecode(part));
        first = false;
      } else {
        const size_t eq = part.find('=');
        params.emplace_back(UrlDecode(part.substr(0, eq)),
                            eq == std::string::npos ? std::u16string() : UrlDecode(part.substr(eq + 1)));
      }
      if (amp == std::string::npos) return params;
      start = amp + 1;
    }
  }
};

}  // namespace kovra::testing
