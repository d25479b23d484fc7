// The position rules of the unpacked description walker: the object module, the labels, the
// attributes with their types, synonyms and comments, the events of forms, and the templates and
// forms lists of the main description with the walks of their descriptors and form files.
#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/name_translation.h"
#include "analyser/template_readers.h"
#include "analyser/unpacked_container.h"
#include "analyser/unpacked_walk.h"
#include "runtime/array_strings.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// Separator id in the word arrays built here. It follows every name in the events, attributes,
// forms and templates lists, but in an attribute's Type list it stands between two types, so that
// list does not end with it.
constexpr int64_t kLineBreakWord = 1;

// The word ids of a text, tokenised as module text through ScratchText.
Array* WordsOfText(ClassRMT& analyser, AStrView text) {
  if (analyser.WordCount() == 0) analyser.InitPredefinedWords();
  if (analyser.ScratchText == nullptr) analyser.ScratchText = new TextDocument;
  SetStringListText(analyser.ScratchText->lines, text);
  // The caller owns the returned Array and must free it or hand it to a row. A text that yields no
  // lines gives an empty Array, never null.
  Array* words = NewArray();
  int64_t lastLine = static_cast<int64_t>(analyser.ScratchText->lines.size());
  if (lastLine > 0) TokenizeLines(analyser, words, analyser.ScratchText->lines, 1, lastLine, kModuleText);
  // ScratchText belongs to the analyser and is reused by the next call, so its lines are dropped
  // once the words are taken out.
  analyser.ScratchText->lines.clear();
  return words;
}

// A cell holding the words of the text: one word as its id, more as an Array the row owns.
void SetWordsCell(ClassRMT& analyser, ValueTreeRow* row, AStrView column, AStrView text) {
  Array* words = WordsOfText(analyser, text);
  // Exactly one word is stored as a plain id and the Array is freed. No words at all takes the
  // other branch, so the cell then holds an empty Array.
  if (words->values.count == 1) {
    row->SetLByName(column, words->values.items[0]);
    FreeArray(words);
  } else {
    row->SetOByName(column, words);
  }
}

// The Array held in the row's cell, or null.
Array* ArrayInCell(const ValueTreeRow* row, AStrView column) {
  const Type64 cell = row->GetLByName(column);
  // A cell may hold a plain number instead of an object, so this test has to come before the
  // conversion to a pointer, and the kind test before the cast.
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  return object != nullptr && KindOfObject(object) == KindArray ? static_cast<Array*>(object) : nullptr;
}

// Appends a row to the walk's attributes table and makes it the current attribute. Synonyms,
// comments and types that close later are written to that row, so the result depends on a name
// closing before the elements that describe it.
ValueTreeRow* AddAttribute(UnpackedWalk& walk, int64_t nameId) {
  ValueTreeRow* row = walk.attributes->AddRow(-1);
  // The table is built from tree rows, and StoreWalkFindings later hands it over through
  // SetPropertyTable, so its rows are marked as value table rows.
  row->kind = KindValueTableRow;
  row->SetLByName(u"Name", nameId);
  walk.currentAttribute = row;
  return row;
}

// Adds an event or handler name to the walk's list once. An id of 0 or one already in the list is
// ignored, so callers need no duplicate check of their own.
void AddEvent(UnpackedWalk& walk, AStrView name) {
  const int64_t id = walk.analyser.GetWordId(name);
  if (id == 0 || ArrayHasValue(walk.events, id)) return;
  walk.events->values.Add(id);
  walk.events->values.Add(kLineBreakWord);
}

