/*
 * Carries out the daemon's control requests. Each request is a JSON object whose "cmd" picks a
 * handler in HandleControlCommand, and each handler changes the shared World in place. Every reply
 * holds "ok", plus an "error" text when the request is refused. Attach either adds a new drive or
 * brings back a known one. It checks the symbol, product, letter and volume folder in that order
 * and adds the drive only after those pass. Detach unplugs drives and withdraws their letters from
 * the letter map, and the other handlers set finger, fault, in-use and delay state.
 */
#include "emulator/daemon/control_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "emulator/daemon/fingerprint_sensor.h"
#include "emulator/daemon/status_report.h"
#include "emulator/daemon/letter_entry.h"
#include "emulator/protocol/entry_failures.h"
#include "emulator/protocol/password_digest.h"
#include "emulator/protocol/paths.h"
#include "platform/utf8_path.h"
#include "platform/letter_map.h"
#include "platform/process.h"

namespace drivesim {

namespace {

namespace fs = std::filesystem;

// Upper bound checked by UsableSymbol; Attach's refusal text quotes the same 63 to the caller.
constexpr std::size_t kMaxSymbolLength = 63;

Json::Value Ok() {
  Json::Value reply;
  reply["ok"] = true;
  return reply;
}

// Callers pass the request's id as text, as the caller wrote it.
std::string NoDrive(const std::string& id) {
  return "no drive " + id + "; drivesim status lists the drives";
}

Json::Value Refused(const std::string& why) {
  Json::Value reply;
  reply["ok"] = false;
  reply["error"] = why;
  return reply;
}

// Looks like a Windows device path; the next-to-last character is a backslash.
std::string DefaultSymbol(int id) {
  // Gives each drive a distinct default symbol by embedding 100000 plus the ID, so drive 7 carries
  // 100007; Attach uses it only when the request names no symbol.
  return "\\\\?\\usbstor#disk&ven_orlu&prod_ssd&rev_0100#ORLU" + std::to_string(100000 + id) +
         "&0#\\1";
}

// Only attached drives other than `except_id` block a letter; detached drives keep their letter
// without holding it, which is why Reattach checks again.
bool LetterTaken(const World& world, char letter, int except_id) {
  return std::any_of(world.drives.begin(), world.drives.end(), [&](const Drive& d) {
    return d.attached && d.id != except_id && d.letter == letter;
  });
}

// Scans E to Z in order, skipping letters held by attached drives or used by the system; with E
// and F taken it returns G, and 0 when all 22 are taken.
char FirstFreeLetter(const World& world) {
  for (char letter = 'E'; letter <= 'Z'; ++letter) {
    if (!LetterTaken(world, letter, 0) && !SystemUsesLetter(letter)) return letter;
  }
  return 0;
}

// Accepts 1 to 63 characters, each in 0x21 to 0x7E, so spaces, control bytes and non-ASCII UTF-8
// bytes are all refused.
bool UsableSymbol(const std::string& symbol) {
  if (symbol.empty() || symbol.size() > kMaxSymbolLength) return false;
  return std::all_of(symbol.begin(), symbol.end(),
                     [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
}

// True when `inner` is `outer` or lies below it.
bool IsSameOrBelow(const fs::path& inner, const fs::path& outer) {
  // lexically_relative gives an empty path when the two cannot be related, and one starting with
  // ".." when inner lies outside outer; inner /home/u under outer /home gives "u" (true), the same
  // path gives "." (true).
  const fs::path relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

// Partition, format and erase empty the volume folder, so it must not be a
// folder whose loss would be a disaster: the root or a folder right below it,
// or one holding the emulator's own files, the letter map or the user's home.
// Empty when the folder is fine, else why not.
std::string UnsafeVolumeReason(const std::string& volume_dir) {
  std::error_code ec;
  // weakly_canonical resolves symlinks in the existing part, so a link into a kept folder is
  // judged by its target.
  const fs::path volume = fs::weakly_canonical(platform::PathFromUtf8(volume_dir), ec);
  if (ec) return "cannot resolve the volume folder " + volume_dir;
  // Parts below the root ("/" or "C:\"): the root itself has none.
  const fs::path below_root = volume.relative_path();
  // Counts non-empty parts so a trailing separator adds no level: /srv/v has depth 2 and passes,
  // /srv has 1 and is refused.
  const auto depth = std::count_if(below_root.begin(), below_root.end(),
                                   [](const fs::path& part) { return !part.empty(); });
  if (depth < 2) {
    return "the volume folder " + platform::Utf8FromPath(volume) + " is too close to the root";
  }
  // Each kept folder is refused if it is the volume folder or lies inside it; a volume folder
  // inside a kept folder is allowed.
  std::vector<std::string> kept = {platform::DriveSimDir(), platform::LetterMapDir()};
  for (const char* home_variable : {"HOME", "USERPROFILE"}) {
    if (const char* home = std::getenv(home_variable); home != nullptr && *home != '\0') {
      kept.emplace_back(home);
    }
  }
  for (const std::string& folder : kept) {
    // A kept folder that cannot be resolved is skipped rather than refused.
    const fs::path resolved = fs::weakly_canonical(fs::absolute(platform::PathFromUtf8(folder), ec), ec);
    if (!ec && IsSameOrBelow(resolved, volume)) {
      return "the volume folder " + platform::Utf8FromPath(volume) + " holds " + folder +
             ", which formatting would empty";
    }
  }
  return {};
}

// Brings back a detached drive under its old ID, letter and volume; a drive with a password comes
// back locked, and finger, pending reply and sensor session start fresh as after a real replug.
Json::Value Reattach(World& world, int id) {
  Drive* drive = world.FindById(id);
  if (drive == nullptr) return Refused(NoDrive(std::to_string(id)));
  if (drive->attached) return Refused("drive " + std::to_string(id) + " is already attached");
  // Another drive may have claimed this letter while this one was detached.
  if (drive->letter != 0 && LetterTaken(world, drive->letter, id)) {
    return Refused(std::string("drive letter ") + drive->letter +
                   " is taken; detach the drive that has it first");
  }
  drive->attached = true;
  drive->gone_since_ms = 0;
  drive->locked = drive->password_set;
  drive->finger_down = false;
  drive->finger_match = kNoMatch;
  drive->pending_reply.clear();
  drive->finger_unlock_since_ms = 0;
  ResetSensorSession(*drive);
  Json::Value reply = Ok();
  reply["id"] = id;
  return reply;
}

Json::Value Attach(World& world, const Json::Value& request) {
  // With "id" present every other request field is ignored.
  if (request.isMember("id")) return Reattach(world, request["id"].asInt());

  Drive drive;
  // next_id advances only at the end, so a refused attach uses up no ID.
  drive.id = world.next_id;
  drive.custom_data = ErasedCustomData();

  drive.symbol = request.get("symbol", DefaultSymbol(drive.id)).asString();
  if (!UsableSymbol(drive.symbol)) {
    return Refused("a symbol is 1 to 63 printable ASCII characters without spaces");
  }
  // Symbols must be unique among all known drives, detached ones included.
  for (const Drive& other : world.drives) {
    if (other.symbol == drive.symbol)
      return Refused("symbol already used by drive " + std::to_string(other.id) +
                     "; give another with --symbol");
  }
  drive.product = request.get("product", kDefaultProduct).asString();
  if (drive.product.size() > 63) return Refused("product name longer than 63 characters");

  if (request.isMember("letter")) {
    const std::string letter = request["letter"].asString();
    if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
      return Refused("a drive letter is one letter A to Z");
    }
    drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    // Lowercase is upper-cased first, so "g" is checked as G against the same two sources
    // FirstFreeLetter uses.
    if (LetterTaken(world, drive.letter, 0) || SystemUsesLetter(drive.letter)) {
      return Refused(std::string("drive letter ") + drive.letter +
                     " is taken; give another with --letter");
    }
  } else {
    drive.letter = FirstFreeLetter(world);
    if (drive.letter == 0) return Refused("no free drive letter; detach a drive first");
  }

  std::error_code ec;
  if (request.isMember("volume")) {
    // Made absolute and normalized so the duplicate check below compares like with like; a
    // relative "vol/" becomes a path under the current directory.
    drive.volume_dir =
        platform::Utf8FromPath(fs::absolute(platform::PathFromUtf8(request["volume"].asString()), ec).lexically_normal());
    // Strips trailing separators, so "/tmp/vol/" becomes "/tmp/vol", while a lone "/" is kept.
    while (drive.volume_dir.size() > 1 && fs::path::value_type(drive.volume_dir.back()) ==
                                              fs::path::preferred_separator)
      drive.volume_dir.pop_back();
    if (const std::string why = UnsafeVolumeReason(drive.volume_dir); !why.empty()) {
      return Refused(why + "; give a folder of its own");
    }
    // Compared as strings, against detached drives' folders too.
    for (const Drive& other : world.drives) {
      if (other.volume_dir == drive.volume_dir) {
        return Refused("volume folder already used by drive " + std::to_string(other.id) +
                       "; give a folder of its own");
      }
    }
  } else {
    drive.volume_dir = VolumesDir() + "/" + std::to_string(drive.id);
  }
  fs::create_directories(platform::PathFromUtf8(drive.volume_dir), ec);
  // The test is whether the folder exists afterwards, so an already existing folder is accepted.
  if (!fs::is_directory(platform::PathFromUtf8(drive.volume_dir), ec)) {
    return Refused("cannot create the volume folder " + drive.volume_dir);
  }
  if (request.isMember("size")) drive.size_bytes = request["size"].asUInt64();
  // A missing "no_sensor" reads as false, so drives get a sensor unless asked otherwise.
  drive.has_sensor = !request["no_sensor"].asBool();

  if (request.isMember("password_digest")) {
    const std::string digest = request["password_digest"].asString();
    const int length = request["password_length"].asInt();
    // The caller sends a 64-character digest of the password plus the password's byte length,
    // which must be 1 to 32.
    if (length <= 0 || length > 32 || digest.size() != 64) {
      return Refused("a password is 1 to 32 bytes");
    }
    // A fresh salt per drive; only the salted digest of the sent digest is kept, and the drive
    // starts locked unless "unlocked" is true.
    drive.password_salt = NewSaltHex();
    drive.password_hash = SaltedDigestHex(drive.password_salt, digest);
    drive.password_set = true;
    drive.locked = !request["unlocked"].asBool();
  }

  ++world.next_id;
  world.drives.push_back(drive);
  Json::Value reply = Ok();
  reply["id"] = drive.id;
  return reply;
}

// Password, fingerprints, letter and volume stay on the drive so Reattach can restore them.
void Unplug(Drive& drive, LetterMapWriter& letters) {
  drive.attached = false;
  drive.finger_unlock_since_ms = 0;
  ResetSensorSession(drive);
  letters.Withdraw(drive);
}

Json::Value Detach(World& world, LetterMapWriter& letters, const Json::Value& request) {
  if (request.isMember("id")) {
    Drive* drive = world.FindById(request["id"].asInt());
    if (drive == nullptr) return Refused(NoDrive(request["id"].asString()));
    Unplug(*drive, letters);
    return Ok();
  }
  // Without an id every drive is unplugged, already detached ones included.
  for (Drive& drive : world.drives) Unplug(drive, letters);
  return Ok();
}

// The drive finger commands address: the one named, else the first attached
// drive with a sensor.
Drive* FingerTarget(World& world, const Json::Value& request) {
  if (request.isMember("drive")) {
    Drive* drive = world.FindById(request["drive"].asInt());
    // A named drive is returned even when detached, as long as it has a sensor.
    return drive && drive->has_sensor ? drive : nullptr;
  }
  for (Drive& drive : world.drives) {
    if (drive.attached && drive.has_sensor) return &drive;
  }
  return nullptr;
}

Json::Value Finger(World& world, const Json::Value& request, std::int64_t now_ms) {
  Drive* drive = FingerTarget(world, request);
  if (drive == nullptr) {
    return Refused("no attached drive with a fingerprint sensor; attach one without --no-sensor");
  }
  const std::string action = request["action"].asString();
  const int value = request["value"].asInt();
  // Both leave a finger on the sensor that matches no enrolled ID.
  if (action == "down" || action == "nomatch") {
    drive->finger_down = true;
    drive->finger_match = kNoMatch;
  } else if (action == "up") {
    drive->finger_down = false;
    drive->finger_match = kNoMatch;
  } else if (action == "match") {
    if (std::find(drive->fingerprints.begin(), drive->fingerprints.end(), value) ==
        drive->fingerprints.end()) {
      return Refused("no enrolled fingerprint with ID " + std::to_string(value) +
                     "; enrol it first with drivesim finger enrol ID");
    }
    drive->finger_down = true;
    drive->finger_match = value;
    // A locked drive with fingerprint unlock on opens for an enrolled finger.
    world.StartFingerUnlock(*drive, now_ms);
  } else if (action == "similarity") {
    if (value < 0 || value > 0xFFFF) return Refused("similarity is 0 to 65535");
    drive->similarity = value;
  } else if (action == "enrol") {
    if (value < 1 || value > 100) return Refused("a sensor user ID is 1 to 100");
    // Enrolling an ID twice changes nothing; sorting keeps fingerprints ascending.
    if (std::find(drive->fingerprints.begin(), drive->fingerprints.end(), value) ==
        drive->fingerprints.end()) {
      drive->fingerprints.push_back(value);
      std::sort(drive->fingerprints.begin(), drive->fingerprints.end());
    }
  } else {
    return Refused("unknown finger action " + action);
  }
  return Ok();
}

Json::Value Fail(World& world, const Json::Value& request) {
  // "clear" wins over the other fields and also turns frame damage off.
  if (request["clear"].asBool()) {
    world.faults.clear();
    world.damage_frames = false;
    return Ok();
  }
  if (request["damage_frames"].asBool()) {
    world.damage_frames = true;
    return Ok();
  }
  const std::string entry = request["entry"].asString();
  if (!FailureOf(entry).known) {
    return Refused("no entry named " + entry + "; give a bridge library entry such as AP_Login");
  }
  const int times = request.get("times", kFailAlways).asInt();
  // Zero and values below kFailAlways are refused; the count replaces any earlier one for the same
  // entry.
  if (times == 0 || times < kFailAlways) return Refused("--times takes a positive count");
  world.faults[entry] = times;
  return Ok();
}

Json::Value InUse(World& world, const Json::Value& request) {
  Drive* drive = world.FindById(request["id"].asInt());
  if (drive == nullptr) return Refused(NoDrive(request["id"].asString()));
  drive->in_use = request["on"].asBool();
  return Ok();
}

Json::Value ReenumerateDelay(World& world, const Json::Value& request) {
  // A missing "ms" reads as 0, which is accepted.
  const int ms = request["ms"].asInt();
  if (ms < 0) return Refused("the delay is 0 or more milliseconds");
  world.reenumerate_delay_ms = ms;
  return Ok();
}

}  // namespace

Json::Value HandleControlCommand(World& world, LetterMapWriter& letters, const Json::Value& request,
                                 std::int64_t now_ms) {
  const std::string cmd = request["cmd"].asString();
  if (cmd == "ping") {
    Json::Value reply = Ok();
    reply["pid"] = static_cast<int>(platform::CurrentProcessId());
    return reply;
  }
  if (cmd == "status") {
    Json::Value reply = Ok();
    reply["status"] = StatusReport(world, now_ms);
    return reply;
  }
  if (cmd == "attach") return Attach(world, request);
  if (cmd == "detach") return Detach(world, letters, request);
  if (cmd == "finger") return Finger(world, request, now_ms);
  if (cmd == "fail") return Fail(world, request);
  if (cmd == "in-use") return InUse(world, request);
  if (cmd == "reenumerate-delay") return ReenumerateDelay(world, request);
  // A missing or unknown "cmd" falls through to this refusal.
  return Refused("unknown command " + cmd);
}

}  // namespace drivesim
