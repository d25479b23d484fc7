// The frame of a client page: the head with the two style sheets and the collected table
// styles, the form "data" with its hidden fields and action buttons, the links, the answer text,
// the errors, and the order in which the element trees are written.
#include "client/html_form_renderer.h"
#include "client/page_markup.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "web/answer_keys.h"
#include "web/markup_escape.h"

namespace kovra {

namespace keys = answer_keys;

namespace {

// The lines of a style sheet, each followed by CR LF; "" (and a line in the message log) when it
// cannot be read.
AStr StyleSheetText(AStrView path) {
  TextDocument sheet;
  sheet.Read(path);
  AStr text;
  for (const AStr& line : sheet.lines) text += line + u"\r\n";
  return text;
}

}  // namespace

AStr THtmlFormRenderer::RenderPage(AnswerValues& values) {
  BeginPage();
  // Each page carries the style blocks of its own "tf" elements only.
  TableStyles.clear();
  AStr body;
  body.reserve(static_cast<size_t>(values.Count()) * 32 + 1024);  // about what a page needs
  body += u"<form id=\"data\">" + LineEnd;
  for (const AStrView name : {AStrView(keys::kQuestion), AStrView(keys::kView), AStrView(keys::kPdc),
                              AStrView(keys::kItc), AStrView(keys::kTabId), AStrView(keys::kPage)}) {
    WriteHiddenInput(values, name, body);
  }
  WriteActionButtons(values, body);
  body += u"</form>" + LineEnd;
  WriteLinks(values, body);
  const AStr answerText = ParamText(values, keys::kAnswerText);
  if (!answerText.empty()) {
    body += u"<font size=2><b>" + FilterServerMarkup(answerText) + u"</b></font><br><br>" + LineEnd;
  }
  WriteMessages(values, body);
  // The head comes last: the "tf" elements of the body add to its styles.
  AStr page = WriteHead();
  page.reserve(page.size() + body.size() + 32);
  page += body;
  page += LineEnd + u"</body></html>";
  return page;
}

AStr THtmlFormRenderer::WriteHead() {
  AStr head = u"<html><head>" + LineEnd;
  head += u"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>" + LineEnd;
  head += u"<style>" + LineEnd + StyleSheetText(JoinPath(FolderPrefix, u"css/rdbs.css")) + LineEnd +
          u"</style>" + LineEnd;
  head += u"<style media=\"print\">" + LineEnd + StyleSheetText(JoinPath(FolderPrefix, u"css/rdbsp.css")) +
          LineEnd + u"</style>" + LineEnd;
  head += TableStyles;
  head += u"</head><body>" + LineEnd;
  return head;
}

void THtmlFormRenderer::WriteHiddenInput(const AnswerValues& values, AStrView name, AStr& page) {
  const AStr text = ParamText(values, name);
  if (text.empty()) return;
  page += u"<input type=\"hidden\" name=\"" + EscapeAttributeText(name) + u"\" value=\"" + EscapeAttributeText(text) +
          u"\">" + LineEnd;
}

void THtmlFormRenderer::WriteActionButtons(const AnswerValues& values, AStr& page) {
  const int64_t count = TakeSteps(ParamCount(values, keys::kCommandCount));
  for (int64_t i = 0; i < count; ++i) {
    const AStr button = keys::CommandKey(i);
    const AStr caption = ParamText(values, button);
    const AStr value = ParamTextOr(values, keys::Sub(button, keys::kValue), caption);
    page += u"<button name=\"action\" value=\"" + EscapeAttributeText(value) + u"\"" +
            ParamTitle(values, keys::Sub(button, keys::kHint)) + u">" + FilterServerMarkup(caption) + u"</button>" +
            LineEnd;
  }
}

void THtmlFormRenderer::WriteLinks(const AnswerValues& values, AStr& page) {
  const int64_t count = TakeSteps(ParamCount(values, keys::kLinkCount));
  if (count <= 0) return;
  page += u"<font size=1>";
  for (int64_t i = 0; i < count; ++i) {
    const AStr link = keys::LinkKey(i);
    const AStr caption = ParamText(values, link);
    const AStr query = ParamTextOr(values, keys::Sub(link, keys::kLinkQuery), caption);
    page += u"<a target=\"_blank\" href=\"" + AStr(keys::kFormScript) + EscapeAttributeText(query) + u"\"" +
            ParamTitle(values, keys::Sub(link, keys::kHint)) + u">" + FilterServerMarkup(caption) +
            u"</a>&nbsp&nbsp&nbsp&nbsp";
  }
  page += u"</font><br><br>" + LineEnd;
}

void THtmlFormRenderer::WriteMessages(AnswerValues& values, AStr& page) {
  const int64_t errors = TakeSteps(ParamCount(values, keys::kErrorCount));
  if (errors > 0) {
    page += u"<font size=2 color=red>Errors:" + LineEnd;
    for (int64_t i = 0; i < errors; ++i) {
      page += u"<br>" + FilterServerMarkup(ParamText(values, keys::ErrorKey(i))) + LineEnd;
    }
    page += u"</font><br><br>" + LineEnd;
  }
  // The page's filters at the root "f"; those the form writer puts beside a child of the form
  // are written with that child (RenderElement).
  if (ParamNumber(values, keys::Sub(keys::kRootFilters, keys::kCount), 0) > 0) {
    RenderElement(values, page, keys::kRootFilters);
  }
  // Without a code the root carries no caption.
  if (ParamText(values, keys::Sub(keys::kRoot, keys::kCode)).empty()) ParamSet(values, keys::kRoot, u"");
  RenderElement(values, page, keys::kRoot);
}

}  // namespace kovra
