// Helpers of the tests of the metadata readers: an object tree as the dump loader makes one, the
// properties of a row and the rows of its tables as texts, the message log lines added since a
// mark, and a temporary dump folder with files written by the test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analyser/analyser_test_helpers.h"
#include "analyser/class_rmt.h"
#include "analyser/metadata_object.h"
#include "runtime/message_log.h"
#include "runtime/value_map.h"
#include "support/temp_folder.h"

namespace kovra::testing {

// The message log lines added since the mark, without their time stamps.
inline std::vector<AStr> LogSince(int64_t mark) {
  std::vector<AStr> lines;
  for (int64_t i = mark; i < LogCount(); ++i) {
    const AStr line = LogLine(i);
    const size_t at = line.find(u") - ");
    lines.push_back(at == AStr::npos ? line : line.substr(at + 4));
  }
  return lines;
}

// A class's object tree as the dump loader makes it; the caller frees it with FreeObjectTree.
inline ValueTreeRow* NewObjectTree() {
  return NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties");
}
inline void FreeObjectTree(ClassRMT& analyser, ValueTreeRow* tree) {
  analyser.FreeRowWordArrays(tree);
  DeleteObject1C(tree);
}

// The object a property holds, when it is an object of that kind.
inline void* PropertyObject(const ValueTreeRow* row, AStrView key, int64_t kind) {
  const Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return nullptr;
  for (int64_t i = 0; i < properties->Count(); ++i) {
    if (Type64ToStr(properties->keys->values.items[i]) != key) continue;
    const Type64 value = properties->values->values.items[i];
    if (!IsObjectValue(value)) return nullptr;
    void* object = Type64ToObject(value);
    return KindOfObject(object) == kind ? object : nullptr;
  }
  return nullptr;
}
inline ValueTreeRow* PropertyTable(const ValueTreeRow* row, AStrView key) {
  return static_cast<ValueTreeRow*>(PropertyObject(row, key, KindValueTable));
}

// The row's properties in their order as "key=text", line breaks shown as "|"; a table as
// "key=<table of N rows>".
inline std::vector<AStr> PropertyLines(ClassRMT& analyser, const ValueTreeRow* row) {
  std::vector<AStr> lines;
  const Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return lines;
  for (int64_t i = 0; i < properties->Count(); ++i) {
    const AStr key = Type64ToStr(properties->keys->values.items[i]);
    if (const ValueTreeRow* table = PropertyTable(row, key)) {
      lines.push_back(key + u"=<table of " + IntToAStr(table->RowCount()) + u" rows>");
      continue;
    }
    AStr text = analyser.GetFromPropertyStructureString(row, key);
    for (size_t at = text.find(u"\r\n"); at != AStr::npos; at = text.find(u"\r\n", at)) text.replace(at, 2, u"|");
    lines.push_back(key + u"=" + text);
  }
  return lines;
}

// The text of one property, line breaks shown as "|".
inline AStr PropertyText(ClassRMT& analyser, const ValueTreeRow* row, AStrView key) {
  AStr text = analyser.GetFromPropertyStructureString(row, key);
  for (size_t at = text.find(u"\r\n"); at != AStr::npos; at = text.find(u"\r\n", at)) text.replace(at, 2, u"|");
  return text;
}

// A table as lines: the column names joined by "," first, then each row's cells (CellText, line
// breaks shown as "|", an empty Array as "[]") joined by ",".
inline std::vector<AStr> TableLines(ClassRMT& analyser, const ValueTreeRow* table) {
  std::vector<AStr> lines;
  if (table == nullptr) return lines;
  AStr header;
  for (int64_t c = 0; c < table->ColumnCount(); ++c) {
    if (c > 0) header += u",";
    header += Type64ToStr((*table->Cols)[static_cast<size_t>(c)]->nameKey);
  }
  lines.push_back(header);
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
    AStr line;
    for (int64_t c = 0; c < table->ColumnCount(); ++c) {
      if (c > 0) line += u",";
      const AStr column = Type64ToStr((*table->Cols)[static_cast<size_t>(c)]->nameKey);
      const Array* words = CellArray(row, column);
      AStr cell = words != nullptr && words->values.count == 0 ? AStr(u"[]") : CellText(analyser, row, column);
      for (size_t at = cell.find(u"\r\n"); at != AStr::npos; at = cell.find(u"\r\n", at)) cell.replace(at, 2, u"|");
      line += cell;
    }
    lines.push_back(line);
  }
  return lines;
}

