// Fuzz target: the text of an ".ini" file of the file library below its tree row (LoadFileContent
// with the extension "ini"), over one analyser made once whose dictionary grows by the words the
// runs meet. The bytes are the whole file, written to the process's temporary folder.
//
// The answer is the number of lines the file reads as. An empty file leaves the row's rows as they
// were. A file with a "[...]" line among its first ten lines gets one Content row per section,
// named by its trimmed header without the brackets and marked as a section, after a "Header" row
// for the lines before the first header when there are any; each row holds exactly its section's
// lines, a section without lines has no text. Any other file gets Content rows of at most 300
// lines that hold every line.
#include <algorithm>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "sacmodule/file_content.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

using namespace kovra;

namespace {

// A Content row as its name, whether it stands for a section, and the number of lines its text
// holds (-1 for no text).
struct Piece {
  AStr name;
  bool section = false;
  int64_t lines = -1;
  bool operator==(const Piece&) const = default;
};

bool Bracketed(AStrView line) { return line.size() >= 2 && line.front() == u'[' && line.back() == u']'; }

// The lines a row of lines[from, from + n) shows: a lone empty line has no word, like no line.
int64_t ShownLines(const StringList& lines, int64_t from, int64_t n) {
  return n == 1 && lines[static_cast<size_t>(from)].empty() ? 0 : n;
}

std::vector<Piece> ExpectedPieces(const StringList& lines) {
  std::vector<Piece> pieces;
  const auto count = static_cast<int64_t>(lines.size());
  const bool sectioned = std::any_of(lines.begin(), lines.begin() + std::min<int64_t>(count, 10),
                                     [](const AStr& line) { return Bracketed(line); });
  if (!sectioned) {
    for (int64_t begin = 0; begin < count; begin += kContentPieceLines) {
      pieces.push_back({u"Content", false, ShownLines(lines, begin, std::min(kContentPieceLines, count - begin))});
    }
    return pieces;
  }
  Piece current{u"Header", false, 0};
  int64_t start = 0;
  for (int64_t i = 0; i < count; ++i) {
    const AStr trimmed = TrimAll(lines[static_cast<size_t>(i)]);
    if (!Bracketed(trimmed)) continue;
    current.lines = ShownLines(lines, start, i - start);
    if (current.section || i > 0) pieces.push_back(current);
    current = {trimmed.substr(1, trimmed.size() - 2), true, 0};
    start = i + 1;
  }
  current.lines = start < count ? ShownLines(lines, start, count - start) : -1;
  pieces.push_back(current);
  return pieces;
}

std::vector<Piece> PiecesOf(ClassRMT& analyser, const ValueTreeRow* row) {
  std::vector<Piece> pieces;
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    const ValueTreeRow* content = (*row->rows)[static_cast<size_t>(i)];
    fuzz::Check(content->GetS(names::Type) == u"Content", "a child is a Content row");
    Piece piece;
    piece.name = content->GetS(names::Name);
    piece.section = analyser.GetFromPropertyStructureString(content, u"Section") == u"1";
    if (const Array* words = ArrayInCell(content, names::TextWords)) {
      const int64_t breaks = std::count(words->values.items, words->values.items + words->values.count, wid::LineBreak);
      piece.lines = words->values.count == 0 ? 0 : breaks + 1;
    }
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = fuzz::KeptReadingAnalyser();
  static const AStr path = JoinPath(fuzz::KeptTempFolder(), u"input.ini");
  fuzz::Check(fuzz::WriteWholeFile(PathToNative(path), fuzz::Bytes(data, size)), "the input file is written");

  TextDocument reference;
  reference.Read(path);
  const StringList lines = reference.lines;

  ValueTreeRow* tree = NewValueTree(kExternalFileColumns);
  ValueTreeRow* row = tree->AddRow(-1);
  row->AddRow(-1)->SetS(names::Name, u"Earlier");
  TextDocument document;
  const int64_t count = LoadFileContent(analyser, document, row, path, u"ini", 0);
  fuzz::Check(count == static_cast<int64_t>(lines.size()), "the answer is the number of lines");
  fuzz::Check(document.lines.empty(), "the scratch lines are let go");
  if (count == 0) {
    fuzz::Check(row->RowCount() == 1 && (*row->rows)[0]->GetS(names::Name) == u"Earlier",
                "an empty file leaves the rows as they were");
  } else {
    const std::vector<Piece> expected = ExpectedPieces(lines);
    const std::vector<Piece> found = PiecesOf(analyser, row);
    fuzz::Check(found.size() == expected.size(), "one row per section or piece");
    for (size_t i = 0; i < expected.size(); ++i) {
      fuzz::Check(found[i] == expected[i], "a row holds its section's lines", expected[i].name);
    }
    // Reading the file again replaces the rows by the same rows.
    LoadFileContent(analyser, document, row, path, u"ini", 0);
    fuzz::Check(PiecesOf(analyser, row) == found, "a second reading gives the same rows");
  }

  analyser.FreeRowWordArrays(tree);
  DeleteObject1C(tree);
  fuzz::EndRun();
  return 0;
}
