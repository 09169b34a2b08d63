#include "emulator/daemon/request_server.h"

#include <cstdio>
#include <utility>

#include "emulator/daemon/control_commands.h"
#include "emulator/daemon/entry_calls.h"
#include "emulator/daemon/state_file.h"
#include "emulator/daemon/volume_folder.h"
#include "emulator/protocol/entry_failures.h"

namespace drivesim {

namespace {

constexpr std::int64_t kCountSaveIntervalMs = 1000;

Json::Value Malformed(const std::string& why) {
  Json::Value reply;
  reply["ok"] = false;
  reply["error"] = "malformed request: " + why;
  return reply;
}

}  // namespace

RequestServer::RequestServer(World world, std::string state_path, std::string letter_dir)
    : world_(std::move(world)),
      state_path_(std::move(state_path)),
      letters_(std::move(letter_dir)) {}

void RequestServer::Start(std::int64_t now_ms) {
  letters_.WithdrawLeftovers(world_);
  Settle(now_ms);
  SaveWorld(world_, state_path_);
}

std::string RequestServer::Serve(const std::string& line, std::int64_t now_ms) {
  const auto request = ParseJson(line);
  Json::Value reply;
  if (!request || !request->isObject()) {
    reply = Malformed("not a JSON object");
  } else {
    // A field of the wrong type makes jsoncpp throw; that must cost the
    // caller its request, not every process its drives.
    try {
      reply = Handle(*request, now_ms);
    } catch (const Json::Exception& e) {
      reply = Malformed(e.what());
    }
  }
  return ToJsonLine(reply);
}

void RequestServer::Tick(std::int64_t now_ms) {
  if (world_.SettleReturns(now_ms)) Persist(now_ms);
  if (counts_unsaved_ && now_ms - last_save_ms_ >= kCountSaveIntervalMs) Persist(now_ms);
  letters_.Sync(world_, now_ms);
}

void RequestServer::Stop() {
  letters_.WithdrawAll(world_);
  SaveWorld(world_, state_path_);
}

// A change that cannot be saved is undone and reported as a failure: a
// daemon killed afterwards would have lost it. Volume folders are emptied
// only after the save, so an undone change has not touched them either.
Json::Value RequestServer::Handle(const Json::Value& request, std::int64_t now_ms) {
  if (!request.isMember("cmd")) {
    World before = world_;
    EntryEffects effects;
    Json::Value reply = HandleEntryCall(world_, letters_, request, now_ms, &effects);
    if (!effects.changed) {
      counts_unsaved_ = true;
      return reply;
    }
    if (Persist(now_ms)) {
      for (const std::string& folder : effects.folders_to_empty) {
        if (!EmptyFolder(folder)) {
          std::fprintf(stderr, "drivesim daemon: could not empty all of %s\n", folder.c_str());
        }
      }
      return reply;
    }
    Undo(std::move(before), now_ms);
    Json::Value failed;
    failed["ret"] = FailureOf(request["entry"].asString()).value;
    failed["error"] = UnsavedError();
    return failed;
  }
  const std::string cmd = request["cmd"].asString();
  if (cmd == "stop") {
    stop_requested_ = true;
    Json::Value reply;
    reply["ok"] = true;
    return reply;
  }
  if (cmd == "ping" || cmd == "status")
    return HandleControlCommand(world_, letters_, request, now_ms);
  World before = world_;
  Json::Value reply = HandleControlCommand(world_, letters_, request, now_ms);
  if (Persist(now_ms) || !reply["ok"].asBool()) return reply;
  Undo(std::move(before), now_ms);
  Json::Value failed;
  failed["ok"] = false;
  failed["error"] = UnsavedError();
  return failed;
}

void RequestServer::Settle(std::int64_t now_ms) {
  world_.SettleReturns(now_ms);
  letters_.Sync(world_, now_ms);
}

// Saved before the reply goes out, so a daemon killed right after a call
// has kept its effect. False when the state file could not be written.
bool RequestServer::Persist(std::int64_t now_ms) {
  Settle(now_ms);
  if (!SaveWorld(world_, state_path_)) return false;
  counts_unsaved_ = false;
  last_save_ms_ = now_ms;
  return true;
}

void RequestServer::Undo(World before, std::int64_t now_ms) {
  world_ = std::move(before);
  Settle(now_ms);
}

std::string RequestServer::UnsavedError() const {
  return "cannot save the emulator state to " + state_path_ + "; check that folder";
}

}  // namespace drivesim
