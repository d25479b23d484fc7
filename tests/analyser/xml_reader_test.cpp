// XMLReader: the prefix rule, child lookups by name and position, texts, attributes, the start
// node, files that do not load, and documents too deep for any recursive walk.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "analyser/xml_reader.h"
#include "runtime/array_strings.h"
#include "runtime/message_log.h"
#include "runtime/value_array.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

// One small object file of a dump, holding every case of the name rules.
const char kObjectFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<MetaDataObject xmlns="http://v8.example/mdclasses" xmlns:v8="http://v8.example/core"
    xmlns:cfg="http://v8.example/cfg" xmlns:a="http://v8.example/a" xmlns:аб="http://v8.example/ab"
    xmlns:абв="http://v8.example/abv" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" version="2.17">
  <Catalog uuid="1a2b-3c">
    <Properties>
      <Name>Товары</Name>
      <Synonym>
        <v8:item><v8:lang>en</v8:lang><v8:content>Goods</v8:content></v8:item>
        <v8:item><v8:lang>ru</v8:lang><v8:content>Товары и услуги</v8:content></v8:item>
      </Synonym>
      <RuFirst>
        <v8:item><v8:lang>ru</v8:lang><v8:content>Первый</v8:content></v8:item>
        <v8:item><v8:lang>en</v8:lang><v8:content>First</v8:content></v8:item>
      </RuFirst>
      <EnOnly><v8:item><v8:lang>en</v8:lang><v8:content>Only</v8:content></v8:item></EnOnly>
      <Comment/>
      <Mixed>a &amp; <![CDATA[<b>]]> c<i>d<j>e</j></i>f</Mixed>
      <Value xsi:type="xs:string" kind="plain">v</Value>
    </Properties>
    <ChildObjects>
      <Attribute uuid="a1"><Properties><Name>Цена</Name></Properties></Attribute>
      <Form>ФормаЭлемента</Form>
      <Attribute uuid="a2"><Properties><Name>Количество</Name></Properties></Attribute>
    </ChildObjects>
    <Names>
      <v8:item>1</v8:item>
      <cfg:Item>2</cfg:Item>
      <a:b>3</a:b>
      <аб:Имя>4</аб:Имя>
      <абв:Имя>5</абв:Имя>
      <item>6</item>
      <Item>7</Item>
    </Names>
  </Catalog>
</MetaDataObject>
)";

// The text of the last line of the message log after its stamp.
AStr LastLogText() {
  const AStr line = LogLine(LogCount() - 1);
  const size_t at = line.find(u") - ");
  return at == AStr::npos ? line : line.substr(at + 4);
}

class XmlReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    folder.Write("Catalogs/Goods.xml", kObjectFile);
    ASSERT_TRUE(reader.OpenFile(folder.Path("Catalogs/Goods.xml")));
    catalog = reader.GetRootNode(u"Catalog");
    ASSERT_TRUE(catalog);
  }

  std::vector<AStr> Names(XmlNode node) {
    ArrayStrings* names = reader.GetChildNames(node);
    std::vector<AStr> out(names->lines.begin(), names->lines.end());
    FreeArrayStrings(names);
    return out;
  }
  std::vector<int64_t> Indexes(XmlNode node, AStrView name) {
    Array* positions = reader.GetChildIndexes(node, name);
    std::vector<int64_t> out;
    for (int64_t i = 0; i < positions->values.count; ++i) out.push_back(positions->values.GetL(i));
    FreeArray(positions);
    return out;
  }

  TempFolder folder;
  XMLReader reader;
  XmlNode catalog;
};

}  // namespace

