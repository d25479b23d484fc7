// Helpers the tests of the words folder share: an analyser with its predefined words, word texts
// as plain vectors and texts, tokenising a list of lines, and reading a module text fixture.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "words/predefined_words.h"
#include "words/tokenizer.h"
#include "words/word_texts.h"

namespace kovra {

inline std::unique_ptr<ClassRMT> FilledAnalyser() {
  auto analyser = std::make_unique<ClassRMT>();
  analyser->InitPredefinedWords();
  return analyser;
}

inline std::vector<int64_t> IdsOf(const Array* words) {
  if (words == nullptr) return {};
  return std::vector<int64_t>(words->values.items, words->values.items + words->values.count);
}

// An Array freed with the test.
struct ArrayHolder {
  Array* array;
  explicit ArrayHolder(Array* a = NewArray()) : array(a) {}
  ~ArrayHolder() {
    if (array != nullptr) FreeArray(array);
  }
  ArrayHolder(const ArrayHolder&) = delete;
  ArrayHolder& operator=(const ArrayHolder&) = delete;
  Array* operator->() const { return array; }
  operator Array*() const { return array; }
};

inline Array* ArrayOfIds(std::initializer_list<int64_t> ids) {
  Array* array = NewArray();
  for (int64_t id : ids) array->values.Add(id);
  return array;
}

// The ids of the lines tokenised in the mode onto an empty Array.
inline std::vector<int64_t> Tokenize(ClassRMT& analyser, const StringList& lines, int mode) {
  ArrayHolder words;
  int64_t lastLine = 0;
  TokenizeLines(analyser, words, lines, 1, lastLine, mode);
  return IdsOf(words);
}

// The texts of the ids joined.
inline AStr JoinedText(const ClassRMT& analyser, const std::vector<int64_t>& ids) {
  AStr text;
  for (int64_t id : ids) text += analyser.GetWordText(id);
  return text;
}

// The lines of a fixture file of tests/fixtures/words (UTF-8).
inline StringList FixtureLines(const std::string& name) {
  std::ifstream file(std::string(KOVRA_FIXTURES) + "/words/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  StringList lines;
  SetStringListText(lines, Utf8ToAStr(bytes));
  return lines;
}

}  // namespace kovra
