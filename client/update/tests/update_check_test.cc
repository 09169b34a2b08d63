// The update check against the loopback update service: the requests as
// sent, the replies that count as success, the version comparison and what
// is kept of a check; and the configuration file.
#include "client/update/update_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "client/update/testing/fake_update_service.h"
#include "platform/testing/eventually.h"
#include "platform/text.h"

namespace update {
namespace {

using testing::FakeUpdateService;

// The client's own version, " 1.1.0", becomes "010100" once its dots turn into spaces. Each
// offered text is compared with that byte by byte. Parts that cannot be read keep the client's own
// values, which is why unreadable inputs still print "1.1.0".
TEST(OfferedVersionTest, ComparedWithTheClientsOwnVersion) {
  struct Case {
    const char* versionOut;
    int newVersion;
    const char* text;
  };
  // For example, "0a0b0c" is newer because 'a' sorts above '1' at the second byte, and it reads as
  // a, b, c. "zz" is newer as text but yields no part at all.
  const Case cases[] = {
      {"010101", 1, "1.1.1"}, {"010200", 1, "1.2.0"}, {"020000", 1, "2.0.0"},
      {"010100", 0, "1.1.0"}, {"010009", 0, "1.0.9"}, {"0a0b0c", 1, "a.b.c"},
      {"", 0, "1.1.0"},      // missing: smaller, and the client's own parts
      {"0101", 0, "1.1.0"},  // a leading part of "010100" is smaller
      {"zz", 1, "1.1.0"},
  };
  for (const Case& c : cases) {
    const OfferedVersion offered = CompareOfferedVersion(c.versionOut);
    EXPECT_EQ(offered.newVersion, c.newVersion) << c.versionOut;
    EXPECT_EQ(offered.versionText, c.text) << c.versionOut;
  }
}

// Each test gets a fresh service and an empty store, so findings never carry over from one test to
// another.
class UpdateCheckTest : public ::testing::Test {
 protected:
  FakeUpdateService service_;
  UpdateStore store_;
};

TEST_F(UpdateCheckTest, TwoRequestsAsSpecifiedThenTheFindingsAreKept) {
  // An offer of "010200" is above "010100", so the stored findings mark a newer version and print
  // it as "1.2.0".
  service_.SetOffer("010200", "0123456789abcdef0123456789abcdef");
  ASSERT_EQ(CheckUpdate(service_.Config(), store_), 1);
  const UpdateFindings found = store_.Snapshot();
  EXPECT_EQ(found.newVersion, 1);
  EXPECT_EQ(found.newVersionText, "1.2.0");
  EXPECT_EQ(found.md5, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(found.downloadUrl, platform::Utf8ToUtf16(service_.InstallerUrl()));

  const auto requests = service_.server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request carries the fixed query with accessToken=0. The second, checked below, has
  // the token from the first reply placed in its address exactly as received.
  EXPECT_EQ(requests[0].target,
            "/mi/base/security/authorize/getaccesstoken?accessToken=0&timeStamp=20200226095201&"
            "clientType=B102&clientChannel=D101&clientVer=010000&deviceType=P0604");
  EXPECT_EQ(
      requests[0].body,
      R"({"appCode":"0c4d8a1f93b27e65d0a9c3f18e47b25a","appSecret":"b81e6f02c9d4a3757e0f5b2a96c1d38e","grantType":"appCredential","appVersionOut":"010000"})");
  EXPECT_EQ(requests[1].target,
            "/mi/base/resources/version/upgradeapp?accessToken=tok-123&timeStamp=20200226095201&"
            "clientType=B102&clientChannel=D101&clientVer=010000&deviceType=P0604");
  EXPECT_EQ(requests[1].body, kUpgradeBody);
  // The upgrade body keeps its spaces around the colons, unlike the token body, and is sent as it
  // stands.
  EXPECT_NE(std::string(kUpgradeBody).find(R"("appSecret" : "b81e)"), std::string::npos);
}

// ClearMd5 runs before either request, so every failed check empties the checksum while the rest
// of the earlier findings remain.
TEST_F(UpdateCheckTest, AnythingButSuccessInEitherReplyEndsTheCheck) {
  const std::string goodToken =
      R"({"stateMsg":"success","data":{"accessToken":"t","expiresIn":1}})";
  const std::string goodVersion =
      R"({"stateMsg":"success","data":{"versionOut":"010200","download":"https://h/x.exe","md5Str":"m"}})";
  struct Case {
    const char* name;
    std::string token;
    std::string version;
  };
  // A reply fails when its stateMsg is not exactly "success" (the comparison is case-sensitive),
  // when it is not a JSON object whose data is an object, or when the reader throws on deep
  // nesting. It also fails when the download address is not valid UTF-8.
  const Case cases[] = {
      {"token Success", R"({"stateMsg":"Success","data":{"accessToken":"t"}})", goodVersion},
      {"token without data", R"({"stateMsg":"success"})", goodVersion},
      {"token data null", R"({"stateMsg":"success","data":null})", goodVersion},
      {"token data not an object", R"({"stateMsg":"success","data":"x"})", goodVersion},
      {"token not JSON", "success", goodVersion},
      {"token an array", R"([{"stateMsg":"success"}])", goodVersion},
      {"token nested deeper than the reader goes", std::string(1100, '['), goodVersion},
      {"version fail", goodToken, R"({"stateMsg":"fail","data":{"versionOut":"010200"}})"},
      {"version without data", goodToken, R"({"stateMsg":"success"})"},
      {"version cut short", goodToken, goodVersion.substr(0, 40)},
      {"version nested deeper than the reader goes", goodToken, std::string(1100, '[')},
      {"download not text", goodToken,
       "{\"stateMsg\":\"success\",\"data\":{\"versionOut\":\"010200\",\"download\":\"https://h/"
       "\xff.exe\",\"md5Str\":\"m\"}}"},
  };
  // A check that worked before: its findings stay, all but the checksum.
  service_.SetOffer("010200", "0123456789abcdef0123456789abcdef");
  ASSERT_EQ(CheckUpdate(service_.Config(), store_), 1);
  for (const Case& c : cases) {
    service_.SetTokenReply(c.token);
    service_.SetVersionReply(c.version);
    EXPECT_EQ(CheckUpdate(service_.Config(), store_), 0) << c.name;
    const UpdateFindings kept = store_.Snapshot();
    EXPECT_EQ(kept.md5, "") << c.name;
    EXPECT_EQ(kept.newVersion, 1) << c.name;
    EXPECT_EQ(kept.newVersionText, "1.2.0") << c.name;
    EXPECT_EQ(kept.downloadUrl, platform::Utf8ToUtf16(service_.InstallerUrl())) << c.name;
  }
}

TEST_F(UpdateCheckTest, ValuesAreReadAsText) {
  // Numbers and booleans in a reply are turned into their text forms, so an md5Str of true is kept
  // as the text "true".
  service_.SetVersionReply(
      R"({"stateCode":0,"stateMsg":"success","data":{"versionOut":10200,"download":"https://h/x","md5Str":true}})");
  ASSERT_EQ(CheckUpdate(service_.Config(), store_), 1);
  EXPECT_EQ(store_.Snapshot().md5, "true");
  // "10200" is greater than "010100" as text.
  EXPECT_EQ(store_.Snapshot().newVersion, 1);
}

// A 200-character token from the first reply is placed in the second request's address. The check
// gives 0, and the server's second connection carries no bytes, so nothing was sent on it.
TEST_F(UpdateCheckTest, ATokenTooLongForTheRequestEndsTheCheckUnsent) {
  service_.SetTokenReply(R"({"stateMsg":"success","data":{"accessToken":")" +
                         std::string(200, 't') + R"("}})");
  EXPECT_EQ(CheckUpdate(service_.Config(), store_), 0);
  // The server notes a connection once the client has left it.
  ASSERT_TRUE(
      platform::test_support::Eventually([&] { return service_.server().Requests().size() == 2; }));
  EXPECT_EQ(service_.server().Requests()[1].raw, "");
}

TEST_F(UpdateCheckTest, AnUnreachableServiceEndsTheCheck) {
  UpdateConfig config = service_.Config();
  config.caFile.clear();  // the system's store does not trust the test authority
  EXPECT_EQ(CheckUpdate(config, store_), 0);
  EXPECT_EQ(CheckUpdate(UpdateConfig{}, store_), 0);  // the default host reaches no one
}

TEST(UpdateConfigTest, ReadFromTheNamedFileWithDefaultsForTheRest) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("orlu-config-" + std::to_string(getpid()) + ".ini");
  setenv("ORLUSSD_CONFIG", file.c_str(), 1);
  EXPECT_EQ(UpdateConfigPath(), file.string());

