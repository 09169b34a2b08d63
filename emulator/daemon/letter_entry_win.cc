#include "platform/win/windows_api.h"
// After windows.h, which it builds on.
#include <winioctl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "emulator/daemon/letter_entry.h"
#include "emulator/daemon/whole_file.h"
#include "platform/utf8_path.h"
#include "platform/volume.h"
#include "platform/win_types.h"

namespace drivesim {

namespace fs = std::filesystem;

namespace {

// Wine's own request to its mount manager: map a letter to a folder of the
// host, or unmap it when no folder is given.
struct WineUnixDrive {
  ULONG size;
  ULONG type;
  ULONG fs_type;
  DWORD serial;
  ULONGLONG unix_dev;
  WCHAR letter;
  USHORT mount_point_offset;
  USHORT device_offset;
  USHORT label_offset;
};
constexpr DWORD kWineDefineUnixDrive =
    CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

using UnixNameFunction = char*(CDECL*)(LPCWSTR);

// Present only under Wine.
UnixNameFunction WineUnixName() {
  static const auto function = reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  return function;
}

// Under Wine a letter must go through its mount manager: a DefineDosDevice
// mapping is listed by GetLogicalDrives there but leads nowhere.
bool WineMapLetter(char letter, const std::string& host_folder) {
  std::vector<char> request(sizeof(WineUnixDrive) + host_folder.size() + 1, '\0');
  auto* drive = reinterpret_cast<WineUnixDrive*>(request.data());
  drive->size = static_cast<ULONG>(request.size());
  drive->type = platform::DRIVE_REMOVABLE;
  drive->letter = static_cast<WCHAR>(letter - 'A' + 'a');
  if (!host_folder.empty()) {
    std::copy(host_folder.begin(), host_folder.end(), request.begin() + sizeof(WineUnixDrive));
    drive->mount_point_offset = sizeof(WineUnixDrive);
  }
  const HANDLE manager =
      ::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) return false;
  DWORD ignored = 0;
  const BOOL done = ::DeviceIoControl(manager, kWineDefineUnixDrive, request.data(),
                                      static_cast<DWORD>(request.size()), nullptr, 0, &ignored,
                                      nullptr);
  ::CloseHandle(manager);
  return done != FALSE;
}

std::wstring DeviceName(char letter) { return {static_cast<wchar_t>(letter), L':'}; }

bool MapLetter(char letter, const fs::path& folder) {
  if (const UnixNameFunction unix_name = WineUnixName()) {
    char* host = unix_name(folder.c_str());
    if (host == nullptr) return false;
    const std::string host_folder(host);
    ::HeapFree(::GetProcessHeap(), 0, host);
    return WineMapLetter(letter, host_folder);
  }
  return ::DefineDosDeviceW(0, DeviceName(letter).c_str(), folder.c_str()) != FALSE;
}

void UnmapLetter(char letter) {
  if (WineUnixName() != nullptr) WineMapLetter(letter, {});
  // Under Wine this also drops the name GetLogicalDrives would go on listing.
  ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, DeviceName(letter).c_str(), nullptr);
}

// What Windows sends when a volume comes or goes; windows of every process on
// the desktop receive it (top-level ones: message-only windows get none).
// Sent, not posted: the message carries a pointer.
void BroadcastVolumeChange(char letter, bool arrived) {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = 1u << (letter - 'A');
  DWORD recipients = BSM_APPLICATIONS;
  ::BroadcastSystemMessageW(
      BSF_QUERY | BSF_FORCEIFHUNG | BSF_IGNORECURRENTTASK, &recipients, platform::WM_DEVICECHANGE,
      arrived ? platform::DBT_DEVICEARRIVAL : platform::DBT_DEVICEREMOVECOMPLETE,
      reinterpret_cast<LPARAM>(&volume));
}

std::string EntryPath(const std::string& letter_dir, char letter) {
  return letter_dir + "/" + std::string(1, letter);
}

std::optional<std::string> ReadRecord(const std::string& path) {
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drive letters are one set per machine, so a letter map of its own
// ($ORLU_LETTER_MAP, as each test has) keeps its letters to itself: only the
// record is written, nothing is mapped or broadcast. Tests that run side by
// side would otherwise take each other's letters.
bool SystemLetters() {
  const wchar_t* map = ::_wgetenv(L"ORLU_LETTER_MAP");
  return map == nullptr || *map == L'\0';
}

}  // namespace

bool PublishLetter(const std::string& letter_dir, const Drive& drive) {
  std::error_code ec;
  fs::create_directories(platform::PathFromUtf8(letter_dir), ec);
  const std::string entry = EntryPath(letter_dir, drive.letter);
  if (drive.size_bytes != 0) {
    WriteWholeFile(entry + ".size", std::to_string(drive.size_bytes) + "\n");
  } else {
    fs::remove(platform::PathFromUtf8(entry + ".size"), ec);
  }
  if (!SystemLetters()) return WriteWholeFile(entry, drive.volume_dir);
  const fs::path folder = fs::absolute(platform::PathFromUtf8(drive.volume_dir), ec).make_preferred();
  if (ec || !MapLetter(drive.letter, folder)) return false;
  if (!WriteWholeFile(entry, drive.volume_dir)) {
    UnmapLetter(drive.letter);
    return false;
  }
  BroadcastVolumeChange(drive.letter, true);
  return true;
}

void WithdrawLetter(const std::string& letter_dir, const Drive& drive) {
  const std::string entry = EntryPath(letter_dir, drive.letter);
  if (ReadRecord(entry) != drive.volume_dir) return;
  const bool system = SystemLetters();
  if (system) UnmapLetter(drive.letter);
  std::error_code ec;
  fs::remove(platform::PathFromUtf8(entry), ec);
  fs::remove(platform::PathFromUtf8(entry + ".size"), ec);
  if (system) BroadcastVolumeChange(drive.letter, false);
}

bool SystemUsesLetter(char letter) {
  if (!SystemLetters()) return false;
  const int index = letter - 'A';
  return index >= 0 && index < 26 && (::GetLogicalDrives() & (1u << index)) != 0;
}

}  // namespace drivesim
