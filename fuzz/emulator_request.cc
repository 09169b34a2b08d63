// The daemon's side of the emulator protocol: request lines from whoever
// connects to its socket (the library, the command line, tests), served by
// the daemon's own request server, saving and undoing included.
//
// Input: the bytes a caller sends, one request per line, read from a socket
// with the daemon's line reader. A leading '!' (which starts no request) is
// taken off and leaves the state file unwritable, which sends every change
// down the undo path. Each input starts from no drives; every reply must be
// one JSON line.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "emulator/daemon/request_server.h"
#include "emulator/protocol/json_line.h"
#include "emulator/protocol/socket_io.h"
#include "fuzz/fuzz_support.h"

using fuzz::Check;

namespace {

// Volume folders stay inside the scratch folder: the daemon would create any
// folder it is given.
std::string KeepVolumeInScratch(const std::string& line) {
  const auto request = drivesim::ParseJson(line);
  if (!request || !request->isObject() || !request->isMember("volume")) return line;
  Json::Value copy = *request;
  copy["volume"] = fuzz::ScratchDir() + "/volume";
  std::string text = drivesim::ToJsonLine(copy);
  text.pop_back();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = fuzz::ScratchDir();
  ::setenv("DRIVESIM_DIR", (dir + "/sim").c_str(), 1);
  ::setenv("ORLU_LETTER_MAP", (dir + "/letters").c_str(), 1);
  ::setenv("HOME", (dir + "/home").c_str(), 1);
  ::mkdir((dir + "/sim").c_str(), 0700);
  ::mkdir((dir + "/letters").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const bool saves = size == 0 || data[0] != '!';
  if (!saves) {
    ++data;
    --size;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  const int big = 1 << 20;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  if (!drivesim::WriteAll(ends[0], fuzz::AsText(data, size))) std::abort();
  ::shutdown(ends[0], SHUT_WR);

  const std::string& dir = fuzz::ScratchDir();
  const std::string state = saves ? dir + "/sim/state.json" : dir + "/no-such-folder/state.json";
  drivesim::RequestServer server(drivesim::World(), state, dir + "/letters");
  std::int64_t now = 1000000;
  server.Start(now);
  while (const auto line = drivesim::ReadLine(ends[1])) {
    const std::string reply = server.Serve(KeepVolumeInScratch(*line), now);
    Check(!reply.empty() && reply.back() == '\n' && reply.find('\n') == reply.size() - 1);
    Check(drivesim::ParseJson(reply).has_value());
    now += 700;
    server.Tick(now);
  }
  server.Stop();
  ::close(ends[0]);
  ::close(ends[1]);
  return 0;
}
