// Fuzz target: what the console and the code conversion page read from posted texts: the "&"
// parameters of a console text, its forbidden words, and a typed module path placed inside the
// dump folder.
//   Parameters: each name is the text after a "&" of the text, holds no blank, ")" or ",", is
//   no key of the console's request, and has the type Any, Moment or String; there are no more
//   rows than "&" characters.
//   Forbidden words: the answer is "" or a word of the lists that the lowered text contains.
//   Paths: a path kept lies below the dump folder, without a ".." element or a NUL.
// Input: the console text, a NUL, the typed path (UTF-8); without a NUL all is the text.
#include <algorithm>
#include <string_view>

#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "script/forbidden_words.h"
#include "script/script_module.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

constexpr AStrView kDumpFolder = u"/srv/dump";

void CheckParameters(AStrView text) {
  TScriptModule module;
  module.SetScriptText(text);
  ValueTable* table = module.ScriptParametersTable();
  const auto ampersands = std::count(text.begin(), text.end(), u'&');
  fuzz::Check(table->RowCount() <= ampersands, "no more parameters than \"&\"");
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    const AStr name = row->GetSByName(u"Name");
    const AStr type = row->GetSByName(u"Type");
    fuzz::Check(text.find(u"&" + name) != AStrView::npos, "a name follows a \"&\"", name);
    fuzz::Check(name.find_first_of(u" ),") == AStr::npos, "a name holds no end character", name);
    for (AStrView key : kConsoleRequestKeys) {
      fuzz::Check(Lower(key) != Lower(name), "no parameter takes a key of the request", name);
    }
    fuzz::Check(type == u"Any" || type == u"Moment" || type == u"String", "a known type", type);
  }
  DeleteObject1C(table);
}

void CheckForbiddenWord(AStrView text) {
  const AStr word = FindForbiddenWordIn(text);
  if (word.empty()) return;
  const bool listed =
      std::find(kForbiddenAnywhere.begin(), kForbiddenAnywhere.end(), word) !=
          kForbiddenAnywhere.end() ||
      std::find(kForbiddenAsCall.begin(), kForbiddenAsCall.end(), word) != kForbiddenAsCall.end();
  fuzz::Check(listed, "the answer is a listed word", word);
  fuzz::Check(Lower(text).find(Lower(word)) != AStr::npos, "the text holds the word", word);
}

void CheckPath(AStrView typed) {
  AStr why;
  const AStr path = ResolveInsideDumpFolder(kDumpFolder, typed, why);
  fuzz::Check(path.empty() != why.empty(), "a refusal says why", typed);
  if (path.empty()) return;
  fuzz::Check(path.starts_with(AStr(kDumpFolder) + u"/"), "the path lies below the folder", path);
  fuzz::Check(path.find(u'\0') == AStr::npos, "the path holds no NUL", path);
  for (const AStr& element : SplitAtChars(path, u"/", true)) {
    fuzz::Check(element != u"..", "the path climbs no folder", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  const size_t nul = bytes.find('\0');
  const AStr text = fuzz::Utf8Text(nul == std::string_view::npos ? bytes : bytes.substr(0, nul));
  const AStr typed = nul == std::string_view::npos ? AStr() : fuzz::Utf8Text(bytes.substr(nul + 1));
  CheckParameters(text);
  CheckForbiddenWord(text);
  CheckPath(typed);
  CheckPath(text);
  fuzz::EndRun();
  return 0;
}
