// The client page writer over a full answer: 10000 answer parameters (header keys, commands,
// links, a group of fields and a long table whose cells carry links, marks and pictures) made
// into one page, the lookups and the content filter included.
#include <benchmark/benchmark.h>

#include "client/answer_values.h"
#include "client/html_form_renderer.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

AStr Num(int64_t i) { return IntToAStr(i); }

// An answer of exactly `total` parameters shaped like a list page.
void FillListAnswer(AnswerValues& values, int64_t total) {
  values.Clear();
  values.Add(u"q", u"Catalog.Goods");
  values.Add(u"title", u"Goods");
  values.Add(u"idps", u"3");
  values.Add(u"view", u"List");
  values.Add(u"b:0", u"Refresh");
  values.Add(u"b:0:v", u"Update");
  values.Add(u"b:c", u"1");
  values.Add(u"c:0", u"Main menu");
  values.Add(u"c:0:r", u"q=MainMenu");
  values.Add(u"c:c", u"1");
  values.Add(u"g:t", u"g");
  values.Add(u"g:c", u"2");
  values.Add(u"g:0:t", u"gg");
  values.Add(u"g:0:c", u"2");
  values.Add(u"g:0:0", u"String search");
  values.Add(u"g:0:0:t", u"s");
  values.Add(u"g:0:0:n", u"p:findstr");
  values.Add(u"g:0:0:w", u"50");
  values.Add(u"g:0:1", u"Find");
  values.Add(u"g:0:1:t", u"b");
  values.Add(u"g:0:1:v", u"Update");
  values.Add(u"g:1:t", u"t");
  values.Add(u"g:1", u"Goods");
  values.Add(u"g:1:n", u"Goods");
  values.Add(u"g:1:b", u"1");
  const int64_t rowCountAt = values.Count();
  values.Add(u"g:1:c", u"0");  // set below
  values.Add(u"g:1:0:t", u"th");
  values.Add(u"g:1:0:c", u"3");
  values.Add(u"g:1:0", u"Name");
  values.Add(u"g:1:0:1", u"Code");
  values.Add(u"g:1:0:2", u"Price");
  values.Add(u"g:1:0:2:al", u"right");
  int64_t row = 1;
  // Each data row: 10 parameters.
  while (values.Count() + 10 <= total) {
    const AStr r = u"g:1:" + Num(row);
    values.Add(r + u":t", u"tr");
    values.Add(r + u":c", u"3");
    values.Add(r + u":0", u"<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods." + Num(row) + u"\">Bolt M" +
                              Num(row) + u" &amp; nut</a>");
    values.Add(r + u":0:ch", u"Goods:" + Num(row));
    values.Add(r + u":0:li", u"1");
    values.Add(r + u":0:i", u"e");
    values.Add(r + u":1", u"A-" + Num(row));
    values.Add(r + u":2", Num(row * 3) + u".50");
    values.Add(r + u":2:al", u"right");
    values.Add(r + u":1:al", u"left");
    ++row;
  }
  while (values.Count() < total) values.Add(u"m:" + Num(values.Count()), u"filler");
  values.Set(values.NameAt(rowCountAt), Num(row));
}

void BM_RenderAnswerPage(benchmark::State& state) {
  InitGlobalNames();
  AnswerValues values;
  FillListAnswer(values, state.range(0));
  THtmlFormRenderer renderer;
  renderer.FolderPrefix = u"/opt/kovra/";
  size_t bytes = 0;
  for (auto _ : state) {
    const AStr page = renderer.RenderPage(values);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["parameters"] = static_cast<double>(values.Count());
  state.counters["page_units"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderAnswerPage)->Arg(10000)->Unit(benchmark::kMillisecond);

// Filling the indexed answer values from the answer lines (the client does it for every answer).
void BM_IndexAnswerValues(benchmark::State& state) {
  AnswerValues source;
  FillListAnswer(source, state.range(0));
  for (auto _ : state) {
    AnswerValues values;
    for (int64_t i = 0; i < source.Count(); ++i) values.Add(source.NameAt(i), source.TextAt(i));
    benchmark::DoNotOptimize(values.Count());
  }
}
BENCHMARK(BM_IndexAnswerValues)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