// The child rows of a row as "Type:Name".
inline std::vector<AStr> ChildLines(const ValueTreeRow* row) {
  std::vector<AStr> lines;
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    const ValueTreeRow* child = ChildAt(row, i);
    lines.push_back(child->GetSByName(u"Type") + u":" + child->GetSByName(u"Name"));
  }
  return lines;
}

// The child row of that Name; null when there is none.
inline ValueTreeRow* ChildNamed(const ValueTreeRow* row, AStrView name) {
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    if (ChildAt(row, i)->GetSByName(u"Name") == name) return ChildAt(row, i);
  }
  return nullptr;
}

// The words a row's TextWords cell holds, joined.
inline AStr RowWords(const ClassRMT& analyser, const ValueTreeRow* row) {
  return WordsText(analyser, CellArray(row, u"TextWords"));
}

// The head of a metadata object file of the dump format, and its end.
inline std::string ObjectFileHead() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<MetaDataObject xmlns=\"http://v8.1c.ru/8.3/MDClasses\" xmlns:v8=\"http://v8.1c.ru/8.1/data/core\" "
         "xmlns:xr=\"http://v8.1c.ru/8.3/xcf/readable\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"2.16\">\n";
}
// A whole object file: <kind><Properties>properties</Properties>rest</kind>.
inline std::string ObjectFile(const std::string& kind, const std::string& properties, const std::string& rest = "") {
  return ObjectFileHead() + "<" + kind + "><Properties>" + properties + "</Properties>" + rest + "</" + kind +
         "></MetaDataObject>\n";
}
inline std::string Localised(const std::string& tag, const std::string& text) {
  return "<" + tag + "><v8:item><v8:lang>ru</v8:lang><v8:content>" + text + "</v8:content></v8:item></" + tag + ">";
}


// The properties of a row as PropertyLines, without the attribute table's line.
inline std::vector<AStr> OwnPropertyLines(ClassRMT& analyser, const ValueTreeRow* row) {
  std::vector<AStr> lines;
  for (AStr& line : PropertyLines(analyser, row)) {
    if (!line.starts_with(u"TablePropertiesAttributes=")) lines.push_back(std::move(line));
  }
  return lines;
}

// A fresh analyser, a temporary dump folder, object trees freed at the end, and the message log
// lines written since the test began.
class MetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    ASSERT_TRUE(dump.ok());
    logMark = LogCount();
  }
  void TearDown() override {
    for (ValueTreeRow* tree : trees) FreeObjectTree(*analyser, tree);
  }

  // A new object row of that kind and name in a class tree of its own.
  ValueTreeRow* NewObjectRow(AStrView kind, AStrView name) {
    ValueTreeRow* tree = NewObjectTree();
    trees.push_back(tree);
    return analyser->FindOrAddObjectRow(tree, kind, name, false);
  }
  // Writes the file under the dump folder and reads it into a new object row.
  ValueTreeRow* ReadNew(AStrView kind, const std::string& relative, const std::string& xml, AStrView name = u"Object") {
    dump.Write(relative, xml);
    ValueTreeRow* row = NewObjectRow(kind.empty() ? AStrView(u"Form") : kind, name);
    FactoryXDTOGetFirstNode(*analyser, row, dump.Path(relative), kind);
    return row;
  }
  std::vector<AStr> Log() const { return LogSince(logMark); }
  ValueTreeRow* Attributes(const ValueTreeRow* row) const { return PropertyTable(row, u"TablePropertiesAttributes"); }

  std::unique_ptr<ClassRMT> analyser;
  TempFolder dump;
  std::vector<ValueTreeRow*> trees;
  int64_t logMark = 0;
};

}  // namespace kovra::testing
