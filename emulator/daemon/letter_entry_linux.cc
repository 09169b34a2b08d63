#include <filesystem>
#include <system_error>

#include "emulator/daemon/letter_entry.h"
#include "emulator/daemon/whole_file.h"
#include "platform/process.h"

namespace drivesim {

namespace fs = std::filesystem;

namespace {

std::string EntryPath(const std::string& letter_dir, char letter) {
  return letter_dir + "/" + std::string(1, letter);
}

}  // namespace

// The symlink is created under a temporary name and renamed, so watchers see
// one arrival and one removal.
bool PublishLetter(const std::string& letter_dir, const Drive& drive) {
  std::error_code ec;
  fs::create_directories(letter_dir, ec);
  const std::string entry = EntryPath(letter_dir, drive.letter);
  const std::string size_file = entry + ".size";
  if (drive.size_bytes != 0) {
    WriteWholeFile(size_file, std::to_string(drive.size_bytes) + "\n");
  } else {
    fs::remove(size_file, ec);
  }
  // The temporary name starts with a dot so readers of the map skip it.
  const std::string temp = letter_dir + "/." + std::string(1, drive.letter) + ".tmp" +
                           std::to_string(platform::CurrentProcessId());
  fs::remove(temp, ec);
  fs::create_directory_symlink(drive.volume_dir, temp, ec);
  if (ec) return false;
  fs::rename(temp, entry, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void WithdrawLetter(const std::string& letter_dir, const Drive& drive) {
  const std::string entry = EntryPath(letter_dir, drive.letter);
  std::error_code ec;
  if (fs::read_symlink(entry, ec) != fs::path(drive.volume_dir) || ec) return;
  fs::remove(entry, ec);
  fs::remove(entry + ".size", ec);
}

bool SystemUsesLetter(char) { return false; }

}  // namespace drivesim
