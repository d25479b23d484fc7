// Shared helpers of the client page tests: answer values from UTF-8 pairs, a renderer over a
// fixed program folder, and expected markup written with "\n" where the page has CR LF.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "client/answer_values.h"
#include "client/html_form_renderer.h"
#include "runtime/astr.h"

namespace kovra::testing {

using Pairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

inline void Fill(AnswerValues& values, Pairs pairs) {
  values.Clear();
  for (const auto& [name, text] : pairs) values.Add(Utf8ToAStr(name), Utf8ToAStr(text));
}

// "\n" as the page's CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline constexpr char16_t kProgramFolder[] = u"/opt/kovra/";

// A renderer whose program folder is kProgramFolder.
inline void PrepareRenderer(THtmlFormRenderer& renderer) {
  renderer.FolderPrefix = kProgramFolder;
  renderer.BeginPage();
}

// The markup RenderElement appends for the key, as UTF-8.
inline std::string RenderKey(Pairs pairs, std::string_view key = "g") {
  AnswerValues values;
  Fill(values, pairs);
  THtmlFormRenderer renderer;
  PrepareRenderer(renderer);
  AStr page;
  renderer.RenderElement(values, page, Utf8ToAStr(key));
  return AStrToUtf8(page);
}

}  // namespace kovra::testing
