// Code conversion by replacement lines, for one word-id text and for a list of module files.
#include "checks/code_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "words/tokenizer.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

struct Rule {
  std::vector<int64_t> oldWords;
  std::vector<int64_t> newWords;
};

// The word ids of one piece of code, tokenised as one line of a module.
std::vector<int64_t> PieceWords(ClassRMT& analyser, AStrView piece) {
  const StringList lines{AStr(piece)};
  Array* ids = TextToWords(analyser, &lines);
  std::vector<int64_t> words(ids->values.items, ids->values.items + ids->values.count);
  FreeArray(ids);
  return words;
}

// The rules of the replacement lines in their order, and for each first word the indexes of the
// rules that start with it, so a position tries only the rules that can match there.
struct RuleSet {
  std::vector<Rule> rules;
  std::unordered_map<int64_t, std::vector<size_t>> byFirstWord;
};

RuleSet ParseRules(ClassRMT& analyser, AStrView replacementLines) {
  RuleSet set;
  StringList lines;
  SetStringListText(lines, replacementLines);
  for (const AStr& line : lines) {
    const AStr trimmed = TrimAll(line);
    const AStr oldPiece = LeftOfSeparator(trimmed, u"->");
    if (oldPiece.empty()) continue;
    Rule rule{PieceWords(analyser, oldPiece), PieceWords(analyser, RightOfSeparator(trimmed, u"->"))};
    if (rule.oldWords.empty()) continue;
    set.byFirstWord[rule.oldWords.front()].push_back(set.rules.size());
    set.rules.push_back(std::move(rule));
  }
  return set;
}

bool EntryExists(AStrView path) {
  struct stat info {};
  return !path.empty() && lstat(PathToNative(path).c_str(), &info) == 0;
}

// A path as a name beneath the root when it lies below the root, else beneath its own folder.
BeneathPath BelowRoot(AStrView root, AStrView path) {
  AStr folder(root);
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  if (!folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == u'/') {
    return BeneathPath(folder, path.substr(folder.size() + 1));
  }
  return BeneathPath(path);
}

// The lines of an input file read beneath its root (links inside followed); false with the
// reason (the refusal of a link that leaves the root, or "File not found - " + path when it is
// no regular file). Nothing of a refused target is read.
bool ReadInputLines(const BeneathPath& file, StringList& lines, AStr& reason) {
  try {
    const BeneathRoot root(file.root);
    const BeneathInfo info = root.Stat(file.relative);
    if (!info.exists || info.isDirectory) {
      reason = u"File not found - " + file.Full();
      return false;
    }
    DecodeDocumentLines(root.ReadBytes(file.relative), lines);
    return true;
  } catch (const Exception& error) {
    reason = IsLeavingLinkRefusal(error.Message()) ? error.Message() : u"File not found - " + file.Full();
    return false;
  }
}

constexpr AStrView kModuleExtension = u".bsl";

bool EndsWithModuleExtension(AStrView path) {
  return path.size() > kModuleExtension.size() && path.substr(path.size() - kModuleExtension.size()) == kModuleExtension &&
         path[path.size() - kModuleExtension.size() - 1] != u'/';
}

}  // namespace

