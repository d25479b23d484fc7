// Minimal stand-in for the page builders; replaced by the pages subsystem.
// Every page builder adds one decoration saying that its page is not built yet and finishes the
// page.
#include "web/page_builders_standin.h"

#include "web/form_tree.h"
#include "web/web_context.h"

namespace kovra {

PageBuilderHookFn PageBuilderHook;

namespace {

// The page of a builder: the test hook's, else a page that says it is not built yet, whose
// answer text is the page's title.
AStr StandinPage(TWebContext& context, AStrView builder, AStrView kind, AStrView title) {
  if (PageBuilderHook) return PageBuilderHook(context, builder, kind);
  AddFormElement(context, context.RootFormRow, u"Decoration", u"NotBuilt",
                 u"Title=" + AStr(title) + u" - this page is not built yet");
  FinishFormPage(context, u"", kind, u"");
  return AStr(title);
}

}  // namespace

AStr BuildConstantsPage(TWebContext& c) {
  return StandinPage(c, u"BuildConstantsPage", u"", u"Constants");
}
AStr BuildObjectFormPage(TWebContext& c) {
  return StandinPage(c, u"BuildObjectFormPage", c.QuestionKind, u"Object");
}
AStr BuildUsersPage(TWebContext& c, AStrView name) {
  return StandinPage(c, u"BuildUsersPage", name, u"Users");
}
AStr BuildListFormPage(TWebContext& c) {
  return StandinPage(c, u"BuildListFormPage", c.QuestionKind, u"List");
}

}  // namespace kovra
