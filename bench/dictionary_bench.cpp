// The word dictionary at the size of a large configuration: building it from a list of 300 000
// distinct words, and looking up a word it holds (with the heap allocations per lookup counted).
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"

using namespace kovra;

// Every heap allocation of the program is counted, so that a benchmark can report how many its
// loop made.
namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

// Kept out of line: inlined, g++ would pair these mallocs and frees up wrongly in its warnings.
[[gnu::noinline]] void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int64_t kWords = 300000;

// Identifiers shaped like those of a large configuration: CamelCase names made of Russian and
// English stems, some starting in lower case (local variables), some with a number, so that
// first characters and long common prefixes are as unevenly spread as in real modules. Made once;
// a marker appended to every word gives a list of the same shape whose texts are new.
const std::vector<AStr>& BaseWords() {
  static const std::vector<AStr> words = [] {
    static const AStrView stems[] = {
        u"Получить", u"Установить", u"Заполнить", u"Проверить", u"Данные", u"Документ", u"Документа",
        u"Справочник", u"Номенклатура", u"Контрагент", u"Организация", u"Склад", u"Сумма", u"Количество",
        u"Цена", u"Дата", u"Период", u"Остатки", u"Обороты", u"Движения", u"Регистр", u"Запрос",
        u"Результат", u"Выборка", u"Строка", u"Таблица", u"Значение", u"Параметры", u"Форма", u"Элемент",
        u"Обработка", u"Отчет", u"Настройки", u"Вариант", u"Поле", u"Реквизит", u"Команда", u"Список",
        u"Новый", u"Текущий", u"Общий", u"Модуль", u"Сервер", u"Клиент", u"Вызов", u"Отбор", u"Группа",
        u"Get", u"Set", u"Fill", u"Check", u"Data", u"Table", u"Row", u"Value", u"Item", u"Form", u"Query",
        u"Result", u"Object", u"Ref", u"Name", u"Type", u"List", u"Count", u"Index", u"Text", u"File",
    };
    std::mt19937 random(1);
    std::set<AStr> seen;
    std::vector<AStr> list;
    list.reserve(kWords);
    while (static_cast<int64_t>(list.size()) < kWords) {
      AStr word;
      const int parts = 2 + static_cast<int>(random() % 3);
      for (int p = 0; p < parts; ++p) word += stems[random() % std::size(stems)];
      if (random() % 4 == 0) word[0] = LowerUnit(word[0]);
      if (random() % 3 == 0) word += IntToAStr(random() % 100);
      if (seen.insert(word).second) list.push_back(std::move(word));
    }
    return list;
  }();
  return words;
}

std::vector<AStr> MarkedWords(AStrView marker) {
  std::vector<AStr> words;
  words.reserve(BaseWords().size());
  for (const AStr& word : BaseWords()) words.push_back(word + AStr(marker));
  return words;
}

// Builds a whole dictionary from a word list. Arg 1: every iteration's words are new to the
// process (their texts are interned as they are met); arg 0: the same words again.
void BM_BuildDictionary(benchmark::State& state) {
  const bool freshTexts = state.range(0) == 1;
  int64_t round = 0;
  std::vector<AStr> words = MarkedWords(u"_known");
  for (auto _ : state) {
    if (freshTexts) {
      state.PauseTiming();
      words = MarkedWords(AsciiToAStr("_" + std::to_string(round++)));
      state.ResumeTiming();
    }
    auto analyser = std::make_unique<ClassRMT>();
    analyser->InitPredefinedWords();
    for (const AStr& word : words) analyser->GetWordId(word);
    benchmark::DoNotOptimize(analyser->WordCount());
    state.PauseTiming();
    analyser.reset();
    state.ResumeTiming();
  }
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_BuildDictionary)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// Looks up words the dictionary holds, each once, in a random order over the whole dictionary
// (the worst order for the caches). The asked texts are read one after the other from one
// buffer, as the tokeniser reads the words of a line, so the figure is the dictionary's own.
void BM_LookupExistingWord(benchmark::State& state) {
  static const std::vector<AStr> words = MarkedWords(u"_lookup");
  static ClassRMT* analyser = [] {
    auto* made = new ClassRMT;
    for (const AStr& word : words) made->GetWordId(word);
    return made;
  }();
  std::vector<size_t> order(words.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  AStr text;
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t i : order) {
    spans.emplace_back(text.size(), words[i].size());
    text += words[i];
  }
  const AStrView all(text);
  size_t next = 0;
  const int64_t before = allocations.load();
  for (auto _ : state) {
    const auto [at, length] = spans[next];
    benchmark::DoNotOptimize(analyser->GetWordId(all.substr(at, length)));
    if (++next == spans.size()) next = 0;
  }
  state.counters["allocs_per_lookup"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["dictionary_words"] = static_cast<double>(analyser->WordCount());
}
BENCHMARK(BM_LookupExistingWord);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
