// The HTTPS client against a loopback server with a certificate authority of
// its own: addresses, the requests as sent, replies of every shape, progress,
// certificate checks and time-outs.
#include "client/update/https_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "client/update/testing/https_test_server.h"
#include "platform/testing/eventually.h"

namespace update {
namespace {

using testing::HttpsTestServer;
using testing::Reply;
using testing::Request;

struct Reports {
  std::vector<std::pair<int, int>> calls;
};

void Record(int code, int percent, std::intptr_t user) {
  reinterpret_cast<Reports*>(user)->calls.emplace_back(code, percent);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A clock that moves only when told and counts how often it was read, so a
// test knows the download has begun before it lets a second pass.
class CountingClock final : public platform::Clock {
 public:
  TimePoint Now() const override {
    ++reads_;
    return inner_.Now();
  }
  void SleepFor(Duration d) override { inner_.SleepFor(d); }
  // Once the download has noted its start, a second passes. The body's file
  // is made just before the start is noted (the first look at the time after
  // it); the client looks again at least at every read.
  void AdvanceOnceReading(const std::string& bodyFile) {
    ASSERT_TRUE(platform::test_support::Eventually(
        [&bodyFile] { return std::filesystem::exists(bodyFile); }));
    const int seen = reads_.load();
    ASSERT_TRUE(platform::test_support::Eventually([&] { return reads_.load() > seen; }));
    inner_.Advance(std::chrono::seconds(1));
  }

 private:
  platform::ManualClock inner_;
  mutable std::atomic<int> reads_{0};
};

class HttpsClientTest : public ::testing::Test {
 protected:
  void SetUp() override { target_ = server_.folder() + "/saved.bin"; }

  HttpInterface Client() { return HttpInterface(TransportOptions{.caFile = server_.caFile()}); }
  std::int64_t Get(const std::string& path, Reports* reports, HttpInterface client) {
    return client.Get(server_.Url(path), &Record, reinterpret_cast<std::intptr_t>(reports),
                      target_);
  }
  std::int64_t Get(const std::string& path, Reports* reports) {
    return Get(path, reports, Client());
  }

  HttpsTestServer server_;
  std::string target_;
};

TEST(HttpsUrlTest, HostPortAndPathComeFromTheAddress) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* path;
  };
  const Case accepted[] = {
      {"https://update.example/a/b?x=1", "update.example", 443, "/a/b?x=1"},
      {"https://update.example:8443/", "update.example", 8443, "/"},
      {"https://10.1.2.3:1/p:q", "10.1.2.3", 1, "/p:q"},
  };
  for (const Case& c : accepted) {
    std::string host, path;
    int port = 0;
    ASSERT_EQ(https_parser_url(c.url, &host, &port, &path), 0) << c.url;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(path, c.path);
  }
  const char* refused[] = {
      "http://update.example/a",  // the plain scheme
      "https://",                 // nothing after the scheme
      "https:/x",                 // 8 characters
      "https://update.example",   // no path
      "HTTPS://update.example/",  // the scheme's letter case
      "https://h:84x3/p",         // a port that is not a number
      "https://h:/p",             // an empty port
      "https://h:65536/p",        // beyond the port range
      "https://h:82222222222/p",  // more digits than an int holds
      "https://h:0/p",
      "https://h:-443/p",
      "https://:443/p",  // no host
  };
  for (const char* url : refused) {
    std::string host, path;
    int port = 0;
    EXPECT_EQ(https_parser_url(url, &host, &port, &path), -1) << url;
  }
  std::string host;
  int port = 0;
  EXPECT_EQ(https_parser_url(nullptr, &host, &port, &host), -1);
}

TEST_F(HttpsClientTest, PostSendsTheRequestByteForByteAndReturnsTheBody) {
  server_.SetHandler([](const Request&) { return Reply::Ok(R"({"stateMsg":"success"})"); });
  const std::string body = R"({"a" : "b"})";
  EXPECT_EQ(Client().Post(server_.Url("/mi/x?y=1&z=2"), body), R"({"stateMsg":"success"})");
  const std::vector<Request> seen = server_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].raw,
            "POST /mi/x?y=1&z=2 HTTP/1.0\r\nHost: localhost:" + std::to_string(server_.port()) +
                "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)\r\n"
                "Cache-Control: no-cache\r\nAccept: */*\r\nContent-type: application/json\r\n"
                "Content-Length: 11\r\n\r\n" +
                body);
}

