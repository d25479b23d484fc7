// Clean code of word texts: one pass over the ids with two flags (in a string, the line has code
// already), and the making, dropping and remaking of a row's CleanCode and MPS pair.
#include "words/clean_code.h"

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

namespace kovra {

namespace {

// The text of a property value naming a file extension: a word id, a word text or a text.
AStr ExtensionText(const ClassRMT& analyser, Type64 value) {
  if (value > 0 && value <= analyser.WordCount()) return AStr(analyser.WordTextView(value));
  if (IsStringValue(value)) return Type64ToStr(value);
  if (const auto* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray))) {
    AStr text;
    for (int64_t i = 0; i < words->values.count; ++i) {
      const int64_t id = words->values.items[i];
      if (id > 0 && id <= analyser.WordCount()) text += analyser.WordTextView(id);
    }
    return text;
  }
  return AStr();
}

}  // namespace

void MakeCleanCode(const ClassRMT& analyser, const Array* words, Array* clean, Array* lineStarts,
                   CodeLanguage language) {
  const int64_t count = words == nullptr ? 0 : words->values.count;
  const int64_t* ids = count == 0 ? nullptr : words->values.items;
  // Written into buffers of this thread, big enough for every id, and appended to the Arrays once
  // at the end: growing the Arrays by a fifth at a time copied them over and over.
  thread_local TInts64 cleanScratch;
  thread_local TInts64 startsScratch;
  cleanScratch.count = 0;
  startsScratch.count = 0;
  if (cleanScratch.capacity < count + 3) cleanScratch.SetCapacity(count + 3);
  if (startsScratch.capacity < count) startsScratch.SetCapacity(count);
  int64_t* out = cleanScratch.items;
  int64_t* starts = startsScratch.items;
  int64_t outCount = 0;
  int64_t startCount = 0;
  const bool blockComments = language == CodeLanguage::Cpp;
  bool inString = false;
  bool lineHasCode = false;
  int64_t i = 0;
  while (i < count) {
    const int64_t id = ids[i];
    // A comment runs to the line break, which is then read as any line break. Inside a string
    // only a marker before any other word of the line starts one (a continuation line).
    if ((id == wid::LineComment || id == wid::Hash) && !(inString && lineHasCode)) {
      while (i < count && ids[i] != wid::LineBreak) ++i;
      continue;
    }
    // A block comment (C++ only) runs to the next "*" directly followed by "/". 1C has no block
    // comments: there "/*" is an ordinary word, so a string holding it keeps the code after it.
    if (id == wid::BlockCommentOpen && blockComments) {
      ++i;
      while (i < count && !(ids[i] == wid::Asterisk && i + 1 < count && ids[i + 1] == wid::Slash)) {
        if (ids[i] == wid::LineBreak) starts[startCount++] = outCount;
        ++i;
      }
      i += 2;  // past "*" and "/" (or past the end)
      continue;
    }
    ++i;
    if (id == wid::Quote) inString = !inString;
    if (id == wid::LineBreak) {
      starts[startCount++] = outCount;
      lineHasCode = false;
      continue;
    }
    const bool layout = id == wid::Blank || id == wid::Tab;
    if (inString) {
      if (!layout) lineHasCode = true;
      out[outCount++] = id;
      continue;
    }
    if (layout) continue;
    lineHasCode = true;
    const int64_t builtIn = analyser.BuiltInIdOfVariant(id);
    out[outCount++] = builtIn != 0 ? builtIn : id;
  }
  for (int k = 0; k < 3; ++k) out[outCount++] = wid::Blank;
  cleanScratch.count = outCount;
  startsScratch.count = startCount;
  clean->values.AddAll(cleanScratch);
  if (startCount > 0) lineStarts->values.AddAll(startsScratch);
}

void BuildCleanCode(ClassRMT& analyser, ValueTreeRow* row, bool rebuild) {
  const Type64* cell = RowCell(row, names::CleanCode);
  if (rebuild && cell != nullptr && *cell != 0) {
    ReleaseCellObject(row, names::CleanCode);
    ReleaseCellObject(row, names::MPS);
  }
  if (cell != nullptr && *cell != 0) return;
  // The pair is made and dropped together: a line-start Array left without its clean code goes.
  ReleaseCellObject(row, names::MPS);
  Array* clean = NewArray();
  Array* lineStarts = NewArray();
  bool cleanStored = false;
  try {
    MakeCleanCode(analyser, ArrayInCell(row, names::TextWords), clean, lineStarts, LanguageOfRow(analyser, row));
    row->SetO(names::CleanCode, clean);
    cleanStored = true;
    row->SetO(names::MPS, lineStarts);
  } catch (...) {
    if (!cleanStored) FreeArray(clean);
    FreeArray(lineStarts);
    throw;
  }
}

CodeLanguage LanguageOfRow(const ClassRMT& analyser, const ValueTreeRow* row) {
  static const AStrView kExtension = u"Extension";
  for (const ValueTreeRow* node = row; node != nullptr; node = node->owner) {
    const Structure* properties = PropertyStructureOf(node);
    if (properties == nullptr) continue;
    for (int64_t k = 0; k < properties->Count(); ++k) {
      const Type64 key = properties->keys->values.items[k];
      if (!IsStringValue(key)) continue;
      const AStr* name = InternedText(StringNumberOf(key));
      if (name == nullptr || *name != kExtension) continue;
      const bool cpp = IsCppExtension(ExtensionText(analyser, properties->values->values.items[k]));
      return cpp ? CodeLanguage::Cpp : CodeLanguage::OneC;
    }
  }
  return CodeLanguage::OneC;
}

}  // namespace kovra
