// The module parsers over generated texts of about 20 MB (as UTF-8): a 1C module of procedures
// and functions with Cyrillic names, regions, directives, parameters with defaults, module
// variables, comments and multi-line query strings; and a C++ source of member functions with
// nested braces, comments and strings. One call of ParseModuleText tokenises and parses the
// whole text; throughput counts bytes of the UTF-8 text. Also type descriptions and attribute
// lists whose one value grows to 16 MB, to show linear time.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_parser.h"
#include "analyser/type_descriptions.h"
#include "analyser/xml_reader.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

using namespace kovra;

namespace {

constexpr size_t kTextBytes = 20u << 20;

struct ModuleText {
  StringList lines;
  size_t utf8Bytes = 0;
  int routines = 0;
};

void AddLine(ModuleText& text, AStr line) {
  text.utf8Bytes += AStrToUtf8(line).size() + 2;  // and CR LF
  text.lines.push_back(std::move(line));
}

// A few thousand distinct identifiers made of two or three Russian stems, some with a number.
std::vector<AStr> NamePool(std::mt19937& random) {
  static const AStrView stems[] = {
      u"Получить", u"Установить", u"Заполнить", u"Проверить", u"Данные", u"Документ", u"Справочник",
      u"Номенклатура", u"Контрагент", u"Организация", u"Склад", u"Сумма", u"Количество", u"Цена", u"Дата",
      u"Остатки", u"Движения", u"Регистр", u"Результат", u"Выборка", u"Строка", u"Таблица", u"Значение",
      u"Параметры", u"Форма", u"Элемент", u"Товар", u"Партия", u"Валюта", u"Курс", u"Договор",
  };
  std::vector<AStr> pool;
  for (int i = 0; i < 4000; ++i) {
    AStr name;
    const int parts = 2 + static_cast<int>(random() % 2);
    for (int p = 0; p < parts; ++p) name += stems[random() % std::size(stems)];
    if (random() % 5 == 0) name += IntToAStr(random() % 10);
    pool.push_back(std::move(name));
  }
  return pool;
}

const ModuleText& GeneratedModule() {
  static const ModuleText text = [] {
    ModuleText module;
    std::mt19937 random(105);
    const std::vector<AStr> pool = NamePool(random);
    auto name = [&] { return pool[random() % pool.size()]; };
    AddLine(module, u"// Общий модуль, созданный для замера");
    AddLine(module, u"Var " + name() + u" Export, " + name() + u";");
    AddLine(module, u"Var " + name() + u";");
    AddLine(module, u"");
    int region = 0;
    while (module.utf8Bytes < kTextBytes) {
      if (region++ % 40 == 0) {
        if (region > 1) AddLine(module, u"#EndRegion");
        AddLine(module, u"");
        AddLine(module, u"#Area " + name());
        AddLine(module, u"");
      }
      const bool function = random() % 3 == 0;
      AddLine(module, u"// " + name() + u": описание, returns \"" + name() + u"\"");
      if (random() % 2 == 0) AddLine(module, u"&AtServer");
      AddLine(module, AStr(function ? u"Function " : u"Procedure ") + name() + u"(" + name() + u", Val " + name() +
                          u" = Undefined)" + (random() % 2 == 0 ? u" Export" : u""));
      AddLine(module, u"\tVar " + name() + u";");
      const int statements = 3 + static_cast<int>(random() % 8);
      for (int s = 0; s < statements; ++s) {
        switch (random() % 5) {
          case 0:
            AddLine(module, u"\tЗапрос.Текст = \"ВЫБРАТЬ");
            AddLine(module, u"\t|\tТаблица." + name() + u" КАК " + name() + u",");
            AddLine(module, u"\t|\tСУММА(Таблица." + name() + u") КАК Сумма // не комментарий");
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
            AddLine(module, u"\tFor Each Строка In " + name() + u" Do");
            AddLine(module, u"\t\t" + name() + u" = " + name() + u" + Строка." + name() + u" * Строка.Цена;");
            AddLine(module, u"\tEndDo;");
            break;
          case 3:
            AddLine(module, u"\t" + name() + u"." + name() + u" = New Structure(\"" + name() + u"," + name() + u"\");");
            break;
          default:
            AddLine(module, u"\tMessage(\"Обработано: \" + Format(" + name() + u", \"ЧДЦ=2\")); // " + name());
            AddLine(module, u"");
        }
      }
      if (function) AddLine(module, u"\tReturn " + name() + u";");
      AddLine(module, function ? u"EndFunction" : u"EndProcedure");
      AddLine(module, u"");
      ++module.routines;
    }
    AddLine(module, u"#EndRegion");
    return module;
  }();
  return text;
}

const ModuleText& GeneratedSource() {
  static const ModuleText text = [] {
    ModuleText source;
    std::mt19937 random(106);
    const std::vector<AStr> pool = NamePool(random);
    auto name = [&] { return pool[random() % pool.size()]; };
    AddLine(source, u"// Исходный текст, созданный для замера");
    AddLine(source, u"#include \"module.h\"");
    AddLine(source, u"");
    while (source.utf8Bytes < kTextBytes) {
      AddLine(source, u"// " + name() + u": описание функции");
      AddLine(source, u"int " + name() + u"::" + name() + u"(const " + name() + u"& " + name() + u", int " + name() +
                          u")");
      AddLine(source, u"{");
      const int statements = 3 + static_cast<int>(random() % 8);
      for (int s = 0; s < statements; ++s) {
        switch (random() % 4) {
          case 0:
            AddLine(source, u"  if (" + name() + u" > 0) {");
            AddLine(source, u"    " + name() + u" = " + name() + u"(" + name() + u", \"text { with } braces\");");
            AddLine(source, u"  }");
            break;
          case 1:
            AddLine(source, u"  /* " + name() + u" { */");
            AddLine(source, u"  for (int i = 0; i < " + name() + u".size(); ++i) { " + name() + u" += i; }");
            break;
          case 2:
            AddLine(source, u"  " + name() + u"->" + name() + u"(" + name() + u", " + name() + u"); // " + name());
            break;
          default:
            AddLine(source, u"  const char* " + name() + u" = \"" + name() + u"\";");
        }
      }
      AddLine(source, u"  return " + name() + u";");
      AddLine(source, u"}");
      AddLine(source, u"");
      ++source.routines;
    }
    return source;
  }();
  return text;
}

// An analyser as the registry makes one, with an owner row for the module.
std::unique_ptr<ClassRMT> NewAnalyser(ValueTreeRow*& owner) {
  auto analyser = std::make_unique<ClassRMT>();
  InitAnalyser(*analyser, 0);
  analyser->InitPredefinedWords();
  owner = analyser->ConfigurationRow->AddRow(-1);
  owner->SetS(names::Name, u"Module");
  return analyser;
}

// Arg 0: every run parses into a new analyser, whose dictionary meets each word first there.
// Arg 1: the same analyser parses the module again: its words are known and the earlier rows
// of the group are deleted first, as when a changed module is read again.
void ParseText(benchmark::State& state, const ModuleText& module, int kind) {
  const bool again = state.range(0) == 1;
  ValueTreeRow* owner = nullptr;
  auto analyser = NewAnalyser(owner);
  int64_t lastLine = 0;
  if (again) ParseModuleText(*analyser, owner, module.lines, 1, lastLine, kind, u"Functions");
  int64_t rows = 0;
  for (auto _ : state) {
    if (!again) {
      state.PauseTiming();
      analyser.reset();
      analyser = NewAnalyser(owner);
      state.ResumeTiming();
    }
    lastLine = 0;
    rows = ParseModuleText(*analyser, owner, module.lines, 1, lastLine, kind, u"Functions");
  }
  state.SetBytesProcessed(static_cast<int64_t>(module.utf8Bytes) * state.iterations());
  state.counters["text_MB"] = static_cast<double>(module.utf8Bytes) / (1 << 20);
  state.counters["lines"] = static_cast<double>(module.lines.size());
  state.counters["routine_rows"] = static_cast<double>(rows);
  state.counters["routines_written"] = static_cast<double>(module.routines);
  state.counters["words"] = static_cast<double>(analyser->WordCount());
}

void BM_ParseModuleText1C(benchmark::State& state) { ParseText(state, GeneratedModule(), 0); }
BENCHMARK(BM_ParseModuleText1C)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ParseModuleTextCpp(benchmark::State& state) { ParseText(state, GeneratedSource(), kCppSourceModule); }
BENCHMARK(BM_ParseModuleTextCpp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// An attribute whose comment (a text of words and blanks) and whose XML attribute "name" hold
// the given number of bytes: read through the reader and tokenised. Linear in the size.
void BM_LongAttributeValues(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::string text;
  while (text.size() < size) text += "слово word ";
  text.resize(size);
  const std::string xml = "<List><Attribute name=\"" + text + "\"><Comment>" + text + "</Comment></Attribute></List>";
  ValueTreeRow* owner = nullptr;
  auto analyser = NewAnalyser(owner);
  XMLReader reader;
  reader.OpenBytes(xml, u"long.xml");
  const XmlNode list = reader.SelectFirstNode(u"List");
  auto readOnce = [&] {
    ValueTreeRow* table = NewValueTable(u"Name,Type,Comment");
    Array* names = NewArray();
    ReadObjectAttributes(*analyser, reader, list, table, names, u"Attribute", 0, true, u"long.xml");
    benchmark::DoNotOptimize(names->values.count);
    FreeArray(names);
    DeleteObject1C(table);
  };
  // The first read adds the long name to the dictionary and the process's texts; the runs
  // measure reading a file again, as when it changed.
  readOnce();
  for (auto _ : state) readOnce();
  state.SetBytesProcessed(static_cast<int64_t>(2 * size) * state.iterations());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongAttributeValues)->RangeMultiplier(4)->Range(1 << 20, 16 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  return RunBenchmarks(argc, argv);
}
