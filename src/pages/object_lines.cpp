// The path tree and the object lines of the home page and the subsystem pages.
#include "pages/object_lines.h"

#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/answer_keys.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

// Gathers paths into a tree and turns it into answer lines. Rows are collected with
// FindOrAddPathRow and AddObjectRowOnce, AppendKindLines formats one kind row into a vector, and
// WriteLineGroup writes that vector under one key. Captions in plain anchors are only escaped as
// content, while those in link markup also need their square brackets replaced, since brackets
// enclose the target there.
AStr LinkMarkupCaption(AStrView caption) {
  AStr shown = EscapeContentText(caption);
  if (shown.find(u'[') != AStr::npos || shown.find(u']') != AStr::npos) {
    // The replacement follows the escaping, which would otherwise also escape the ampersands it
    // brings in.
    shown = ReplaceAll(ReplaceAll(shown, u"[", u"&#91#&"), u"]", u"&#93#&");
  }
  return shown;
}

ValueTreeRow* FindPathRow(const ValueTreeRow* parent, AStrView path) {
  for (int64_t i = 0; i < parent->RowCount(); ++i) {
    ValueTreeRow* row = (*parent->rows)[static_cast<size_t>(i)];
    // Only direct children are compared, so the same path may occur again under another parent.
    if (CellEquals(row, names::Path, path)) return row;
  }
  return nullptr;
}

ValueTreeRow* FindOrAddPathRow(ValueTreeRow* parent, AStrView path, AStrView presentation) {
  // An existing row keeps its first presentation; the one passed in is then ignored.
  if (ValueTreeRow* row = FindPathRow(parent, path)) return row;
  ValueTreeRow* row = parent->AddRow(-1);
  row->SetS(names::Path, path);
  row->SetS(names::Presentation, presentation);
  return row;
}

void AddObjectRowOnce(ValueTreeRow* parent, AStrView path, AStrView presentation) {
  if (FindPathRow(parent, path) == nullptr) FindOrAddPathRow(parent, path, presentation);
}

AStr ObjectCaption(const TWebContext& context, AStrView path, AStrView presentation) {
  if (context.ShowNames == 0) return AStr(presentation);
  return AStr(path) + u" - " + AStr(presentation);
}

AStr KindHeaderLine(AStrView caption) {
  return u"<br><font size=4>" + EscapeContentText(caption) + u"</font>";
}

AStr ObjectLinkLine(TWebContext& context, AStrView path, AStrView caption) {
  AStr line = u"&nbsp&nbsp&nbsp&nbsp&nbsp";
  if (StrStartsWith(path, u"http")) {
    return line + u"<a target=\"_blank\" href=\"" + EscapeQuotedAttributeValue(path) + u"\">" +
           EscapeContentText(caption) + u"</a>";
  }
  const AStr markup = u"<a[" + AStr(path) + u"]>" + LinkMarkupCaption(caption) + u"</a>";
  // The count is added after the conversion and so stands outside the anchor.
  return line + SafeLinkMarkupToAnchors(markup, u"0", false) +
         NumberInParentheses(context.GetObjectCount(path, 0));
}

void AppendKindLines(TWebContext& context, const ValueTreeRow* kindRow, AStrView header,
                     std::vector<AStr>& lines) {
  // The header is written even for a kind without objects, and lines is only appended to, so
  // several kinds can share one vector.
  lines.push_back(KindHeaderLine(header));
  for (int64_t i = 0; i < kindRow->RowCount(); ++i) {
    const ValueTreeRow* object = (*kindRow->rows)[static_cast<size_t>(i)];
    lines.push_back(ObjectLinkLine(context, CellText(object, names::Path),
                                   CellText(object, names::Presentation)));
  }
}

void WriteLineGroup(TWebContext& context, AStrView key, const std::vector<AStr>& lines) {
  using namespace answer_keys;
  context.AddAnswerParameter(Sub(key, kCode), codes::kGroup);
  for (size_t k = 0; k < lines.size(); ++k) {
    context.AddAnswerParameter(Child(key, static_cast<int64_t>(k)), lines[k]);
  }
  // An empty vector still gives a complete group, with a count of 0.
  context.AddAnswerParameter(Sub(key, kCount), IntToAStr(static_cast<int64_t>(lines.size())));
}

}  // namespace kovra
