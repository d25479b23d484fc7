// The command catalogue: captions and hints of the well-known commands, the caller's own
// captions, and the two hints that depend on the question.
#include "pages/command_catalogue.h"

#include <gtest/gtest.h>

#include "web/web_test_support.h"

using namespace kovra;

namespace {

class CommandCatalogue : public kovra::testing::LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    context_->CommandsTable->AddMissingColumns(u"Name,Capt,Hint");
  }
  // The last command as "Name|Capt|Hint".
  std::string Last() const {
    const ValueTable* commands = context_->CommandsTable;
    const ValueTreeRow* row = (*commands->rows)[static_cast<size_t>(commands->RowCount() - 1)];
    return AStrToUtf8(row->GetSByName(u"Name")) + "|" + AStrToUtf8(row->GetSByName(u"Capt")) +
           "|" + AStrToUtf8(row->GetSByName(u"Hint"));
  }
};

TEST_F(CommandCatalogue, CaptionsAndHints) {
  const struct {
    const char16_t* name;
    const char16_t* capt;
    const char16_t* hint;
    const char* row;
  } cases[] = {
      // A catalogue name without a hint of its own keeps the caller's hint.
      {u"Update", u"", u"mine", "Update|Refresh|mine"},
      // A catalogue hint replaces the caller's.
      {u"Checked", u"", u"mine", "Checked|Marked|Actions with marked objects"},
      {u"ViewOnlyCount", u"", u"",
       "ViewOnlyCount|Show only with data|Update data on the number of objects in the database "
       "and show only with data"},
      {u"Cancel", u"", u"", "Cancel|Cancellation|"},
      {u"VarSettingsBack", u"", u"", "VarSettingsBack|Back|Leave the current settings option"},
      // A caption of the caller's wins, trimmed, with the trimmed hint; the name is kept as is.
      {u"Update", u"  Reload  ", u"  tip ", "Update|Reload|tip"},
      {u" Odd name ", u"Go", u"", " Odd name |Go|"},
      // Blanks only count as no caption.
      {u"Create", u"   ", u"x", "Create|Create|Create new object"},
      // Names are compared with their case; others are made into words.
      {u"update", u"", u"h", "update|update|h"},
      {u"UpdateIndex", u"", u"", "UpdateIndex|Update index|"},
  };
  for (const auto& c : cases) {
    AddCommand(*context_, c.name, c.capt, c.hint);
    EXPECT_EQ(Last(), c.row) << AStrToUtf8(c.name);
  }
  // Nothing is merged: every call adds a row.
  EXPECT_EQ(context_->CommandsTable->RowCount(), 10);
}

TEST_F(CommandCatalogue, FormSettingsHintNamesTheListOnAListPage) {
  context_->CurrentUniqueIdentifier.clear();
  AddCommand(*context_, u"Forms", u"", u"");
  EXPECT_EQ(Last(), "Forms|Form|Setting form списка");
  context_->CurrentUniqueIdentifier = u"1c0f3a4e-0000-0000-0000-000000000001";
  AddCommand(*context_, u"Forms", u"", u"mine");
  EXPECT_EQ(Last(), "Forms|Form|Setting form");
  // A caption of the caller's leaves the hint alone.
  context_->CurrentUniqueIdentifier.clear();
  AddCommand(*context_, u"Forms", u"Columns", u"");
  EXPECT_EQ(Last(), "Forms|Columns|");
}

TEST_F(CommandCatalogue, VariantSettingsHintNamesTheVariantOfTheTab) {
  context_->CurrentSession = u"S1";
  AddCommand(*context_, u"VarSettings", u"", u"");
  EXPECT_EQ(Last(), "VarSettings|Settings|Variants settings");

  // A tab not tied to a kept tab.
  context_->SetQuestionParameter(u"idps", u"4");
  AddCommand(*context_, u"VarSettings", u"", u"");
  EXPECT_EQ(Last(), "VarSettings|Settings|Variants settings");

  // Tied to a kept tab without a description, then with one.
  context_->SetSessionTabProperty(u"Bob", u"S1", u"4", u"NumberTabWithoutSession", u"9", u"");
  AddCommand(*context_, u"VarSettings", u"", u"");
  EXPECT_EQ(Last(), "VarSettings|Settings|Variants settings");
  context_->SetSessionTabProperty(u"Bob", u"", u"9", u"DescriptionVariantsSettings", u"Monthly",
                                  u"");
  AddCommand(*context_, u"VarSettings", u"", u"");
  EXPECT_EQ(Last(), "VarSettings|Settings|Current settings option: Monthly");
}

}  // namespace
