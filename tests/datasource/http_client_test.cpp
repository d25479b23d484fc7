// The HTTP client against the loopback test relay: replies, byte caps, and each fault giving
// its transport code with the client usable afterwards; https is never spoken as http.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdio>

#include "platform/http_client.h"
#include "support/temp_folder.h"
#include "support/test_relay.h"

using namespace kovra;
using kovra::testing::RelayFault;
using kovra::testing::TempFolder;
using kovra::testing::TestRelay;

namespace {

// A TLS server on 127.0.0.1 whose certificate is self-signed for "127.0.0.1": a client that
// checks certificates must refuse it before any request is made.
class SelfSignedServer {
 public:
  // Each step that fails returns early, which leaves server_ null or the listening thread
  // unstarted. Running() is then false, so a test must check it before it uses Port().
  explicit SelfSignedServer(const TempFolder& folder) {
    const std::string cert = folder.Native("cert.pem");
    const std::string key = folder.Native("key.pem");
    if (!WriteSelfSigned(cert, key)) return;
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    // Both handlers count whatever gets through, so a client that completes the handshake shows up
    // in Requests() even if it later throws the reply away.
    server_->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("secret page", "text/plain");
    });
    server_->Post(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("secret page", "text/plain");
    });
    // The system picks a free port, so tests running side by side do not collide. A result of zero
    // or less means that the bind failed.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    httplib::SSLServer* raw = server_.get();
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    // Polls about once a millisecond, up to 5000 times, until the accept loop runs, so that
    // Running() already tells the outcome when the constructor returns.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping comes first because listen_after_bind() blocks its thread until then. The join must
  // follow: destroying a joinable std::thread ends the process, and the thread uses the object
  // that server_ owns.
  ~SelfSignedServer() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  bool Running() const { return server_ && server_->is_running(); }
  int Port() const { return port_; }
  int Requests() const { return requests_; }

 private:
  // Makes a fresh P-256 key and a certificate signed with that same key, then writes both as PEM.
  // Returns true only if the signing and both writes succeeded.
  static bool WriteSelfSigned(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    bool ok = key != nullptr && cert != nullptr;
    if (ok) {
      ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
      // Valid from an hour ago until an hour ahead, so neither a small clock difference nor expiry
      // is the reason for a refusal.
      X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
      X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
      X509_set_pubkey(cert, key);
      X509_NAME* name = X509_get_subject_name(cert);
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                 -1, 0);
      // Issuer and subject are the same name, which together with signing by its own key makes the
      // certificate self-signed.
      X509_set_issuer_name(cert, name);
      // X509_sign() returns the signature's size, or 0 on failure, hence the comparison with 0
      // instead of 1.
      ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    FILE* certFile = ok ? std::fopen(certPath.c_str(), "w") : nullptr;
    FILE* keyFile = ok ? std::fopen(keyPath.c_str(), "w") : nullptr;
    ok = ok && certFile != nullptr && keyFile != nullptr && PEM_write_X509(certFile, cert) == 1 &&
         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Each file is closed on its own check, since one may have opened when the other did not.
    // Closing also flushes the PEM text before the server reads the files by path.
    if (certFile != nullptr) std::fclose(certFile);
    if (keyFile != nullptr) std::fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
  }

  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
};

// Every test gets its own relay and client, so recorded requests and injected faults do not carry
// over from one test to the next.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // relay that did not start.
    ASSERT_TRUE(relay.Running());
    HttpTimeouts timeouts;
    timeouts.connectMs = 2000;
    timeouts.totalMs = 3000;
    client.SetTimeouts(timeouts);
  }

  std::string Index() const { return relay.ScriptUrl("index.php"); }
  std::string Check() const { return relay.ScriptUrl("rb-qa.php?action=check"); }

  TestRelay relay;
  HttpClient client{"kovra"};
};

}  // namespace

TEST_F(HttpClientTest, GetAppendsTheReplyAndSendsTheAgentName) {
  // The text already in the string shows that Get() appends to the reply instead of replacing it.
  std::string reply = "kept:";
  const HttpResult result = client.Get(Check(), reply, 1000);
  EXPECT_EQ(result.code, kTransportDone);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(reply, "kept:kovra relay ready");
  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/rdbs/" + TestRelay::RelayId() + "/rb-qa.php?action=check");
  EXPECT_EQ(requests[0].Header("User-Agent"), "kovra");
}

