// Who may change a file or folder, as an access-control list says it, and
// whether that leaves it the administrators' alone. The decision is kept
// apart from reading the list so that it can be checked against lists made
// up for the purpose (the test systems do not enforce lists at all).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Accounts as security identifiers in their text form ("S-1-5-18").
inline constexpr char kSidLocalSystem[] = "S-1-5-18";
inline constexpr char kSidAdministrators[] = "S-1-5-32-544";
inline constexpr char kSidTrustedInstaller[] =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Access rights of an entry (the system's numbers).
inline constexpr std::uint32_t kRightWriteData = 0x0002;    // a folder: add a file
inline constexpr std::uint32_t kRightAppendData = 0x0004;   // a folder: add a folder
inline constexpr std::uint32_t kRightWriteEa = 0x0010;
inline constexpr std::uint32_t kRightDeleteChild = 0x0040;
inline constexpr std::uint32_t kRightDelete = 0x00010000;
inline constexpr std::uint32_t kRightWriteDac = 0x00040000;
inline constexpr std::uint32_t kRightWriteOwner = 0x00080000;
inline constexpr std::uint32_t kRightGenericAll = 0x10000000;
inline constexpr std::uint32_t kRightGenericWrite = 0x40000000;

struct AccessEntry {
  bool allows = true;  // an entry that allows (else one that denies)
  bool inheritOnly = false;  // for what is created below only, not this object
  std::string sid;
  std::uint32_t rights = 0;
};

struct AccessFacts {
  std::string owner;  // the owner's identifier
  bool hasList = true;  // no list at all lets everyone do everything
  std::vector<AccessEntry> entries;
};

// What is looked at: the object that runs or is loaded (and everything below
// a checked folder), or a folder on the way to it, where others may add
// entries of their own (as every user may at a drive's root) but may neither
// replace nor rename what is there.
enum class AccessRole { kObject, kFolderAbove };

// Empty when only the local system, the administrators and the installer
// service own and may change `facts`' object; else a sentence naming `path`
// and who else may. Entries that deny are not counted in its favour: an
// account allowed to write is refused even where a denial might come first.
std::string AdministratorsOnlyProblem(const std::string& path, const AccessFacts& facts,
                                      AccessRole role);

}  // namespace platform
