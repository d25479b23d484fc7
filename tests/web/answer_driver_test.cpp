// The answer driver: the special questions and the session cleaner, messages and errors, the
// redirect, the limit of answer parameters, the answer files against the site's cache, the mark
// reset and the history record of a question.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dispatch_test_support.h"
#include "runtime/date_text.h"

using namespace kovra;
using kovra::testing::DispatchTest;
using kovra::testing::Params;

namespace {

using AnswerDriver = DispatchTest;

// The parameters of a question asked by the Administrator in session S1. The pairs of a test are
// appended after the three login pairs, so a test names only what it asks and their order is kept.
Params Admin(std::initializer_list<std::pair<std::u16string, std::u16string>> more) {
  Params params = {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}};
  params.insert(params.end(), more.begin(), more.end());
  return params;
}

// Joins the names of the answer's parameters in the order they were added. In this list a
// parameter's name is the presentation and its text is the value, so the order of the arguments of
// Add matters wherever a test fills it.
std::string Names(const TWebContext& context) {
  std::string out;
  for (int64_t i = 0; i < context.AnswerParameters->Count(); ++i) {
    out += (i > 0 ? "," : "") +
           AStrToUtf8(context.AnswerParameters->presentations[static_cast<size_t>(i)]);
  }
  return out;
}

// The current day in the form that stands in the names of the history files, as in "qa-" + Today()
// + ".ini".
std::string Today() { return AStrToUtf8(FormatMomentAs(CurrentMoment(), kFormYMD)); }

// The mark 2 passed to Answer stands for a question of the server itself: the cleaner's tests
// below have ClearSessions carried out with 2 and refused with 0 and 3.
TEST_F(AnswerDriver, InfobaseAndLoginLists) {
  context().HeaderProg = u"Kovra 1.0";
  context().HeaderPath = u"/bases/main";
  context().HeaderOrg = u"Firm";
  Answer({{u"q", u"infobase.ini"}}, 2);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Names(context()), "prog,path,org");
  EXPECT_EQ(Value("path"), "/bases/main");

  SetCellByName(FindRowByText(context().TableLogins, u"Description", u"Carol"), u"Deflate", u"1");
  // The spaces around the name are deliberate: the list is expected to give the login back
  // trimmed, as "Spaced".
  AddLogin(u" Spaced ", u"s", u"1", u"", u"");
  Answer({{u"q", u"logins.ini"}}, 2);
  EXPECT_EQ(Text(), "3");
  EXPECT_EQ(Names(context()), "login:0,login:1,login:2");
  EXPECT_EQ(Value("login:1"), "Bob");
  EXPECT_EQ(Value("login:2"), "Spaced");
}

// Prepares overlapping sessions so that a deletion reaching too far shows. Bob has S1 and S2,
// Carol has S1, S2 and S9, and each login also has a property under an empty session name. Every
// store a deletion touches is filled: the session tables of the logins, the long texts and the
// served base's map from session to login.
class SessionCleaner : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    for (const char16_t* login : {u"Bob", u"Carol"}) {
      for (const char16_t* session : {u"S1", u"S2", u"S9"}) {
        // S9 is left to Carol alone, so a quit by Bob that names S9 can be seen to leave another
        // login's session in place.
        if (AStrView(login) == u"Bob" && AStrView(session) == u"S9") continue;
        context().SetSessionTabProperty(login, session, u"1", u"q", u"Menu", u"");
      }
      // Empty session and tab names make a row that belongs to no session. It has to outlive every
      // cleaning, also when a question names an empty session for deletion.
      context().SetSessionTabProperty(login, u"", u"", u"Theme", u"dark", u"");
    }
    // The store already holds one entry before these, so the text of S1 is at index 1 and that of
    // S2 at index 2.
    context().LongTextStore->Add(u"long text of S1", u"S1");
    context().LongTextStore->Add(u"long text of S2", u"S2");
    base_.SessionLogins = {{u"S1", u"Bob"}, {u"S2", u"Bob"}, {u"S9", u"Carol"}};
  }
  // The sessions whose logins the served base still knows.
  std::string KnownSessionLogins() const {
    std::string out;
    for (const auto& [session, login] : base_.SessionLogins) {
      out += (out.empty() ? "" : ",") + AStrToUtf8(session);
    }
    return out;
  }
  // Joins the session names of a login's table in row order. The row with the empty session name
  // comes last and shows as a trailing comma: "S1,S2," means S1, S2 and that row.
  std::string Sessions(const char16_t* login) {
    std::string out;
    const ValueTable* table = GetLoginSessionsTable(context(), login);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      out += (i > 0 ? "," : "") +
             AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Session"));
    }
    return out;
  }
  std::string LongText(int64_t i) {
    return AStrToUtf8(context().LongTextStore->values[static_cast<size_t>(i)]);
  }
};

