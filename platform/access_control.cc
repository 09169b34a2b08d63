/*
 * Decides, from an owner and a list of entries alone, whether only the local system, the
 * administrators and the installer service can change an object. It returns the first reason
 * found: an untrusted owner, then a missing list, then the first allowing entry in list order that
 * grants a changing right.
 */
#include "platform/access_control.h"

namespace platform {
namespace {

bool IsTrusted(const std::string& sid) {
  return sid == kSidLocalSystem || sid == kSidAdministrators || sid == kSidTrustedInstaller;
}

// The rights that change the object or what it holds.
std::uint32_t ChangingRights(AccessRole role) {
  constexpr std::uint32_t kReplace = kRightDelete | kRightDeleteChild | kRightWriteDac |
                                     kRightWriteOwner | kRightGenericAll | kRightGenericWrite;
  // A folder on the way may let others add files and folders, so only the rights that replace,
  // rename or re-own what is there count for it.
  if (role == AccessRole::kFolderAbove) return kReplace;
  return kReplace | kRightWriteData | kRightAppendData | kRightWriteEa;
}

}  // namespace

std::string AdministratorsOnlyProblem(const std::string& path, const AccessFacts& facts,
                                      AccessRole role) {
  if (!IsTrusted(facts.owner))
    return path + " belongs to " + (facts.owner.empty() ? "nobody known" : facts.owner) +
           ", not to the administrators";
  if (!facts.hasList) return path + " has no access list: every user may change it";
  const std::uint32_t changing = ChangingRights(role);
  for (const AccessEntry& entry : facts.entries) {
    if (!entry.allows || entry.inheritOnly || IsTrusted(entry.sid)) continue;
    if ((entry.rights & changing) != 0) return path + " can be changed by " + entry.sid;
  }
  return {};
}

}  // namespace platform
