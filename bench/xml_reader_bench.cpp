// The XML reader against pugixml alone: loading generated dump-like object files, and loading
// them through XMLReader followed by a walk that reads every element's name and attributes and
// every leaf's text the way the configuration readers do (names by ChildNameList, children by
// ChildrenNamed, values and texts as AStr). Also long texts, to show linear time.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analyser/xml_reader.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// ---- A seeded generator of object files shaped like those of a configuration dump ----

const char* const kWords[] = {"Товары", "Номенклатура", "Контрагенты", "Склад", "Цена", "Количество",
                              "Сумма", "Организация", "Валюта", "Договор", "Партнер", "Комментарий",
                              "Ответственный", "Подразделение", "Статус", "Вид", "Период", "Документ"};

class DumpGenerator {
 public:
  explicit DumpGenerator(uint32_t seed) : random_(seed) {}

  std::string Word() { return kWords[random_() % std::size(kWords)]; }
  std::string Name() { return Word() + Word() + std::to_string(random_() % 100); }
  std::string Uuid() {
    char text[40];
    snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(random_()), unsigned(random_() & 0xFFFF),
             unsigned(random_() & 0xFFFF), unsigned(random_() & 0xFFFF),
             static_cast<unsigned long long>(random_()) * 65536ULL);
    return text;
  }

  std::string Localised(const std::string& tag, const std::string& text, const std::string& indent) {
    return indent + "<" + tag + ">\n" + indent + "\t<v8:item>\n" + indent + "\t\t<v8:lang>ru</v8:lang>\n" + indent +
           "\t\t<v8:content>" + text + "</v8:content>\n" + indent + "\t</v8:item>\n" + indent + "</" + tag + ">\n";
  }

  std::string Type(const std::string& indent) {
    switch (random_() % 3) {
      case 0:
        return indent + "<Type>\n" + indent + "\t<v8:Type>xs:string</v8:Type>\n" + indent +
               "\t<v8:StringQualifiers>\n" + indent + "\t\t<v8:Length>" + std::to_string(random_() % 200) +
               "</v8:Length>\n" + indent + "\t\t<v8:AllowedLength>Variable</v8:AllowedLength>\n" + indent +
               "\t</v8:StringQualifiers>\n" + indent + "</Type>\n";
      case 1:
        return indent + "<Type>\n" + indent + "\t<v8:Type>xs:decimal</v8:Type>\n" + indent +
               "\t<v8:NumberQualifiers>\n" + indent + "\t\t<v8:Digits>15</v8:Digits>\n" + indent +
               "\t\t<v8:FractionDigits>2</v8:FractionDigits>\n" + indent +
               "\t\t<v8:AllowedSign>Any</v8:AllowedSign>\n" + indent + "\t</v8:NumberQualifiers>\n" + indent +
               "</Type>\n";
      default:
        return indent + "<Type>\n" + indent + "\t<v8:Type>cfg:CatalogRef." + Name() + "</v8:Type>\n" + indent +
               "</Type>\n";
    }
  }

  std::string Attribute(const std::string& indent) {
    const std::string name = Name();
    std::string out = indent + "<Attribute uuid=\"" + Uuid() + "\">\n" + indent + "\t<Properties>\n";
    const std::string in = indent + "\t\t";
    out += in + "<Name>" + name + "</Name>\n";
    out += Localised("Synonym", name + " " + Word(), in);
    out += in + "<Comment/>\n";
    out += Type(in);
    out += in + "<PasswordMode>false</PasswordMode>\n" + in + "<FillChecking>DontCheck</FillChecking>\n";
    out += in + "<ChoiceParameterLinks/>\n" + in + "<QuickChoice>Auto</QuickChoice>\n";
    out += in + "<FillValue xsi:nil=\"true\"/>\n" + in + "<Indexing>DontIndex</Indexing>\n";
    out += indent + "\t</Properties>\n" + indent + "</Attribute>\n";
    return out;
  }

  // One object file with the given number of attributes and tabular sections.
  std::string ObjectFile(int attributes, int sections) {
    const std::string name = Name();
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<MetaDataObject xmlns=\"http://v8.example/mdclasses\" xmlns:v8=\"http://v8.example/core\" "
        "xmlns:xr=\"http://v8.example/xcf/readable\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:cfg=\"http://v8.example/cfg\" "
        "version=\"2.17\">\n\t<Catalog uuid=\"" +
        Uuid() + "\">\n\t\t<InternalInfo>\n";
    for (const char* category : {"Object", "Ref", "Selection", "List", "Manager"}) {
      out += "\t\t\t<xr:GeneratedType name=\"Catalog" + std::string(category) + "." + name + "\" category=\"" +
             category + "\">\n\t\t\t\t<xr:TypeId>" + Uuid() + "</xr:TypeId>\n\t\t\t\t<xr:ValueId>" + Uuid() +
             "</xr:ValueId>\n\t\t\t</xr:GeneratedType>\n";
    }
    out += "\t\t</InternalInfo>\n\t\t<Properties>\n\t\t\t<Name>" + name + "</Name>\n";
    out += Localised("Synonym", name, "\t\t\t");
    out += "\t\t\t<Comment>" + Word() + "</Comment>\n\t\t\t<Hierarchical>false</Hierarchical>\n";
    out += "\t\t\t<CodeLength>9</CodeLength>\n\t\t\t<DescriptionLength>100</DescriptionLength>\n";
    out += "\t\t\t<DefaultObjectForm>Catalog." + name + ".Form.ItemForm</DefaultObjectForm>\n";
    out += "\t\t</Properties>\n\t\t<ChildObjects>\n";
    for (int a = 0; a < attributes; ++a) out += Attribute("\t\t\t");
    for (int s = 0; s < sections; ++s) {
      out += "\t\t\t<TabularSection uuid=\"" + Uuid() + "\">\n\t\t\t\t<Properties>\n\t\t\t\t\t<Name>" + Name() +
             "</Name>\n\t\t\t\t</Properties>\n\t\t\t\t<ChildObjects>\n";
      for (int a = 0; a < attributes / 2 + 1; ++a) out += Attribute("\t\t\t\t\t");
      out += "\t\t\t\t</ChildObjects>\n\t\t\t</TabularSection>\n";
    }
    out += "\t\t\t<Form>ItemForm</Form>\n\t\t\t<Form>ListForm</Form>\n\t\t\t<Template>Print</Template>\n";
    out += "\t\t</ChildObjects>\n\t</Catalog>\n</MetaDataObject>\n";
    return out;
  }

 private:
  std::mt19937 random_;
};

