// The daemon's side of the emulator protocol: request lines from whoever
// connects to its socket (the library, the command line, tests), read and
// served as the daemon serves them.
//
// Input: the bytes a caller sends, one request per line, read from a socket
// with the daemon's line reader. Each request is decoded and handled on a
// world of its own input's making (attach commands add drives); every reply
// must be one JSON line.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "emulator/daemon/control_commands.h"
#include "emulator/daemon/entry_calls.h"
#include "emulator/daemon/letter_map_writer.h"
#include "emulator/daemon/world.h"
#include "emulator/protocol/json_line.h"
#include "emulator/protocol/socket_io.h"
#include "fuzz/fuzz_support.h"

using fuzz::Check;

namespace {

Json::Value Malformed(const std::string& why) {
  Json::Value reply;
  reply["ok"] = false;
  reply["error"] = "malformed request: " + why;
  return reply;
}

// One request as the daemon serves it; jsoncpp throws on a field of the
// wrong type, which costs the caller its request only.
Json::Value Serve(drivesim::World& world, drivesim::LetterMapWriter& letters,
                  const std::string& line, std::int64_t now) {
  const auto request = drivesim::ParseJson(line);
  if (!request || !request->isObject()) return Malformed("not a JSON object");
  Json::Value copy = *request;
  // Volume folders stay inside the scratch folder: the daemon would create
  // any folder it is given.
  if (copy.isMember("volume")) {
    copy["volume"] = fuzz::ScratchDir() + "/volume";
  }
  try {
    if (!copy.isMember("cmd")) {
      drivesim::EntryEffects effects;
      return drivesim::HandleEntryCall(world, letters, copy, now, &effects);
    }
    return drivesim::HandleControlCommand(world, letters, copy, now);
  } catch (const Json::Exception& e) {
    return Malformed(e.what());
  }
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
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  const int big = 1 << 20;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  if (!drivesim::WriteAll(ends[0], fuzz::AsText(data, size))) std::abort();
  ::shutdown(ends[0], SHUT_WR);

  drivesim::World world;
  drivesim::LetterMapWriter letters(fuzz::ScratchDir() + "/letters");
  std::int64_t now = 1000000;
  while (const auto line = drivesim::ReadLine(ends[1])) {
    const Json::Value reply = Serve(world, letters, *line, now);
    const std::string text = drivesim::ToJsonLine(reply);
    Check(!text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1);
    now += 700;
    world.SettleReturns(now);
    letters.Sync(world, now);
  }
  letters.WithdrawAll(world);
  ::close(ends[0]);
  ::close(ends[1]);
  return 0;
}
