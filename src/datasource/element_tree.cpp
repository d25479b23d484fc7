// Element trees flattened into answer lines, and the flat answer pairs and question lines of the
// relay client.
#include "datasource/element_tree.h"

#include <charconv>
#include <string>

#include "datasource/php_exchange.h"
#include "datasource/question_lines.h"

namespace kovra {

namespace {

// The index of the first name line (even position) equal to the name; -1 when none.
int64_t FindNameLine(const StringList& lines, AStrView name) {
  // Stepping by two compares names only, so a value that happens to equal the name is not taken
  // for it. With an odd number of lines the index found may be the last one, which is why callers
  // test that a value line follows.
  for (size_t i = 0; i < lines.size(); i += 2) {
    if (lines[i] == name) return static_cast<int64_t>(i);
  }
  return -1;
}

// A decimal integer text (optional "-"), within the 32-bit range; 0 otherwise.
int32_t DecimalOrZero(AStrView text) {
  // Eleven characters is the length of the longest 32-bit value, -2147483648.
  if (text.empty() || text.size() > 11) return 0;
  std::string narrow;
  for (const char16_t c : text) {
    // Refusing wide characters before the narrowing matters: U+0131 cut to one byte would read as
    // the digit 1.
    if (c > 0x7F) return 0;
    narrow.push_back(static_cast<char>(c));
  }
  int32_t value = 0;
  const auto [ptr, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  // The whole text must be consumed, so "12a" gives 0, as does a number past the 32-bit range.
  return error == std::errc() && ptr == narrow.data() + narrow.size() ? value : 0;
}

// A line of a stored value or name: line breaks written "<CRLF>".
AStr OneLine(AStrView text) { return EscapeLineText(text); }

}  // namespace

// ---- Nodes ----

TElementNode::~TElementNode() {
  // Freeing a node frees its whole subtree, so pointers handed out by the Add methods end with the
  // root.
  Children.clear();
  Buttons.clear();
}

// A name already present keeps its position and gets the new value; otherwise the pair goes to the
// end. The value is escaped to stay on one line, while the name is stored as given. An empty value
// is stored too, so callers that want it left out test for it first.
void TElementNode::SetParam(AStrView name, AStrView value) {
  const AStr stored = OneLine(value);
  const int64_t at = FindNameLine(Parameters, name);
  if (at >= 0 && static_cast<size_t>(at) + 1 < Parameters.size()) {
    Parameters[static_cast<size_t>(at) + 1] = stored;
    return;
  }
  Parameters.push_back(AStr(name));
  Parameters.push_back(stored);
}

void TElementNode::SetParamInt(AStrView name, int32_t value) {
  // Zero is not written, and it does not reset a value set earlier.
  if (value != 0) SetParam(name, IntToAStr(value));
}

TElementNode* TElementNode::AddChild() {
  Children.push_back(std::make_unique<TElementNode>());
  // The parent keeps ownership. The pointer stays valid while more children are added, because the
  // list moves only the owning pointers and not the nodes.
  return Children.back().get();
}

TElementNode* TElementNode::AddTextChild(AStrView text) {
  TElementNode* child = AddChild();
  // The text goes under the empty name, which WriteElementTree writes as the bare key of the node.
  if (!text.empty()) child->SetParam(u"", text);
  return child;
}

TElementNode* TElementNode::AddItemChild(AStrView text, AStrView i, AStrView ch, AStrView al, AStrView v) {
  TElementNode* child = AddTextChild(text);
  const std::pair<const char16_t*, AStrView> parameters[] = {{u"i", i}, {u"ch", ch}, {u"al", al}, {u"v", v}};
  for (const auto& [name, value] : parameters) {
    if (!value.empty()) child->SetParam(name, value);
  }
  return child;
}

TElementNode* TElementNode::AddTypedChild(AStrView t, AStrView n, AStrView v, AStrView text, AStrView ht) {
  TElementNode* child = AddChild();
  // These two are set even when empty, unlike the optional parameters below.
  child->SetParam(u"t", t);
  child->SetParam(u"n", n);
  const std::pair<const char16_t*, AStrView> parameters[] = {{u"v", v}, {u"", text}, {u"ht", ht}};
  for (const auto& [name, value] : parameters) {
    if (!value.empty()) child->SetParam(name, value);
  }
  return child;
}

TElementNode* TElementNode::AddButton(AStrView n, AStrView v, AStrView i, AStrView hr, AStrView text, AStrView ht) {
  // Buttons have a list of their own, so adding one does not shift the index keys of the children.
  Buttons.push_back(std::make_unique<TElementNode>());
  TElementNode* button = Buttons.back().get();
  const std::pair<const char16_t*, AStrView> parameters[] = {{u"n", n},  {u"v", v},    {u"i", i},
                                                             {u"hr", hr}, {u"", text}, {u"ht", ht}};
  for (const auto& [name, value] : parameters) {
    if (!value.empty()) button->SetParam(name, value);
  }
  return button;
}

void TElementNode::AddChoice(AStrView value, AStrView text) {
  // The two lists run in parallel: the value and the text of a choice share one index, so they
  // must grow together.
  ChoiceValues.emplace_back(value);
  ChoiceTexts.emplace_back(text);
}

void TElementNode::AddChoiceInt(int32_t value, AStrView text) { AddChoice(IntToAStr(value), text); }

// ---- Writing ----

void WriteElementTree(const TElementNode& node, AStrView path, StringList& output) {
  // Each node writes its parameters, then its children or choices, then its buttons. With the path
  // "r", a node with i = 5 and one child of text "A" gives the lines r:i, 5, r:c, 1, r:0, A.
  const AStr key(path);
  for (size_t i = 0; i + 1 < node.Parameters.size(); i += 2) {
    const AStr& name = node.Parameters[i];
    output.push_back(name.empty() ? key : key + u":" + name);
    output.push_back(node.Parameters[i + 1]);
  }
  if (!node.Children.empty()) {
    output.push_back(key + u":c");
    output.push_back(IntToAStr(static_cast<int64_t>(node.Children.size())));
    for (size_t i = 0; i < node.Children.size(); ++i) {
      WriteElementTree(*node.Children[i], key + u":" + IntToAStr(static_cast<int64_t>(i)), output);
    }
  } else if (!node.ChoiceTexts.empty()) {
    output.push_back(key + u":c");
    output.push_back(IntToAStr(static_cast<int64_t>(node.ChoiceTexts.size())));
    for (size_t j = 0; j < node.ChoiceTexts.size(); ++j) {
      const AStr item = key + u":" + IntToAStr(static_cast<int64_t>(j));
      output.push_back(item);
      output.push_back(node.ChoiceTexts[j]);
      // A choice without a value gets no ":v" line; only its text is written.
      const AStr value = j < node.ChoiceValues.size() ? node.ChoiceValues[j] : AStr();
      if (!value.empty()) {
        output.push_back(item + u":v");
        output.push_back(value);
      }
    }
  }
  if (!node.Buttons.empty()) {
    // The extra ":b" level keeps button 0 (key:b:0) apart from child 0 (key:0).
    output.push_back(key + u":b");
    output.push_back(IntToAStr(static_cast<int64_t>(node.Buttons.size())));
    for (size_t i = 0; i < node.Buttons.size(); ++i) {
      WriteElementTree(*node.Buttons[i], key + u":b:" + IntToAStr(static_cast<int64_t>(i)), output);
    }
  }
}

// ---- Flat answer pairs and question lines of the relay client ----

void TPhpExchange::AddAnswerPair(AStrView name, AStrView value) {
  // A pair is dropped whole when either half is empty, so names stay on even positions, as
  // FindNameLine expects.
  if (name.empty() || value.empty()) return;
  AnswerLines.push_back(OneLine(name));
  AnswerLines.push_back(OneLine(value));
}

void TPhpExchange::AddAnswerPairInt(AStrView name, int32_t value) {
  if (value == 0 || name.empty()) return;
  AnswerLines.push_back(OneLine(name));
  AnswerLines.push_back(IntToAStr(value));
}

void TPhpExchange::AddAnswerElement(AStrView key, int32_t count, AStrView text, AStrView t, AStrView n,
                                    AStrView v) {
  const AStr k(key);
  // Parts that are empty or zero are left out. The count only announces the items; the caller adds
  // them under their own keys.
  AddAnswerPair(k, text);
  AddAnswerPairInt(k + u":c", count);
  AddAnswerPair(k + u":t", t);
  AddAnswerPair(k + u":n", n);
  AddAnswerPair(k + u":v", v);
}

void TPhpExchange::AddAnswerError(AStrView text) {
  // The first error writes e:0 and then e:c with 1; the second reads that 1, writes e:1 and raises
  // the count to 2. The position is kept as an index, which stays right when the new pair is
  // appended at the end.
  const int64_t at = FindNameLine(AnswerLines, u"e:c");
  const bool found = at >= 0 && static_cast<size_t>(at) + 1 < AnswerLines.size();
  const int32_t n = found ? DecimalOrZero(AnswerLines[static_cast<size_t>(at) + 1]) : 0;
  AddAnswerPair(u"e:" + IntToAStr(n), text);
  if (found) {
    AnswerLines[static_cast<size_t>(at) + 1] = IntToAStr(static_cast<int64_t>(n) + 1);
  } else {
    AnswerLines.push_back(u"e:c");
    AnswerLines.push_back(u"1");
  }
}

// A name on the last line without a value still counts as present.
int TPhpExchange::HasQuestionParameter(AStrView name) const { return FindNameLine(QuestionLines, name) >= 0 ? 1 : 0; }

int32_t TPhpExchange::GetQuestionParameterInt(AStrView name) const {
  const int64_t at = FindNameLine(QuestionLines, name);
  // A missing name, a missing value and a text that is no number all give 0; HasQuestionParameter
  // tells an absent name from a zero.
  if (at < 0 || static_cast<size_t>(at) + 1 >= QuestionLines.size()) return 0;
  return DecimalOrZero(QuestionLines[static_cast<size_t>(at) + 1]);
}

void TPhpExchange::SetQuestionLine(AStrView name, AStrView value) {
  const int64_t at = FindNameLine(QuestionLines, name);
  if (at >= 0 && static_cast<size_t>(at) + 1 < QuestionLines.size()) {
    // The value replaces the old one in place and is stored as given, without the escaping that
    // answer pairs get.
    QuestionLines[static_cast<size_t>(at) + 1] = AStr(value);
    return;
  }
  QuestionLines.push_back(AStr(name));
  QuestionLines.push_back(AStr(value));
}

}  // namespace kovra