// The generated files, written once per run into a folder under the temporary folder.
struct DumpFiles {
  std::vector<std::string> paths;
  int64_t bytes = 0;
};

const DumpFiles& GeneratedDump() {
  static DumpFiles dump = [] {
    DumpFiles files;
    const char* base = std::getenv("TMPDIR");
    const std::string folder = std::string(base && *base ? base : "/tmp") + "/kovra-xml-bench";
    std::filesystem::create_directories(folder);
    DumpGenerator generator(20240611);
    std::mt19937 sizes(7);
    for (int i = 0; i < 300; ++i) {
      // Mostly small objects, a few large ones, as a configuration has.
      const int attributes = (i % 25 == 0) ? 150 + int(sizes() % 100) : 3 + int(sizes() % 25);
      const int sections = int(sizes() % 3);
      const std::string text = generator.ObjectFile(attributes, sections);
      const std::string path = folder + "/Catalog" + std::to_string(i) + ".xml";
      std::ofstream(path, std::ios::binary) << text;
      files.paths.push_back(path);
      files.bytes += static_cast<int64_t>(text.size());
    }
    return files;
  }();
  return dump;
}

// ---- The walk a reader makes ----

struct WalkCounts {
  int64_t elements = 0;
  int64_t attributes = 0;
  int64_t textUnits = 0;
};