TEST_F(XmlReaderTest, TwoLetterPrefixesAreDroppedCountingCharacters) {
  const XmlNode names = reader.GetChildNode(catalog, u"Names");
  struct Case {
    AStrView wanted;
    AStrView text;  // "" when no child matches
  } cases[] = {
      {u"item", u"1"},        // v8:item loses its prefix and comes first
      {u"v8:item", u""},      // ... so its full name matches nothing
      {u"Item", u"7"},        // cfg:Item keeps its three-letter prefix; exact case
      {u"cfg:Item", u"2"},
      {u"a:b", u"3"},         // three characters: compared in full
      {u"b", u""},
      {u"Имя", u"4"},         // a two-letter Cyrillic prefix is two characters, not four bytes
      {u"абв:Имя", u"5"},
      {u"ITEM", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader.GetChildText(names, c.wanted), c.text) << AStrToUtf8(c.wanted);
    EXPECT_EQ(bool(reader.GetChildNode(names, c.wanted)), !c.text.empty()) << AStrToUtf8(c.wanted);
  }
}

TEST_F(XmlReaderTest, ChildNamesOncePerNameIgnoringCase) {
  const XmlNode children = reader.GetChildNode(catalog, u"ChildObjects");
  EXPECT_EQ(Names(children), (std::vector<AStr>{u"Attribute", u"Form"}));
  // item, cfg:Item, Имя twice, item and Item: the first form of each name once
  EXPECT_EQ(Names(reader.GetChildNode(catalog, u"Names")),
            (std::vector<AStr>{u"item", u"cfg:Item", u"a:b", u"Имя", u"абв:Имя"}));
  // A leaf's child is its text node, named as the DOM names it.
  EXPECT_EQ(Names(reader.GetChildNode(children, u"Form")), (std::vector<AStr>{u"#text"}));
  EXPECT_TRUE(Names(XmlNode()).empty());
}