// Each parameter name is a session and its value the session's state. "delete" and "delete-old"
// both remove it, "active" keeps it, the spaces around " S9 " are trimmed, and the empty name
// removes nothing. S1 goes from Bob and from Carol alike, since the server's own question is not
// bound to one login.
TEST_F(SessionCleaner, ClearSessionsOfTheServerDeletesEveryListedSession) {
  Answer({{u"idq", u"0"},
          {u"S1", u"delete"},
          {u"S2", u"active"},
          {u"", u"delete"},
          {u" S9 ", u"delete-old"},
          {u"q", u"ClearSessions"}},
         2);
  EXPECT_EQ(Text(), "1");
  EXPECT_EQ(Sessions(u"Bob"), "S2,");
  EXPECT_EQ(Sessions(u"Carol"), "S2,");
  // The count stays at 3 because a deleted text is emptied in its place, not removed. Removing it
  // would shift the text of S2 from index 2 to index 1 and break whatever refers to it by index.
  EXPECT_EQ(context().LongTextStore->Count(), 3);
  EXPECT_EQ(LongText(1), "");
  EXPECT_EQ(LongText(2), "long text of S2");
  EXPECT_EQ(KnownSessionLogins(), "S2");
  EXPECT_EQ(context().MessagesTable->RowCount(), 2);
  EXPECT_EQ(context().AnswerParameters->Count(), 0);  // no m: lines
}

// A valid login and password do not help here: with the marks 0 and 3 the question is refused
// before anything is touched, so the session tables, the long texts and the session map must all
// be as SetUp left them.
TEST_F(SessionCleaner, ClearSessionsFromOutsideDeletesNothing) {
  for (int mark : {0, 3}) {
    Answer({{u"login", u"Bob"}, {u"pwd", u"bob"}, {u"S1", u"delete"}, {u"q", u"ClearSessions"}},
           mark);
    EXPECT_EQ(Text(), "Error! ClearSessions is answered only for the server's own questions");
  }
  EXPECT_EQ(Sessions(u"Bob"), "S1,S2,");
  EXPECT_EQ(Sessions(u"Carol"), "S1,S2,S9,");
  EXPECT_EQ(LongText(1), "long text of S1");
  EXPECT_EQ(KnownSessionLogins(), "S1,S2,S9");
}

// A quit is bound twice, to the login and to the session in "idq". Of the four names listed only
// S1 meets both, and even then only Bob's S1 goes: Carol has a session of the same name, which
// stays.
TEST_F(SessionCleaner, QuitOfAWebUserDeletesOnlyItsOwnSessions) {
  Answer({{u"idq", u"S1"},
          {u"login", u"Bob"},
          {u"S1", u"delete"},
          {u"S2", u"delete"},  // another session of the login ends by its own quit only
          {u"S9", u"delete"},
          {u"", u"delete"},
          {u"q", u"quit"}});
  EXPECT_EQ(Text(), "quit");
  EXPECT_EQ(Sessions(u"Bob"), "S2,");          // its own session S1 is gone
  EXPECT_EQ(Sessions(u"Carol"), "S1,S2,S9,");  // another login's sessions stay
  EXPECT_EQ(KnownSessionLogins(), "S2,S9");
  EXPECT_EQ(LongText(1), "");
  EXPECT_EQ(context().AnswerParameters->Count(), 0);
  EXPECT_EQ(context().MessagesTable->RowCount(), 1);

  // An unknown login or one that cannot name a folder reaches nothing.
  Answer({{u"login", u"Nobody"}, {u"S2", u"delete"}, {u"q", u"quit"}});
  Answer({{u"login", u".."}, {u"S2", u"delete"}, {u"q", u"quit"}});
  // Both lists must be exactly as the first quit left them, although each of these two questions
  // asked to delete S2.
  EXPECT_EQ(Sessions(u"Carol"), "S1,S2,S9,");
  EXPECT_EQ(Sessions(u"Bob"), "S2,");
}

