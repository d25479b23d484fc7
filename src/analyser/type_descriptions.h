// Type descriptions and attribute lists of a dump: a "Type" node becomes type texts such as
// String.25 or Catalog.Goods as word ids, a list of attribute elements becomes rows of an
// attribute table, and a fixed attribute row is inserted at the top of such a table. Every text
// ends up as word ids of the analyser's dictionary.
#pragma once
#include <cstdint>

#include "analyser/xml_reader.h"
#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

// Appends the word ids of the text to the words, tokenised as module text through the
// analyser's ScratchText (made when missing): every line of the text, line breaks between them.
void AppendTokenizedText(ClassRMT& analyser, AStrView text, Array* words);

// Appends the words of the node's type texts to the words, a line-break word between two texts.
// The result is "" or the text of the last problem met: "Not recognized type XDTO " + text,
// "Not recognized type in " + text or "Not recognized in type StringQualifiers " + text. The
// analyser's TypeDescriptionParts holds the type texts afterwards.
AStr ReadTypeDescription(ClassRMT& analyser, const XMLReader& reader, XmlNode node, Array* words);

// One row of the table per child element of the parent named elementName: its properties (the
// children of its "Properties" child, or its own children when namedByAttribute is set and its
// XML attribute "name" names it) become cells of columns named by their translated names,
// columns being added as they are met. Names collected go to names, each followed by the
// line-break word. kindWord, when not 0, fills the AttributeType cell. Type problems go to the
// message log with the file name of filePath and the attribute's name.
void ReadObjectAttributes(ClassRMT& analyser, const XMLReader& reader, XmlNode parent, ValueTreeRow* table,
                          Array* names, AStrView elementName, int64_t kindWord, bool namedByAttribute,
                          AStrView filePath);

// Inserts a row at the top of the table: Name the name word; Type the type word, else the type
// text's word id (a text without ".") or its tokenised words (owned by the row); Comment the
// comment text's word id when it is not empty.
void AddTypeRow(ClassRMT& analyser, ValueTreeRow* table, int64_t nameWord, int64_t typeWord, AStrView typeText,
                AStrView commentText);

}  // namespace kovra
