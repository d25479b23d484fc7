// XMLReader texts decode exactly as the runtime's UTF-8 decoder does, for any bytes a document
// holds: ASCII, Cyrillic, longer sequences, and malformed or cut sequences among them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analyser/xml_reader.h"
#include "runtime/array_strings.h"

using namespace kovra;

namespace {

// Random bytes that may stand inside an element's text, an attribute value and a name's tail.
std::string RandomBytes(std::mt19937& random, bool forName) {
  static const std::string pieces[] = {
      "a", "Z", "0", " ", "Ж", "ё", "€", "😀", "\xD0", "\xBF", "\xC0\x80", "\xE2\x82", "\xF0\x9F\x98", "\xED\xA0\x80",
      "\xFF", "\xC2\xA0", "\xF4\x90\x80\x80", "x9",
  };
  std::string text;
  const int count = static_cast<int>(random() % 24);
  for (int k = 0; k < count; ++k) {
    const std::string& piece = pieces[random() % std::size(pieces)];
    if (forName && piece == " ") continue;
    text += piece;
  }
  return text;
}

}  // namespace

TEST(XmlReaderTexts, DecodeAsTheRuntimeDecodes) {
  std::mt19937 random(103);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = RandomBytes(random, false);
    const std::string value = RandomBytes(random, false);
    const std::string name = "n" + RandomBytes(random, true);
    const std::string xml = "<" + name + " v=\"" + value + "\">" + text + "<b/>" + text + "</" + name + ">";
    XMLReader reader;
    ASSERT_TRUE(reader.OpenBytes(xml, u"memory")) << round;
    const XmlNode root = reader.SelectFirstNode(u"/*");
    ASSERT_TRUE(root);
    // pugixml keeps the bytes as written; the reader's texts are those bytes decoded.
    EXPECT_EQ(reader.GetAttribute(root, u"v"), Utf8ToAStr(root.attribute("v").value())) << round;
    std::string held;  // the texts pugixml keeps (blank ones are no nodes)
    for (XmlNode child = root.first_child(); child; child = child.next_sibling()) held += child.value();
    EXPECT_EQ(reader.GetNodeText(root), Utf8ToAStr(held)) << round;
    EXPECT_EQ(reader.GetNodeText(root.first_child()), Utf8ToAStr(root.first_child().value())) << round;
    ArrayStrings* names = reader.GetChildNames(root.parent());
    ASSERT_EQ(names->Count(), 1);
    EXPECT_EQ(names->lines[0], Utf8ToAStr(root.name())) << round;
    FreeArrayStrings(names);
  }
}