TEST_F(AnswerDriver, RereadQuestionsGoToTheModule) {
  // A settings text whose name cannot name a variant: the reread reports it as an error.
  std::filesystem::create_directories(Settings("SearchAndCheck"));
  // The asterisk in "a*b" is what makes the name unusable; the error expected below ends with this
  // name, without its extension.
  std::ofstream(Settings("SearchAndCheck/a*b.ini"), std::ios::binary) << "[ParametersCheckingModules]\r\n";
  Answer({{u"q", u"RereadAllAgain"}}, 2);
  // No page builder runs for a reread: the answer is the service text alone.
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(AStrToUtf8(context().AnswerText), "Service action completed RereadAgain");
  EXPECT_EQ(AStrToUtf8(context().CurrentActions), "RereadAgain");
  EXPECT_EQ(AStrToUtf8(context().GetQuestionParameter(u"page")), "Modules");
  EXPECT_EQ(Value("e:0"), "File not found - The name can not be used in a file path - a*b");
  const auto history = Settings("Logins/Administrator/History/er-" + Today() + ".ini");
  EXPECT_TRUE(std::filesystem::exists(history));
  // The record is removed so that the next question starts without one. The broken file is still
  // there, and a reread of changes only must not report it again.
  std::filesystem::remove(history);

  Answer({{u"q", u"RereadAllChanges"}}, 2);
  EXPECT_EQ(AStrToUtf8(context().CurrentActions), "Reread\u0421hanges");
  EXPECT_FALSE(std::filesystem::exists(history));
}

