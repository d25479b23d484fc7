// FactoryXDTOGetFirstNode over generated dump files: a catalog of N attributes (names, Russian
// synonyms, comments, type descriptions), a form layout of N elements in groups three levels deep
// with data paths and event handlers, and an enum of N values. Each run reads the file into a
// fresh object row, as the dump loader reads a changed object; throughput counts the file's bytes.
// N runs from 1 000 to 10 000 so that the complexity fit shows linear time.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/metadata_object.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"

using namespace kovra;

namespace {

// Leaves MetaDataObject open, so each text that starts with it has to end with the closing tag. It
// also declares the v8 prefix that Localised and the type descriptions rely on; the form has a
// root of its own and declares v8 there.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<MetaDataObject xmlns=\"http://v8.1c.ru/8.3/MDClasses\" xmlns:v8=\"http://v8.1c.ru/8.1/data/core\" "
    "xmlns:xr=\"http://v8.1c.ru/8.3/xcf/readable\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"2.16\">\n";

// Wraps the text as a single item in the language "ru". The text goes in as it stands, without XML
// escaping, so callers must not pass "<" or "&". Elements using it need the v8 prefix declared
// above them.
std::string Localised(const std::string& tag, const std::string& text) {
  return "<" + tag + "><v8:item><v8:lang>ru</v8:lang><v8:content>" + text + "</v8:content></v8:item></" + tag + ">\n";
}

// Builds the whole document in memory: the catalog's own properties once, then one Attribute
// element per count, so the size grows in step with the attributes.
std::string Catalog(int attributes) {
  std::string xml = kHead;
  xml += "<Catalog uuid=\"00000000-0000-4000-8000-000000000001\"><Properties><Name>Goods</Name>" +
         Localised("Synonym", "Товары") +
         "<Hierarchical>true</Hierarchical><CodeLength>9</CodeLength><DescriptionLength>100</DescriptionLength>"
         "<CodeType>String</CodeType><DefaultPresentation>AsDescription</DefaultPresentation>"
         "</Properties>\n<ChildObjects>\n";
  for (int i = 0; i < attributes; ++i) {
    const std::string n = std::to_string(i);
    // The last uuid group needs 12 digits: a leading 1, zeros, then the number. For i = 42 that is
    // nine zeros between "1" and "42", giving 100000000042. The leading 1 keeps attribute ids
    // apart from the catalog's own id.
    xml += "<Attribute uuid=\"00000000-0000-4000-8000-1" + std::string(11 - n.size(), '0') + n + "\"><Properties>";
    xml += "<Name>Реквизит" + n + "</Name>" + Localised("Synonym", "Реквизит номер " + n);
    xml += "<Comment>комментарий к реквизиту " + n + "</Comment>";
    // Even attributes are strings of length 50, odd ones decimals of 15 digits with 2 after the
    // point, so both kinds of qualifiers are read in nearly equal shares.
    if (i % 2 == 0) {
      xml += "<Type><v8:Type>xs:string</v8:Type><v8:StringQualifiers><v8:Length>50</v8:Length>"
             "<v8:AllowedLength>Variable</v8:AllowedLength></v8:StringQualifiers></Type>";
    } else {
      xml += "<Type><v8:Type>xs:decimal</v8:Type><v8:NumberQualifiers><v8:Digits>15</v8:Digits>"
             "<v8:FractionDigits>2</v8:FractionDigits><v8:AllowedSign>Any</v8:AllowedSign></v8:NumberQualifiers></Type>";
    }
    xml += "<PasswordMode>false</PasswordMode><Format/><FillChecking>DontCheck</FillChecking>"
           "<Indexing>DontIndex</Indexing><Use>ForItem</Use></Properties></Attribute>\n";
  }
  return xml + "</ChildObjects></Catalog></MetaDataObject>\n";
}

// Groups of nine fields, each group holding three sub-groups of three fields.
std::string Form(int elements) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Form xmlns=\"http://v8.1c.ru/8.3/xcf/logform\" "
      "xmlns:v8=\"http://v8.1c.ru/8.1/data/core\" version=\"2.16\">\n" +
      Localised("Title", "Форма") + "<Events><Event name=\"OnOpen\">OnOpen</Event></Events>\n<ChildItems>\n";
  // Counts groups, sub-groups and fields alike, and serves as the next id. A full group takes 1 +
  // 3 * (1 + 3) = 13 elements, so 1000 elements make 76 full groups (988) and a last one of 12,
  // whose third sub-group has only two fields.
  int made = 0;
  for (int g = 0; made < elements; ++g) {
    const std::string group = "Группа" + std::to_string(g);
    xml += "<UsualGroup name=\"" + group + "\" id=\"" + std::to_string(made++) + "\"><ChildItems>\n";
    for (int s = 0; s < 3 && made < elements; ++s) {
      xml += "<UsualGroup name=\"" + group + "_" + std::to_string(s) + "\" id=\"" + std::to_string(made++) +
             "\"><ChildItems>\n";
      for (int f = 0; f < 3 && made < elements; ++f) {
        // Taken before the counter moves on, so a field's name and id carry the same number: the
        // first field, after its group 0 and sub-group 1, is number 2.
        const std::string name = "Поле" + std::to_string(made);
        xml += "<InputField name=\"" + name + "\" id=\"" + std::to_string(made++) + "\"><DataPath>Объект." + name +
               "</DataPath><ContextMenu name=\"" + name + "КонтекстноеМеню\" id=\"-1\"/><Events><Event "
               "name=\"OnChange\">" + name + "ПриИзменении</Event></Events></InputField>\n";
      }
      // Written even when the count runs out inside the sub-group, so the XML stays well formed
      // for any number of elements.
      xml += "</ChildItems></UsualGroup>\n";
    }
    xml += "</ChildItems></UsualGroup>\n";
  }
  return xml + "</ChildItems>\n</Form>\n";
}

