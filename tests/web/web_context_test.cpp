// The web-interface context: its name sets, the settings start-up and closing, an empty
// settings directory, and the references that must not outlive the store or the context.
#include <gtest/gtest.h>

#include "runtime/message_log.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

// Names match as whole text with their case, so "Catalog" is found and "catalog" is not. The sets
// overlap: DefinedType is in both the reference and the non-data kinds, and BusinessProcess in
// both the reference kinds and those in development.
TEST(WebContextNameSets, MembershipIsExactAndCaseSensitive) {
  TWebContext context;
  EXPECT_TRUE(context.IsReferenceKind(u"Catalog"));
  EXPECT_FALSE(context.IsReferenceKind(u"catalog"));
  EXPECT_TRUE(context.IsReferenceKind(u"DefinedType"));
  EXPECT_TRUE(context.IsNonDataKind(u"DefinedType"));
  EXPECT_TRUE(context.IsReferenceKind(u"BusinessProcess"));
  EXPECT_TRUE(ArrayHasText(context.KindsInDevelopment, u"BusinessProcess"));
  EXPECT_TRUE(ArrayHasText(context.KindsInDevelopment, u"Task"));
  EXPECT_TRUE(context.IsValueTypeName(u"DateTime"));
  EXPECT_FALSE(context.IsValueTypeName(u"Boolean"));
  // The exact sizes make this test fail when a name is added to or dropped from a set, so change
  // the number together with the set.
  EXPECT_EQ(context.KindsInDevelopment->values.count, 19);
  EXPECT_EQ(context.ReferenceKinds->values.count, 12);
  EXPECT_EQ(context.RelatedListViews->values.count, 5);
  // The lookups above have already run, and they must leave the array unmarked as sorted.
  EXPECT_EQ(context.ReferenceKinds->sorted, 0);
}

// Construction alone creates the tables without columns and leaves the numbers at zero; loading
// the settings store fills them, as the next test shows.
TEST(WebContextConstruction, TablesWithoutColumnsAndNoCaches) {
  TWebContext context;
  EXPECT_EQ(context.TableLogins->ColumnCount(), 0);
  EXPECT_EQ(context.FormTree->kind, KindValueTree);
  EXPECT_EQ(context.LongTextStore->Count(), 0);
  EXPECT_FALSE(context.SettingsLoaded());
  // Unlike the tables above, this one is a null pointer until the store is loaded.
  EXPECT_EQ(context.SiteFileCache, nullptr);
  EXPECT_EQ(context.CountRowsPerOnePieceData, 0);
}

// The fixture loads the store from a new, empty folder, so the values checked here are defaults
// and not saved settings.
TEST_F(LoadedContext, StartUpGivesColumnsDefaultsAndOneEmptyLongText) {
  EXPECT_TRUE(context_->SettingsLoaded());
  EXPECT_EQ(context_->LongTextStore->Count(), 1);
  EXPECT_EQ(context_->LongTextStore->values[0], u"");
  // The fixture passes the folder path without a closing slash; loading appends it.
  EXPECT_EQ(context_->CatalogExternalSettings.back(), u'/');
  EXPECT_EQ(context_->CountRowsPerOnePieceData, 100);
  EXPECT_EQ(context_->CountRowsPerOneCell, 5);
  // 31457280 is 30 * 1024 * 1024, and the limit for all files together is 30 times that.
  EXPECT_EQ(context_->MaxSizeDownloadFile, 31457280);
  EXPECT_EQ(context_->MaxSizeAllDownloadFiles, 943718400);
  EXPECT_EQ(context_->MessagesTable->ColumnCount(), 2);
  EXPECT_EQ(context_->FormDataTable->ColumnCount(), 5);
  EXPECT_EQ(context_->SiteFileCache->ColumnCount(), 5);
  EXPECT_EQ(context_->FilterConditions->ColumnCount(), 6);
  EXPECT_EQ(context_->TableLogins->ColumnCount(), 9);  // ReadOnly among them
  EXPECT_EQ(context_->MonthNames->values.count, 12);
  EXPECT_EQ(Type64ToStr(context_->MonthNames->values.GetL(11)), u"December");
  // The four numeric defaults became general parameters.
  EXPECT_EQ(context_->GetSessionTabPropertyOrDefault(u"Bob", u"x", u"y", u"CountRowsPerOneCell",
                                                     u"", true),
            u"5");
}