// A web user asking a reread is answered as itself: what its login may do, never as "Guest".
TEST_F(AnswerDriver, ARereadAskedByAWebUserIsAnsweredForItsOwnLogin) {
  // The refusals differ by cause: a login that is not the Administrator, one to which the action
  // is not available, a wrong password and a disabled login. The last row is the one that
  // succeeds, and its text names the action as asked, "RereadAllAgain", where the server's own
  // question above gets "RereadAgain".
  const struct {
    Params question;
    const char* answer;
  } cases[] = {
      {{{u"login", u"Carol"}, {u"pwd", u"carol"}, {u"q", u"RereadAllAgain"}},
       "Service actions are allowed only under the Administrator!"},
      {{{u"login", u"Carol"}, {u"pwd", u"carol"}, {u"q", u"RereadAllChanges"}},
       "Service actions are allowed only under the Administrator!"},
      {{{u"login", u"Bob"}, {u"pwd", u"bob"}, {u"q", u"RereadAllAgain"}}, "SAC. Not available to user Bob"},
      {{{u"login", u"Carol"}, {u"pwd", u"wrong"}, {u"q", u"RereadAllAgain"}}, "Invalid password"},
      {{{u"login", u"Dave"}, {u"pwd", u"dave"}, {u"q", u"RereadAllAgain"}}, "User 'Dave' disabled"},
      {Admin({{u"q", u"RereadAllAgain"}}), "Service action completed RereadAllAgain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(c.question);
    EXPECT_EQ(Text(), c.answer);
  }
}

TEST_F(AnswerDriver, MessagesWithIntervalsAndErrors) {
  Type64 last = 0;
  // The moments are known only while the page is being built, so the builder passes the last one
  // out through the captured reference for the checks after the answer.
  Page("BuildConstantsPage", "", [&last](TWebContext& c) {
    const int64_t start = MomentSeconds(c.QuestionMoment);
    for (const auto& [offset, text] :
         {std::pair<int64_t, const char16_t*>{0, u" first "}, {65, u"second"}, {1565, u"third"}}) {
      // The rows are filled by hand because each needs a moment of its own, at 0, 65 and 1565
      // seconds after the question.
      ValueTreeRow* row = AppendTableRow(c.MessagesTable);
      last = MomentValue(start + offset);
      row->SetL(names::Moment, last);
      SetCellText(row, names::Message, text);
    }
    c.AddErrorRow(u"E1", u"");
    // An error row without text between two with text. It keeps its number and is counted, so
    // "e:c" is 3, but no "e:1" is sent.
    AppendTableRow(c.ErrorsTable);
    c.AddErrorRow(u"E3", u"");
    return AStr(u"Home");
  });
  Answer(Admin({{u"q", u"Constant"}}));
  // The last message is 1565 seconds after the first, so going back by that much gives the moment
  // that "m:0" shows in full. Later messages show the seconds since the one before: 65 - 0 = 65,
  // then 1565 - 65 = 1500, written with a no-break space between the thousands and the hundreds.
  const Type64 first = MomentValue(MomentSeconds(last) - 1565);
  EXPECT_EQ(Value("m:0"), AStrToUtf8(FormatMomentAs(first, kFormYMDHMS)) + " - first");
  EXPECT_NE(Value("m:1").find(" (65) - second"), std::string::npos);
  EXPECT_NE(Value("m:2").find(" (1\u00A0500) - third"), std::string::npos);
  EXPECT_EQ(Value("m:c"), "3");
  // After the answer the question's moment has moved on to that of its last message.
  EXPECT_EQ(context().QuestionMoment, last);
  EXPECT_EQ(Value("e:0"), "E1");
  EXPECT_EQ(Value("e:1"), "<absent>");
  EXPECT_EQ(Value("e:2"), "E3");
  EXPECT_EQ(Value("e:c"), "3");
  EXPECT_EQ(Value("a"), "Home");
  EXPECT_EQ(Value("q"), "Constant");
}

TEST_F(AnswerDriver, AnswerOverTheLimitIsCutAndExplained) {
  Page("BuildConstantsPage", "", [](TWebContext& c) {
    // With idps before and q and a after them: 10005 entries.
    for (int i = 0; i < 10002; ++i) c.AnswerParameters->Add(IntToAStr(i), u"x:" + IntToAStr(i));
    return AStr(u"Home");
  });
  Answer(Admin({{u"q", u"Constant"}}));
  const ValueList* answer = context().AnswerParameters;
  // Of the 10005 entries the first 10000 stay: idps at index 0 and x:0 to x:9998 at 1 to 9999. The
  // five cut are x:9999, x:10000, x:10001, q and a. The two error lines and their count then
  // follow, which makes 10003, so the explanation itself may go over the limit.
  ASSERT_EQ(answer->Count(), 10003);
  EXPECT_EQ(AStrToUtf8(answer->presentations[10000]), "e:0");
  EXPECT_EQ(AStrToUtf8(answer->values[10000]),
            "Number of elements on the form (10005) more than the maximum possible (10000)!");
  EXPECT_EQ(AStrToUtf8(answer->presentations[10001]), "e:1");
  EXPECT_EQ(AStrToUtf8(answer->values[10001]), "Change the form or contact the developer");
  EXPECT_EQ(AStrToUtf8(answer->presentations[10002]), "e:c");
  EXPECT_EQ(AStrToUtf8(answer->values[10002]), "2");
  // The last five entries (the end of the page and the header q and a) are gone.
  EXPECT_EQ(AStrToUtf8(answer->presentations[9999]), "x:9998");
  EXPECT_EQ(Value("q"), "<absent>");
}

// A page that sets go to rb-form.php has its query taken as the next question, and that page is
// built at once. The answer then carries the q and a of the second page, while the first page's
// message is dropped and go is still sent.
TEST_F(AnswerDriver, RedirectToTheFormPageIsAnsweredInTheSameAnswer) {
  Page("BuildConstantsPage", "", [](TWebContext& c) {
    c.go = u"rb-form.php?q=Catalog.Goods&view=List";
    c.AddMessageRow(u"dropped", u"");
    return AStr(u"Home");
  });
  Page("BuildListFormPage", "Catalog", [](TWebContext&) { return AStr(u"Goods list"); });
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Calls(), "BuildConstantsPage,BuildListFormPage(Catalog)");
  EXPECT_EQ(Value("go"), "rb-form.php?q=Catalog.Goods&view=List");
  EXPECT_EQ(Value("q"), "Catalog.Goods");
  EXPECT_EQ(Value("a"), "Goods list");
  EXPECT_EQ(Value("m:0"), "<absent>");
  EXPECT_EQ(AStrToUtf8(context().CurrrentView), "List");
  const std::string record =
      ReadFile(Settings("Logins/Administrator/History/qa-" + Today() + ".ini"));
  EXPECT_NE(record.find("\r\nq=Catalog.Goods\r\nview=List\r\n"), std::string::npos);
  // The search is case-sensitive, so the login "Administrator" does not match it: "adm" can only
  // be found here if the password was written into the record.
  EXPECT_EQ(record.find("adm"), std::string::npos);

  // An address other than the form page is passed on in go without being followed: one builder
  // runs and its own page is the answer.
  Page("BuildConstantsPage", "", [](TWebContext& c) {
    c.go = u"rb-files.php?x=1";
    return AStr(u"Home");
  });
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Calls(), "BuildConstantsPage");
  EXPECT_EQ(Value("go"), "rb-files.php?x=1");
  EXPECT_EQ(Value("a"), "Home");
}