// The type element of an attribute: its type name, or "" when it names none.
AStr TypeNameOfElement(AStrView raw) {
  // The key is searched for anywhere in the element's text, not just at its start, and the first
  // match in table order decides the type.
  static const struct {
    AStrView prefix;
    AStrView type;
  } kReferenceTypes[] = {
      {u"4772b3b4", u"ValueList"},  {u"acf6192e", u"ValueTable"},   {u"e603c0f2", u"Вщс"},
      {u"38bfd075", u"Document"},   {u"0a52f9de", u"ExchangePlan"}, {u"e603103e", u"SpreadsheetDocument"},
  };
  if (raw.empty()) return AStr();
  // The qualifiers are what follows the quoted type letter and its comma. For {"S",50,1} they
  // begin with 50, which gives String.50; a length that is empty or 0 gives plain String.
  const AStr qualifiers = Mid(raw, 6, 10);
  // Index 1 is the place right after the opening brace, so a quoted letter further inside the
  // element does not decide its type.
  if (raw.find(u"\"S\"") == 1) {
    const AStr length = LeftOfSeparator(qualifiers, u",");
    return length.empty() || length == u"0" ? AStr(u"String") : u"String." + length;
  }
  if (raw.find(u"\"N\"") == 1) {
    AStr type = u"Number." + LeftOfSeparator(qualifiers, u",");
    // The fraction is the second qualifier. {"N",10,2,0} gives Number.10.2, while {"N",10,0,0}
    // gives Number.10 because a fraction of 0 is left out.
    const AStr fraction = LeftOfSeparator(RightOfSeparator(qualifiers, u","), u",");
    if (fraction != u"0") type += u"." + fraction;
    return type;
  }
  if (raw.find(u"\"D\"") == 1) return u"Moment";
  if (raw.find(u"\"B\"") == 1) return u"Boolean";
  if (raw.find(u"\"#\"") == 1) {
    for (const auto& reference : kReferenceTypes) {
      if (raw.find(reference.prefix) != AStrView::npos) return AStr(reference.type);
    }
  }
  // An unknown letter or reference ends here with an empty name, and MainAttributeRules then adds
  // no type for it.
  return AStr();
}

// Attributes of the main description, with their types, synonyms and comments.
void MainAttributeRules(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  ClassRMT& analyser = walk.analyser;
  const int64_t level = ElementLevel(r);
  const AStr order = ElementOrder(r);
  const ValueTreeRow* p = RowAbove(r, 1);
  const ValueTreeRow* g = RowAbove(r, 2);
  // The rules below recognise an element by its level and Order together with the Orders of its
  // parent p and grandparent g. Those that find a type leave it here, and the end of the function
  // appends it to the current attribute.
  AStr typeName;

  if (level == 7 && order == u"1" && OrderIs(p, u"3")) {
    r->SetS(names::Type, u"ProcessingTablePart");
    typeName = u"TabularSection";
  }
  // Grandparent Order 6 is accepted for names, but the synonym and comment rules below require
  // Order 2, so they write nothing for elements under Order 6.
  if (level == 10 && order == u"3" && OrderIs(p, u"2") && (OrderIs(g, u"2") || OrderIs(g, u"6"))) {
    AddAttribute(walk, analyser.GetWordId(StripQuotes(raw)));
  }
  // The text {0} is passed over as a synonym without content. The null test below covers a synonym
  // that closes before any attribute was added.
  if (level == 10 && order == u"4" && OrderIs(p, u"2") && OrderIs(g, u"2") && raw != u"{0}") {
    const AStr synonym = ElementText(raw);
    if (!synonym.empty() && walk.currentAttribute != nullptr) {
      SetWordsCell(analyser, walk.currentAttribute, u"Synonym", synonym);
    }
  }
  if (level == 10 && order == u"5" && OrderIs(p, u"2") && OrderIs(g, u"2")) {
    const AStr comment = StripQuotes(raw);
    if (!comment.empty() && walk.currentAttribute != nullptr) {
      SetWordsCell(analyser, walk.currentAttribute, u"Comment", comment);
    }
  }
  // A pattern that holds nothing but its own keyword gives Arbitrary. It is matched at level 9,
  // one level above the elements that carry concrete types.
  if (level == 9 && order == u"3" && OrderIs(p, u"2") && raw == u"{\"Pattern\"}") typeName = u"Arbitrary";
  // Type positions 2 to 7, compared as texts ("25" is one, "10" is not).
  if (level == 10 && order >= u"2" && order < u"8" && OrderIs(p, u"3")) typeName = TypeNameOfElement(raw);

  if (typeName.empty() || walk.currentAttribute == nullptr) return;
  Array* types = ArrayInCell(walk.currentAttribute, u"Type");
  // The first type creates the Array; further types of the same attribute are appended after a
  // separator. String.50 followed by Boolean is stored as the words of String.50, the id 1, then
  // the word of Boolean.
  if (types == nullptr || types->values.count == 0) {
    types = NewArray();
    // The row receives the Array while it is still empty; the words are added below through the
    // same pointer.
    walk.currentAttribute->SetOByName(u"Type", types);
  } else {
    types->values.Add(kLineBreakWord);
  }
  // The type name is tokenised like module text, so a dotted name can give several ids. They are
  // added to the list and the temporary Array is freed.
  Array* words = WordsOfText(analyser, typeName);
  types->values.AddAll(words->values);
  FreeArray(words);
}

