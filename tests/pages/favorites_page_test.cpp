// Favourites: additions from the client and by hand, the file read back, the editable view that
// deletes marked entries and saves edited descriptions, the search, and links made safely from
// the stored references.
#include "pages/favorites_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pages_test_support.h"
#include "runtime/table_file.h"
#include "users/store_names.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::PagesTest;
using kovra::testing::Params;

namespace {

class Favorites : public PagesTest {
 protected:
  // The favourites file of the login as "NumberDoc|Description|Ref" lines; with columns, the
  // names of the file's columns as the file holds them.
  std::string File(AStrView login, std::string* columns = nullptr) {
    const AStr path = LoginTablePath(context(), login, u"Favorite");
    ValueTable* table = NewValueTable(u"");
    LoadTableFromFile(table, path, kFavoritesColumns);
    std::string out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      out += AStrToUtf8(row->GetSByName(u"NumberDoc")) + "|" +
             AStrToUtf8(row->GetSByName(u"Description")) + "|" +
             AStrToUtf8(row->GetSByName(u"Ref")) + "\n";
    }
    DeleteObject1C(table);
    if (columns != nullptr) {
      std::ifstream in(AStrToUtf8(path), std::ios::binary);
      std::string line;
      std::getline(in, line);
      const int count = std::stoi(line.substr(3));  // after the byte order mark
      std::getline(in, line);
      columns->clear();
      for (int i = 0; i < count && std::getline(in, line); ++i) {
        *columns += (i > 0 ? "," : "") + line.substr(0, line.size() - 1);
      }
    }
    return out;
  }
  void AddFav(AStrView name, AStrView ref) {
    Answer(As(u"Administrator",
              {{u"q", u"Favorite"}, {u"action", u"addfav"}, {u"name", AStr(name)}, {u"ref", AStr(ref)}}));
  }
  // The cells of the shown list's column, one per line.
  std::string Shown(AStrView column) {
    const ValueTreeRow* data = FindPropertyRow(context().FormDataTable, kFavoritesList);
    const auto* table = data == nullptr ? nullptr : static_cast<const ValueTable*>(data->GetV(names::Value));
    std::string out;
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      out += AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(column)) + "\n";
    }
    return out;
  }
};

TEST_F(Favorites, AddedTwiceDeletedMarkedAndReadBack) {
  AddFav(u"", u"Catalog.Goods");
  EXPECT_EQ(Text(), "Favorites");
  AddFav(u"", u"http://example.org/docs/page");
  AddFav(u"", u"www.example.org/");
  EXPECT_EQ(File(u"Administrator"),
            "3||www.example.org/\n2|page|http://example.org/docs/page\n1|Catalog.Goods|Catalog.Goods\n");
  // The same link again: one entry, the new name, the same place and number.
  AddFav(u"Goods and services", u"Catalog.Goods");
  EXPECT_EQ(File(u"Administrator"),
            "3||www.example.org/\n2|page|http://example.org/docs/page\n"
            "1|Goods and services|Catalog.Goods\n");
  // An addition without a link stores nothing.
  AddFav(u"Nothing", u"");
  EXPECT_EQ(File(u"Administrator").find("Nothing"), std::string::npos);

  // The editable view, its delete button, and the middle entry marked.
  Answer(As(u"Administrator", {{u"q", u"Favorite"}, {u"action", u"EditFavoritesList"}}));
  const std::string tab = Value("idps");
  EXPECT_NE(Lines("b:").find("=ChangeСписокИзбранное\n"), std::string::npos);
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"action", u"ChangeСписокИзбранное"}}));
  EXPECT_TRUE(AnswerMentions("УдалитьОтмеченныеСписокИзбранное"));
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)},
                               {u"ch:СписокИзбранное:2", u"1"},
                               {u"action", u"УдалитьОтмеченныеСписокИзбранное"}}));
  EXPECT_EQ(Text(), "Favorites");
  std::string columns;
  EXPECT_EQ(File(u"Administrator", &columns),
            "1||www.example.org/\n2|Goods and services|Catalog.Goods\n");
  EXPECT_EQ(columns, "NumberDoc,Moment,Description,Ref,Marked");

  // An all-rows mark deletes every entry.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)},
                               {u"ch:СписокИзбранное:all", u"1"},
                               {u"action", u"УдалитьОтмеченныеСписокИзбранное"}}));
  EXPECT_EQ(File(u"Administrator"), "");
  EXPECT_EQ(Shown(u"Ref"), "");
}

