// The administrators-only decision over access lists made up for each case,
// shaped like those a Windows installation gives its folders.
#include "platform/access_control.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr char kUsers[] = "S-1-5-32-545";
constexpr char kAuthenticatedUsers[] = "S-1-5-11";
constexpr char kSomeUser[] = "S-1-5-21-1-2-3-1001";
constexpr std::uint32_t kReadExecute = 0x001200A9;
constexpr std::uint32_t kModify = 0x001301BF;

// Builds an allowing entry. An inheritOnly entry is one that the "inherit only" case expects to
// cause no problem for the object itself.
AccessEntry Allow(const char* sid, std::uint32_t rights, bool inheritOnly = false) {
  return {.allows = true, .inheritOnly = inheritOnly, .sid = sid, .rights = rights};
}

// A program folder as an installer leaves it: the system and the
// administrators change it, users read and run.
AccessFacts ProgramFolder() {
  // The baseline every case starts from. On its own it is expected to give no problem.
  return {.owner = kSidAdministrators,
          .entries = {Allow(kSidLocalSystem, kRightGenericAll), Allow(kSidAdministrators, kModify),
                      Allow(kSidTrustedInstaller, kModify), Allow(kUsers, kReadExecute)}};
}

struct Case {
  const char* name;
  AccessFacts facts;
  AccessRole role;
  // A piece of text the problem must contain, usually the SID that may change the object.
  const char* problemNames;  // null: no problem
};

// Each case changes ProgramFolder in exactly one way and gives the role the folder plays.
TEST(AdministratorsOnlyProblemTest, DecidesWhoMayChange) {
  AccessFacts userOwned = ProgramFolder();
  userOwned.owner = kSomeUser;
  AccessFacts usersModify = ProgramFolder();
  usersModify.entries.push_back(Allow(kUsers, kModify));
  AccessFacts usersMayDelete = ProgramFolder();
  // A lone delete right is enough for a problem, even when the folder is only the one above.
  usersMayDelete.entries.push_back(Allow(kSomeUser, kRightDelete));
  AccessFacts usersMayTakeOwnership = ProgramFolder();
  usersMayTakeOwnership.entries.push_back(Allow(kSomeUser, kRightWriteOwner));
  AccessFacts inheritOnly = ProgramFolder();
  inheritOnly.entries.push_back(Allow(kUsers, kModify, /*inheritOnly=*/true));
  AccessFacts deniedThenAllowed = ProgramFolder();
  // The denial comes first and covers Modify. The later WriteData allow is still expected to name
  // kUsers.
  deniedThenAllowed.entries.insert(deniedThenAllowed.entries.begin(),
                                   {.allows = false, .sid = kUsers, .rights = kModify});
  deniedThenAllowed.entries.push_back(Allow(kUsers, kRightWriteData));
  AccessFacts noList = ProgramFolder();
  // With no list at all, the problem text is expected to say "no access list".
  noList.hasList = false;
  // A drive's root: every signed-in user may add a folder of their own there.
  AccessFacts driveRoot = ProgramFolder();
  // The append right for signed-in users is accepted when the folder is above the object, but
  // named when the folder is the object.
  driveRoot.entries.push_back(Allow(kAuthenticatedUsers, kRightAppendData));
  AccessFacts driveRootDeleteChild = driveRoot;
  // Adding DeleteChild makes the drive root a problem even in the folder-above role.
  driveRootDeleteChild.entries.push_back(Allow(kAuthenticatedUsers, kRightDeleteChild));
  AccessFacts ownedBySystem = ProgramFolder();
  // An owner of local system or the installer is accepted just like administrators.
  ownedBySystem.owner = kSidLocalSystem;
  AccessFacts ownedByInstaller = ProgramFolder();
  ownedByInstaller.owner = kSidTrustedInstaller;

  const Case cases[] = {
      {"installed", ProgramFolder(), AccessRole::kObject, nullptr},
      {"system owner", ownedBySystem, AccessRole::kObject, nullptr},
      {"installer owner", ownedByInstaller, AccessRole::kObject, nullptr},
      {"user owner", userOwned, AccessRole::kObject, kSomeUser},
      {"users modify", usersModify, AccessRole::kObject, kUsers},
      {"user may delete", usersMayDelete, AccessRole::kFolderAbove, kSomeUser},
      {"user may take it", usersMayTakeOwnership, AccessRole::kObject, kSomeUser},
      {"inherit only", inheritOnly, AccessRole::kObject, nullptr},
      {"denial does not save", deniedThenAllowed, AccessRole::kObject, kUsers},
      {"no list", noList, AccessRole::kObject, "no access list"},
      {"root above", driveRoot, AccessRole::kFolderAbove, nullptr},
      {"root as the object", driveRoot, AccessRole::kObject, kAuthenticatedUsers},
      {"root lets entries go", driveRootDeleteChild, AccessRole::kFolderAbove,
       kAuthenticatedUsers},
  };
  for (const Case& c : cases) {
    // "C:\\X" is passed as the path so each problem can be checked to mention it.
    const std::string problem = AdministratorsOnlyProblem("C:\\X", c.facts, c.role);
    if (c.problemNames == nullptr) {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      // Only containment is checked, so the problem text may also name other entries.
      EXPECT_NE(problem.find(c.problemNames), std::string::npos) << c.name << ": " << problem;
      EXPECT_NE(problem.find("C:\\X"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace platform