TEST_F(XmlReaderTest, ChildrenByPositions) {
  const XmlNode children = reader.GetChildNode(catalog, u"ChildObjects");
  EXPECT_EQ(Indexes(children, u"Attribute"), (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(Indexes(children, u"Form"), (std::vector<int64_t>{1}));
  EXPECT_EQ(Indexes(reader.GetChildNode(catalog, u"Names"), u"item"), (std::vector<int64_t>{0, 5}));

  Array* positions = reader.GetChildIndexes(children, u"Attribute");
  std::vector<AStr> uuids;
  for (int64_t i = 0; i < positions->values.count; ++i) {
    const XmlNode attribute = reader.GetChildByIndex(children, positions, i);
    uuids.push_back(reader.GetAttribute(attribute, u"uuid") + u"=" +
                    reader.GetChildText(reader.GetChildNode(attribute, u"Properties"), u"Name"));
  }
  EXPECT_EQ(uuids, (std::vector<AStr>{u"a1=Цена", u"a2=Количество"}));
  // Backwards after forwards, and an index outside the positions raises the runtime's error.
  EXPECT_EQ(reader.GetAttribute(reader.GetChildByIndex(children, positions, 0), u"uuid"), u"a1");
  EXPECT_NE(ErrorOf([&] { reader.GetChildByIndex(children, positions, 2); }).find(u"TInts64::GetL"), AStr::npos);
  FreeArray(positions);

  // No match gives an empty Array, not none; a position past the children gives none.
  Array* none = reader.GetChildIndexes(children, u"Template");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->values.count, 0);
  none->values.Add(3);
  none->values.Add(1);
  EXPECT_FALSE(reader.GetChildByIndex(children, none, 0));
  EXPECT_EQ(reader.GetNodeText(reader.GetChildByIndex(children, none, 1)), u"ФормаЭлемента");
  FreeArray(none);
}

// The name lists and children the readers walk with: the same answers as GetChildNames and the
// positions, held by the reader until the document closes, whatever else is asked meanwhile.
TEST_F(XmlReaderTest, NameListsAndChildrenNamedStayWhileOpen) {
  const XmlNode children = reader.GetChildNode(catalog, u"ChildObjects");
  const XmlNode names = reader.GetChildNode(catalog, u"Names");
  const std::span<const AStrView> childKinds = reader.ChildNameList(children);
  const std::span<const AStrView> nameKinds = reader.ChildNameList(names);
  const std::span<const XmlNode> attributes = reader.ChildrenNamed(children, u"Attribute");

  // Every node of the document asked about in between.
  std::vector<XmlNode> pending{reader.SelectFirstNode(u"MetaDataObject")};
  while (!pending.empty()) {
    const XmlNode node = pending.back();
    pending.pop_back();
    for (AStrView name : reader.ChildNameList(node)) {
      for (XmlNode child : reader.ChildrenNamed(node, name)) pending.push_back(child);
    }
  }

  EXPECT_EQ(std::vector<AStr>(childKinds.begin(), childKinds.end()), Names(children));
  EXPECT_EQ(std::vector<AStr>(nameKinds.begin(), nameKinds.end()), Names(names));
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(reader.GetAttribute(attributes[0], u"uuid"), u"a1");
  EXPECT_EQ(reader.GetAttribute(attributes[1], u"uuid"), u"a2");
  // A node asked about again is not listed again.
  EXPECT_EQ(reader.ChildNameList(children).data(), childKinds.data());

  struct Case {
    XmlNode node;
    AStrView name;
    std::vector<int64_t> positions;  // of the children expected, as GetChildIndexes gives them
  } cases[] = {
      {children, u"Form", {1}},
      {children, u"Template", {}},
      {names, u"item", {0, 5}},  // v8:item and item; Item is another spelling
      {names, u"Item", {6}},
      {names, u"ITEM", {}},
      {names, u"Имя", {3}},
      {XmlNode(), u"item", {}},
  };
  for (const Case& c : cases) {
    std::vector<XmlNode> expected;
    for (int64_t position : c.positions) {
      XmlNode child = c.node.first_child();
      for (int64_t k = 0; k < position; ++k) child = child.next_sibling();
      expected.push_back(child);
    }
    const std::span<const XmlNode> got = reader.ChildrenNamed(c.node, c.name);
    EXPECT_EQ(std::vector<XmlNode>(got.begin(), got.end()), expected) << AStrToUtf8(c.name);
    EXPECT_EQ(Indexes(c.node, c.name), c.positions) << AStrToUtf8(c.name);
  }
  // A name listed for one node finds the children of that spelling under another.
  const XmlNode synonym = reader.GetChildNode(reader.GetChildNode(catalog, u"Properties"), u"Synonym");
  EXPECT_EQ(reader.ChildrenNamed(synonym, nameKinds[0]).size(), 2u);
}

// A name that is not well-formed UTF-8 is listed with U+FFFD and, like a name asked for by text,
// finds nothing: no text names it exactly.
TEST(XmlReaderFiles, MalformedNamesAreListedButNotFound) {
  XMLReader reader;
  ASSERT_TRUE(reader.OpenBytes("<root><a\xC3>1</a\xC3><b>2</b></root>", u"memory"));
  const XmlNode root = reader.SelectFirstNode(u"root");
  const std::span<const AStrView> names = reader.ChildNameList(root);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], u"a\uFFFD");
  EXPECT_TRUE(reader.ChildrenNamed(root, names[0]).empty());
  Array* positions = reader.GetChildIndexes(root, names[0]);
  EXPECT_EQ(positions->values.count, 0);
  FreeArray(positions);
  EXPECT_EQ(reader.ChildrenNamed(root, names[1]).size(), 1u);
}

