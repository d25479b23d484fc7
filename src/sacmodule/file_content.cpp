// Loading the text of a file-library file into Content rows below its tree row.
#include "sacmodule/file_content.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/text_files.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

bool IsHeaderLine(AStrView line) { return line.size() >= 2 && line.front() == u'[' && line.back() == u']'; }

// A new Content row at the end of the row's children with the lines first..last tokenised in the
// mode (an empty text when first is past last); without text the row gets no TextWords at all.
// Returns the lines the tokeniser consumed.
int64_t AddContentRow(ClassRMT& analyser, ValueTreeRow* row, AStrView name, const StringList& lines, int64_t first,
                      int64_t last, int mode, bool section, bool withText = true) {
  ValueTreeRow* content = row->AddRow(-1);
  content->SetS(names::Type, u"Content");
  content->SetS(names::Name, name);
  if (section) content->SetPropertyNumber(u"Section", 1);
  if (!withText) return 0;
  Array* words = NewArray();
  const int64_t consumed = TokenizeLines(analyser, words, lines, first, last, mode);
  content->SetO(names::TextWords, words);
  return consumed;
}

}  // namespace

bool HasSectionHeaders(const StringList& lines) {
  const size_t count = std::min<size_t>(lines.size(), 10);
  for (size_t i = 0; i < count; ++i) {
    if (IsHeaderLine(lines[i])) return true;
  }
  return false;
}

void SplitSectionsToContent(ClassRMT& analyser, ValueTreeRow* row, const StringList& lines) {
  AStr name = u"Header";
  bool section = false;
  int64_t start = 1;
  const int64_t count = static_cast<int64_t>(lines.size());
  for (int64_t h = 1; h <= count; ++h) {
    const AStr line = TrimAll(lines[static_cast<size_t>(h - 1)]);
    if (!IsHeaderLine(line)) continue;
    if (h > 1) AddContentRow(analyser, row, name, lines, start, h - 1, 0, section);
    name = line.substr(1, line.size() - 2);
    section = true;
    start = h + 1;
  }
  // A header on the last line leaves its section without any text.
  AddContentRow(analyser, row, name, lines, start, count, 0, section, start <= count);
}

int64_t LoadFileContent(ClassRMT& analyser, TextDocument& document, ValueTreeRow* row, const BeneathPath& file,
                        AStrView extension, int mode) {
  document.lines.clear();
  try {
    // At most the size the directory reader loads: a file swapped for a huge one is refused.
    DecodeDocumentLines(BeneathRoot(file.root).ReadBytes(file.relative, kMaxLoadedFileSize), document.lines);
  } catch (const Exception& error) {
    LogMessage(u"Error " + error.Message() + u" in SL->LoadFromFile " + file.Full());
    return 0;
  }
  const StringList& lines = document.lines;
  const int64_t count = static_cast<int64_t>(lines.size());
  if (count == 0) return 0;
  // The Content rows own their word texts, so deleting them frees those too.
  row->DeleteAllRows();
  if (extension == u"ini" && HasSectionHeaders(lines)) {
    SplitSectionsToContent(analyser, row, lines);
  } else {
    int64_t begin = 1;
    while (begin <= count) {
      const int64_t end = std::min(begin + kContentPieceLines - 1, count);
      const int64_t consumed = AddContentRow(analyser, row, u"Content", lines, begin, end, mode, false);
      // In XML mode a value running over several lines can carry a piece past its end line.
      begin = mode == 2 ? begin + std::max(consumed, end - begin + 1) : begin + kContentPieceLines;
    }
  }
  document.lines.clear();
  return count;
}

}  // namespace kovra