TEST_F(AnswerDriver, TabKeepsItsViewAndPage) {
  Answer(Admin({{u"q", u"Catalog.Goods"}, {u"view", u"List"}, {u"page", u"Main"}}));
  EXPECT_EQ(AStrToUtf8(GetTabProperty(context().CurrentTabProperties, u"view", u"")), "List");
  EXPECT_EQ(AStrToUtf8(GetTabProperty(context().CurrentTabProperties, u"page", u"")), "Main");
  // The answer names its tab in idps. A later question that sends this value back is asked in the
  // same tab, as the test of the marks does.
  EXPECT_EQ(Value("idps"), AStrToUtf8(context().CurrentTab));
}

// Answers with whatever files_ holds at the moment of the question. The builder captures this, so
// a test changes the list between questions without registering the page again.
class AnswerFiles : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    Page("BuildConstantsPage", "", [this](TWebContext& c) {
      // The first argument is the file on disk, the second its name on the site. An empty path
      // asks for the name to be dropped from the site.
      for (const auto& [path, name] : files_) c.AnswerFiles->Add(path, name);
      return AStr(u"Home");
    });
  }
  AStr MakeFile(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return Utf8ToAStr(path.string());
  }
  // Shows each file of the answer by its name on the site with what is to happen to it: "=drop"
  // for an empty path, "=send" for any other.
  std::string Files() {
    std::string out;
    const ValueList* files = context().AnswerFiles;
    for (int64_t i = 0; i < files->Count(); ++i) {
      const std::string path = AStrToUtf8(files->values[static_cast<size_t>(i)]);
      out += (i > 0 ? "," : "") + AStrToUtf8(files->presentations[static_cast<size_t>(i)]) +
             (path.empty() ? "=drop" : "=send");
    }
    return out;
  }
  // Sends the answer's files as the served base does after the answer, into the shared folder:
  // the reasons of the copies that failed.
  std::string SendFiles() {
    std::filesystem::create_directories(folder_ / "shared");
    base_.SharedFolder = Utf8ToAStr((folder_ / "shared").string());
    std::string reasons;
    const ValueList* files = context().AnswerFiles;
    for (int64_t i = 0; i < files->Count(); ++i) {
      const AStr path = files->values[static_cast<size_t>(i)];
      // An entry to be dropped has no file to copy.
      if (path.empty()) continue;
      reasons += AStrToUtf8(
          SendRecordedAnswerFile(base_, context(), path, files->presentations[static_cast<size_t>(i)], 1, false));
    }
    return reasons;
  }
  std::vector<std::pair<AStr, AStr>> files_;
};

