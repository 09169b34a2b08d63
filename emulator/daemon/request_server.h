// The daemon's drives as its socket serves them: one request line in, one
// reply line out. A change is saved before its reply goes out, or undone and
// reported as a failure; calls that only read are counted in memory and saved
// with the next change, or a second later.
#pragma once

#include <cstdint>
#include <string>

#include "emulator/daemon/letter_map_writer.h"
#include "emulator/daemon/world.h"
#include "emulator/protocol/json_line.h"

namespace drivesim {

class RequestServer {
 public:
  // `state_path` is the file the world is saved to, `letter_dir` the letter
  // map its volumes are published in.
  RequestServer(World world, std::string state_path, std::string letter_dir);

  // Clears what an earlier daemon left in the letter map and saves the world
  // as it stands at `now_ms`.
  void Start(std::int64_t now_ms);
  // One request line (without its line break) to its reply, a JSON line.
  std::string Serve(const std::string& line, std::int64_t now_ms);
  // Between requests: drives whose return is due come back and are saved,
  // counts of reads are saved once due, the letter map follows the world.
  void Tick(std::int64_t now_ms);
  // Withdraws every published volume and saves the world.
  void Stop();

  // A "stop" request was served.
  bool StopRequested() const { return stop_requested_; }
  // When the next drive comes back, 0 when none is due.
  std::int64_t NextReturnMs() const { return world_.NextReturnMs(); }

 private:
  Json::Value Handle(const Json::Value& request, std::int64_t now_ms);
  void Settle(std::int64_t now_ms);
  bool Persist(std::int64_t now_ms);
  void Undo(World before, std::int64_t now_ms);
  std::string UnsavedError() const;

  World world_;
  std::string state_path_;
  LetterMapWriter letters_;
  bool stop_requested_ = false;
  // A state file written per read would make every listing wait for the disk.
  bool counts_unsaved_ = false;
  std::int64_t last_save_ms_ = 0;
};

}  // namespace drivesim
