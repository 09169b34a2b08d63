// Serves the calls of the bridge library's entries: {"entry": NAME,
// "sym": hex symbol, arguments...} -> {"ret": result, outputs...}.
// Every call is counted on its drive (calls without a symbol on every drive on
// the bus); an armed fault makes it return the entry's failure value.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/daemon/letter_map_writer.h"
#include "emulator/daemon/world.h"

namespace drivesim {

inline constexpr char kModelLabel[] = "ORLU QX500";

// What a call leaves for the caller to do before the reply goes out.
struct EntryEffects {
  // The call changed more than the call counts: the state must be saved.
  bool changed = false;
  // Volume folders the call wiped in the state. They are emptied only once
  // that state is saved, so a change that cannot be saved loses no files.
  std::vector<std::string> folders_to_empty;
};

Json::Value HandleEntryCall(World& world, LetterMapWriter& letters, const Json::Value& request,
                            std::int64_t now_ms, EntryEffects* effects);

}  // namespace drivesim
