// Fuzz target: answer parameters (name/value pairs) written as an HTML page by the client
// renderer. The renderer ends and never crashes, and no answer text brings a script into the
// page: every "<script" in it is the renderer's own audio script.
//
// Input: name NUL text NUL name NUL text ...
#include <algorithm>

#include "client/answer_values.h"
#include "client/html_form_renderer.h"
#include "runtime/paths.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

// The one script the renderer writes (the next track of an audio element).
constexpr char16_t kAudioScript[] = u"<script>var curaudio = document.getElementById(\"CurrentAudio\");";

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

void CheckScripts(const AStr& page) {
  static constexpr AStrView kOpen = u"<script";
  for (size_t at = 0; at + kOpen.size() <= page.size(); ++at) {
    bool same = true;
    for (size_t k = 0; k < kOpen.size() && same; ++k) same = Lower(page[at + k]) == kOpen[k];
    if (!same) continue;
    fuzz::Check(AStrView(page).substr(at).starts_with(kAudioScript), "no script comes from an answer text",
                AStrView(page).substr(at, 200));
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
  CheckScripts(page);
  fuzz::EndRun();
  return 0;
}
