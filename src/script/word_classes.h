// The word sets an interpreter tests ids against, as one table indexed by word id: the
// global-context words, the common modules, and the words already found to be (or not to be)
// numbers with their values. One table serves an interpreter and all its child interpreters,
// since these sets depend only on the analyser's dictionary and its common-function table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kovra {

class ClassRMT;

class TWordClasses {
 public:
  // Bits of a word's entry.
  enum : uint8_t {
    kGlobalContext = 1,  // a name of the global context: a built-in call
    kCommonModule = 2,   // the name of a common module
    kNumberKnown = 4,    // examined: kNumber tells whether the word is a run of digits
    kNumber = 8,
  };

  // Fills the sets from the analyser: its global-context words and the distinct IdModule values
  // of its TableCommonFunctions. Forgets every number found before.
  void Build(ClassRMT& analyser);

  bool IsGlobalContext(int64_t id) const { return (Bits(id) & kGlobalContext) != 0; }
  bool IsCommonModule(int64_t id) const { return (Bits(id) & kCommonModule) != 0; }
  // True when the word's text is not empty and every character is a decimal digit; the answer is
  // kept, so a text is examined once.
  bool IsNumberWord(int64_t id) {
    if (id <= kLastPredefinedWord) return id >= kFirstDigitWord && id < kFirstDigitWord + 10;
    const uint8_t bits = Bits(id);
    if ((bits & kNumberKnown) != 0) return (bits & kNumber) != 0;
    return ExamineNumberWord(id);
  }
  // The value of a number word: its text read by StrToNumber.
  int64_t NumberOf(int64_t id) const;

  // The common modules' ids, ascending, each once.
  const std::vector<int64_t>& CommonModules() const { return commonModules_; }

 private:
  uint8_t Bits(int64_t id) const {
    return id > 0 && static_cast<uint64_t>(id) < bits_.size() ? bits_[static_cast<size_t>(id)] : 0;
  }
  uint8_t& BitsFor(int64_t id);
  bool ExamineNumberWord(int64_t id);

  // The digit words 0-9 and the last predefined id (words/predefined_words.h).
  static constexpr int64_t kFirstDigitWord = 47;
  static constexpr int64_t kLastPredefinedWord = 734;

  ClassRMT* analyser_ = nullptr;
  std::vector<uint8_t> bits_;                     // entry per word id
  std::unordered_map<int64_t, int64_t> numbers_;  // values of the number words above the digits
  std::vector<int64_t> commonModules_;
};

}  // namespace kovra
