// The field widget writer: common keys, the value by type, choice entries, and the numbered
// buttons of selection, period and view commands.
#include "web/field_widget.h"
#include "web/session_tab_store.h"

#include "runtime/builtins_strings.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "web/answer_keys.h"
#include "web/element_properties.h"
#include "web/markup_escape.h"
#include "web/web_context.h"

namespace kovra {

namespace {

using namespace answer_keys;

// The empty moment as the value presentation writes it.
constexpr char16_t kEmptyDateTime[] = u"01.01.0001 0:00:00";

// The buttons of one widget, numbered from 0 in the order written.
class WidgetButtons {
 public:
  // Every Add call takes the next number under the same widget key, so one instance has to serve
  // the whole widget. A second instance for the same key would start again at 0 and reuse the keys
  // already written.
  WidgetButtons(TWebContext& context, const AStr& key) : context_(context), key_(key) {}

  // A button with a caption and a command (and a hint, written between them).
  void Add(AStrView caption, AStrView command, AStrView hint = u"") {
    // The number is taken once and kept, because the caption, hint and command keys all have to
    // hang off the same button.
    const AStr button = Next();
    context_.AddAnswerParameter(button, caption);
    context_.AddAnswerParameter(Sub(button, kHint), hint);
    context_.AddAnswerParameter(Sub(button, kValue), command);
  }
  // The view button: no caption, the command, the picture "view" and the link.
  void AddView(AStrView command, AStrView link) {
    const AStr button = Next();
    context_.AddAnswerParameter(Sub(button, kValue), command);
    context_.AddAnswerParameter(Sub(button, kPicture), u"view");
    context_.AddAnswerParameter(Sub(button, kLinkRef), link);
  }
  int64_t Count() const { return count_; }

 private:
  // The post-increment gives the first button number 0 and leaves count_ equal to the number of
  // buttons written, which is what Count reports.
  AStr Next() { return ButtonKey(key_, count_++); }