// A reader asks for attributes by names it knows; the walk keeps the names it met as texts, the
// one met last first (a reader's names cost it nothing to find).
class AttributeNames {
 public:
  const AStr& Of(const char* name) {
    for (size_t k = 0; k < known_.size(); ++k) {
      if (std::strcmp(known_[k].first.c_str(), name) != 0) continue;
      std::rotate(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(k), known_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      return known_.front().second;
    }
    known_.emplace(known_.begin(), name, Utf8ToAStr(name));
    return known_.front().second;
  }

 private:
  std::vector<std::pair<std::string, AStr>> known_;
};

// Handles are single pointers: testing them here costs no call into the library (a reader knows
// its file's layout and does not look around for attributes and children as the walk does).
template <typename Handle>
bool Present(Handle handle) {
  static_assert(sizeof(Handle) == sizeof(uintptr_t));
  return std::bit_cast<uintptr_t>(handle) != 0;
}

// Reads every element below the node through the reader as the configuration readers do: names
// by ChildNameList, the children of each name by ChildrenNamed, every attribute value by
// GetAttribute, and the text of every element that holds no element.
void WalkThroughReader(const XMLReader& reader, XmlNode start, WalkCounts& counts) {
  static AttributeNames attributeNames;
  std::vector<XmlNode> pending{start};
  while (!pending.empty()) {
    const XmlNode node = pending.back();
    pending.pop_back();
    for (AStrView name : reader.ChildNameList(node)) {
      if (name[0] == u'#') continue;  // text nodes: read as the leaf's text below
      for (const XmlNode child : reader.ChildrenNamed(node, name)) {
        ++counts.elements;
        for (pugi::xml_attribute a = child.first_attribute(); Present(a); a = a.next_attribute()) {
          counts.attributes += static_cast<int64_t>(reader.GetAttribute(child, attributeNames.Of(a.name())).size());
        }
        const XmlNode first = child.first_child();
        if (Present(first) && (first.type() == pugi::node_element || Present(first.next_sibling()))) {
          pending.push_back(child);
        } else {
          counts.textUnits += static_cast<int64_t>(reader.GetNodeText(child).size());
        }
      }
    }
  }
}

void BM_PugixmlLoadFile(benchmark::State& state) {
  const DumpFiles& dump = GeneratedDump();
  for (auto _ : state) {
    for (const std::string& path : dump.paths) {
      pugi::xml_document document;
      benchmark::DoNotOptimize(document.load_file(path.c_str()));
    }
  }
  state.SetBytesProcessed(state.iterations() * dump.bytes);
  state.counters["files"] = double(dump.paths.size());
}
BENCHMARK(BM_PugixmlLoadFile)->Unit(benchmark::kMillisecond);

void BM_ReaderOpenFile(benchmark::State& state) {
  const DumpFiles& dump = GeneratedDump();
  std::vector<AStr> paths;
  for (const std::string& path : dump.paths) paths.push_back(Utf8ToAStr(path));
  for (auto _ : state) {
    for (const AStr& path : paths) {
      XMLReader reader;
      benchmark::DoNotOptimize(reader.OpenFile(path));
    }
  }
  state.SetBytesProcessed(state.iterations() * dump.bytes);
}
BENCHMARK(BM_ReaderOpenFile)->Unit(benchmark::kMillisecond);

void BM_ReaderOpenFileAndWalk(benchmark::State& state) {
  const DumpFiles& dump = GeneratedDump();
  std::vector<AStr> paths;
  for (const std::string& path : dump.paths) paths.push_back(Utf8ToAStr(path));
  WalkCounts counts;
  for (auto _ : state) {
    counts = WalkCounts();
    for (const AStr& path : paths) {
      XMLReader reader;
      reader.OpenFile(path);
      WalkThroughReader(reader, reader.SelectFirstNode(u"MetaDataObject"), counts);
    }
  }
  state.SetBytesProcessed(state.iterations() * dump.bytes);
  state.counters["elements"] = double(counts.elements);
  state.counters["MB"] = double(dump.bytes) / 1e6;
}
BENCHMARK(BM_ReaderOpenFileAndWalk)->Unit(benchmark::kMillisecond);

// Both of the above file by file, alternating, keeping for each file the least time each took
// over all iterations: on a machine shared with other work the least time is the one least
// disturbed. The counter "ratio" is the reader's time (load and walk) over pugixml's load_file.
void BM_ReaderOverPugixml(benchmark::State& state) {
  const DumpFiles& dump = GeneratedDump();
  std::vector<AStr> paths;
  for (const std::string& path : dump.paths) paths.push_back(Utf8ToAStr(path));
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::duration> pugixmlLeast(paths.size(), Clock::duration::max());
  std::vector<Clock::duration> readerLeast(paths.size(), Clock::duration::max());
  WalkCounts counts;
  for (auto _ : state) {
    for (size_t i = 0; i < paths.size(); ++i) {
      const Clock::time_point start = Clock::now();
      {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(dump.paths[i].c_str()));
      }
      const Clock::time_point middle = Clock::now();
      {
        XMLReader reader;
        reader.OpenFile(paths[i]);
        WalkThroughReader(reader, reader.SelectFirstNode(u"MetaDataObject"), counts);
      }
      readerLeast[i] = std::min(readerLeast[i], Clock::now() - middle);
      pugixmlLeast[i] = std::min(pugixmlLeast[i], middle - start);
    }
  }
  double pugixmlMs = 0, readerMs = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    pugixmlMs += std::chrono::duration<double, std::milli>(pugixmlLeast[i]).count();
    readerMs += std::chrono::duration<double, std::milli>(readerLeast[i]).count();
  }
  state.counters["pugixml_ms"] = pugixmlMs;
  state.counters["reader_ms"] = readerMs;
  state.counters["ratio"] = readerMs / pugixmlMs;
}
BENCHMARK(BM_ReaderOverPugixml)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ---- What the walk's answers cost by themselves ----

