// A seeded generator of configuration dumps, shared by the dump loader's tests and its benchmark:
// catalogs and documents with attributes, a form (description, layout and module) and an object
// module, common modules, and enums, registers and constants without modules, in the folder layout
// of a dump. The same shape and seed always give the same files; the summary tells what a loader
// must find in them. Header-only, so that the benchmark needs nothing but the core library.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace kovra::testing {

struct DumpShape {
  int objects = 20;       // metadata objects, in repeating groups of 20 over the classes
  int attributes = 10;    // attributes of each catalog and document
  int formElements = 20;  // fields of each form layout
  int moduleLines = 40;   // about this many lines per module
  uint32_t seed = 1;
};

struct DumpSummary {
  int64_t xmlFiles = 0, xmlBytes = 0;
  int64_t modules = 0, moduleBytes = 0, moduleLines = 0, functions = 0;
  std::map<std::string, int64_t> objectsByClass;  // class name (singular) -> objects
};

namespace dump_generator {

inline const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<MetaDataObject xmlns=\"http://v8.1c.ru/8.3/MDClasses\" xmlns:v8=\"http://v8.1c.ru/8.1/data/core\" "
    "xmlns:xr=\"http://v8.1c.ru/8.3/xcf/readable\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"2.16\">\n";

inline std::string Localised(const std::string& tag, const std::string& text) {
  return "<" + tag + "><v8:item><v8:lang>ru</v8:lang><v8:content>" + text + "</v8:content></v8:item></" + tag + ">\n";
}

inline std::string Uuid(uint64_t n) {
  char text[48];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llx", static_cast<unsigned long long>(n));
  return text;
}

// The folder, the kind element and the object module of each place in a group of 20.
struct ClassOf {
  const char* folder;
  const char* kind;
  const char* module;  // "" when the class has none
};
inline ClassOf ClassAt(int index) {
  const int place = index % 20;
  if (place < 4) return {"Catalogs", "Catalog", "ObjectModule"};
  if (place < 7) return {"Documents", "Document", "ObjectModule"};
  if (place < 9) return {"CommonModules", "CommonModule", "Module"};
  if (place < 13) return {"Enums", "Enum", ""};
  if (place < 17) return {"InformationRegisters", "InformationRegister", ""};
  return {"Constants", "Constant", ""};
}

inline std::string ObjectXml(const ClassOf& cls, const std::string& name, int index, int attributes, bool form) {
  std::string xml = kHead;
  xml += std::string("<") + cls.kind + " uuid=\"" + Uuid(uint64_t(index) << 16) + "\"><Properties><Name>" + name +
         "</Name>" + Localised("Synonym", "Объект номер " + std::to_string(index)) +
         "<Comment/><UseStandardCommands>true</UseStandardCommands></Properties>\n<ChildObjects>\n";
  const bool withAttributes = std::string(cls.kind) == "Catalog" || std::string(cls.kind) == "Document";
  for (int a = 0; withAttributes && a < attributes; ++a) {
    const std::string n = std::to_string(a);
    xml += "<Attribute uuid=\"" + Uuid((uint64_t(index) << 16) + 1 + a) + "\"><Properties><Name>Реквизит" + n +
           "</Name>" + Localised("Synonym", "Реквизит номер " + n) + "<Comment>комментарий " + n + "</Comment>";
    if (a % 2 == 0) {
      xml += "<Type><v8:Type>xs:string</v8:Type><v8:StringQualifiers><v8:Length>50</v8:Length>"
             "<v8:AllowedLength>Variable</v8:AllowedLength></v8:StringQualifiers></Type>";
    } else {
      xml += "<Type><v8:Type>xs:decimal</v8:Type><v8:NumberQualifiers><v8:Digits>15</v8:Digits>"
             "<v8:FractionDigits>2</v8:FractionDigits><v8:AllowedSign>Any</v8:AllowedSign></v8:NumberQualifiers></Type>";
    }
    xml += "<FillChecking>DontCheck</FillChecking><Indexing>DontIndex</Indexing></Properties></Attribute>\n";
  }
  if (form) xml += "<Form>ItemForm</Form>\n";
  return xml + "</ChildObjects></" + cls.kind + "></MetaDataObject>\n";
}

inline std::string FormDescription() {
  return std::string(kHead) + "<Form uuid=\"" + Uuid(1) + "\"><Properties><Name>ItemForm</Name>" +
         Localised("Synonym", "Форма элемента") + "<Comment/><FormType>Managed</FormType></Properties></Form>\n"
         "</MetaDataObject>\n";
}

inline std::string FormLayout(int elements) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Form xmlns=\"http://v8.1c.ru/8.3/xcf/logform\" "
      "xmlns:v8=\"http://v8.1c.ru/8.1/data/core\" version=\"2.16\">\n" +
      Localised("Title", "Форма") + "<Events><Event name=\"OnOpen\">OnOpen</Event></Events>\n<ChildItems>\n";
  for (int e = 0; e < elements; ++e) {
    const std::string name = "Поле" + std::to_string(e);
    xml += "<InputField name=\"" + name + "\" id=\"" + std::to_string(e + 1) + "\"><DataPath>Объект." + name +
           "</DataPath><Events><Event name=\"OnChange\">" + name + "OnChange</Event></Events></InputField>\n";
  }
  return xml + "</ChildItems>\n</Form>\n";
}

