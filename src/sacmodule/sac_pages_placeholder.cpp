// Placeholder page of the module: the object page is built by later work. Until then it answers
// a page saying so, naming the page and the question, so every question of the module still gets
// an answer.
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/web_context.h"

namespace kovra {

namespace {

AStr PlaceholderPage(TWebContext& c, AStrView page) {
  AddFormElement(c, c.RootFormRow, u"Decoration", u"NotBuiltYet",
                 u"Title=" + EscapeTitleValue(EscapeMarkupText(AStr(page) + u" - " + c.Question)));
  return u"In development - " + AStr(page);
}

}  // namespace

AStr TSearchByFilesConfigurationsModule::ObjectPage(const QuestionParts& /*parts*/) {
  return PlaceholderPage(*Context, u"ObjectPage");
}

}  // namespace kovra