TEST_F(XmlReaderTest, TextsAttributesAndLocalisedTexts) {
  const XmlNode properties = reader.GetChildNode(catalog, u"Properties");
  // Indentation is no text; CDATA, entities and nested elements join in document order.
  EXPECT_EQ(reader.GetChildText(properties, u"Synonym"), u"enGoodsruТовары и услуги");
  EXPECT_EQ(reader.GetChildText(properties, u"Mixed"), u"a & <b> cdef");
  EXPECT_EQ(reader.GetChildText(properties, u"Comment"), u"");
  EXPECT_EQ(reader.GetTextRu(reader.GetChildNode(properties, u"Synonym")), u"Товары и услуги");
  EXPECT_EQ(reader.GetTextRu(reader.GetChildNode(properties, u"RuFirst")), u"Первый");
  EXPECT_EQ(reader.GetTextRu(reader.GetChildNode(properties, u"EnOnly")), u"");

  const XmlNode value = reader.GetChildNode(properties, u"Value");
  EXPECT_EQ(reader.GetAttribute(value, u"xsi:type"), u"xs:string");
  EXPECT_EQ(reader.GetAttribute(value, u"type"), u"");  // attributes keep their prefixes
  EXPECT_EQ(reader.GetAttribute(value, u"kind"), u"plain");
  EXPECT_EQ(reader.GetAttribute(catalog, u"uuid"), u"1a2b-3c");

  // Every operation on none gives none or "".
  EXPECT_FALSE(reader.GetChildNode(XmlNode(), u"Name"));
  EXPECT_EQ(reader.GetChildText(XmlNode(), u"Name"), u"");
  EXPECT_EQ(reader.GetNodeText(XmlNode()), u"");
  EXPECT_EQ(reader.GetAttribute(XmlNode(), u"uuid"), u"");
  EXPECT_EQ(reader.GetTextRu(XmlNode()), u"");
}

TEST_F(XmlReaderTest, StartNodesAndQueries) {
  EXPECT_FALSE(reader.GetRootNode(u"Document"));
  EXPECT_FALSE(reader.GetRootNode(u"Rights"));
  EXPECT_FALSE(reader.GetRootNode(u""));
  EXPECT_EQ(reader.GetNodeText(reader.SelectFirstNode(u"MetaDataObject/Catalog/Properties/Name")), u"Товары");
  EXPECT_FALSE(reader.SelectFirstNode(u"MetaDataObject/Document"));

  // A query pugixml cannot parse is logged and gives none.
  const int64_t before = LogCount();
  EXPECT_FALSE(reader.SelectFirstNode(u"MetaDataObject/[["));
  EXPECT_EQ(LogCount(), before + 1);

  folder.Write("Rights.xml", "<Rights><setForNewObjects>false</setForNewObjects></Rights>");
  folder.Write("Form.xml", "<Form><Events/></Form>");
  XMLReader rights;
  ASSERT_TRUE(rights.OpenFile(folder.Path("Rights.xml")));
  EXPECT_EQ(rights.GetChildText(rights.GetRootNode(u"Rights"), u"setForNewObjects"), u"false");
  XMLReader form;
  ASSERT_TRUE(form.OpenFile(folder.Path("Form.xml")));
  EXPECT_TRUE(form.GetChildNode(form.GetRootNode(u""), u"Events"));

  reader.Close();
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.GetRootNode(u"Catalog"));
}

TEST(XmlReaderFiles, FilesThatDoNotLoadLeaveAnEmptyDocument) {
  TempFolder folder;
  folder.Write("broken.xml", "<MetaDataObject><Catalog><Properties></Catalog></MetaDataObject>");
  folder.Write("empty.xml", "");
  folder.MakeFolder("folder.xml");
  for (const char* name : {"missing.xml", "broken.xml", "empty.xml", "folder.xml"}) {
    XMLReader reader;
    const AStr path = folder.Path(name);
    EXPECT_FALSE(reader.OpenFile(path)) << name;
    EXPECT_EQ(LastLogText(), u"Error in XMLReader::OpenFile - " + path) << name;
    // The part parsed before the error is not kept.
    EXPECT_TRUE(reader.IsOpen()) << name;
    EXPECT_FALSE(reader.SelectFirstNode(u"MetaDataObject")) << name;
    EXPECT_FALSE(reader.GetRootNode(u"Catalog")) << name;
  }
}