// A module of routines of random lengths until about `lines` lines; counts its lines and routines.
inline std::string Module(std::mt19937& random, int lines, int64_t& lineCount, int64_t& routines) {
  std::string text = "\xEF\xBB\xBF";
  int64_t made = 0;
  for (int r = 0; made < lines; ++r) {
    const bool function = random() % 2 == 0;
    const std::string n = std::to_string(r);
    text += std::string(function ? "Function Расчет" : "Procedure Обработка") + n + "(Параметр, Значение = 0) Export\r\n";
    const int body = 3 + static_cast<int>(random() % 12);
    for (int b = 0; b < body; ++b) {
      switch (random() % 4) {
        case 0: text += "\t// Пересчет суммы документа по строке " + std::to_string(b) + " табличной части\r\n"; break;
        case 1: text += "\tСумма = Сумма + Параметр * " + std::to_string(random() % 1000) + ";\r\n"; break;
        case 2: text += "\tТекст = \"Строка с текстом " + std::to_string(random() % 100) + "\";\r\n"; break;
        default: text += "\tIf Значение > 0 Then Значение = Значение - 1; EndIf;\r\n"; break;
      }
    }
    text += function ? "\tReturn Сумма;\r\nEndFunction\r\n\r\n" : "EndProcedure\r\n\r\n";
    made += body + (function ? 4 : 3);
    ++routines;
  }
  lineCount += made;
  return text;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace dump_generator

// Writes the dump into the folder (made when missing) and tells what it holds.
inline DumpSummary WriteGeneratedDump(const std::string& folder, const DumpShape& shape) {
  using namespace dump_generator;
  std::mt19937 random(shape.seed);
  DumpSummary summary;
  const std::filesystem::path root(folder);
  auto xml = [&](const std::filesystem::path& path, const std::string& text) {
    WriteFile(path, text);
    ++summary.xmlFiles;
    summary.xmlBytes += static_cast<int64_t>(text.size());
  };
  auto module = [&](const std::filesystem::path& path) {
    const std::string text = Module(random, shape.moduleLines, summary.moduleLines, summary.functions);
    WriteFile(path, text);
    ++summary.modules;
    summary.moduleBytes += static_cast<int64_t>(text.size());
  };
  for (int i = 0; i < shape.objects; ++i) {
    const ClassOf cls = ClassAt(i);
    const std::string name = std::string(cls.kind) + "Объект" + std::to_string(i);
    const bool form = std::string(cls.kind) == "Catalog" || std::string(cls.kind) == "Document";
    const std::filesystem::path objectFolder = root / cls.folder / name;
    xml(root / cls.folder / (name + ".xml"), ObjectXml(cls, name, i, shape.attributes, form));
    ++summary.objectsByClass[cls.kind];
    if (*cls.module != '\0') module(objectFolder / "Ext" / (std::string(cls.module) + ".bsl"));
    if (form) {
      xml(objectFolder / "Forms" / "ItemForm.xml", FormDescription());
      xml(objectFolder / "Forms" / "ItemForm" / "Ext" / "Form.xml", FormLayout(shape.formElements));
      module(objectFolder / "Forms" / "ItemForm" / "Ext" / "Form" / "Module.bsl");
    }
  }
  return summary;
}

}  // namespace kovra::testing