// The form positions of the descriptor, and the walks of the form's own files.
void ReadForm(UnpackedWalk& walk, ValueTreeRow* r, const AStr& id, Array* forms) {
  ClassRMT& analyser = walk.analyser;
  // The scratch row collects the elements of the form's files below the closed element. The name,
  // synonym and number are then read from it by position.
  ValueTreeRow* scratch = AddElementRow(r, walk.level + 1);
  scratch->SetS(names::Type, u"Form");
  SetFileText(scratch, names::Name, id);
  // The walker takes this variable by reference as its current element and may move it, so a copy
  // is passed and scratch keeps pointing at the top row.
  ValueTreeRow* start = scratch;
  int64_t descriptorFunctions = 0;
  WalkUnpackedFile(analyser, start, walk.folder, id, kDescriptor, walk.targetRow, descriptorFunctions, 0);
  walk.functionCount += descriptorFunctions;

  AStr name, synonym;
  int64_t number = 0;
  // This position decides between two layouts. If it holds 0, the name and synonym lie one level
  // deeper and the form number is at {2, 2, 2, 4}; otherwise it is the name itself and the number
  // stays 0.
  const AStr first = TextAtPosition(scratch, {2, 2, 2, 3});
  if (first == u"0") {
    name = TextAtPosition(scratch, {2, 2, 2, 2, 3});
    synonym = TextAtPosition(scratch, {2, 2, 2, 2, 4});
    number = StrToNumber(TextAtPosition(scratch, {2, 2, 2, 4}));
  } else {
    name = first;
    synonym = TextAtPosition(scratch, {2, 2, 2, 4});
  }
  SetFileText(scratch, names::Name, name);
  // The low byte alone decides the form kind: 0 means an ordinary form, anything else a managed
  // one. A stored 257 gives 1 and is managed, while 256 gives 0 and is ordinary.
  const int64_t formNumber = number & 0xFF;

  // The group is looked up before it is added, so all forms of the object end up under one Forms
  // row.
  ValueTreeRow* group = FindOrAddChildById(analyser, walk.targetRow, analyser.GetWordId(u"Forms"));
  ValueTreeRow* form = group->AddRow(-1);
  const int64_t nameId = analyser.GetWordId(name, true);
  form->SetS(names::Type, u"Form");
  SetFileText(form, names::Name, name);
  SetFileText(form, names::Presentation, name);
  form->SetL(names::IdName, nameId);
  analyser.SetPropertyText(form, u"FormType", formNumber != 0 ? u"Managed" : u"Moderate");
  if (!synonym.empty()) analyser.SetPropertyText(form, u"Synonym", synonym);
  forms->values.Add(nameId);
  forms->values.Add(kLineBreakWord);

  int64_t formFunctions = 0;
  int64_t lines = 0;
  // The descriptor walk may have moved start, so it is put back to the scratch row before the
  // form's own file is walked.
  start = scratch;
  if (formNumber != 0) {
    // For a managed form the id with .0 is a single file holding both form and module. For an
    // ordinary form it is a folder with the separate files form and module.
    lines = WalkUnpackedFile(analyser, start, walk.folder, id + u".0", kManagedForm, form, formFunctions, formNumber);
  } else {
    const AStr formFolder = PlainChildPath(walk.folder, id + u".0");
    // An empty path means the id is not one plain path element. The form is reported as not found
    // and adds no module lines, but its row and its entry in the forms list remain.
    if (formFolder.empty()) {
      ReportMissingUnpackedFile(analyser, kOrdinaryForm, walk.folder + u"/" + id + u".0/form");
    } else {
      // The line count returned by this walk is not used, because an ordinary form's module lines
      // come from the module file read next. Both calls add to formFunctions.
      WalkUnpackedFile(analyser, start, formFolder, u"form", kOrdinaryForm, form, formFunctions, 0);
      lines = ReadModuleFile(analyser, form, formFolder + u"/module", formFunctions, u"Functions", 0);
    }
  }
  walk.functionCount += formFunctions;
  walk.result += lines;
}