AStr ConvertCodeText(ClassRMT& analyser, Array* words, AStrView replacementLines) {
  const RuleSet set = ParseRules(analyser, replacementLines);
  if (words == nullptr) return u"\r\n";
  const int64_t n = words->values.count;

  // The text is split at the current position: done holds the positions before it, which no
  // later match can change, and pending the rest in reverse order (its back is the current
  // position). A match at the position only rewrites words at and after it, so each replacement
  // costs the length of its pieces, never the length of the text.
  std::vector<int64_t> done;
  done.reserve(static_cast<size_t>(n));
  std::vector<int64_t> pending(words->values.items, words->values.items + n);
  std::reverse(pending.begin(), pending.end());

  for (int64_t f = 0; f < n; ++f) {
    const int64_t first = pending.back();
    const auto found = set.byFirstWord.find(first);
    if (found != set.byFirstWord.end()) {
      for (const size_t index : found->second) {
        const Rule& rule = set.rules[index];
        const size_t k = rule.oldWords.size();
        if (f + static_cast<int64_t>(k) > n) continue;
        bool matches = true;
        for (size_t j = 1; j < k && matches; ++j) matches = pending[pending.size() - 1 - j] == rule.oldWords[j];
        if (!matches) continue;
        const size_t m = rule.newWords.size();
        pending.resize(pending.size() - k);
        for (size_t j = m; j < k; ++j) pending.push_back(0);  // words f + m .. f + k - 1 erased
        for (size_t j = m; j-- > 0;) pending.push_back(rule.newWords[j]);
      }
    }
    done.push_back(pending.back());
    pending.pop_back();
  }
  done.insert(done.end(), pending.rbegin(), pending.rend());

  words->values.SetCount(static_cast<int64_t>(done.size()));
  std::copy(done.begin(), done.end(), words->values.items);
  return WordsToText(analyser, words, 0, 0, false) + u"\r\n";
}

AStr ConvertCodeFile(ClassRMT& analyser, AStrView pathLines, AStrView replacementFilePath, AStrView root) {
  if (replacementFilePath.empty()) return u"The ini file with the replacement of phrases is not specified";
  // The outcome names a file by its place inside the root (or its own name); the log keeps the
  // whole path.
  const std::vector<AStr> folders{AStr(root)};
  const auto outcome = [&folders](AStrView text, AStrView path, AStrView more = u"") {
    LogMessage(u"Code conversion: " + AStr(text) + AStr(path) + AStr(more));
    return AStr(text) + ShownPathBelow(path, folders) + ShownPathsInText(more, folders);
  };
  const auto shown = [&folders](AStrView path) { return ShownPathBelow(path, folders); };
  const AStr replacementPath = NormalizeSeparators(replacementFilePath);
  StringList replacementLines;
  AStr reason;
  if (!ReadInputLines(BelowRoot(root, replacementPath), replacementLines, reason)) {
    return IsLeavingLinkRefusal(reason) ? reason : outcome(u"File not found - ", replacementPath);
  }
  const AStr replacementText = StringListText(replacementLines);

  StringList lines;
  SetStringListText(lines, pathLines);
  for (AStr& line : lines) {
    const AStr path = NormalizeSeparators(TrimAll(line));
    if (!EntryExists(path)) {
      line = outcome(u"File not found - ", path);
      continue;
    }
    const BeneathPath input = BelowRoot(root, path);
    StringList sourceLines;
    if (!EndsWithModuleExtension(path) || !ReadInputLines(input, sourceLines, reason)) {
      line = EndsWithModuleExtension(path) && IsLeavingLinkRefusal(reason)
                 ? reason
                 : outcome(u"The file is not converted, only a .bsl file is - ", path);
      continue;
    }
    const AStr outPath = path.substr(0, path.size() - kModuleExtension.size()) + u"-Out.bsl";
    const AStr outRelative =
        input.relative.substr(0, input.relative.size() - kModuleExtension.size()) + u"-Out.bsl";
    Array* words = TextToWords(analyser, &sourceLines);
    StringList converted;
    SetStringListText(converted, ConvertCodeText(analyser, words, replacementText));
    FreeArray(words);
    try {
      // Written as a text document is, in the input's folder beneath the root.
      BeneathRoot(input.root).Replace(outRelative, DocumentBytes(converted));
      LogMessage(u"Code conversion: " + path + u" -> " + outPath);
      line = shown(path) + u" -> " + shown(outPath);
    } catch (const Exception& error) {
      line = outcome(u"Error! The converted file is not written - ", outPath, u" - " + error.Message());
    }
  }
  return StringListText(lines);
}

}  // namespace kovra