TEST_F(HttpClientTest, AReplyOverTheCapIsRefusedWhole) {
  relay.PutFile("big.bin", std::string(5000, 'x'));
  std::string reply = "kept";
  HttpResult result = client.Get(relay.ScriptUrl("big.bin"), reply, 1234);
  EXPECT_EQ(result.code, kTransportUrlNotOpened);
  EXPECT_TRUE(result.cut);
  EXPECT_EQ(reply, "kept");
  // A reply without a length is refused as it passes the cap.
  relay.InjectFault(RelayFault::Trickle, 1, "big.bin");
  relay.SetTrickleMs(1);
  result = client.Get(relay.ScriptUrl("big.bin"), reply, 100);
  EXPECT_TRUE(result.cut);
  EXPECT_EQ(reply, "kept");
  // The cap is inclusive: 5000 bytes pass under a cap of 5000. The two refused replies left "kept"
  // untouched, so the body directly follows it.
  EXPECT_EQ(client.Get(relay.ScriptUrl("big.bin"), reply, 5000).code, kTransportDone);
  EXPECT_EQ(reply, "kept" + std::string(5000, 'x'));
}

TEST_F(HttpClientTest, PostSendsTheBodyWithTheGivenHeadersOnly) {
  std::string reply;
  const HttpResult result =
      client.Post(relay.ScriptUrl("rb-qa.php"), {"Content-Type: text/plain", "Content-Length: 5"}, "hello", reply, 100);
  EXPECT_EQ(result.code, kTransportDone);
  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "hello");
  // The caller passes Content-Length itself, so a count of 1 shows that the client does not add a
  // second one.
  EXPECT_EQ(requests[0].HeaderCount("Content-Length"), 1u);
  EXPECT_EQ(requests[0].HeaderCount("Expect"), 0u);
  EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
}

TEST_F(HttpClientTest, APostWantingOnlyTheStartOfItsReplyReadsNoMore) {
  relay.SetReplyPadding(8u << 20);
  std::string reply;
  // The last argument turns the cap from a reason to refuse into a stopping point. Of a reply
  // padded with 8 MiB, exactly 4096 bytes are kept, and the result counts as done and not cut.
  const HttpResult result = client.Post(relay.ScriptUrl("rb-qa.php"), {}, "x", reply, 4096, true);
  EXPECT_EQ(result.code, kTransportDone);
  EXPECT_FALSE(result.cut);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(reply.size(), 4096u);
  // rfind() with position 0 can match only at the beginning, so this is a "starts with" check.
  EXPECT_EQ(reply.rfind("error request\r\n", 0), 0u) << "the start of the reply is kept";
  // Without it the same reply is refused before it is read.
  reply.clear();
  EXPECT_TRUE(client.Post(relay.ScriptUrl("rb-qa.php"), {}, "x", reply, 4096).cut);
  EXPECT_TRUE(reply.empty());
}

TEST_F(HttpClientTest, ARedirectIsNotFollowedAndNamesItsHost) {
  relay.InjectFault(RelayFault::Redirect, 1);
  std::string reply;
  const HttpResult result = client.Get(Check(), reply, 1000);
  EXPECT_EQ(result.status, 301);
  EXPECT_EQ(result.redirectHost, "moved.example.org");
  EXPECT_EQ(relay.Requests().size(), 1u) << "not followed";
  // The failure text is built from a copy with its code and error set by hand; the host in it
  // still comes from the real reply.
  HttpResult refused = result;
  refused.code = kTransportUrlNotOpened;
  refused.error = 301;
  EXPECT_EQ(HttpFailureText(refused), "HTTP status 301 to \"moved.example.org\"");
}