  // Website is absent here, so it keeps the UpdateConfig default, as checked below.
  std::ofstream(file) << "[Update]\nHost=updates.example.org\nPort=8443\nCaFile=/etc/ca.pem\n"
                         "TimeoutSeconds=5\n[Links]\nSupport=help@example.org\n";
  UpdateConfig config = LoadUpdateConfig();
  EXPECT_EQ(config.host, "updates.example.org");
  EXPECT_EQ(config.port, 8443);
  EXPECT_EQ(config.caFile, "/etc/ca.pem");
  EXPECT_EQ(config.timeoutSeconds, 5);
  EXPECT_EQ(config.support, "help@example.org");
  EXPECT_EQ(config.website, UpdateConfig{}.website);

  // Rewriting the file replaces it whole. "84x3" has a non-digit and "-1" a sign, so both fall
  // back to their defaults, and the missing Host falls back to the ".invalid" default.
  std::ofstream(file) << "[Update]\nPort=84x3\nTimeoutSeconds=-1\n";
  config = LoadUpdateConfig();
  EXPECT_EQ(config.port, 443);
  EXPECT_EQ(config.timeoutSeconds, 30);
  EXPECT_NE(config.host.find(".invalid"), std::string::npos);

  // Removing the file and the variable puts later tests back on the path beside the executable.
  std::filesystem::remove(file);
  unsetenv("ORLUSSD_CONFIG");
}

}  // namespace
}  // namespace update
