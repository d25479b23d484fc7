// The field widget writer: the answer parameters of one input widget, a field of a form or an
// editable table cell: caption, widget code, the posted name "p:" + property, width, check text,
// tooltip, read-only mark, the value in the form its type needs, choice entries, and the buttons
// that send selection and period commands or open the object a reference points to.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Arguments, in order: the context (its ReadOnly and ObjectFormMode), the type text, the key,
// the widget code, the display text, the bound property name, the reference flag ("1" or "0"),
// the widget's properties (WidthColumn, Check, ToolTip, ReadOnly, Values), the value, the kind
// ("List", "Selection", ...), the caption, and the choice values and presentations (one entry a
// line). Returns 1; writes nothing for empty values. Fewer presentation lines than value lines
// raise the string list's index error.
int WriteFieldWidget(TWebContext& context, AStrView type, AStrView key, AStrView widgetCode,
                     AStrView displayText, AStrView propertyName, AStrView referenceFlag,
                     const Structure* properties, AStrView value, AStrView kind,
                     AStrView caption, AStrView choiceValues, AStrView choicePresentations);

}  // namespace kovra