// A file is named by every answer until its copy went; an unchanged file is then left out, a
// changed one named again, and a missing one dropped from the site. A copy that failed is made
// again by the next answer.
TEST_F(AnswerFiles, UnchangedFilesAreSentOnceAndMissingOnesDropped) {
  const AStr path = MakeFile("picture.png", "12345");
  files_ = {{path, u"img/picture.png"}, {u"", u"img/old.png"}};
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "img/picture.png=send,img/old.png=drop");
  // Only the file that exists gets a row in the cache, with its 5 bytes; the name to be dropped
  // gets none.
  ASSERT_EQ(context().SiteFileCache->RowCount(), 1);
  EXPECT_EQ((*context().SiteFileCache->rows)[0]->GetLByName(u"Length"), 5);

  // Not sent: named again. The copy fails (a file stands where its folder goes): named again.
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "img/picture.png=send,img/old.png=drop");
  std::filesystem::create_directories(folder_ / "shared");
  // A plain file named "img" keeps the folder of that name from being made, so the copy to
  // img/picture.png has to fail.
  std::ofstream(folder_ / "shared" / "img") << "in the way";
  EXPECT_NE(SendFiles(), "");
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "img/picture.png=send,img/old.png=drop");
  std::filesystem::remove(folder_ / "shared" / "img");
  EXPECT_EQ(SendFiles(), "");
  EXPECT_EQ(ReadFile(folder_ / "shared" / "img" / "picture.png"), "12345");

  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "img/old.png=drop");

  const auto native = std::filesystem::path(AStrToUtf8(path));
  // The bytes stay the same and only the time of the last change moves, by 10 seconds. That is
  // enough for the file to count as changed and be named again.
  std::filesystem::last_write_time(
      native, std::filesystem::last_write_time(native) + std::chrono::seconds(10));
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "img/picture.png=send,img/old.png=drop");
  EXPECT_EQ(SendFiles(), "");
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "img/old.png=drop");

  std::filesystem::remove(native);
  Answer(Admin({{u"q", u"Constant"}}));
  // The page still lists the picture with its path, but the file is gone, so the answer turns the
  // entry into a drop.
  EXPECT_EQ(Files(), "img/picture.png=drop,img/old.png=drop");
}

// For a login with Deflate set the names on the site get the prefix "cr", and the cache keeps the
// prefixed name, so a later drop names the file as the site knows it.
TEST_F(AnswerFiles, ScrambledLoginsFilesAndTheSiteLimit) {
  SetCellByName(FindRowByText(context().TableLogins, u"Description", u"Administrator"), u"Deflate",
                u"1");
  // One file of 6 bytes fits under 10; the second makes 12. The drop of the first comes from the
  // cache, since files_ no longer lists it by then.
  context().MaxSizeAllDownloadFiles = 10;
  files_ = {{MakeFile("a.bin", "123456"), u"a.bin"}};
  Answer(Admin({{u"q", u"Constant"}}));
  EXPECT_EQ(Files(), "cra.bin=send");
  files_ = {{MakeFile("b.bin", "654321"), u"b.bin"}};
  Answer(Admin({{u"q", u"Constant"}}));
  // 12 bytes on the site reach the limit: the oldest file is dropped.
  EXPECT_EQ(Files(), "crb.bin=send,cra.bin=drop");
  ASSERT_EQ(context().SiteFileCache->RowCount(), 1);
  EXPECT_EQ(AStrToUtf8((*context().SiteFileCache->rows)[0]->GetSByName(u"FileNameOnSite")),
            "crb.bin");
}