TEST_F(HttpClientTest, FaultsGiveTheirCodesAndLeaveTheClientUsable) {
  struct FaultCase {
    const char* name;
    RelayFault fault;
    int getCode;
    int postCode;
  };
  // The delay lies between the two total limits: 2000 ms is too long for the quick 400 ms and fits
  // into the patient 3000 ms set in SetUp.
  relay.SetSlowReplyMs(2000);
  const HttpTimeouts patient = client.Timeouts();
  HttpTimeouts quick = patient;
  quick.totalMs = 400;
  const FaultCase cases[] = {
      {"500", RelayFault::Http500, kTransportUrlNotOpened, kTransportNotSent},
      {"slow", RelayFault::SlowReply, kTransportUrlNotOpened, kTransportNotSent},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    client.SetTimeouts(quick);
    // Two faults, one for the GET and one for the POST below; the third request of the round then
    // meets a healthy relay.
    relay.InjectFault(c.fault, 2);
    std::string reply;
    HttpResult result = client.Get(Check(), reply, 1000);
    EXPECT_EQ(result.code, c.getCode);
    EXPECT_EQ(reply, "");  // nothing of a failed reply is kept
    result = client.Post(relay.ScriptUrl("rb-cr.php"), {}, "x", reply, 1000);
    EXPECT_EQ(result.code, c.postCode);
    EXPECT_EQ(reply, "");
    // Only the status fault has a fixed error number to compare, the HTTP status itself.
    if (c.fault == RelayFault::Http500) {
      EXPECT_EQ(result.error, 500);
    }
    // The patient limits come back before the recovery request, so that it tests the client's
    // state and not the 400 ms limit.
    client.SetTimeouts(patient);
    result = client.Get(Check(), reply, 1000);
    EXPECT_EQ(result.code, kTransportDone);
    EXPECT_EQ(reply, "kovra relay ready");
  }
}

TEST_F(HttpClientTest, RefusedConnection) {
  relay.StopListening();
  std::string reply;
  EXPECT_EQ(client.Get(Check(), reply, 1000).code, kTransportUrlNotOpened);
  // A refused connection has its own code for a POST, while a GET reports it with the same code as
  // a failed status.
  EXPECT_EQ(client.Post(relay.ScriptUrl("rb-cr.php"), {}, "x", reply, 1000).code, kTransportConnectFailed);
  ASSERT_TRUE(relay.Listen());
  EXPECT_EQ(client.Get(Check(), reply, 1000).code, kTransportDone);
  EXPECT_EQ(reply, "kovra relay ready");
}

TEST_F(HttpClientTest, AddressesThatCannotBeUsed) {
  std::string reply;
  // For a POST, an unsupported scheme and a malformed host give a code different from that of a
  // refused connection. A GET has one code for a bad scheme and a missing file alike.
  EXPECT_EQ(client.Post("ftp://127.0.0.1/x", {}, "x", reply, 10).code, kTransportNotOpened);
  EXPECT_EQ(client.Post("http://[bad/x", {}, "x", reply, 10).code, kTransportNotOpened);
  EXPECT_EQ(client.Get("file:///etc/hostname", reply, 10).code, kTransportUrlNotOpened);
  EXPECT_EQ(client.Get(relay.ScriptUrl("missing.txt"), reply, 10).code, kTransportUrlNotOpened);
  EXPECT_EQ(reply, "");
}

TEST_F(HttpClientTest, HttpsAddressIsNeverSpokenAsPlainHttp) {
  // The relay speaks plain HTTP only: an https address must fail in the TLS handshake instead of
  // reaching a script.
  const std::string https = "https://127.0.0.1:" + std::to_string(relay.Port()) + "/rdbs/" + TestRelay::RelayId();
  std::string reply;
  EXPECT_EQ(client.Get(https + "/rb-qa.php?action=check", reply, 1000).code, kTransportUrlNotOpened);
  EXPECT_EQ(client.Post(https + "/rb-cr.php", {}, "x", reply, 1000).code, kTransportConnectFailed);
  // Script names are compared instead of expecting an empty list, so the check holds even if the
  // relay records the handshake bytes as some request.
  for (const auto& request : relay.Requests()) EXPECT_NE(request.script, "rb-qa.php");
  for (const auto& request : relay.Requests()) EXPECT_NE(request.script, "rb-cr.php");
}

TEST_F(HttpClientTest, CertificatesAreChecked) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  SelfSignedServer server(folder);
  ASSERT_TRUE(server.Running());
  const std::string https = "https://127.0.0.1:" + std::to_string(server.Port()) + "/rdbs/A/";
  std::string reply;
  EXPECT_EQ(client.Get(https + "rb-qa.php?action=check", reply, 1000).code, kTransportUrlNotOpened);
  EXPECT_EQ(client.Post(https + "rb-cr.php", {}, "x", reply, 1000).code, kTransportConnectFailed);
  EXPECT_EQ(reply, "");
  // The failure codes alone would not show when the client gave up; a count of 0 shows that
  // neither request reached a handler.
  EXPECT_EQ(server.Requests(), 0);
}