TEST_F(HttpsClientTest, PostResultsForEachReplyShape) {
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;
  };
  const std::string full(kPostReplyMax + 100, 'x');
  const Case cases[] = {
      {"404 with a body", Reply::Status(404, R"({"stateMsg":"success"})"), ""},
      {"200 without a body", Reply::Ok(""), ""},
      // The body fills the buffer to its last byte and beyond.
      {"a body past the buffer", Reply::Ok(full), full.substr(0, kPostReplyMax)},
      {"a header that never ends", Reply::Raw(std::string(2000, 'H'), "{}"), ""},
      {"no status line", Reply::Raw("garbage\r\n\r\n", "{}"), ""},
  };
  for (const Case& c : cases) {
    server_.SetHandler([&c](const Request&) { return c.reply; });
    EXPECT_EQ(Client().Post(server_.Url("/p"), "{}"), c.expected) << c.name;
  }
}

TEST_F(HttpsClientTest, ARequestBeyondItsBufferIsNotSent) {
  server_.SetHandler([](const Request&) { return Reply::Ok("{}"); });
  // A body that makes the request exactly as long as its buffer, and one more.
  const std::string head = "POST /p HTTP/1.0\r\nHost: localhost:" + std::to_string(server_.port()) +
                           "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.01; Windows NT "
                           "5.0)\r\nCache-Control: no-cache\r\nAccept: */*\r\nContent-type: "
                           "application/json\r\nContent-Length: 800\r\n\r\n";
  const std::size_t fits = kPostRequestMax - head.size();
  EXPECT_EQ(Client().Post(server_.Url("/p"), std::string(fits, 'b')), "{}");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].raw.size(), kPostRequestMax);

  EXPECT_EQ(Client().Post(server_.Url("/p"), std::string(fits + 1, 'b')), "");
  Reports reports;
  EXPECT_EQ(Get("/" + std::string(2000, 'p'), &reports), -1);
  // The server notes a connection once the client has left it.
  ASSERT_TRUE(platform::test_support::Eventually([&] { return server_.Requests().size() == 3; }));
  const std::vector<Request> seen = server_.Requests();
  EXPECT_EQ(seen[1].raw, "");
  EXPECT_EQ(seen[2].raw, "");
}

TEST_F(HttpsClientTest, GetSavesTheBodyAndReportsTheFinish) {
  server_.SetHandler([](const Request&) { return Reply::Ok("installer bytes"); });
  Reports reports;
  EXPECT_EQ(Get("/files/setup.bin?sll=12", &reports), 15);
  EXPECT_EQ(ReadFile(target_), "installer bytes");
  // Within the same clock second nothing but the finish is reported.
  EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{1, 100}}));
  EXPECT_EQ(
      server_.Requests().at(0).raw,
      "GET /files/setup.bin?sll=12 HTTP/1.0\r\nHost: localhost:" + std::to_string(server_.port()) +
          "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)\r\n"
          "Cache-Control: no-cache\r\nAccept: */*\r\nContent-type: application/json\r\n"
          "Content-Length: 0\r\n\r\n");
}

// Only the file asked for is saved: not an error page, nor a body larger
// than the caller can take.
TEST_F(HttpsClientTest, AGetSavesOnlyAnOkReplyOfAnAcceptableSize) {
  const struct {
    const char* name;
    Reply reply;
    std::int64_t maxBody;
  } cases[] = {
      {"404 with a body", Reply::Status(404, "not here"), 1000},
      {"500 with a body", Reply::Status(500, "oops"), 1000},
      {"longer than the caller takes", Reply::Ok("twelve bytes"), 11},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(target_);
    server_.SetHandler([&c](const Request&) { return c.reply; });
    Reports reports;
    EXPECT_EQ(
        Get("/f", &reports,
            HttpInterface(TransportOptions{.caFile = server_.caFile(), .maxBody = c.maxBody})),
        -1)
        << c.name;
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{-1, 0}})) << c.name;
    EXPECT_EQ(ReadFile(target_), "") << c.name;
  }
  server_.SetHandler([](const Request&) { return Reply::Ok("twelve bytes"); });
  Reports reports;
  EXPECT_EQ(Get("/f", &reports,
                HttpInterface(TransportOptions{.caFile = server_.caFile(), .maxBody = 12})),
            12);
}

