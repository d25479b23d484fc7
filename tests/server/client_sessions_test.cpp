// Clients find their way back to a server that no longer knows their sessions. The real program,
// killed and started again in each exchange mode, clears the shared folder's sessions (their
// ".ida" files and folders) at its start, and every client, on the shared folder or on the
// relay, is answered at its next question. A shared-folder session the server ends (a restart of
// the exchange, the idle time, the count bound of its login, a budget making room) leaves the
// folder the way the start's clearing takes it, and its client logs in again by itself and is
// answered. An answer saying the server knows no login for the session, a question left waiting
// in the ended session and a login refused on the way back are each taken as a user expects.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datasource/data_base_client.h"
#include "exchange_fixture.h"
#include "support/running_program.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/session_bounds.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// A client base of the client window and the tab it asks in.
struct Client {
  TDataBaseClient base;
  TClientTab tab;
  std::string Session() const { return AStrToUtf8(base.SessionId); }
};

class ClientSessions : public ExchangeTest {
 protected:
  // A new window serving the shared folder "share", started.
  void StartServer() {
    Make();
    EditOf(u"EditPfneCry").SetText(KeyFiles::Get().Full());
    folder_.MakeFolder("share");
    EditOf(u"EditPathPublicDir").SetText(folder_.Path("share"));
    Start();
    ASSERT_TRUE(Running());
    // Carol, scrambled, may open every page; she is kept in the settings, as a login is.
    if (FindLoginRow(CurrentWebContext->TableLogins, u"Carol") == nullptr) {
      AddLogin(u"Carol", u"carol", true);
      SetCellByName(FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Carol"), u"Properties", u"AllFunctions=1");
      SaveLoginsTable(*CurrentWebContext);
    }
    // The bounds as they come, whatever an earlier case set and saved.
    SetGeneral(kSessionIdleSetting, kDefaultSessionIdleHours);
    SetGeneral(kSessionLimitSetting, kDefaultSessionLimit);
    SetGeneral(kLoginPostedBytesSetting, kDefaultLoginPostedBytes);
  }
  void SetGeneral(AStrView property, int64_t value) {
    SetGeneralParameter(*CurrentWebContext, property, IntToAStr(value), u"Number.15", u"1");
  }
  // Carol's scrambled base at the address; its pauses are ticks of the server's exchange.
  std::unique_ptr<Client> CarolAt(AStrView address) {
    auto client = std::make_unique<Client>();
    TDataBaseClient& base = client->base;
    base.Scrambled = 1;
    base.KeyFilePath = KeyFiles::Get().Full();
    base.Login = u"Carol";
    base.SetPassword(u"carol");
    base.SetAddress(address);
    base.Sleep = [this](int) { Tick(); };
    return client;
  }
  // A new request of the client's tab, asked again while it waits as the client window's waiting
  // timer does, the server's exchange ticking in between.
  void Ask(Client& client, const StringList& question) {
    client.tab.QuestionLines = question;
    client.tab.RequestNumber = client.base.NextRequestNumber();
    client.tab.StartMoment = 0;
    client.tab.Waiting = 0;
    client.base.ClientQuery(client.tab);
    for (int i = 0; i < 12 && client.tab.Waiting != 0; ++i) {
      Tick();
      client.base.ClientQuery(client.tab);
    }
  }
  // The client logs in and asks the main menu; true when both were answered with it.
  bool LogsInAndAsks(Client& client) {
    Ask(client, {});
    const bool loggedIn = Answered(client);
    Ask(client, {u"q", u"Menu"});
    return loggedIn && Answered(client);
  }
  // The tab shows the home page.
  bool Answered(const Client& client) {
    const std::string a = Pair(client.tab.AnswerLines, u"a");
    EXPECT_EQ(client.tab.Waiting, 0);
    EXPECT_EQ(a.rfind(HomePage(), 0), 0u) << ::testing::PrintToString(Utf8(client.tab.AnswerLines));
    return client.tab.Waiting == 0 && a.rfind(HomePage(), 0) == 0;
  }
  // The session's files in the shared folder: its answer to the login and its folder.
  bool SharedSessionThere(const std::string& session) {
    return folder_.Exists("share/" + session + ".ida") || folder_.Exists("share/" + session);
  }
  int64_t CarolsBytes() {
    const ValueTable* sessions = GetLoginSessionsTable(*CurrentWebContext, u"Carol");
    return CurrentWebContext->LoginHoldings.at(sessions).bytes;
  }
};

TEST_F(ClientSessions, ASharedFolderSessionTheServerEndsLeavesTheFolderAndItsClientLogsInAgain) {
  int64_t minutes = 0;
  const int64_t start = MomentSeconds(CurrentMoment());
  struct Case {
    const char* way;
    std::function<void(Client& other)> end;
  };
  const Case cases[] = {
      {"a restart of the exchange",
       [&](Client&) {
         CheckOf(u"CBConnect").SetChecked(false);
         Start();
       }},
      {"the idle time",
       [&](Client&) {
         SetGeneral(kSessionIdleSetting, 1);
         minutes += 61;
         Tick();
       }},
      {"the count bound",
       [&](Client& other) {
         SetGeneral(kSessionLimitSetting, 1);
         Ask(other, {});
       }},
      {"a budget making room",
       [&](Client& other) {
         // Another session of the login cannot be opened without room.
         SetGeneral(kLoginPostedBytesSetting, CarolsBytes() + 1);
         Ask(other, {});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    StartServer();
    CurrentWebContext->SessionClock = [&] { return MomentValue(start + minutes * 60); };
    std::unique_ptr<Client> client = CarolAt(folder_.Path("share"));
    std::unique_ptr<Client> other = CarolAt(folder_.Path("share"));
    ASSERT_TRUE(LogsInAndAsks(*client));
    const std::string session = client->Session();

    c.end(*other);
    // Gone the way the start's clearing takes a session.
    EXPECT_FALSE(SharedSessionThere(session));
    EXPECT_FALSE(form().Base()->SessionLogins.contains(Utf8ToAStr(session)));

    // The client asks on, and is answered in a session it opened again by itself.
    Ask(*client, {u"q", u"Menu"});
    EXPECT_TRUE(Answered(*client));
    EXPECT_NE(client->Session(), session);
    EXPECT_TRUE(folder_.Exists("share/" + client->Session() + ".ida"));
    CheckOf(u"CBConnect").SetChecked(false);
  }
}

// A start clears the shared folder's sessions in the served base too, in every login's table,
// also one no question has loaded since the base opened again: a client that later draws one of
// their ids (ids follow the clock) opens a session of its own instead of finding another's tabs.
TEST_F(ClientSessions, TheSessionsAStartClearsEndInEveryLoginsTable) {
  StartServer();
  std::unique_ptr<Client> client = CarolAt(folder_.Path("share"));
  ASSERT_TRUE(LogsInAndAsks(*client));
  const AStr session = client->base.SessionId;
  ASSERT_TRUE(HasSessionRows(GetLoginSessionsTable(*CurrentWebContext, u"Carol"), session));

  // The exchange stopped and started again: the base opens its store afresh.
  CheckOf(u"CBConnect").SetChecked(false);
  Start();
  ASSERT_TRUE(Running());
  EXPECT_FALSE(folder_.Exists("share/" + AStrToUtf8(session) + ".ida"));
  EXPECT_FALSE(HasSessionRows(GetLoginSessionsTable(*CurrentWebContext, u"Carol"), session));

  // A client drawing the same id logs in to a new session and is answered.
  std::unique_ptr<Client> next = CarolAt(folder_.Path("share"));
  next->base.SessionId = session;
  ASSERT_TRUE(LogsInAndAsks(*next));
  EXPECT_EQ(next->base.SessionId, session);
}

// The served base forgot a session's login while its files stayed: the server answers the
// session's next question in the clear that it knows no login for it ("Error! login empty"). The
// client takes that as the end of its session and logs in again, never showing an answer it
// cannot read.
TEST_F(ClientSessions, AnAnswerThatTheSessionsLoginIsUnknownMakesTheClientLogInAgain) {
  StartServer();
  std::unique_ptr<Client> client = CarolAt(folder_.Path("share"));
  ASSERT_TRUE(LogsInAndAsks(*client));
  const std::string session = client->Session();
  form().Base()->SessionLogins.erase(Utf8ToAStr(session));

  Ask(*client, {u"q", u"Menu"});
  EXPECT_TRUE(Answered(*client));
  EXPECT_NE(client->Session(), session);
}

// Two tabs of one client: the first waits for its answer in the session when the server ends
// it; the second's question opens a new session, and the first, asked again by the waiting timer,
// is sent again in the new session and answered there.
TEST_F(ClientSessions, AQuestionWaitingInASessionThatEndedIsAskedAgainInTheNewOne) {
  StartServer();
  std::unique_ptr<Client> client = CarolAt(folder_.Path("share"));
  ASSERT_TRUE(LogsInAndAsks(*client));
  const std::string session = client->Session();
  // The server does not tick while the first tab asks: it waits.
  TClientTab waiting;
  waiting.QuestionLines = {u"q", u"Menu"};
  waiting.RequestNumber = client->base.NextRequestNumber();
  client->base.Sleep = [](int) {};
  client->base.ClientQuery(waiting);
  ASSERT_EQ(waiting.Waiting, 1);
  client->base.Sleep = [this](int) { Tick(); };

  CheckOf(u"CBConnect").SetChecked(false);
  Start();
  Ask(*client, {u"q", u"Menu"});
  ASSERT_TRUE(Answered(*client));
  ASSERT_NE(client->Session(), session);

  client->base.ClientQuery(waiting);
  EXPECT_EQ(waiting.Waiting, 0);
  EXPECT_EQ(Pair(waiting.AnswerLines, u"a").rfind(HomePage(), 0), 0u) << ::testing::PrintToString(Utf8(waiting.AnswerLines));
  EXPECT_EQ(AStrToUtf8(waiting.Session), client->Session());
}

// A login refused when the client logs in again is shown as the server's refusal; once the login
// is enabled again, the next question logs in and is answered.
TEST_F(ClientSessions, ALoginRefusedOnTheWayBackIsShownAndTriedAgainAtTheNextQuestion) {
  StartServer();
  std::unique_ptr<Client> client = CarolAt(folder_.Path("share"));
  ASSERT_TRUE(LogsInAndAsks(*client));
  CheckOf(u"CBConnect").SetChecked(false);
  Start();
  ValueTreeRow* carol = FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Carol");
  SetCellByName(carol, u"Includ", u"");

  Ask(*client, {u"q", u"Menu"});
  EXPECT_EQ(client->tab.Waiting, 0);
  EXPECT_EQ(Utf8(client->tab.AnswerLines), std::vector<std::string>{"Error! login disable:Carol"});

  SetCellByName(carol, u"Includ", u"1");
  Ask(*client, {u"q", u"Menu"});
  EXPECT_TRUE(Answered(*client));
}

// ---- The real program ----

// The program's settings with the line that starts with the key given the value.
void SetSettingsLine(std::string& settings, const std::string& key, const std::string& value) {
  const size_t at = settings.find("\r\n" + key + "=");
  ASSERT_NE(at, std::string::npos) << key;
  const size_t end = settings.find("\r\n", at + 2);
  settings.replace(at + 2, end - at - 2, key + "=" + value);
}

// The client side of this process asking the real program: the served base that lends the
// client its key (the program file itself, as the first run's client settings name it).
class ProgramClient {
 public:
  ProgramClient(AStrView address, AStrView keyFile) {
    base_.Scrambled = 1;
    base_.KeyFilePath = AStr(keyFile);
    base_.Login = u"Administrator";
    base_.SetPassword(u"admin");
    base_.Sleep = [](int) { usleep(200 * 1000); };
    base_.SetAddress(address);
  }
  // A new request, asked again while it waits (for a minute at most); the answer's "a".
  std::string Ask(const StringList& question) {
    tab_.QuestionLines = question;
    tab_.RequestNumber = base_.NextRequestNumber();
    tab_.StartMoment = 0;
    tab_.Waiting = 0;
    base_.ClientQuery(tab_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tab_.Waiting != 0 && std::chrono::steady_clock::now() < until) {
      usleep(300 * 1000);
      base_.ClientQuery(tab_);
    }
    for (size_t i = 0; i + 1 < tab_.AnswerLines.size(); i += 2) {
      if (tab_.AnswerLines[i] == u"a") return AStrToUtf8(tab_.AnswerLines[i + 1]);
    }
    std::string shown;
    for (const AStr& line : tab_.AnswerLines) shown += AStrToUtf8(line) + "|";
    return "<no answer: " + shown + ">";
  }
  std::string Session() const { return AStrToUtf8(base_.SessionId); }

 private:
  TDataBaseClient base_;
  TClientTab tab_;
};

// The real program serving the exchange in each mode is killed and started again: the
// shared-folder sessions made before are gone after the start, and every client, through the
// shared folder or the relay, is answered again by asking on.
TEST(ClientSessionsProgram, TheProgramStartedAgainInEachExchangeModeAnswersItsClientsAgain) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // The first run writes the settings: the shared folder "Exchange" beside the program, the
  // login Administrator with the password "admin", scrambled with the program file.
  std::string why;
  const Program::Launch launch = ProgramRunOnceInFolder(folder.Native(), why);
  ASSERT_EQ(why, "");
  const std::string firstSettings = folder.Read("program/kovra.ini");
  const AStr share = folder.Path("program/Exchange");
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  relay.SetAccessKey(kRelayKey);

  TDataBaseServer clientSide;
  ServedBase = &clientSide;
  clientSide.SettingsFolder = folder.Path("client") + u"/";

  struct Case {
    const char* mode;
    bool shared;
    bool relay;
  };
  const Case cases[] = {
      {"the shared folder only", true, false},
      {"the relay only", false, true},
      {"the relay and the shared folder", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string settings = firstSettings;
    SetSettingsLine(settings, "EditPathPublicDir", c.shared ? AStrToUtf8(share) : "");
    SetSettingsLine(settings, "CBConnectPhp", c.relay ? "1" : "0");
    SetSettingsLine(settings, "EditPhpAddress", relay.RelayAddress());
    SetSettingsLine(settings, "EditPhpPassword", kRelayKey);
    SetSettingsLine(settings, "EditTimerInterval", "300");  // the shortest exchange interval
    folder.Write("program/kovra.ini", settings);

    auto server = std::make_unique<Program>(std::vector<std::string>{}, launch);
    ASSERT_TRUE(server->WaitFor(kServingText)) << server->output();
    std::vector<std::unique_ptr<ProgramClient>> clients;
    if (c.shared) clients.push_back(std::make_unique<ProgramClient>(share, folder.Path("program/kovra")));
    if (c.relay) clients.push_back(std::make_unique<ProgramClient>(Utf8ToAStr(relay.Base()), folder.Path("program/kovra")));
    std::vector<std::string> pages;
    std::vector<std::string> sessions;
    for (const auto& client : clients) {
      client->Ask({});
      pages.push_back(client->Ask({u"q", u"Menu"}));
      sessions.push_back(client->Session());
      EXPECT_EQ(pages.back().rfind("<no answer", 0), std::string::npos) << pages.back() << server->output();
    }
    if (c.shared) {
      ASSERT_TRUE(folder.Exists("program/Exchange/" + sessions[0] + ".ida"));
      ASSERT_TRUE(folder.Exists("program/Exchange/" + sessions[0]));
    }

    // Killed, and started again.
    ASSERT_TRUE(server->Signal(SIGKILL));
    server->WaitForEnd();
    server = std::make_unique<Program>(std::vector<std::string>{}, launch);
    ASSERT_TRUE(server->WaitFor(kServingText)) << server->output();
    if (c.shared) {
      EXPECT_FALSE(folder.Exists("program/Exchange/" + sessions[0] + ".ida")) << "cleared at the start";
      EXPECT_FALSE(folder.Exists("program/Exchange/" + sessions[0])) << "cleared at the start";
      EXPECT_NE(server->output().find("Clearing sessions in a directory " + AStrToUtf8(share) + " - 1"), std::string::npos)
          << server->output();
    }
    for (size_t i = 0; i < clients.size(); ++i) {
      EXPECT_EQ(clients[i]->Ask({u"q", u"Menu"}), pages[i]) << "client " << i << server->output();
      EXPECT_NE(clients[i]->Session(), sessions[i]) << "client " << i;
    }
    ASSERT_TRUE(server->Signal(SIGTERM));
    EXPECT_TRUE(server->WaitForEnd());
  }
  ServedBase = nullptr;
}

}  // namespace
