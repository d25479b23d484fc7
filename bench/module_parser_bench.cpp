// The module parsers over generated texts of about 20 MB (as UTF-8): a 1C module of procedures
// and functions with Cyrillic names, regions, directives, parameters with defaults, module
// variables, comments and multi-line query strings; and a C++ source of member functions with
// nested braces, comments and strings. One call of ParseModuleText tokenises and parses the
// whole text; throughput counts bytes of the UTF-8 text. Also type descriptions and attribute
// lists whose one value grows to 16 MB, to show linear time.
#include "bench_main.h"
#include "module_text.h"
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

using bench::AddLine;
using bench::ModuleText;

constexpr size_t kTextBytes = 20u << 20;

const ModuleText& GeneratedModule() {
  static const ModuleText text =
      bench::GenerateModuleText({105, bench::kRussianStems, &bench::kEnglishKeywords, true, kTextBytes});
  return text;
}

const ModuleText& GeneratedSource() {
  static const ModuleText text = [] {
    ModuleText source;
    std::mt19937 random(106);
    const std::vector<AStr> pool = bench::NamePool(random, bench::kRussianStems);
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
