// The rules that turn a kind and an object name into a reference search pattern, kept as one
// table read from the top: the first rule whose condition holds shapes the pattern.
#include "sacmodule/sac_reference_patterns.h"

#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/string_list.h"

namespace kovra {

namespace {

enum class Condition {
  TrimKind,         // the kind is in the trim set
  ModuleKind,       // the kind is in the module set
  OneWordKind,      // the kind's presentation is a single word
  ServiceKind,      // the kind is in the service set
  KindIs,           // the kind is exactly the row's kind
  Always,
};

enum class Shape {
  KindWithoutLastLetter,  // kind minus its last letter + "*." + name
  NameAlone,              // name
  KindStar,               // kind + "*." + name
  Fixed,                  // the row's prefix + name
  Words,                  // first word + "*" + the next one or two words capitalised + "." + name
};

struct PatternRule {
  Condition condition;
  const char16_t* kind;  // for KindIs
  Shape shape;
  const char16_t* prefix;  // for Fixed
};

constexpr PatternRule kPatternRules[] = {
    {Condition::TrimKind, nullptr, Shape::KindWithoutLastLetter, nullptr},
    {Condition::ModuleKind, nullptr, Shape::NameAlone, nullptr},
    {Condition::OneWordKind, nullptr, Shape::KindStar, nullptr},
    {Condition::ServiceKind, nullptr, Shape::KindStar, nullptr},
    {Condition::KindIs, u"EventSubscription", Shape::Fixed, u"EventSubscriptions."},
    {Condition::KindIs, u"CommonPicture", Shape::Fixed, u"Comm*Pictur*."},
    {Condition::Always, nullptr, Shape::Words, nullptr},
};

// The words of a kind's presentation ("ChartOfAccounts" -> "Chart", "of", "accounts").
StringList PresentationWords(AStrView kind) {
  StringList words;
  const AStr presentation = PresentationFromName(kind);
  size_t start = 0;
  while (start <= presentation.size()) {
    const size_t blank = presentation.find(u' ', start);
    const size_t end = blank == AStr::npos ? presentation.size() : blank;
    if (end > start) words.push_back(presentation.substr(start, end - start));
    if (blank == AStr::npos) break;
    start = blank + 1;
  }
  return words;
}

bool Holds(const PatternRule& rule, AStrView kind, const ReferencePatternSets& sets) {
  switch (rule.condition) {
    case Condition::TrimKind: return ArrayHasInternedText(kind, sets.trimKinds);
    case Condition::ModuleKind: return ArrayHasInternedText(kind, sets.moduleKinds);
    case Condition::OneWordKind: return PresentationWords(kind).size() == 1;
    case Condition::ServiceKind: return ArrayHasInternedText(kind, sets.serviceKinds);
    case Condition::KindIs: return kind == rule.kind;
    case Condition::Always: return true;
  }
  return false;
}

AStr Shaped(const PatternRule& rule, AStrView kind, AStrView name) {
  switch (rule.shape) {
    case Shape::KindWithoutLastLetter:
      return AStr(kind.substr(0, kind.empty() ? 0 : kind.size() - 1)) + u"*." + AStr(name);
    case Shape::NameAlone: return AStr(name);
    case Shape::KindStar: return AStr(kind) + u"*." + AStr(name);
    case Shape::Fixed: return AStr(rule.prefix) + AStr(name);
    case Shape::Words: break;
  }
  const StringList words = PresentationWords(kind);
  if (words.empty()) return u"*." + AStr(name);
  AStr pattern = words[0] + u"*";
  if (words.size() >= 2) pattern += TUpper(words[1]);
  if (words.size() == 3) pattern += TUpper(words[2]);
  return pattern + u"." + AStr(name);
}

}  // namespace

AStr ReferenceSearchPattern(AStrView kind, AStrView name, const ReferencePatternSets& sets) {
  for (const PatternRule& rule : kPatternRules) {
    if (Holds(rule, kind, sets)) return Shaped(rule, kind, name);
  }
  return AStr(name);
}

}  // namespace kovra
