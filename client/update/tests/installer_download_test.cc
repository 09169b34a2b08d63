// The installer download into a folder: the address encoding, the file name,
// the checksum, and that only a verified installer is left under its name.
#include "client/update/installer_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/update/testing/fake_update_service.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using testing::FakeUpdateService;
using testing::Reply;

// The buffer is filled with 'X' first, so a refused encoding has to write a terminator at out[0]
// itself to pass the check; on refusal the function returns "<refused>" instead of the text.
std::string Encode(const std::string& text) {
  char out[kEncodedUrlMax];
  std::memset(out, 'X', sizeof out);
  if (UrlEncode(text.c_str(), static_cast<int>(text.size()), out) < 0) {
    EXPECT_EQ(out[0], '\0');
    return "<refused>";
  }
  return out;
}

// Letters, digits and :/.?=&-_ are kept, and the rest become %xx in lowercase hex: "~" becomes %7e
// and " " becomes %20.
TEST(UrlEncodeTest, KeepsTheAddressCharactersAndEscapesTheRest) {
  EXPECT_EQ(Encode("https://h:8443/a b~c.exe?sll=-12&x=_"),
            "https://h:8443/a%20b%7ec.exe?sll=-12&x=_");
  // "%" itself is escaped to %25, so escapes already in the input are not read as escapes; the
  // bytes c3 a9 become %c3%a9.
  EXPECT_EQ(Encode("%\xc3\xa9"), "%25%c3%a9");
  // A 0 byte is escaped too; kept as it is, it would cut the address short.
  EXPECT_EQ(Encode(std::string("a\0b", 3)), "a%00b");
  // 254 characters fit; 255 do not, whether given or made by escapes.
  EXPECT_EQ(Encode(std::string(254, 'a')), std::string(254, 'a'));
  EXPECT_EQ(Encode(std::string(255, 'a')), "<refused>");
  // 251 letters plus " " escaped to %20 make 254 characters, which fits; 252 letters make 255,
  // which is refused, and 100 spaces would make 300.
  EXPECT_EQ(Encode(std::string(251, 'a') + " "), std::string(251, 'a') + "%20");
  EXPECT_EQ(Encode(std::string(252, 'a') + " "), "<refused>");
  EXPECT_EQ(Encode(std::string(100, ' ')), "<refused>");
  char out[kEncodedUrlMax];
  // A null text is refused with -1 even at length 0.
  EXPECT_EQ(UrlEncode(nullptr, 0, out), -1);
}

// Only the text after the last '/' is used; an empty name, "." and "..", or one carrying
// backslashes and "..", gives an empty result.
TEST(InstallerFileNameTest, OnlyAPlainNameAfterTheLastSlash) {
  EXPECT_EQ(InstallerFileName(u"https://h/a/Setup 1.2.exe"), "Setup 1.2.exe");
  EXPECT_EQ(InstallerFileName(u"Setup.exe"), "Setup.exe");
  EXPECT_EQ(InstallerFileName(u"https://h/a/"), "");
  EXPECT_EQ(InstallerFileName(u"https://h/a/.."), "");
  EXPECT_EQ(InstallerFileName(u"https://h/a/."), "");
  EXPECT_EQ(InstallerFileName(u"https://h/a\\..\\b.exe"), "");
  EXPECT_EQ(InstallerFileName(u""), "");
}

// Each test gets a fresh mkdtemp folder, which is removed with everything in it afterwards; Files
// is compared only where it holds at most one name, so directory order does not matter.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlu-download-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::string folder_;
};

class FileMd5Test : public FolderTest {};

// Each case rewrites the same file and hands FileMd5Hex an open FILE*; the 64 zeroed bytes hold
// the 32 hex characters and their terminator, and the cases run from an empty file to a million
// bytes.
TEST_F(FileMd5Test, DigestsAsLowercaseText) {
  struct Case {
    std::string bytes;
    const char* md5;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const Case& c : cases) {
    const std::string path = folder_ + "/f";
    std::ofstream(path, std::ios::binary) << c.bytes;
    char out[64] = {};
    EXPECT_EQ(FileMd5Hex(std::fopen(path.c_str(), "rb"), out), 0);
    EXPECT_STREQ(out, c.md5);
  }
  char out[64] = {};
  // A null FILE* is refused with -1.
  EXPECT_EQ(FileMd5Hex(nullptr, out), -1);
}