void FormsListRule(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  // The forms list is the element at level 4 with Order 6 under a parent with Order 2. Rows added
  // below it by ReadForm lie deeper, so they do not match again.
  if (ElementLevel(r) != 4 || !OrderIs(r, u"6") || !OrderIs(RowAbove(r, 1), u"2")) return;
  if (walk.analyser.ReadFormModules == 0) return;
  ArrayStrings* ids = StrSplitToArrayStrings(StripEnds(raw), u",", true);
  Array* forms = NewArray();
  // The ids start at index 2. For {a,2,x,y} the fields are a, 2, x and y, and the forms read are x
  // and y.
  for (int64_t k = 2; k < ids->Count(); ++k) ReadForm(walk, r, ids->Get(k), forms);
  FreeArrayStrings(ids);
  // The property is set even when the list names no form, and the Array is handed over here rather
  // than freed.
  walk.targetRow->SetPropertyArray(u"Forms", forms);
}

void MainDescriptionRules(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  const int64_t level = ElementLevel(r);
  const ValueTreeRow* p = RowAbove(r, 1);
  if (level == 7 && OrderIs(r, u"2") && OrderIs(p, u"2")) {
    r->SetS(names::Type, u"ModuleFile");
    // The module lies in the file text inside a folder named by the element's third field plus .0.
    // If the path is not plain or the file is absent, the step is passed over without a message.
    const AStr moduleFolder = PlainChildPath(walk.folder, GetListField(raw, 3) + u".0");
    if (!moduleFolder.empty() && FileExists(moduleFolder + u"/text")) {
      walk.result += ReadModuleFile(walk.analyser, walk.targetRow, moduleFolder + u"/text", walk.functionCount,
                                    u"Functions", 0);
    }
  }
  if (level == 7 && OrderIs(p, u"2")) {
    const AStr order = ElementOrder(r);
    if (order == u"3") r->SetS(names::Type, u"ProcessingName");
    if (order == u"4") r->SetS(names::Type, u"ProcessingSynonym");
    if (order == u"5") r->SetS(names::Type, u"ProcessingComment");
  }
  MainAttributeRules(walk, r, raw);
  FormsListRule(walk, r, raw);
}

void DescriptorLabels(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  const int64_t level = ElementLevel(r);
  const AStr order = ElementOrder(r);
  // The number shifts the level at which the labels apply: 0 labels level 10, 3 labels level 13.
  // It starts at 0, so until this element closes the test below compares with level 10.
  if (level == 8 && order == u"1") walk.descriptorNumber = StrToNumber(raw);
  if (level - 10 != walk.descriptorNumber) return;  // the number is read from the file: never add to it
  if (order == u"3") r->SetS(names::Type, u"Name");
  if (order == u"4") r->SetS(names::Type, u"Synonym");
  if (order == u"5") r->SetS(names::Type, u"Comment");
}

void OrdinaryFormRules(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  const int64_t level = ElementLevel(r);
  const AStr order = ElementOrder(r);
  // The ancestor three steps up tells the sections apart: Order 6 there leads to attributes, Order
  // 8 to events of the form itself.
  const ValueTreeRow* gg = RowAbove(r, 3);
  if (level == 10 && (order == u"4" || order == u"5") && OrderIs(gg, u"6")) {
    r->SetS(names::Type, u"PropForm");
    const AStr name = StripQuotes(raw);
    if (!name.empty()) AddAttribute(walk, walk.analyser.GetWordId(name));
  }
  if (level == 10 && order == u"2" && OrderIs(gg, u"8")) {
    r->SetS(names::Type, u"EventForm");
    const AStr event = StripQuotes(raw);
    if (!event.empty()) AddEvent(walk, event);
  }
  // A text consisting of one quote character is refused, as it holds no complete quoted name.
  if (level >= 14 && order == u"2" && raw != u"\"" && !raw.empty() && raw[0] == u'"') {
    const AStr event = StripQuotes(raw);
    // An element's event counts only when the element closed just before it is named 1 or 3, so
    // this rule depends on previousClosed still describing that neighbour.
    const ValueTreeRow* before = walk.previousClosed;
    if (event.empty() || before == nullptr) return;
    const AStr beforeName = before->GetS(names::Name);
    // Rebuilding the quoted text and comparing it with raw ensures that the element is nothing but
    // that one quoted name.
    if ((beforeName == u"1" || beforeName == u"3") && raw == u"\"" + event + u"\"") {
      r->SetS(names::Type, u"EventElementForm");
      // Presentation is labelled like the other events but is kept out of the events list.
      if (event != u"Presentation") AddEvent(walk, event);
    }
  }
}

