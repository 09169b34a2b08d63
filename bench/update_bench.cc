// Figures for the update client, each against a system tool on the same
// input in the same run:
// - FileMd5Hex on a 1 GiB file against md5sum (goal: at least 0.95 of its
//   throughput);
// - a 1 GiB download over loopback HTTPS against curl from the same server
//   (goal: at least 0.9 of its throughput).
// Each side runs three times, alternating; the best time of each counts.
// Arguments are ignored (the bench runner passes google-benchmark flags).
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "client/update/https_client.h"
#include "client/update/installer_download.h"
#include "client/update/testing/https_test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kSize = 1024 * kMiB;

double Seconds(const std::function<bool()>& run) {
  const auto start = Clock::now();
  if (!run()) {
    std::fprintf(stderr, "run failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Pattern() {
  std::string block(static_cast<std::size_t>(kMiB), '\0');
  std::uint32_t x = 12345;
  for (char& c : block) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return block;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void Report(const char* what, double ours, double theirs, const char* tool, double goal) {
  const double mb = static_cast<double>(kSize) / 1e6;
  const double ratio = theirs / ours;
  std::printf("%-34s %8.0f MB/s   %-8s %8.0f MB/s   ratio %.3f (goal %.2f) %s\n", what, mb / ours,
              tool, mb / theirs, ratio, goal, ratio >= goal ? "met" : "MISSED");
}

}  // namespace

int main() {
  char pattern[] = "/tmp/orlu-update-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string block = Pattern();

  // --- MD5 of a 1 GiB file ---
  const std::string file = dir + "/big.bin";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 1024; ++i) out.write(block.data(), static_cast<std::streamsize>(kMiB));
  }
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < 3; ++round) {
    theirs = std::min(theirs, Seconds([&] { return Shell("md5sum " + file + " > /dev/null"); }));
    ours = std::min(ours, Seconds([&] {
                      char out[64];
                      return update::FileMd5Hex(std::fopen(file.c_str(), "rb"), out) == 0;
                    }));
  }
  Report("FileMd5Hex, 1 GiB file", ours, theirs, "md5sum", 0.95);
  std::filesystem::remove(file);

  // --- 1 GiB over loopback HTTPS ---
  update::testing::HttpsTestServer server;
  server.SetHandler([&](const update::testing::Request&) {
    update::testing::Reply reply = update::testing::Reply::Ok(block);
    reply.bodyRepeat = 1024;
    reply.head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n";
    return reply;
  });
  const std::string url = server.Url("/installer.bin");
  const std::string saved = dir + "/saved.bin";
  update::HttpInterface http(update::TransportOptions{.caFile = server.caFile()});
  ours = theirs = 1e9;
  for (int round = 0; round < 3; ++round) {
    theirs = std::min(
        theirs, Seconds([&] {
          return Shell("curl -s -f --cacert " + server.caFile() + " -o " + saved + " " + url);
        }));
    std::filesystem::remove(saved);
    ours = std::min(ours, Seconds([&] {
                      return http.Get(
                                 url, [](int, int, std::intptr_t) {}, 0, saved) == kSize;
                    }));
    std::filesystem::remove(saved);
  }
  Report("HttpInterface::Get, 1 GiB", ours, theirs, "curl", 0.9);
  std::filesystem::remove_all(dir);
  return 0;
}