  TWebContext& context_;
  // Held by reference: the key string must outlive this object, as the local key in
  // WriteFieldWidget does.
  const AStr& key_;
  int64_t count_ = 0;
};

// One row of the Period button table. The command is a prefix ending in ":", so the same table
// serves every property once its name is appended.
struct PeriodButton {
  const char16_t* caption;
  const char16_t* hint;
  const char16_t* command;  // followed by the property name
};

// The buttons of an editable Period field.
constexpr PeriodButton kPeriodButtons[] = {
    {u"<", u"", u"sperleft:"},
    {u">", u"", u"sperpright:"},
    {u"CY", u"Current year", u"spercy:"},
    {u"ТМ", u"Current month", u"spercm:"},
    {u"CD", u"Current day", u"spercd:"},
    {u"...", u"", u"select:"},
    {u"x", u"", u"selclear:"},
};

// The choice entries of a widget of any other type: key:i (presentation), key:i:v (value), the
// value key of the entry that is the display text, and key:c. False when there is no choice.
bool WriteChoiceEntries(TWebContext& context, const AStr& key, const AStr& type,
                        const AStr& code, const AStr& display, bool reference,
                        AStrView choiceValues, AStrView choicePresentations) {
  // The caller writes the plain value only on false, so either list being given is enough to take
  // over the widget's value.
  if (choicePresentations.empty() && choiceValues.empty()) return false;
  const bool withPresentations = !choicePresentations.empty();
  StringList values, presentations;
  SetStringListText(values, choiceValues);
  SetStringListText(presentations, choicePresentations);
  // The value lines set the number of entries; presentations are read at the same index, so the
  // two lists must run in step.
  const int64_t count = static_cast<int64_t>(values.size());
  for (int64_t i = 1; i <= count; ++i) {
    const AStr entry = Child(key, i);
    if (withPresentations) {
      context.AddAnswerParameter(entry, StringListGet(presentations, i - 1));
    }
    const AStr& line = values[static_cast<size_t>(i - 1)];
    // A reference entry carries its type: type "Catalog.Items" and line "5" give
    // "Catalog.Items.5". This full text, not the bare line, is compared with the display text
    // below.
    const AStr value = reference ? type + u"." + line : line;
    context.AddAnswerParameter(Sub(entry, kValue), value);
    if (value == display) {
      // The selected entry is named by its number or by its value. With values A, B, C and display
      // "B", no presentations gives "2"; with presentations and a code other than kReference it
      // gives "B".
      const bool byNumber = !withPresentations || code == codes::kReference;
      context.AddAnswerParameter(Sub(key, kValue), byNumber ? IntToAStr(i) : value);
    }
  }
  // Entries are numbered from 1, so the count key holds one past the last number: three entries
  // give 4. The List branch of WriteFieldWidget writes it the same way.
  context.AddAnswerParameter(Sub(key, kCount), IntToAStr(count + 1));
  return true;
}

}  // namespace

// Common keys go first, then the value and buttons chosen by type, then the additions that depend
// on kind and the reference flag. The button count comes last because each of these steps can
// still add a button.
int WriteFieldWidget(TWebContext& context, AStrView typeText, AStrView keyText,
                     AStrView widgetCode, AStrView displayText, AStrView propertyName,
                     AStrView referenceFlag, const Structure* properties, AStrView valueText,
                     AStrView kind, AStrView caption, AStrView choiceValues,
                     AStrView choicePresentations) {
  const AStr type(typeText);
  const AStr key(keyText);
  const AStr code(widgetCode);
  const AStr display(displayText);
  const AStr property(propertyName);
  const bool reference = referenceFlag == u"1";
  AStr value(valueText);

  // An absent WidthColumn gives "0", while one given with an empty value stays empty and lets the
  // length decide: a value of 20 characters gives 25, one of 15 leaves the width empty.
  AStr width = HasProperty(properties, u"WidthColumn") ? PropertyText(properties, u"WidthColumn")
                                                      : AStr(u"0");
  if (width.empty() && value.size() > 15) {
    width = IntToAStr(static_cast<int64_t>(value.size()) + 5);
  }
  AStr tooltip = PropertyText(properties, u"ToolTip");
  if (tooltip.empty()) {
    // Without a ToolTip the type text serves as the hint; otherwise the type follows in brackets,
    // as in "Delivery day (Date)".
    tooltip = type;
  } else {
    const AStr trimmedType = TrimAll(type);
    if (!trimmedType.empty()) tooltip += u" (" + trimmedType + u")";
  }
  // The context's ReadOnly locks the widget only together with ObjectFormMode; the property locks
  // it alone.
  const bool readOnly = PropertyNumber(properties, u"ReadOnly") != 0 ||
                        (context.ReadOnly != 0 && context.ObjectFormMode != 0);

  context.AddAnswerParameter(key, caption);
  context.AddAnswerParameter(Sub(key, kCode), code);
  context.AddAnswerParameter(Sub(key, kName), kPostedPrefix + property);
  context.AddAnswerParameter(Sub(key, kWidth), width);
  context.AddAnswerParameter(Sub(key, kCheck), PropertyText(properties, u"Check"));
  context.AddAnswerParameter(Sub(key, kHint), tooltip);
  if (readOnly) context.AddAnswerParameter(Sub(key, kReadOnly), u"1");

  WidgetButtons buttons(context, key);
  // The branches go from specific to general and the first match wins. A type text with a comma, a
  // list of types, matches none of them and gets no value key here.
  if (type.find(u',') == AStr::npos) {
    // Without a dot, find returns npos and substr keeps the whole text, so "Date" and "Date.x"
    // both give "Date".
    const AStr baseType = type.substr(0, type.find(u'.'));
    if (baseType == u"Date" || baseType == u"DateTime" || baseType == u"Moment") {
      if (value == kEmptyDateTime) value.clear();
      context.AddAnswerParameter(Sub(key, kValue), value);
      if (!readOnly) buttons.Add(u"...", u"select:" + property);
    } else if (type == u"Period") {
      context.AddAnswerParameter(Sub(key, kValue), value);
      if (!readOnly) {
        // The table order fixes the button numbers, 0 for "<" to 6 for "x".
        for (const PeriodButton& button : kPeriodButtons) {
          buttons.Add(button.caption, button.command + property, button.hint);
        }
      }
    } else if (IsLongTextType(type)) {
      if (TextContains(value, u"<a[")) value = SafeLinkMarkupToAnchors(value, u"0", true);
      context.AddAnswerParameter(Sub(key, kValue), TrimAll(value));
    } else if (StrStartsWith(type, u"Number")) {
      // Only the exact text "0" is shown as blank; a text such as "0.00" is kept.
      if (value == u"0") value.clear();
      context.AddAnswerParameter(Sub(key, kValue), TrimAll(value));
    } else if (StrStartsWith(type, u"String")) {
      // WriteFieldElement passes the "Value=" text of an element without a DataPath as the display
      // text and leaves the value empty, so this fallback is what shows it.
      if (value.empty()) value = display;
      context.AddAnswerParameter(Sub(key, kValue), TrimAll(value));
    } else {
      if (!WriteChoiceEntries(context, key, type, code, display, reference, choiceValues,
                              choicePresentations)) {
        context.AddAnswerParameter(Sub(key, kValue), TrimAll(value));
      }
      // Only a type with a dot, such as "Catalog.Items", gets the select button.
      if (!readOnly && type.find(u'.') != AStr::npos) buttons.Add(u"...", u"select:" + property);
      if (!display.empty()) {
        if (!readOnly && property != u"Owner") buttons.Add(u"x", u"selclear:" + property);
        // The object's question goes into the double-quoted href of the view link.
        const AStr question = type.empty() ? display : type + u"." + display;
        // The view button does not depend on readOnly, so a locked field can still open its
        // object.
        buttons.AddView(u"view:" + property, kFormAddress + EscapeQuotedAttributeValue(question));
      }
    }
  }

  if (kind == u"List") {
    const StringList items = SplitAtChars(PropertyText(properties, u"Values"), u",", true);
    const int64_t count = static_cast<int64_t>(items.size());
    for (int64_t i = 1; i <= count; ++i) {
      context.AddAnswerParameter(Child(key, i), items[static_cast<size_t>(i - 1)]);
    }
    context.AddAnswerParameter(Sub(key, kCount), IntToAStr(count + 1));
  }
  if (kind == u"Selection") {
    if (readOnly) context.AddAnswerParameter(Sub(key, kReadOnly), u"1");
    // Added without a readOnly test: a Selection keeps its select button even when it is locked.
    buttons.Add(u"...", u"select:" + property);
  }
  if (!readOnly && reference) buttons.Add(u"Т", u"seltype:" + property);
  if (buttons.Count() > 0) {
    context.AddAnswerParameter(Sub(key, kButtonCount), IntToAStr(buttons.Count()));
  }
  return 1;
}

}  // namespace kovra
