// The field element writer: caption, binding, value, display text, type and widget code of a
// Field, then the widget writer.
#include "web/field_writer.h"

#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/answer_keys.h"
#include "web/element_properties.h"
#include "web/field_widget.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

using namespace answer_keys;

// The text of the long-text store's entry that a FormDataTable row's Value names.
AStr StoredLongText(const TWebContext& context, const ValueTreeRow* formRow) {
  const Type64 raw = CellValue(formRow, names::Value);
  const int64_t position = IsInteger(raw) ? raw : StrToNumber(CellText(formRow, names::Value));
  return StringListGet(context.LongTextStore->values, position);
}

// The widget code by kind and type, the first matching rule deciding; ReadOnly lets an Enum fall
// through to the later rules. A String value has its double quotes written "&quot".
AStr WidgetCode(const TWebContext& context, const AStr& type, const AStr& kind, AStr code,
                AStr& value) {
  if (kind == u"Catalogs" || kind == u"Documents" || kind == u"List") {
    code = codes::kChoice;
  } else if (type == u"Boolean" || type == u"Number.1" || kind == u"Check") {
    code = codes::kCheckBox;
  } else if (StrStartsWith(type, u"String")) {
    value = ReplaceAll(value, u"\"", u"&quot");
  } else if (StrStartsWith(type, u"Enum") && context.ReadOnly == 0) {
    code = codes::kChoice;
  } else if (StrStartsWith(type, u"Catalog") || StrStartsWith(type, u"Document") ||
             StrStartsWith(type, u"ChartOfCharacteristicTypes")) {
    code = codes::kReference;
  } else if (StrStartsWith(type, u"ChartOfAccounts") || type == u"Time" || type == u"Date" ||
             type == u"DateTime" || type == u"Moment") {
    code = codes::kTextField;
  }
  if (type == u"HTML") {
    code = codes::kColouredText;
  } else if ((type == u"Text" || type == u"String") && kind == u"Text") {
    code = codes::kTextArea;
  }
  return code;
}

}  // namespace

int WriteFieldElement(TWebContext& context, const ValueTreeRow* element, AStrView keyText,
                      const Structure* properties) {
  const AStr key(keyText);
  const AStr name = ElementName(element);
  const AStr kind = PropertyText(properties, u"Kind");
  const AStr caption = HasProperty(properties, u"Title") ? PropertyText(properties, u"Title")
                                                         : PresentationFromName(name);
  AStr dataPath = PropertyText(properties, u"DataPath");
  if (dataPath.empty() && ElementType(element) == u"Field") dataPath = name;

  if (kind == u"File") {
    context.AddAnswerParameter(key, caption);
    context.AddAnswerParameter(Sub(key, kCode), codes::kFileField);
    context.AddAnswerParameter(Sub(key, kValue), PropertyText(properties, u"Value"));
    context.AddAnswerParameter(Sub(key, kWidth), PropertyText(properties, u"WidthColumn"));
    return 1;
  }

  AStr type = PropertyText(properties, u"DataType");
  AStr value;    // S: the value
  AStr display;  // R: the text that identifies the value
  AStr choiceValues, choicePresentations;
  AStr code = codes::kTextField;
  bool reference = false;

  if (!dataPath.empty()) {
    const ValueTreeRow* formRow = FindPropertyRow(context.FormDataTable, dataPath);
    if (formRow != nullptr) {
      const AStr typesForChoose = CellText(formRow, names::TypesForChoose);
      if (IsLongTextType(typesForChoose)) {
        value = StoredLongText(context, formRow);
        type = typesForChoose;
      } else {
        display = CellText(formRow, names::Value);
        if (const ValueTreeRow* tabRow = FindPropertyRow(context.CurrentTabProperties, dataPath)) {
          value = CellText(tabRow, names::Value);
          const AStr ui = CellText(tabRow, names::UI);
          display = ui.empty() ? value : ui;
          type = CellText(tabRow, names::Type);
          const AStr typeName = CellText(tabRow, names::Name);
          if (!typeName.empty()) type += u"." + typeName;
        }
        choiceValues = CellText(formRow, names::VariantsValues);
        choicePresentations = CellText(formRow, names::VariantsPresentations);
        if (context.IsReferenceOrCompositeType(typesForChoose)) {
          code = codes::kReference;
          reference = true;
        }
      }
    } else {
      // A field its page did not bind to a tab property shows the value its "Value=" names, as a
      // bound field shows its default. The page works that value out afresh on every build (the
      // chooser's lists from the field they choose for), so it takes the place of one posted
      // earlier; a field without "Value=" keeps what was posted.
      const AStr given = PropertyText(properties, u"Value");
      value = context.CurrentTab.empty()
                  ? given
                  : context.DefineTabProperty(dataPath, type, given, HasProperty(properties, u"Value"), false);
    }
  } else {
    // An element that is not a Field and has no DataPath (a Filters child): bound by its Name.
    dataPath = name;
    display = PropertyText(properties, u"Value");
    type = kind == u"Check" ? u"Number.1" : u"String";
  }

  code = WidgetCode(context, type, kind, code, value);
  WriteFieldWidget(context, type, key, code, display, dataPath, reference ? u"1" : u"0",
                   properties, value, kind, caption, choiceValues, choicePresentations);
  return 1;
}

}  // namespace kovra