// The settings directory is left empty here, so loading must log the reason and return instead of
// throwing.
TEST(WebContextLifecycle, EmptySettingsDirectoryLogsAndNothingCrashes) {
  LogClear();
  TWebContext context;
  LoadSettingsStore(context);
  ASSERT_GE(LogCount(), 1);
  // The newest line is at LogCount() - 1, so the message has to be the last one the load writes.
  EXPECT_NE(LogLine(LogCount() - 1).find(u"External settings directory is not set"), AStr::npos);
  EXPECT_FALSE(context.SettingsLoaded());

  // Every store operation answers as for a login without rows.
  context.CurrrentLogin = u"Bob";
  context.CurrentSession = u"1";
  EXPECT_EQ(context.GetTabPropertiesTable(u"1", u"1"), nullptr);
  EXPECT_EQ(context.DefineTab(false), u"1");
  // The call returns 1 although nothing is kept: reading the property back on the next line gives
  // an empty text.
  EXPECT_EQ(context.SetSessionTabProperty(u"Bob", u"1", u"", u"p", u"v", u""), 1);
  EXPECT_EQ(context.GetSessionTabProperty(u"Bob", u"1", u"", u"p"), u"");
  EXPECT_EQ(context.DefineTabProperty(u"Period", u"Period", u"2024", false, false), u"2024");
  EXPECT_EQ(context.AddTabLink(u"l", u"Catalog", u"Goods", u"x"), nullptr);
  EXPECT_EQ(context.GetObjectCount(u"Goods", 0), 0);
  EXPECT_EQ(context.FillObjectsOfKind(context.CommandsTable, u"", u"Catalog", u"", false), 0);
  // These two calls have no expectation; they only have to return without a loaded store.
  context.AddMessageRow(u"m", u"");
  context.AddErrorRow(u"e", u"");
  EXPECT_EQ(CheckPassword(context, u"", u""), 1);
  CloseSettingsStore(context);
  EXPECT_TRUE(SaveSettingsTables(context));
}

// Ask points CurrentTabProperties at a table of the store, and the fixture did the same for
// LoginSessionsTable. Closing must reset both, or they would dangle.
TEST_F(LoadedContext, ClosingDropsEveryReferenceIntoTheStore) {
  Ask(u"S1");
  ASSERT_NE(context_->CurrentTabProperties, nullptr);
  ASSERT_NE(context_->LoginSessionsTable, nullptr);
  context_->SiteFileCache->AddRow()->SetS(StrToType64(u"FileNameOnSite"), u"f1.txt");
  CloseSettingsStore(*context_);
  EXPECT_EQ(context_->CurrentTabProperties, nullptr);
  EXPECT_EQ(context_->LoginSessionsTable, nullptr);
  EXPECT_EQ(context_->LoginSessionsCache->Count(), 0);
  // The site is asked to drop its copy of every uploaded file.
  ASSERT_EQ(context_->AnswerFiles->Count(), 1);
  EXPECT_EQ(context_->AnswerFiles->presentations[0], u"f1.txt");
  // The request pairs the file name, as presentation, with an empty value.
  EXPECT_EQ(context_->AnswerFiles->values[0], u"");
  // Operations after the close reach no freed table.
  EXPECT_EQ(context_->AddTabLink(u"l", u"Catalog", u"Goods", u"x"), nullptr);
  // TearDown closes this context again afterwards, so a second close must be harmless too.
  context_->ClearTabMarks();
}

TEST_F(LoadedContext, DestroyingAContextNeverClosedFreesTheCachedTables) {
  Ask(u"S1");
  context_->DefineTabProperty(u"f", u"String", u"v", false, false);
  // No CloseSettingsStore: the destructor frees the cached tables (LeakSanitizer checks).
  delete context_;
  // With a null pointer TearDown skips its own close and delete, which would otherwise touch the
  // freed context.
  context_ = nullptr;
}

// The fixture's own context stays loaded over the same folder while the process-wide one opens,
// closes and goes.
TEST_F(LoadedContext, OpenAndDestroyTheProcessWideContext) {
  TWebContext* opened = OpenWebContext(u"/modules", Utf8ToAStr(folder_.string()), 1);
  ASSERT_EQ(opened, CurrentWebContext);
  EXPECT_TRUE(opened->SettingsLoaded());
  EXPECT_EQ(opened->CatalogExternalModules, u"/modules");
  EXPECT_EQ(opened->CacheModules, 1);
  // Closing needs the live context, so it comes before the destroy call; after that only the
  // global pointer is read.
  CloseSettingsStore(*opened);
  DestroyWebContext();
  EXPECT_EQ(CurrentWebContext, nullptr);
}

}  // namespace