TEST_F(Favorites, EditedDescriptionsAreSavedAndCancelReturnsToTheList) {
  AddFav(u"Goods", u"Catalog.Goods");
  AddFav(u"Sales", u"Document.Sale");
  const std::string tab = Value("idps");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"action", u"ChangeСписокИзбранное"}}));
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)},
                               {u"p:СписокИзбранное:Description:1", u"All goods"},
                               {u"p:СписокИзбранное:Description:2", u"  "},
                               {u"action", u"WriteСписокИзбранное"}}));
  EXPECT_EQ(File(u"Administrator"), "2|Document.Sale|Document.Sale\n1|All goods|Catalog.Goods\n");
  // Back in the list, with its "Change" command.
  EXPECT_NE(Lines("b:").find("=EditFavoritesList\n"), std::string::npos);
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"action", u"CancelСписокИзбранное"}}));
  EXPECT_NE(Lines("b:").find("=EditFavoritesList\n"), std::string::npos);
  EXPECT_EQ(Shown(u"NumberDoc"), "1\n2\n");
}

TEST_F(Favorites, SearchByTheFindButtonAndHandEntry) {
  AddFav(u"Goods", u"Catalog.Goods");
  AddFav(u"Sales", u"http://example.org/Sale");
  const std::string tab = Value("idps");
  // The Find button posts "Update": the search applies; a text only the link holds keeps it.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"p:findstr", u"SALE"}, {u"action", u"Update"}}));
  EXPECT_EQ(Shown(u"Ref"), "http://example.org/Sale\n");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"p:findstr", u""}, {u"action", u"Update"}}));
  EXPECT_EQ(Shown(u"Ref"), "http://example.org/Sale\nCatalog.Goods\n");

  // The hand entry: a login that is no administrator has no "Add" command but gets the form.
  EXPECT_NE(Lines("b:").find("=Add\n"), std::string::npos);
  Answer(As(u"Carol", {{u"q", u"Favorite"}}));
  EXPECT_EQ(Lines("b:").find("=Add\n"), std::string::npos);
  Answer(As(u"Carol", {{u"q", u"Favorite"}, {u"action", u"Add"}}));
  EXPECT_EQ(Text(), "Favorites - New");
  const std::string form = Value("idps");
  Answer(As(u"Carol", {{u"idps", Utf8ToAStr(form)},
                       {u"p:Description", u"Home"},
                       {u"p:СсылкаИнтернет", u"Menu"},
                       {u"action", u"Write"}}));
  EXPECT_EQ(Text(), "Favorites");
  EXPECT_EQ(File(u"Carol"), "1|Home|Menu\n");
}

TEST(FavoriteLinks, ReferencesAndDescriptionsMadeSafe) {
  const struct {
    const char16_t* ref;
    const char16_t* description;
    const char* link;
  } cases[] = {
      {u"Catalog.Goods", u"Goods", "<a[Catalog.Goods]>Goods</a>"},
      {u"http://x.org/a", u"", "<a target=\"_blank\" href=\"http://x.org/a\">http://x.org/a</a>"},
      {u"www.x.org", u"X", "<a target=\"_blank\" href=\"http://www.x.org\">X</a>"},
      // A quote cannot end the address and add attributes of its own.
      {u"http://x.org/\" onclick=\"run()", u"X",
       "<a target=\"_blank\" href=\"http://x.org/&quot; onclick=&quot;run()\">X</a>"},
      // Brackets would end the link markup: no internal link.
      {u"Catalog.Goods]>bad<a[Menu", u"Goods", "Goods"},
      // The description is shown as text.
      {u"Menu", u"<b>Home</b> [1]", "<a[Menu]>&lt;b&gt;Home&lt;/b&gt; &#91;1&#93;</a>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AStrToUtf8(FavoriteLink(c.ref, c.description)), c.link) << AStrToUtf8(c.ref);
  }
  EXPECT_EQ(AStrToUtf8(NameFromLink(u"a/b/ page ")), "page");
  EXPECT_EQ(AStrToUtf8(NameFromLink(u"Menu")), "Menu");
  EXPECT_EQ(AStrToUtf8(NameFromLink(u"a/")), "");
}

}  // namespace