// The answers the walk gets from the reader for one file that cost more than a look-up: the
// names and children come as spans the reader holds, so what is left is an AStr per attribute
// value and leaf text.
struct WalkAnswers {
  std::vector<std::string> texts;  // attribute values and leaf texts
};

WalkAnswers RecordAnswers(const std::string& path) {
  WalkAnswers answers;
  XMLReader reader;
  reader.OpenFile(Utf8ToAStr(path));
  std::vector<XmlNode> pending{reader.SelectFirstNode(u"MetaDataObject")};
  while (!pending.empty()) {
    const XmlNode node = pending.back();
    pending.pop_back();
    for (AStrView name : reader.ChildNameList(node)) {
      if (name[0] == u'#') continue;
      for (const XmlNode child : reader.ChildrenNamed(node, name)) {
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) answers.texts.push_back(a.value());
        const XmlNode first = child.first_child();
        if (Present(first) && (first.type() == pugi::node_element || Present(first.next_sibling()))) {
          pending.push_back(child);
        } else {
          answers.texts.push_back(AStrToUtf8(reader.GetNodeText(child)));
        }
      }
    }
  }
  return answers;
}

// The least the walk can cost under the reader's interface: pugixml's load_file of the file,
// then only making and freeing the texts the walk receives (an AStr per value and text), with no
// document walked at all. The counter "ratio" is that time over load_file alone.
void BM_AnswersAloneOverPugixml(benchmark::State& state) {
  const DumpFiles& dump = GeneratedDump();
  std::vector<WalkAnswers> answers;
  for (const std::string& path : dump.paths) answers.push_back(RecordAnswers(path));
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::duration> pugixmlLeast(dump.paths.size(), Clock::duration::max());
  std::vector<Clock::duration> answersLeast(dump.paths.size(), Clock::duration::max());
  int64_t units = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < dump.paths.size(); ++i) {
      const Clock::time_point start = Clock::now();
      {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(dump.paths[i].c_str()));
      }
      const Clock::time_point middle = Clock::now();
      for (const std::string& text : answers[i].texts) units += static_cast<int64_t>(Utf8ToAStr(text).size());
      answersLeast[i] = std::min(answersLeast[i], Clock::now() - middle + (middle - start));
      pugixmlLeast[i] = std::min(pugixmlLeast[i], middle - start);
    }
  }
  benchmark::DoNotOptimize(units);
  double pugixmlMs = 0, answersMs = 0;
  for (size_t i = 0; i < dump.paths.size(); ++i) {
    pugixmlMs += std::chrono::duration<double, std::milli>(pugixmlLeast[i]).count();
    answersMs += std::chrono::duration<double, std::milli>(answersLeast[i]).count();
  }
  state.counters["pugixml_ms"] = pugixmlMs;
  state.counters["load_and_answers_ms"] = answersMs;
  state.counters["ratio"] = answersMs / pugixmlMs;
}
BENCHMARK(BM_AnswersAloneOverPugixml)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One attribute value and one text node of the given size: reading both is linear.
void BM_LongTextAndAttribute(benchmark::State& state) {
  const std::string big(static_cast<size_t>(state.range(0)), 'x');
  const std::string xml = "<a v=\"" + big + "\">" + big + "</a>";
  for (auto _ : state) {
    XMLReader reader;
    reader.OpenBytes(xml, u"memory");
    const XmlNode a = reader.SelectFirstNode(u"a");
    benchmark::DoNotOptimize(reader.GetAttribute(a, u"v").size() + reader.GetNodeText(a).size());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(xml.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongTextAndAttribute)->RangeMultiplier(4)->Range(1 << 20, 16 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  return RunBenchmarks(argc, argv);
}