TEST(XmlReaderFiles, DeepDocumentsAndLongTexts) {
  const int depth = 100000;
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<d>";
  xml += "deep";
  for (int i = 0; i < depth; ++i) xml += "</d>";
  TempFolder folder;
  folder.Write("deep.xml", xml);
  {
    XMLReader reader;
    ASSERT_TRUE(reader.OpenFile(folder.Path("deep.xml")));
    XmlNode node = reader.SelectFirstNode(u"d");
    EXPECT_EQ(reader.GetNodeText(node), u"deep");
    int levels = 1;
    while (XmlNode child = reader.GetChildNode(node, u"d")) {
      node = child;
      ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(reader.GetNodeText(node), u"deep");
  }  // the document is freed here, under the sanitizers

  const std::string big(16 << 20, 'x');
  XMLReader reader;
  ASSERT_TRUE(reader.OpenBytes("<a v=\"" + big + "\">" + big + "</a>", u"memory"));
  const XmlNode a = reader.SelectFirstNode(u"a");
  EXPECT_EQ(reader.GetAttribute(a, u"v").size(), big.size());
  EXPECT_EQ(reader.GetNodeText(a).size(), big.size());
}

// Nodes with many different names (past the few compared one by one) asked about in turns, more
// nodes than the reader keeps groups of, and a second document in the same reader.
TEST(XmlReaderFiles, ManyNamesAcrossNodesAndDocuments) {
  const int nodes = 7, names = 40;
  std::string xml = "<root>";
  std::vector<std::vector<std::string>> children(nodes);
  for (int n = 0; n < nodes; ++n) {
    xml += "<n" + std::to_string(n) + ">";
    for (int i = 0; i < 3 * names; ++i) {
      // names repeat out of order; every fifth is spelt with a capital and a prefix "v8:"
      std::string name = "name" + std::to_string((i * 7 + n) % names);
      if (i % 5 == 0) name = "v8:N" + name.substr(1);
      children[n].push_back(name);
      xml += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
    }
    xml += "</n" + std::to_string(n) + ">";
  }
  xml += "</root>";

  XMLReader reader;
  ASSERT_TRUE(reader.OpenBytes(xml, u"memory"));
  const XmlNode root = reader.SelectFirstNode(u"root");
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < names; k += 3) {
      for (int n = 0; n < nodes; ++n) {
        const XmlNode node = reader.GetChildNode(root, u"n" + IntToAStr(n));
        for (const std::string prefix : {"name", "Name"}) {
          const std::string wanted = prefix + std::to_string(k);
          std::vector<int64_t> expected;
          for (size_t i = 0; i < children[n].size(); ++i) {
            const std::string& raw = children[n][i];
            if ((raw.rfind("v8:", 0) == 0 ? raw.substr(3) : raw) == wanted) expected.push_back(int64_t(i));
          }
          Array* positions = reader.GetChildIndexes(node, Utf8ToAStr(wanted));
          std::vector<int64_t> got;
          for (int64_t i = 0; i < positions->values.count; ++i) {
            got.push_back(positions->values.GetL(i));
            EXPECT_EQ(reader.GetNodeText(reader.GetChildByIndex(node, positions, i)), IntToAStr(got.back()));
          }
          FreeArray(positions);
          EXPECT_EQ(got, expected) << n << " " << wanted;
        }
      }
    }
  }
  // name0 .. name39 once each, whatever the case of their first spelling.
  ArrayStrings* listed = reader.GetChildNames(reader.GetChildNode(root, u"n3"));
  EXPECT_EQ(listed->Count(), names);
  FreeArrayStrings(listed);

  ASSERT_TRUE(reader.OpenBytes("<root><n0><other/><name1>x</name1></n0></root>", u"memory"));
  const XmlNode n0 = reader.GetChildNode(reader.SelectFirstNode(u"root"), u"n0");
  Array* positions = reader.GetChildIndexes(n0, u"name1");
  ASSERT_EQ(positions->values.count, 1);
  EXPECT_EQ(positions->values.GetL(0), 1);
  FreeArray(positions);
}

