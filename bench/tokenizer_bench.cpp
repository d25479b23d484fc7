// The tokeniser over a generated module text of 20 MB (as a UTF-8 file): procedures with Cyrillic
// and Latin names, query texts in strings over several lines, doubled quotes and comments.
// Throughput is counted in bytes of the UTF-8 text; the heap allocations per id are counted.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "words/tokenizer.h"

using namespace kovra;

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

constexpr size_t kTextBytes = 20u << 20;

struct ModuleText {
  StringList lines;
  size_t utf8Bytes = 0;
};

// Identifiers of a large configuration's modules: CamelCase names made of two or three Russian
// and English stems, some with a number; a few thousand distinct ones, as modules have.
class Names {
 public:
  explicit Names(std::mt19937& random) : random_(random) {}
  AStr Next() {
    static const AStrView stems[] = {
        u"Получить", u"Установить", u"Заполнить", u"Проверить", u"Данные", u"Документ", u"Справочник",
        u"Номенклатура", u"Контрагент", u"Организация", u"Склад", u"Сумма", u"Количество", u"Цена", u"Дата",
        u"Остатки", u"Движения", u"Регистр", u"Результат", u"Выборка", u"Строка", u"Таблица", u"Значение",
        u"Параметры", u"Форма", u"Элемент", u"Get", u"Set", u"Fill", u"Check", u"Data", u"Table", u"Row",
        u"Value", u"Item", u"Query", u"Result", u"Object", u"Ref", u"Name", u"Count", u"Index", u"Text",
    };
    AStr name;
    const int parts = 2 + static_cast<int>(random_() % 2);
    for (int p = 0; p < parts; ++p) name += stems[random_() % std::size(stems)];
    if (random_() % 5 == 0) name += IntToAStr(random_() % 10);
    return name;
  }

 private:
  std::mt19937& random_;
};

void AddLine(ModuleText& text, AStr line) {
  text.utf8Bytes += AStrToUtf8(line).size() + 2;  // and CR LF
  text.lines.push_back(std::move(line));
}

const ModuleText& GeneratedModule() {
  static const ModuleText text = [] {
    ModuleText module;
    std::mt19937 random(20);
    Names names(random);
    std::vector<AStr> pool;
    for (int i = 0; i < 4000; ++i) pool.push_back(names.Next());
    auto name = [&] { return pool[random() % pool.size()]; };
    while (module.utf8Bytes < kTextBytes) {
      AddLine(module, u"// " + name() + u": описание процедуры, returns \"" + name() + u"\"");
      AddLine(module, u"Процедура " + name() + u"(" + name() + u", Знач " + name() + u" = Неопределено) Экспорт");
      AddLine(module, u"\tПерем " + name() + u";");
      const int statements = 3 + static_cast<int>(random() % 8);
      for (int s = 0; s < statements; ++s) {
        switch (random() % 5) {
          case 0:
            AddLine(module, u"\tЗапрос.Текст = \"ВЫБРАТЬ");
            AddLine(module, u"\t|\tТаблица." + name() + u" КАК " + name() + u",");
            AddLine(module, u"\t|\tСУММА(Таблица." + name() + u") КАК Сумма");
            AddLine(module, u"\t|ИЗ");
            AddLine(module, u"\t|\tСправочник." + name() + u" КАК Таблица");
            AddLine(module, u"\t|ГДЕ");
            AddLine(module, u"\t|\tТаблица.Ссылка = &Ссылка И Таблица.Количество <> 0\";");
            break;
          case 1:
            AddLine(module, u"\tIf " + name() + u" <> Undefined And " + name() + u".Count() >= 10 Then");
            AddLine(module, u"\t\t" + name() + u" = " + name() + u"(" + name() + u", \"text with \"\"quotes\"\"\", 42); // note");
            AddLine(module, u"\tEndIf;");
            break;
          case 2:
            AddLine(module, u"\tДля Каждого Строка Из " + name() + u" Цикл");
            AddLine(module, u"\t\t" + name() + u" = " + name() + u" + Строка." + name() + u" * Строка.Цена;");
            AddLine(module, u"\tКонецЦикла;");
            break;
          case 3:
            AddLine(module, u"\t" + name() + u"." + name() + u" = Новый Структура(\"" + name() + u"," + name() + u"\");");
            break;
          default:
            AddLine(module, u"\tСообщить(\"Обработано: \" + Формат(" + name() + u", \"ЧДЦ=2\")); // " + name());
            AddLine(module, u"");
        }
      }
      AddLine(module, u"КонецПроцедуры");
      AddLine(module, u"");
    }
    return module;
  }();
  return text;
}

int64_t WordCountOf(const ModuleText& module) {
  static const int64_t count = [&] {
    ClassRMT analyser;
    analyser.InitPredefinedWords();
    Array* words = NewArray();
    int64_t last = 0;
    TokenizeLines(analyser, words, module.lines, 1, last, kModuleText);
    const int64_t ids = words->values.count;
    FreeArray(words);
    return ids;
  }();
  return count;
}

// Arg 0: every run tokenises into a new analyser, whose dictionary meets each word first here.
// Arg 1: the analyser already knows the words, so the only allocation of a run is the target's
// buffer (one for the whole text) and the rest is the walk and one dictionary lookup per word.
void BM_TokenizeModule(benchmark::State& state) {
  const ModuleText& module = GeneratedModule();
  const bool known = state.range(0) == 1;
  const int64_t ids = WordCountOf(module);
  auto analyser = std::make_unique<ClassRMT>();
  analyser->InitPredefinedWords();
  if (known) {
    Array* warm = NewArray();
    int64_t last = 0;
    TokenizeLines(*analyser, warm, module.lines, 1, last, kModuleText);
    FreeArray(warm);
  }
  int64_t counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!known) {
      analyser = std::make_unique<ClassRMT>();
      analyser->InitPredefinedWords();
    }
    Array* words = NewArray();
    const int64_t before = allocations.load();
    state.ResumeTiming();
    int64_t last = 0;
    TokenizeLines(*analyser, words, module.lines, 1, last, kModuleText);
    state.PauseTiming();
    counted += allocations.load() - before;
    benchmark::DoNotOptimize(words->values.count);
    FreeArray(words);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(module.utf8Bytes) * state.iterations());
  state.counters["text_MB"] = static_cast<double>(module.utf8Bytes) / (1 << 20);
  state.counters["ids"] = static_cast<double>(ids);
  state.counters["dictionary_words"] = static_cast<double>(analyser->WordCount());
  state.counters["allocs_per_id"] = static_cast<double>(counted) / static_cast<double>(ids * state.iterations());
}
BENCHMARK(BM_TokenizeModule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