// True when the line holds the part at its second character or later.
bool LineHoldsFrom2(AStrView line, AStrView part) {
  const size_t at = line.find(part, 1);
  return at != AStrView::npos;
}

void ManagedFormRules(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  const AStr name = r->GetS(names::Name);
  if (name.empty()) return;
  ClassRMT& analyser = walk.analyser;
  const AStrView line = walk.currentLine;
  if (!raw.empty() && raw[0] == u'"') {
    // For quoted elements the number of commas closed so far on the line decides: 2 or 3 marks an
    // attribute, 7 an event if the line also holds one of the two endings. Quoted elements never
    // reach the rules further down.
    if (walk.commaCount == 2 || walk.commaCount == 3) {
      r->SetS(names::Type, u"PropForm");
      AddAttribute(walk, analyser.GetWordId(name));
    } else if (walk.commaCount == 7 && (LineHoldsFrom2(line, u"\",3,0,0,") || LineHoldsFrom2(line, u"\",1,0,0,"))) {
      r->SetS(names::Type, u"EventForm");
      AddEvent(walk, name);
    }
    return;
  }
  if (!LineHoldsFrom2(line, u"\",1")) return;
  // Orders are compared as whole texts, so 3 matches but 30 does not.
  static const AStrView kEventOrders[] = {u"3", u"6", u"20", u"37", u"42", u"57", u"59"};
  const AStr order = ElementOrder(r);
  const bool eventOrder = std::find(std::begin(kEventOrders), std::end(kEventOrders), order) != std::end(kEventOrders);
  if (IsNumberString(name) || ElementLevel(r) < 8 || name == u"\"\"" || name == u"\"" || walk.commaCount >= 2 ||
      !eventOrder) {
    return;
  }
  r->SetS(names::Type, u"EventForm");
  AddEvent(walk, name);
  ArrayStrings* fields = StrSplitToArrayStrings(line, u",", true);
  // The first three fields are skipped, and later quoted ones are taken as handler names. They go
  // into the same list as the event, where AddEvent drops repeats.
  for (int64_t k = 3; k < fields->Count(); ++k) {
    const AStr& field = fields->Get(k);
    if (field.empty() || field[0] != u'"') continue;
    const AStr handler = ElementText(field);
    if (!handler.empty()) AddEvent(walk, handler);
  }
  FreeArrayStrings(fields);
}

// The template type names by type code.
AStr TemplateTypeName(AStrView code) {
  if (code == u"0") return u"SpreadsheetDocument";
  if (code == u"1") return u"BinaryData";
  if (code == u"8") return u"GraphicalSchema";
  if (code == u"4") return u"TextDocument";
  // An unlisted code is returned unchanged and so becomes the TemplateType text.
  return AStr(code);
}

}  // namespace

void ApplyElementRules(UnpackedWalk& walk, ValueTreeRow* r, const AStr& raw) {
  switch (walk.kind) {
    case kMainDescription:
      MainDescriptionRules(walk, r, raw);
      break;
    case kDescriptor:
      DescriptorLabels(walk, r, raw);
      break;
    case kOrdinaryForm:
      OrdinaryFormRules(walk, r, raw);
      break;
    case kManagedForm:
      // The flag carries the low byte of the form number from ReadForm; with 0 the elements are
      // still walked but no rule is applied.
      if (walk.flag != 0) ManagedFormRules(walk, r, raw);
      break;
    default:
      break;
  }
}