// Readers made one after another take over what the one before kept (its tables and the texts
// of names), readers alive at once and readers on other threads each have their own, and a
// document with more names than are kept past it leaves the next one read correctly.
TEST(XmlReaderFiles, ReadersOneAfterAnotherAtOnceAndOnThreads) {
  // The children's names of <r> in order, each listed once ignoring case, the first form kept.
  const auto listed = [](const std::string& xml) {
    XMLReader reader;
    EXPECT_TRUE(reader.OpenBytes(xml, u"memory"));
    const XmlNode root = reader.SelectFirstNode(u"r");
    std::vector<AStr> names;
    for (AStrView name : reader.ChildNameList(root)) {
      names.emplace_back(name);
      EXPECT_EQ(reader.ChildrenNamed(root, name).size(), 1u) << AStrToUtf8(name);
    }
    return names;
  };
  std::string many = "<r>";
  for (int i = 0; i < 17000; ++i) many += "<m" + std::to_string(i) + "/>";
  many += "</r>";
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(listed("<r><Ab/><v8:cD/><ab/></r>"), (std::vector<AStr>{u"Ab", u"cD"}));
    EXPECT_EQ(listed("<r><ab/><Ab/><x:cd/><Имя/></r>"), (std::vector<AStr>{u"ab", u"x:cd", u"Имя"}));
    EXPECT_EQ(listed(many).size(), 17000u);
  }

  XMLReader first;
  ASSERT_TRUE(first.OpenBytes("<r><a>1</a></r>", u"memory"));
  const XmlNode a = first.GetChildNode(first.SelectFirstNode(u"r"), u"a");
  std::vector<AStr> fromThread;
  std::thread other([&] { fromThread = listed("<r><b/><a/></r>"); });
  {
    XMLReader second;  // while the first stays open
    ASSERT_TRUE(second.OpenBytes("<r><a>2</a><c/></r>", u"memory"));
    EXPECT_EQ(second.ChildNameList(second.SelectFirstNode(u"r")).size(), 2u);
  }
  other.join();
  EXPECT_EQ(fromThread, (std::vector<AStr>{u"b", u"a"}));
  EXPECT_EQ(first.GetNodeText(a), u"1");
  EXPECT_EQ(first.ChildrenNamed(first.SelectFirstNode(u"r"), u"a").size(), 1u);
}

// Leaf texts about the length read in one pass, with a byte beyond ASCII before, at and after
// that length, and leaves whose one child is an empty CDATA section or an element.
TEST(XmlReaderFiles, LeafTextsAroundTheShortLength) {
  struct Case {
    std::string inner;  // the content of <a>
    AStr text;
  };
  std::vector<Case> cases = {
      {"<![CDATA[]]>", u""},
      {"<![CDATA[x]]>", u"x"},
      {"<b>in</b>", u"in"},
      {"\x01\x7F", u"\x01\x7F"},
  };
  for (size_t length : {46u, 47u, 48u, 49u, 50u, 200u}) {
    const std::string ascii(length, 'q');
    cases.push_back({ascii, AStr(length, u'q')});
    for (size_t at : {length - 2, length - 1}) {
      std::string text = ascii;
      text.replace(at, 1, "Ж");
      cases.push_back({text, Utf8ToAStr(text)});
      text.replace(at, 2, "\xD0");  // a cut sequence
      cases.push_back({text, Utf8ToAStr(text)});
    }
  }
  for (const Case& c : cases) {
    XMLReader reader;
    ASSERT_TRUE(reader.OpenBytes("<r><a>" + c.inner + "</a></r>", u"memory")) << c.inner;
    const XmlNode root = reader.SelectFirstNode(u"r");
    EXPECT_EQ(reader.GetChildText(root, u"a"), c.text) << c.inner;
    EXPECT_EQ(reader.GetNodeText(root), c.text) << c.inner;
  }
}
