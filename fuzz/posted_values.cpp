// Fuzz target: posted form values (field values, ticked rows, links, the tab's own state) taken
// into a tab. The context, its settings store in a temporary folder and a session with one kept
// tab (the target of relative links) are made once and left alone; each run takes its pairs
// into a new tab of typed rows, then frees that tab and the long texts it stored. The only
// refusal is a link without an object or row; nothing else may raise or crash. What the session
// budget reckons a question adds to the tab before it is taken in is at least what the tab then
// holds more.
//
// Input: the first byte chooses the question (bit 0: an ordinary question, flag 1; bit 1: the
// action "Update"); the rest is name NUL value NUL name NUL value ...
#include "runtime/exception.h"
#include "runtime/objects.h"
#include "runtime/value_list.h"
#include "support/fuzz_support.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

constexpr char16_t kSession[] = u"S1";

struct Kept {
  TWebContext* context = nullptr;
  AStr keptTab;  // the tab whose rows relative links may name
  int64_t longTexts = 0;
};

Kept* MakeKept() {
  auto* kept = new Kept;
  auto* context = new TWebContext;
  context->CatalogExternalSettings = fuzz::KeptTempFolder();
  LoadSettingsStore(*context);
  context->CurrrentLogin = u"Bob";
  context->LoginSessionsTable = GetLoginSessionsTable(*context, u"Bob");
  context->CurrentSession = kSession;
  kept->keptTab = context->DefineTab(false);
  ValueTable* tab = context->GetTabPropertiesTable(kSession, kept->keptTab);
  SetTabProperty(tab, u"Goods", u"-", u"5d1c6a0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e", u"Catalog", u"Goods");
  SetTabProperty(tab, u"Owner", u"-", u"", u"Catalog", u"Partners");
  SetTabProperty(tab, u"q", u"Catalog.Goods", u"", u"", u"");
  kept->context = context;
  kept->longTexts = context->LongTextStore->Count();
  return kept;
}

// A new tab with rows of every type the posted values treat apart.
ValueTable* NewTypedTab() {
  ValueTable* tab = NewTabPropertiesTable();
  SetTabProperty(tab, u"q", u"Catalog.Goods", u"", u"", u"");
  SetTabProperty(tab, u"view", u"list", u"", u"", u"");
  SetTabProperty(tab, u"page", u"1", u"", u"", u"");
  SetTabProperty(tab, u"Time", u"120000", u"", u"Time", u"");
  SetTabProperty(tab, u"Begin", u"", u"", u"Date", u"");
  SetTabProperty(tab, u"Day", u"20240101", u"", u"Date", u"");
  SetTabProperty(tab, u"At", u"20240101000000", u"", u"DateTime", u"");
  SetTabProperty(tab, u"When", u"20240101000000", u"", u"Moment", u"");
  SetTabProperty(tab, u"Note", u"0", u"", u"Text", u"");
  SetTabProperty(tab, u"Box", u"1", u"", u"Number", u"");
  SetTabProperty(tab, u"Plain", u"old", u"", u"String", u"");
  SetTabProperty(tab, u"List", u"", u"0", u"", u"");
  SetTabProperty(tab, u"List", u"1", u"1", u"", u"");
  SetTabProperty(tab, u"Goods", u"1", u"old", u"", u"");
  SetTabProperty(tab, u"pda:Goods", u"5", u"", u"", u"");
  SetTabProperty(tab, u"p1Goods", u"1", u"k", u"", u"");
  SetTabProperty(tab, u"TabOwner", u"2", u"", u"", u"");
  return tab;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  Kept& kept = fuzz::KeptState(MakeKept);
  TWebContext& context = *kept.context;
  const uint8_t choice = size > 0 ? data[0] : 0;
  const std::string_view bytes = size > 0 ? fuzz::Bytes(data + 1, size - 1) : std::string_view();

  context.QuestionParameters->Clear();
  context.AnswerParameters->Clear();
  for (const auto& [name, value] : fuzz::NulPairs(bytes)) context.QuestionParameters->Add(value, name);
  ValueTable* tab = NewTypedTab();
  context.CurrentTabProperties = tab;
  context.CurrentSession = kSession;
  context.CurrentTab = u"9";
  context.CurrentActions = (choice & 2) != 0 ? u"Update" : u"";
  context.Question.clear();
  context.CurrrentView.clear();
  context.CurrentPage.clear();
  context.PreviousPage.clear();
  context.FormListAsChoice = 0;

  const int64_t held = TabHeldBytes(context, tab);
  const int64_t growth = PostedGrowthBytes(context, tab);
  fuzz::Check(growth >= 0, "the growth reckoned is not negative");
  try {
    fuzz::Check(context.ApplyPostedValues((choice & 1) != 0 ? 1 : 0) == 1, "ApplyPostedValues returns 1");
    fuzz::Check(TabHeldBytes(context, tab) <= held + growth, "the tab grows by at most the growth reckoned");
    const TabTally* tally = FindTabTally(tab);
    fuzz::Check(tally != nullptr && *tally == CountTab(context, tab), "the store's tally is what the tab holds");
  } catch (const Exception& error) {
    fuzz::Check(error.Message().starts_with(u"Error! the link "), "only a bad link is refused", error.Message());
  }

  // What the run made goes: the tab, the long texts it stored, the parameter lists.
  context.CurrentTabProperties = nullptr;
  ForgetTabTally(tab);
  DeleteObject1C(tab);
  while (context.LongTextStore->Count() > kept.longTexts) {
    DeleteParameterEntry(context.LongTextStore, context.LongTextStore->Count() - 1);
  }
  context.QuestionParameters->Clear();
  context.AnswerParameters->Clear();
  fuzz::EndRun();
  return 0;
}