TEST_F(HttpsClientTest, AGetWithoutASaneLengthSavesNothing) {
  const char* heads[] = {
      "HTTP/1.0 200 OK\r\n\r\n",
      "HTTP/1.0 200 OK\r\ncontent-length: 4\r\n\r\n",
      "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n",
      "HTTP/1.0 200 OK\r\nContent-Length: -4\r\n\r\n",
      "HTTP/1.0 200 OK\r\nContent-Length: 4x\r\n\r\n",
      "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
  };
  for (const char* head : heads) {
    std::filesystem::remove(target_);
    server_.SetHandler([head](const Request&) { return Reply::Raw(head, "data"); });
    Reports reports;
    EXPECT_EQ(Get("/f", &reports), -1) << head;
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{-1, 0}})) << head;
    EXPECT_FALSE(std::filesystem::exists(target_)) << head;
  }
}

TEST_F(HttpsClientTest, ProgressAfterTheFirstSecondThenOneFailureAtAnEarlyEnd) {
  CountingClock clock;
  const std::string body(400000, 'd');
  HttpInterface client(TransportOptions{.caFile = server_.caFile(), .clock = &clock});

  // Half the body, a second passes, the rest.
  server_.SetHandler([&](const Request&) {
    Reply reply = Reply::Ok(body);
    reply.atHalf = [&] { clock.AdvanceOnceReading(target_); };
    return reply;
  });
  Reports whole;
  EXPECT_EQ(Get("/f", &whole, client), 400000);
  ASSERT_GE(whole.calls.size(), 2u);
  EXPECT_EQ(whole.calls.back(), std::make_pair(1, 100));
  for (std::size_t i = 0; i + 1 < whole.calls.size(); ++i) {
    EXPECT_EQ(whole.calls[i].first, 0);
    if (i > 0) {
      EXPECT_GT(whole.calls[i].second, whole.calls[i - 1].second);
    }
  }
  EXPECT_EQ(ReadFile(target_), body);

  // The same, but the server drops the connection after 300000 bytes.
  std::filesystem::remove(target_);
  CountingClock earlyClock;
  client = HttpInterface(TransportOptions{.caFile = server_.caFile(), .clock = &earlyClock});
  server_.SetHandler([&](const Request&) {
    Reply reply = Reply::Ok(body);
    reply.atHalf = [&] { earlyClock.AdvanceOnceReading(target_); };
    reply.sendLimit = 300000;
    return reply;
  });
  Reports early;
  EXPECT_EQ(Get("/f", &early, client), -1);
  ASSERT_GE(early.calls.size(), 2u);
  EXPECT_EQ(early.calls.back(), std::make_pair(-1, 0));
  for (std::size_t i = 0; i + 1 < early.calls.size(); ++i) {
    EXPECT_EQ(early.calls[i].first, 0);
    EXPECT_LE(early.calls[i].second, 75);
  }
}

TEST_F(HttpsClientTest, ProgressOfASizeNoMultipleOfAHundredStaysWithinAHundred) {
  CountingClock clock;
  HttpInterface client(TransportOptions{.caFile = server_.caFile(), .clock = &clock});
  server_.SetHandler([&](const Request&) {
    Reply reply = Reply::Ok(std::string(150, 'd'));
    reply.atHalf = [&] { clock.AdvanceOnceReading(target_); };
    return reply;
  });
  Reports reports;
  EXPECT_EQ(Get("/f", &reports, client), 150);
  ASSERT_GE(reports.calls.size(), 2u);
  for (const auto& [code, percent] : reports.calls) EXPECT_LE(percent, 100) << code;
}

TEST_F(HttpsClientTest, ACancelledDownloadFails) {
  std::atomic<bool> cancel{true};
  server_.SetHandler([](const Request&) { return Reply::Ok(std::string(100000, 'x')); });
  Reports reports;
  EXPECT_EQ(Get("/f", &reports,
                HttpInterface(TransportOptions{.caFile = server_.caFile(), .cancel = &cancel})),
            -1);
  EXPECT_EQ(reports.calls.back(), std::make_pair(-1, 0));
}