// Only a parameter whose name ends in ":co" resets a mark. "GOODS:5" clears ch:Goods:5 in spite of
// its capitals, while "Goods:6" under the plain name t:1 leaves its mark set.
TEST_F(AnswerDriver, ShownMarksAreReset) {
  Answer(Admin({{u"q", u"Catalog.Goods"}}));
  const AStr tab = context().CurrentTab;
  SetTabProperty(context().CurrentTabProperties, u"ch:Goods:5", u"1", u"", u"", u"");
  SetTabProperty(context().CurrentTabProperties, u"ch:Goods:6", u"1", u"", u"", u"");
  Page("BuildListFormPage", "Catalog", [](TWebContext& c) {
    c.AddAnswerParameter(u"t:0:co", u"GOODS:5");
    c.AddAnswerParameter(u"t:1", u"Goods:6");
    return AStr(u"Goods");
  });
  // The tab of the first question is sent back as idps; without it the question would not be tied
  // to the tab that holds the two marks.
  Answer(Admin({{u"q", u"Catalog.Goods"}, {u"idps", tab}}));
  const ValueTable* table = context().GetTabPropertiesTable(u"S1", tab);
  EXPECT_EQ(AStrToUtf8(GetTabProperty(table, u"ch:Goods:5", u"")), "");
  EXPECT_EQ(AStrToUtf8(GetTabProperty(table, u"ch:Goods:6", u"")), "1");
}

TEST_F(AnswerDriver, HistoryOfAnsweredAndFailedQuestions) {
  const auto folder = Settings("Logins/Administrator/History");
  Answer(Admin({{u"q", u"Constant"}}));
  // The plain "Constant" question leaves no record of its answer; further down the same question
  // is recorded once it ends in an error, in the "er-" file.
  EXPECT_FALSE(std::filesystem::exists(folder / ("qa-" + Today() + ".ini")));

  Answer(Admin({{u"q", u"Catalog.Goods"}}));
  const std::string answered = ReadFile(folder / ("qa-" + Today() + ".ini"));
  // A line with a single hyphen divides the record: the question's parameters stand before it, the
  // answer's after it. The position found here lets the later searches look at the answer's part
  // alone.
  const size_t answerPart = answered.find("\r\n-\r\na=BuildListFormPage\r\n");
  ASSERT_NE(answerPart, std::string::npos);
  EXPECT_NE(answered.find("\r\nq=Catalog.Goods\r\nidps="), std::string::npos);
  EXPECT_EQ(answered.find("pwd"), std::string::npos);
  EXPECT_EQ(answered.find("idps=", answerPart), std::string::npos);  // the answer's tab is left out
  EXPECT_NE(answered.find("\r\nq=Catalog.Goods\r\na=BuildListFormPage\r\n", answerPart),
            std::string::npos);

  Page("BuildConstantsPage", "", [](TWebContext& c) {
    c.AddErrorRow(u"Broken", u"");
    return AStr(u"Home");
  });
  Answer(Admin({{u"q", u"Constant"}}));
  const std::string failed = ReadFile(folder / ("er-" + Today() + ".ini"));
  EXPECT_NE(failed.find("\r\ne:0=Broken\r\ne:c=1\r\n"), std::string::npos);

  // A refused login leaves no record anywhere.
  Answer({{u"idq", u"S1"}, {u"login", u"Bob"}, {u"pwd", u"no"}, {u"q", u"Catalog.Goods"}});
  EXPECT_EQ(Text(), "Invalid password");
  EXPECT_FALSE(std::filesystem::exists(Settings("Logins/Bob/History")));
  // The refusal does not even repeat the question that was asked.
  EXPECT_EQ(Value("q"), "<absent>");
}

// Uses a bare context instead of the fixture, so no settings directory is set. The question is
// answered with a text that says so.
TEST(AnswerDriverWithoutStore, QuestionsNeedTheSettingsStore) {
  TWebContext context;
  context.Question = u"Menu";
  context.QuestionParameters->Add(u"Menu", u"q");
  AnswerQuestion(context);
  EXPECT_EQ(AStrToUtf8(context.AnswerText), "External settings directory is not set");
}

// The kind's name is singular and run together; the list's caption is plural, with the words split
// and only the first one capitalised.
TEST(KindList, CollectionNamesAsWords) {
  EXPECT_EQ(AStrToUtf8(KindListPresentation(u"DataProcessor")), "Data processors");
  EXPECT_EQ(AStrToUtf8(KindListPresentation(u"Constant")), "Constants");
}

}  // namespace
