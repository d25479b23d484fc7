// Builds a small configuration table by hand for the tests of this folder: kind rows with their
// object trees, object rows, module groups parsed from text, form rows, and row properties.
#pragma once
#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/value_tree.h"
#include "words/tokenizer.h"
#include "words/word_texts.h"

namespace kovra::testing {

class ConfigurationRows {
 public:
  explicit ConfigurationRows(ClassRMT& analyser) : analyser_(analyser) {
    analyser_.PrepareAnalyserTable(u"TableConfiguration", false);
  }

  // A kind row: Name (the kind), NameMetadata (the collection name) and Catalogue (its folder).
  ValueTreeRow* Kind(AStrView name, AStrView collection, AStrView folder) {
    ValueTreeRow* row = analyser_.TableConfiguration->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Catalogue", folder);
    row->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    row->SetSByName(u"NameMetadata", collection);
    row->SetLByName(u"IdType", analyser_.GetWordId(name));
    row->SetLByName(u"IdMeta", analyser_.GetWordId(collection));
    return row;
  }

  ValueTreeRow* Object(ValueTreeRow* kind, AStrView type, AStrView name) {
    auto* tree = static_cast<ValueTreeRow*>(kind->GetVByName(u"VT"));
    return analyser_.FindOrAddObjectRow(tree, type, name, false);
  }

  // The module text parsed into the group row named groupName below the row.
  ValueTreeRow* Module(ValueTreeRow* owner, AStrView groupName, AStrView text) {
    StringList lines;
    SetStringListText(lines, text);
    int64_t last = 0;
    ParseModuleText(analyser_, owner, lines, 1, last, 0, groupName);
    return ChildRowNamed(owner, groupName);
  }

  // The object's group row of that name ("Forms", "Templates"), added when it has none.
  ValueTreeRow* Group(ValueTreeRow* object, AStrView name) {
    ValueTreeRow* group = ChildRowNamed(object, name);
    if (group == nullptr) {
      group = object->AddRow(-1);
      group->SetSByName(u"Name", name);
      group->SetSByName(u"Type", name);
    }
    return group;
  }

  // A form row below the object's "Forms" group, with its module.
  ValueTreeRow* Form(ValueTreeRow* object, AStrView name, AStrView text) {
    ValueTreeRow* form = Group(object, u"Forms")->AddRow(-1);
    form->SetSByName(u"Name", name);
    form->SetSByName(u"Type", u"Form");
    form->SetLByName(u"IdName", analyser_.GetWordId(name));
    Module(form, u"Functions", text);
    return form;
  }

 private:
  ClassRMT& analyser_;
};

// The words of a text, owned by the holder.
struct WordsOf {
  Array* words;
  WordsOf(ClassRMT& analyser, AStrView text) {
    StringList lines;
    SetStringListText(lines, text);
    words = TextToWords(analyser, &lines);
  }
  ~WordsOf() { FreeArray(words); }
  WordsOf(const WordsOf&) = delete;
  WordsOf& operator=(const WordsOf&) = delete;
};

}  // namespace kovra::testing
