// The parts of a managed form's layout that the analyser keeps: the names of the procedures that
// the form and its elements name as event handlers, and the tree of form elements as rows of an
// element table with their levels, names and data paths. Names become dictionary words.
#pragma once
#include <cstdint>
#include <unordered_set>

#include "analyser/xml_reader.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

// A word-id name list in which each word occurs once, every name followed by the line-break word
// (which thereby counts as held too). It knows its words through a set, so a list of many
// thousand names grows in linear time.
class UniqueWordList {
 public:
  // Takes the words the Array already holds; the Array stays the caller's.
  explicit UniqueWordList(Array* words);
  // True when the list holds the word anywhere.
  bool Holds(Type64 word) const { return seen_.contains(word); }
  // Appends the word and the line-break word unless the list already holds the word.
  void Add(Type64 word);
  Array* Words() const { return words_; }

 private:
  Array* words_;
  std::unordered_set<Type64> seen_;
};

// For every "Event" child of the node's "Events" child, in order: the word of its text (added to
// the dictionary when new) joins the handler list.
void ReadFormEvents(ClassRMT& analyser, const XMLReader& reader, XmlNode node, UniqueWordList& handlers);
void ReadFormEvents(ClassRMT& analyser, const XMLReader& reader, XmlNode node, Array* handlers);

// The form elements below a "ChildItems" node, each as one row of the element table ("Level,Type,
// Name,Title,DataPath,Visible,Accessibility,ReadOnly"): Level minus its depth (depth for the
// node's own elements, one more per nested "ChildItems"), Name the word of its attribute "name",
// DataPath the word of its whole data path. At each level the elements come kind by kind in the
// order of the kinds' first appearance, each kind in document order; an element's nested rows
// follow its own row. Element names join names, handlers of "Events" join handlers. The walk keeps
// its own stack, so any nesting depth is read without deep recursion.
void ReadFormElements(ClassRMT& analyser, const XMLReader& reader, XmlNode node, UniqueWordList& names,
                      UniqueWordList& handlers, ValueTreeRow* table, int64_t depth);
void ReadFormElements(ClassRMT& analyser, const XMLReader& reader, XmlNode node, Array* names, Array* handlers,
                      ValueTreeRow* table, int64_t depth);

// The column list of the element table.
inline constexpr AStrView kFormElementColumns = u"Level,Type,Name,Title,DataPath,Visible,Accessibility,ReadOnly";

}  // namespace kovra
