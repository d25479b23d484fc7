// Fuzz target: answer parameters (name/value pairs) written as an HTML page by the client
// renderer. The renderer ends and never crashes, and no answer text brings a script into the
// page: every "<script" in it is the renderer's own audio script, and every quoted address
// (href, src) is one IsSafeAddress lets through.
//
// Input: name NUL text NUL name NUL text ...
#include "client/answer_values.h"
#include "client/html_form_renderer.h"
#include "client/page_markup.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

// The one script the renderer writes (the next track of an audio element).
constexpr char16_t kAudioScript[] = u"<script>var curaudio = document.getElementById(\"CurrentAudio\");";

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// True when the page holds the lower-case text at that place, ignoring the letter case.
bool HoldsAt(const AStr& page, size_t at, AStrView lower) {
  if (at + lower.size() > page.size()) return false;
  for (size_t k = 0; k < lower.size(); ++k) {
    if (Lower(page[at + k]) != lower[k]) return false;
  }
  return true;
}

// Walks the page's tags as a browser reads them: "<" opens a tag, ">" outside quotes ends it.
// Answer texts in content have their "<" written "&lt;", so text that looks like a tag there is
// not one and is not checked.
void CheckScriptsAndAddresses(const AStr& page) {
  const AStrView view(page);
  bool inTag = false;
  for (size_t at = 0; at < page.size(); ++at) {
    const char16_t c = page[at];
    if (!inTag) {
      if (c != u'<') continue;
      inTag = true;
      if (HoldsAt(page, at, u"<script")) {
        fuzz::Check(view.substr(at).starts_with(kAudioScript), "no script comes from an answer text",
                    view.substr(at, 200));
      }
      continue;
    }
    if (c == u'>') {
      inTag = false;
      continue;
    }
    if (c == u'"') {
      const size_t end = page.find(u'"', at + 1);
      fuzz::Check(end != AStr::npos, "a quoted attribute value ends", view.substr(at, 200));
      at = end;
      continue;
    }
    for (const AStrView attribute : {AStrView(u" href=\""), AStrView(u" src=\"")}) {
      if (!HoldsAt(page, at, attribute)) continue;
      const size_t from = at + attribute.size();
      const size_t end = page.find(u'"', from);
      fuzz::Check(end != AStr::npos, "a quoted address ends", view.substr(at, 200));
      const AStr address = DecodeCharacterReferences(view.substr(from, end - from));
      fuzz::Check(IsSafeAddress(address), "every address in the page is a safe one", address);
      at = end;
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  // Style sheets and "tf" files are looked for in an empty folder: the page is the answer's alone.
  static const AStr folder = fuzz::KeptTempFolder();
  AnswerValues values;
  for (const auto& [name, text] : fuzz::NulPairs(fuzz::Bytes(data, size))) values.Add(name, text);
  THtmlFormRenderer renderer;
  renderer.FolderPrefix = folder + u"/";
  renderer.TempFolder = folder;
  const AStr page = renderer.RenderPage(values);
  fuzz::Check(page.starts_with(u"<html><head>") && page.ends_with(u"</body></html>"), "a whole page is written");
  CheckScriptsAndAddresses(page);
  fuzz::EndRun();
  return 0;
}