std::string Enum(int values) {
  std::string xml = kHead;
  xml += "<Enum uuid=\"00000000-0000-4000-8000-000000000002\"><Properties><Name>Units</Name>" +
         Localised("Synonym", "Единицы") + "<QuickChoice>true</QuickChoice></Properties>\n<ChildObjects>\n";
  for (int i = 0; i < values; ++i) {
    const std::string n = std::to_string(i);
    // Same 12-digit layout as the catalog's attributes, with a leading 2.
    xml += "<EnumValue uuid=\"00000000-0000-4000-8000-2" + std::string(11 - n.size(), '0') + n +
           "\"><Properties><Name>Значение" + n + "</Name>" + Localised("Synonym", "Значение перечисления " + n) +
           "<Comment/></Properties></EnumValue>\n";
  }
  return xml + "</ChildObjects></Enum></MetaDataObject>\n";
}

// Writes the text to a file in a folder of its own under /tmp; the folder goes with the object.
struct GeneratedFile {
  std::string folder;
  AStr path;
  size_t bytes = 0;
  GeneratedFile(const std::string& name, const std::string& text) {
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kovra-bench-XXXXXX";
    folder = mkdtemp(pattern);
    const std::string file = folder + "/" + name;
    // The temporary stream is closed at the end of this statement, so the text is flushed before a
    // reader opens the file. Binary mode keeps the file's length equal to the text's.
    std::ofstream(file, std::ios::binary) << text;
    path = Utf8ToAStr(file);
    bytes = text.size();
  }
  // A copy would remove the same folder a second time, so pass the object by reference.
  ~GeneratedFile() { DeletePath(Utf8ToAStr(folder), u"", false); }
};

// Shared body of the three benchmarks. One analyser lives through all the reads, so its dictionary
// stays filled, while the object tree is made anew for each read. An empty nodeType stands for a
// form.
void ReadFile(benchmark::State& state, const GeneratedFile& file, AStrView nodeType) {
  auto analyser = std::make_unique<ClassRMT>();
  InitAnalyser(*analyser, 0);
  if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
  const AStr tableColumns = u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";
  // The timed unit: building the tree, reading the file by its path and releasing everything
  // again. The word arrays are freed through the tree, so that has to come before the tree is
  // deleted.
  auto readOnce = [&] {
    ValueTreeRow* tree = NewValueTree(tableColumns);
    // The row needs a type even for a form, hence "Form" here, while the reader below still
    // receives the empty nodeType.
    ValueTreeRow* row = analyser->FindOrAddObjectRow(tree, nodeType.empty() ? u"Form" : nodeType, u"Object", false);
    FactoryXDTOGetFirstNode(*analyser, row, file.path, nodeType);
    analyser->FreeRowWordArrays(tree);
    DeleteObject1C(tree);
  };
  // The first read puts the names into the dictionary; the runs measure reading a changed file.
  readOnce();
  for (auto _ : state) readOnce();
  state.SetBytesProcessed(static_cast<int64_t>(file.bytes) * state.iterations());
  // The fit runs over the number of elements, not bytes; Complexity on the registrations needs
  // this value.
  state.SetComplexityN(state.range(0));
  state.counters["file_MB"] = static_cast<double>(file.bytes) / (1 << 20);
}

void BM_CatalogAttributes(benchmark::State& state) {
  // Generated and written before the timed loop starts, and removed only after ReadFile returns,
  // so neither counts in the measured time.
  const GeneratedFile file("Goods.xml", Catalog(static_cast<int>(state.range(0))));
  ReadFile(state, file, u"Catalog");
}
BENCHMARK(BM_CatalogAttributes)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_FormElements(benchmark::State& state) {
  const GeneratedFile file("Form.xml", Form(static_cast<int>(state.range(0))));
  ReadFile(state, file, u"");
}
BENCHMARK(BM_FormElements)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_EnumValues(benchmark::State& state) {
  const GeneratedFile file("Units.xml", Enum(static_cast<int>(state.range(0))));
  ReadFile(state, file, u"Enum");
}
BENCHMARK(BM_EnumValues)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

// No preparation function is passed, since each benchmark makes its own file and analyser.
int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