TEST_F(FileMd5Test, FilesOfTwoGigabytesAndMoreAreDigested) {
  // A sparse file one byte past 2 GiB, against the system's md5sum.
  const std::string path = folder_ + "/big";
  { std::ofstream(path, std::ios::binary).put('x'); }
  // The file grows to 2^31 + 1 = 2147483649 bytes, one past the largest value a signed 32-bit
  // offset holds, and resize_file fills the new part with zeros.
  fs::resize_file(path, (std::uintmax_t{1} << 31) + 1);
  char out[64] = {};
  ASSERT_EQ(FileMd5Hex(std::fopen(path.c_str(), "rb"), out), 0);
  FILE* pipe = popen(("md5sum " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char expected[33] = {};
  // md5sum prints the digest followed by the file name, so only its first 32 characters are read.
  ASSERT_EQ(std::fread(expected, 1, 32, pipe), 32u);
  pclose(pipe);
  EXPECT_STREQ(out, expected);
}

class InstallerDownloadTest : public FolderTest {
 protected:
  // Each call builds a new job from the fake service's config, the test's folder and cancel_;
  // saved is filled only when the caller passes it.
  DownloadOutcome Download(std::string* saved = nullptr) {
    DownloadJob job;
    job.config = service_.Config();
    job.folder = folder_;
    job.cancel = &cancel_;
    return DownloadInstaller(job, store_, saved);
  }
  // This is the name that the offered version 010200 gives to the installer.
  std::string Installer() const { return "ORLUSSD-Setup-1.2.0.exe"; }

  FakeUpdateService service_;
  UpdateStore store_;
  std::atomic<bool> cancel_{false};
};

TEST_F(InstallerDownloadTest, ARightChecksumInEitherCaseKeepsTheInstaller) {
  for (bool upper : {false, true}) {
    std::string md5 = FakeUpdateService::Md5Of(service_.installer());
    if (upper) {
      for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    service_.SetOffer("010200", md5);
    std::string saved;
    ASSERT_EQ(Download(&saved), DownloadOutcome::kSaved) << md5;
    EXPECT_EQ(saved, folder_ + "/" + Installer());
    EXPECT_EQ(Files(), std::vector<std::string>{Installer()});
    std::ifstream in(saved, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), service_.installer());
  }
  // The address asked for carries the tick count.
  EXPECT_NE(service_.server().Requests().back().target.find("?sll="), std::string::npos);
}

// Before each case, the offer, the installer reply and cancel_ are reset, so each case starts from
// a working download and changes one thing. Only a failed token check gives kCheckFailed; the
// others give kFailed. The address case adds 300 '~', which become 900 characters of %7e.
TEST_F(InstallerDownloadTest, NothingLikeTheInstallerIsLeftAfterAFailure) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    DownloadOutcome outcome;
  };
  const Case cases[] = {
      {"wrong checksum", [&] { service_.SetOffer("010200", std::string(32, 'a')); },
       DownloadOutcome::kFailed},
      {"empty checksum",
       [&] {
         service_.SetVersionReply(
             R"({"stateMsg":"success","data":{"versionOut":"010200","download":")" +
             service_.InstallerUrl() + R"(","md5Str":""}})");
       },
       DownloadOutcome::kFailed},
      {"early end",
       [&] {
         service_.SetInstallerReply([&] {
           Reply reply = Reply::Ok(service_.installer());
           reply.sendLimit = 1000;
           return reply;
         });
       },
       DownloadOutcome::kFailed},
      {"404", [&] { service_.SetInstallerReply([] { return Reply::Status(404, ""); }); },
       DownloadOutcome::kFailed},
      {"address too long to encode",
       [&] { service_.SetOffer("010200", "", service_.InstallerUrl() + std::string(300, '~')); },
       DownloadOutcome::kFailed},
      {"no file name", [&] { service_.SetOffer("010200", "", service_.server().Url("/files/")); },
       DownloadOutcome::kFailed},
      {"cancelled", [&] { cancel_ = true; }, DownloadOutcome::kFailed},
      {"check fails", [&] { service_.SetTokenReply(R"({"stateMsg":"fail"})"); },
       DownloadOutcome::kCheckFailed},
  };
  for (const Case& c : cases) {
    service_.SetOffer("010200");
    service_.SetInstallerReply(nullptr);
    cancel_ = false;
    c.arrange();
    EXPECT_EQ(Download(), c.outcome) << c.name;
    // The streamed name is read only when the expectation fails, that is, only when the folder has
    // an entry.
    EXPECT_TRUE(Files().empty()) << c.name << ": " << (Files().empty() ? "" : Files()[0]);
  }
}

// In a folder others may write, any name the download has before it is
// verified can be turned into a link to a file of the user's, or swapped for
// a file of someone else's that then gets the installer's name. While the
// server sends, the folder shows nothing to take over.
TEST_F(InstallerDownloadTest, TheDownloadHasNoNameToTakeOverUntilItIsVerified) {
  char pattern[] = "/tmp/orlu-victim-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string victim = std::string(pattern) + "/precious";
  std::ofstream(victim) << "the user's own data";
  service_.SetOffer("010200");
  std::vector<std::string> seenWhileSending;
  // This runs on the server before the body is sent, so any file the download already has in the
  // folder is replaced by a link to victim; writing through such a link would change victim's
  // size.
  service_.SetInstallerReply([&] {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      seenWhileSending.push_back(entry.path().filename().string());
      fs::remove(entry.path());
      fs::create_symlink(victim, entry.path());
    }
    return Reply::Ok(service_.installer());
  });
  std::string saved;
  EXPECT_EQ(Download(&saved), DownloadOutcome::kSaved);
  // gtest streams seenWhileSending[0] only when the expectation fails, which is only when the
  // vector is not empty.
  EXPECT_TRUE(seenWhileSending.empty()) << seenWhileSending[0];
  EXPECT_EQ(fs::file_size(victim), std::string("the user's own data").size())
      << "the download was written into the file a name of it was redirected to";
  EXPECT_EQ(Files(), std::vector<std::string>{Installer()});
  // The installer is a regular file of the full size, not a link left behind by the swap above.
  EXPECT_FALSE(fs::is_symlink(saved));
  EXPECT_EQ(fs::file_size(saved), service_.installer().size());
  fs::remove_all(pattern);
}

// A checksum of 32 'b's fails, and the old file stays in place under the installer's name; the
// verified download after it replaces that file, as the size check shows.
TEST_F(InstallerDownloadTest, AVerifiedDownloadReplacesAnOlderFileOfTheSameName) {
  std::ofstream(folder_ + "/" + Installer()) << "old";
  service_.SetOffer("010200", std::string(32, 'b'));
  EXPECT_EQ(Download(), DownloadOutcome::kFailed);
  EXPECT_EQ(Files(), std::vector<std::string>{Installer()});
  service_.SetOffer("010200");
  EXPECT_EQ(Download(), DownloadOutcome::kSaved);
  EXPECT_EQ(fs::file_size(folder_ + "/" + Installer()), service_.installer().size());
}

}  // namespace
}  // namespace update
