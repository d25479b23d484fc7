// The four module views of an object page. The whole-module editor keeps nothing: "Write"
// answers "In development", so the dump stays as it was read.
#include "sacmodule/sac_module_views.h"

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "pages/command_catalogue.h"
#include "pages/file_links.h"
#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/web_context.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

using Module = TSearchByFilesConfigurationsModule;

// The text of a whole module and the names of its rows, gathered from the module group.
struct ModuleText {
  Array* words = NewArray();  // every row's TextWords in row order
  Array* names = NewArray();  // the IdName of every row, ascending

  explicit ModuleText(const ValueTreeRow* group) {
    for (int64_t i = 0; group != nullptr && i < group->RowCount(); ++i) {
      const ValueTreeRow* row = (*group->rows)[static_cast<size_t>(i)];
      const Type64 text = row->GetL(names::TextWords);
      if (IsObjectValue(text)) {
        const void* object = Type64ToObject(text);
        if (object != nullptr && KindOfObject(object) == KindArray) {
          AppendWordIds(words, static_cast<const Array*>(object), -1, -1);
        }
      }
      const Type64 id = row->GetL(names::IdName);
      if (IsInteger(id) && id != 0) names->FindOrAdd(id);
    }
  }
  ~ModuleText() {
    FreeArray(words);
    FreeArray(names);
  }
  ModuleText(const ModuleText&) = delete;
  ModuleText& operator=(const ModuleText&) = delete;
};

AStr LoadModule(Module& m, const ValueTreeRow* objectRow) {
  TWebContext& c = *m.Context;
  ClassRMT& analyser = *m.Analyser;
  const AStr type = objectRow->GetS(names::Type);
  AStr path;
  AStr name;
  AStr extension;
  BeneathPath file;
  if (type == u"ExternalModule") {
    path = analyser.GetFromPropertyStructureString(objectRow, u"PathToFile");
    name = analyser.GetFromPropertyStructureString(objectRow, u"Name");
    extension = analyser.GetFromPropertyStructureString(objectRow, u"Extension");
    file = BeneathPath(path);
  } else {
    path = GetObjectModulePath(analyser, objectRow);
    name = objectRow->GetS(names::Name);
    extension = u"bsl";
    const AStr& dump = analyser.CatalgModulesConfiguration;
    if (!dump.empty() && path.starts_with(dump)) file = BeneathPath(dump, AStrView(path).substr(dump.size()));
    while (file.relative.starts_with(u"/")) file.relative.erase(0, 1);
  }
  if (path.empty()) return u"In development for " + type;
  if (file.root.empty()) file = BeneathPath(path);
  // The file is offered only when its name stays beneath its folder; the copy to the shared
  // folder or the post to the relay reads it beneath that folder again.
  try {
    if (!BeneathRoot(file.root).Stat(file.relative).exists) return u"In development for " + type;
  } catch (const Exception& error) {
    LogRefusedName(c.CurrrentLogin, c.Question, error.Message());
    c.AddErrorRow(error.Message(), u"");
    return error.Message();
  }
  RegisterServedRoot(file.root);
  // A name without an extension is the whole name: a final dot would name another file.
  const AStr fileName = extension.empty() ? name : name + u"." + extension;
  const AStr link = MakeFileLink(c, 0, 0, name, extension, path);
  c.PageTitle = u"Download file";
  // The link is offered only for a file that reached the user's road; else the page says why.
  const AStr notSent = SendLinkedFileAtOnce(c, path, link);
  if (!notSent.empty()) {
    const AStr why = u"The file is not offered for download - " + notSent;
    c.AddErrorRow(why, u"");
    AddFormElement(c, c.RootFormRow, u"Decoration", u"Decoration1", u"Title=" + EscapeTitleValue(why));
    return fileName;
  }
  c.AddLinkRow(u"q=loadfile&pfne=" + link + u"&fne=" + fileName, u"Download", u"");
  AddFormElement(c, c.RootFormRow, u"Decoration", u"Decoration1",
                 u"Title=Click on the link to download the file");
  return fileName;
}

AStr ModuleCompletely(Module& m, const ValueTreeRow* objectRow, AStrView kind, AStrView objectName,
                      AStrView answerText) {
  TWebContext& c = *m.Context;
  const ModuleText module(ChildRowNamed(objectRow, c.CurrentPage));
  AStr& action = c.CurrentActions;
  if (c.ReadOnly == 0 && action == u"Write") {
    action.clear();
    return u"In development";
  }
  if (action == u"Cancel") action.clear();
  if (c.ReadOnly == 0 && action == u"Change") {
    AddCommand(c, u"Write", u"", u"");
    AddCommand(c, u"Cancel", u"", u"");
    m.AddTextEditField(c.RootFormRow, module.words);
  } else {
    ValueTreeRow* search = AddFormElement(c, c.RootFormRow, u"Group", u"StringSearch", u"Grouping=Horizontal");
    AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
    AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");
    const AStr object = AStr(kind) + u"." + AStr(objectName);
    m.AddColouredTextField(c.RootFormRow, module.words, module.names, object + u"." + c.CurrentPage,
                           object + u"&page=" + c.CurrentPage + u"&view=ModuleCompletely");
    if (c.ReadOnly == 0) AddCommand(c, u"Change", u"Change", u"Change the module completely");
  }
  c.PageTitle = c.CurrentPage + u" - Module completely";
  return AStr(answerText) + u" - " + c.PageTitle;
}

AStr ModuleDirectives(Module& m, ValueTreeRow* objectRow, AStrView answerText) {
  TWebContext& c = *m.Context;
  if (ValueTable* table = m.FunctionListTable(objectRow, c.Question, false)) {
    AddOwnedTable(c, c.RootFormRow, c.CurrentPage, u"WithoutMarked=1", table, u"", u"");
  }
  c.PageTitle = c.CurrentPage + u" - Module with directives";
  return AStr(answerText) + u" - " + c.PageTitle;
}

}  // namespace

bool AnswerModuleView(TSearchByFilesConfigurationsModule& module, ValueTreeRow* objectRow,
                      AStrView kind, AStrView objectName, AStr& answerText) {
  TWebContext& c = *module.Context;
  const AStr& view = c.CurrrentView;
  if (view == u"ModuleEditor" && c.ReadOnly == 0) {
    answerText = u"In development";
  } else if (view == u"LoadModule") {
    answerText = LoadModule(module, objectRow);
  } else if (view == u"ModuleCompletely" && !c.CurrentPage.empty()) {
    answerText = ModuleCompletely(module, objectRow, kind, objectName, answerText);
  } else if (view == u"ModuleDirectives" && !c.CurrentPage.empty()) {
    answerText = ModuleDirectives(module, objectRow, answerText);
  } else {
    return false;
  }
  return true;
}

}  // namespace kovra