TEST_F(HttpsClientTest, UnreachableAndUntrustedServersAreRefused) {
  server_.SetHandler([](const Request&) { return Reply::Ok("{}"); });
  // A port nobody listens on: bind one, learn its number, close it.
  std::string closedPort;
  {
    HttpsTestServer gone;
    closedPort = std::to_string(gone.port());
  }
  HttpsTestServer otherHost(HttpsTestServer::Options{.certificateNames = {"other.example"}});
  otherHost.SetHandler([](const Request&) { return Reply::Ok("{}"); });

  struct Case {
    const char* name;
    std::string url;
    TransportOptions options;
  };
  const Case cases[] = {
      {"refused connection",
       "https://127.0.0.1:" + closedPort + "/p",
       {.caFile = server_.caFile()}},
      {"unknown host", "https://no-such-host.invalid/p", {.caFile = server_.caFile()}},
      {"certificate for another host", otherHost.Url("/p"), {.caFile = otherHost.caFile()}},
      {"certificate from an untrusted authority", server_.Url("/p"), {}},
      {"a CA file that is not there", server_.Url("/p"), {.caFile = "/nonexistent/ca.pem"}},
      {"the plain scheme", "http://localhost:" + std::to_string(server_.port()) + "/p", {}},
      {"an empty address", "", {.caFile = server_.caFile()}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HttpInterface(c.options).Post(c.url, "{}"), "") << c.name;
    Reports reports;
    EXPECT_EQ(HttpInterface(c.options).Get(c.url, &Record,
                                           reinterpret_cast<std::intptr_t>(&reports), target_),
              -1)
        << c.name;
    EXPECT_EQ(reports.calls, (std::vector<std::pair<int, int>>{{-1, 0}})) << c.name;
  }
  // The same server is reached by its address when the certificate names it.
  EXPECT_EQ(Client().Post(server_.Url("/p", "127.0.0.1"), "{}"), "{}");
  EXPECT_TRUE(otherHost.Requests().empty());
}

TEST(HttpsTimeoutTest, ASilentServerTimesOut) {
  // One server answers the handshake and then nothing; the other not even that.
  HttpsTestServer mute;
  mute.SetHandler([](const Request&) {
    Reply reply;
    reply.silent = true;
    return reply;
  });
  HttpsTestServer noHandshake(HttpsTestServer::Options{.silentHandshake = true});
  for (HttpsTestServer* server : {&mute, &noHandshake}) {
    const TransportOptions options{.caFile = server->caFile(), .timeoutSeconds = 1};
    EXPECT_EQ(HttpInterface(options).Post(server->Url("/p"), "{}"), "");
    Reports reports;
    EXPECT_EQ(HttpInterface(options).Get(server->Url("/p"), &Record,
                                         reinterpret_cast<std::intptr_t>(&reports),
                                         server->folder() + "/f"),
              -1);
  }
}

// A server that sends a byte now and then, each within the wait for one read,
// still cannot hold a request past its deadline; and a request whose server
// went quiet ends as soon as it is cancelled. The clock moves with each byte
// sent, so no test waits for real minutes.
TEST(HttpsDeadlineTest, ATricklingServerOrACancelEndsTheRequest) {
  platform::ManualClock clock;
  HttpsTestServer trickle;
  trickle.SetHandler([&clock](const Request&) {
    Reply reply = Reply::Ok(std::string(200, 'x'));
    reply.beforeEachByte = [&clock] { clock.Advance(std::chrono::seconds(5)); };
    return reply;
  });
  const TransportOptions options{.caFile = trickle.caFile(),
                                 .timeoutSeconds = 30,
                                 .clock = &clock,
                                 .deadline = std::chrono::seconds(60)};
  EXPECT_EQ(HttpInterface(options).Post(trickle.Url("/p"), "{}"), "");
  Reports reports;
  EXPECT_EQ(HttpInterface(options).Get(trickle.Url("/p"), &Record,
                                       reinterpret_cast<std::intptr_t>(&reports),
                                       trickle.folder() + "/f"),
            -1);
  EXPECT_EQ(reports.calls.back(), std::make_pair(-1, 0));

  std::atomic<bool> cancel{false};
  HttpsTestServer quiet;
  quiet.SetHandler([&cancel](const Request&) {
    cancel = true;  // the window goes while the client waits for the reply
    Reply reply;
    reply.silent = true;
    return reply;
  });
  const TransportOptions patient{
      .caFile = quiet.caFile(), .timeoutSeconds = 3600, .cancel = &cancel};
  EXPECT_EQ(HttpInterface(patient).Post(quiet.Url("/p"), "{}"), "");
}

}  // namespace
}  // namespace update
