/*
 * Reads the owner and access list of Windows files and folders and turns them into AccessFacts,
 * which AdministratorsOnlyProblem judges against a role. RootOnlyProblem resolves a path to its
 * canonical form and checks every step from the drive root down: each folder above in the role
 * kFolderAbove, and the last step in the role kObject. RootOnlyTreeProblem does that for a folder
 * and then checks everything beneath it. Every check returns the first problem it meets as text,
 * and empty text when there is none. AccessFactsFromSddl builds the same facts from an SDDL string
 * without looking at any file.
 */
#include "platform/trusted_files.h"

#include "platform/win/windows_api.h"

#include <filesystem>
#include <memory>

#include "platform/win/wide.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Deleter for the buffers Windows hands back to be released with LocalFree: SID strings and
// security descriptors.
struct LocalFreer {
  void operator()(void* p) const { ::LocalFree(p); }
};

// Empty for a null SID or a failed conversion, so a missing owner reads as an empty owner string.
std::string SidText(PSID sid) {
  if (sid == nullptr) return {};
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return {};
  std::unique_ptr<wchar_t, LocalFreer> hold(text);
  return win::Narrow(text);
}

// hasList is false when the descriptor has no access list or a null one. Entries keep the list's
// order, and an entry GetAce cannot fetch is left out.
AccessFacts FactsOf(PSID owner, const ACL* dacl, bool daclPresent) {
  AccessFacts facts;
  facts.owner = SidText(owner);
  facts.hasList = daclPresent && dacl != nullptr;
  if (!facts.hasList) return facts;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(const_cast<ACL*>(dacl), i, &raw)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    AccessEntry entry;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_DENIED_ACE_TYPE: {
        // Both kinds share their layout: mask, then the identifier.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        entry.allows = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        entry.rights = ace->Mask;
        // SidStart is the first DWORD of the SID stored inside the entry, so its address is the
        // SID itself.
        entry.sid = SidText(const_cast<DWORD*>(&ace->SidStart));
        break;
      }
      default:
        // Kinds a file system does not use (object, callback, audit): an
        // unknown allowance is counted as one for everybody.
        entry.allows = true;
        entry.rights = kRightGenericAll;
        // The SID field holds a description instead, for example "an entry of kind 5".
        entry.sid = "an entry of kind " + std::to_string(header->AceType);
        break;
    }
    facts.entries.push_back(std::move(entry));
  }
  return facts;
}

std::string ObjectProblem(const fs::path& path, AccessRole role) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD rc = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &owner, nullptr, &dacl, nullptr, &descriptor);
  if (rc != ERROR_SUCCESS)
    return win::Narrow(path.wstring()) + " cannot be examined (error " + std::to_string(rc) + ")";
  // owner and dacl point into this descriptor, so it is freed only after FactsOf has copied them
  // into strings.
  std::unique_ptr<void, LocalFreer> hold(descriptor);
  return AdministratorsOnlyProblem(win::Narrow(path.wstring()), FactsOf(owner, dacl, true), role);
}

// canonical needs the path to exist; a missing path sets ec.
fs::path Resolved(const std::string& path, std::error_code& ec) {
  return fs::canonical(fs::path(win::Wide(path)), ec);
}

}  // namespace

std::optional<AccessFacts> AccessFactsFromSddl(const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(win::Wide(sddl).c_str(),
                                                              SDDL_REVISION_1, &descriptor, nullptr))
    return std::nullopt;
  std::unique_ptr<void, LocalFreer> hold(descriptor);
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  PACL dacl = nullptr;
  BOOL daclPresent = FALSE;
  BOOL daclDefaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
      !::GetSecurityDescriptorDacl(descriptor, &daclPresent, &dacl, &daclDefaulted))
    return std::nullopt;
  // An SDDL string without a D: part gives a descriptor with no list, and so hasList false.
  return FactsOf(owner, dacl, daclPresent != FALSE);
}

std::string RootOnlyProblem(const std::string& path) {
  std::error_code ec;
  const fs::path resolved = Resolved(path, ec);
  if (ec) return path + " cannot be found: " + ec.message();
  fs::path walked = resolved.root_path();
  if (std::string problem = ObjectProblem(walked, AccessRole::kFolderAbove); !problem.empty())
    return problem;
  const fs::path relative = resolved.relative_path();
  for (auto it = relative.begin(); it != relative.end(); ++it) {
    walked /= *it;
    const bool last = std::next(it) == relative.end();
    if (std::string problem =
            ObjectProblem(walked, last ? AccessRole::kObject : AccessRole::kFolderAbove);
        !problem.empty())
      return problem;
  }
  return {};
}

std::string RootOnlyTreeProblem(const std::string& folder) {
  if (std::string problem = RootOnlyProblem(folder); !problem.empty()) return problem;
  std::error_code ec;
  fs::recursive_directory_iterator it(Resolved(folder, ec), ec), end;
  if (ec) return folder + " cannot be read: " + ec.message();
  // increment(ec) reports a read error instead of throwing; the check at the top of the body
  // returns it.
  for (; it != end; it.increment(ec)) {
    if (ec) return folder + " cannot be read: " + ec.message();
    // A link is checked through its resolved target and the whole path to it. Any other entry is
    // checked in the role kObject alone.
    std::string problem = it->is_symlink(ec)
                              ? RootOnlyProblem(win::Narrow(it->path().wstring()))
                              : ObjectProblem(it->path(), AccessRole::kObject);
    if (!problem.empty()) return problem;
  }
  // Catches an error from the increment that ended the loop.
  if (ec) return folder + " cannot be read: " + ec.message();
  return {};
}

}  // namespace platform