void ReadTemplatesList(UnpackedWalk& walk) {
  ClassRMT& analyser = walk.analyser;
  const AStrView line = walk.currentLine;
  // The line's last character goes first, then the enclosing ends: {a,2,x,y}, becomes the fields
  // a, 2, x and y. The empty test keeps size() - 1 from wrapping around.
  ArrayStrings* ids = StrSplitToArrayStrings(StripEnds(line.substr(0, line.empty() ? 0 : line.size() - 1)), u",", true);
  // Without a third field there are no ids, and the Templates property is then not set at all.
  if (ids->Count() <= 2) {
    FreeArrayStrings(ids);
    return;
  }
  Array* names = NewArray();
  ValueTreeRow* group = nullptr;
  // The group exists only when templates are to be read. The names are collected in either case,
  // so the Templates property does not depend on this setting.
  if (analyser.ReadTemplates != 0) group = FindOrAddChildById(analyser, walk.targetRow, analyser.GetWordId(u"Templates"));
  for (int64_t k = 2; k < ids->Count(); ++k) {
    const AStr id = ids->Get(k);
    ValueTreeRow* scratch = AddElementRow(walk.current, walk.level + 1);
    scratch->SetS(names::Type, u"Template");
    SetFileText(scratch, names::Name, id);
    ValueTreeRow* start = scratch;
    int64_t ownCount = 0;
    // The descriptor's function count goes into a local variable and is not added to the walk's
    // total.
    WalkUnpackedFile(analyser, start, walk.folder, id, kDescriptor, walk.targetRow, ownCount, 0);
    const AStr code = TextAtPosition(scratch, {2, 2});
    const AStr name = TextAtPosition(scratch, {2, 3, 3});
    const AStr synonym = TextAtPosition(scratch, {2, 3, 4});
    const AStr comment = TextAtPosition(scratch, {2, 3, 5});
    if (group != nullptr) {
      ValueTreeRow* row = group->AddRow(-1);
      row->SetS(names::Type, u"Template");
      SetFileText(row, names::Name, name);
      SetFileText(row, names::Presentation, name);
      row->SetL(names::TextWords, 0);
      const AStr typeName = TemplateTypeName(code);
      const AStr content = PlainChildPath(walk.folder, id + u".0");
      // Content is read for codes 0 and 4 alone; other templates get just their type, synonym and
      // comment.
      if (code == u"0" && !content.empty() && FileExists(content)) ReadBraceSpreadsheet(analyser, row, content);
      if (code == u"4" && !content.empty()) ReadTextTemplate(analyser, row, content);
      analyser.SetPropertyText(row, u"TemplateType", typeName);
      if (!synonym.empty()) analyser.SetPropertyText(row, u"Synonym", synonym);
      if (!comment.empty()) analyser.SetPropertyText(row, u"Comment", comment);
    }
    names->values.Add(analyser.GetWordId(name));
    names->values.Add(kLineBreakWord);
  }
  FreeArrayStrings(ids);
  walk.targetRow->SetPropertyArray(u"Templates", names);
}

// Runs once per walk. It hands both collections to the target row or frees them, then clears the
// pointers, which a second call would read as null.
void StoreWalkFindings(UnpackedWalk& walk) {
  ClassRMT& analyser = walk.analyser;
  if (walk.attributes->RowCount() > 0) {
    const int64_t kindWord = analyser.GetWordId(TranslateName(analyser, u"Attribute"));
    Array* names = NewArray();
    for (int64_t k = 0; k < walk.attributes->RowCount(); ++k) {
      ValueTreeRow* row = (*walk.attributes->rows)[static_cast<size_t>(k)];
      row->SetLByName(u"AttributeType", kindWord);
      names->values.Add(row->GetLByName(u"Name"));
      names->values.Add(kLineBreakWord);
    }
    // The attributes are stored twice: as a list of name ids with separators, and as the full
    // table with types, synonyms and comments.
    walk.targetRow->SetPropertyArray(u"Attributes", names);
    walk.targetRow->SetPropertyTable(u"TablePropertiesAttributes", walk.attributes);
  } else {
    DeleteObject1C(walk.attributes);
  }
  walk.attributes = nullptr;
  if (walk.events->values.count > 0) {
    walk.targetRow->SetPropertyArray(u"FormEnents", walk.events);
  } else {
    FreeArray(walk.events);
  }
  walk.events = nullptr;
  // This pointed into the table that was just handed over or deleted, so it must not outlive it.
  walk.currentAttribute = nullptr;
}

}  // namespace kovra
