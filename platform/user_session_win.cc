// Accounts are the users of sessions here: the console's session is the one
// at the machine's screen, and its user's token is what the client runs with.
#include "platform/user_session.h"

#include "platform/win/windows_api.h"

#include <cwctype>
#include <cwchar>
#include <map>
#include <memory>

#include "platform/win/wide.h"

namespace platform {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The token of the user logged on to `session`; null when none is, or when
// this process may not ask (only the system's account may).
Handle UserTokenOf(AccountId session) {
  HANDLE token = nullptr;
  if (!::WTSQueryUserToken(session, &token)) return nullptr;
  return Handle(token);
}

// "NAME=value" entries of an environment block (each ended by a NUL, the
// block by an empty one). Entries of a drive's current folder ("=C:=C:\")
// are kept as they are.
std::vector<std::wstring> BlockEntries(const wchar_t* block) {
  std::vector<std::wstring> entries;
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1)
    entries.emplace_back(entry);
  return entries;
}

// Names are compared without regard to case, as Windows does.
std::wstring NameKey(const std::wstring& entry) {
  const std::size_t eq = entry.find(L'=', 1);
  std::wstring key = entry.substr(0, eq);
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
  return key;
}

// The user's block with `extra` laid over it, sorted by name as the system
// keeps its own blocks.
std::wstring MergedBlock(const wchar_t* userBlock, const std::vector<std::string>& extra) {
  std::map<std::wstring, std::wstring> byName;
  for (std::wstring& entry : BlockEntries(userBlock)) byName[NameKey(entry)] = std::move(entry);
  for (const std::string& entry : extra) {
    std::wstring wide = win::Wide(entry);
    if (wide.find(L'=', 1) == std::wstring::npos) continue;
    byName[NameKey(wide)] = std::move(wide);
  }
  std::wstring block;
  for (const auto& [key, entry] : byName) {
    block += entry;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

std::string AccountNameOf(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  wchar_t name[256] = {}, domain[256] = {};
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use{};
  if (!::LookupAccountSidW(nullptr, user->User.Sid, name, &nameSize, domain, &domainSize, &use))
    return {};
  return win::Narrow(name);
}

std::wstring ProfileFolderOf(HANDLE token) {
  DWORD size = 0;
  ::GetUserProfileDirectoryW(token, nullptr, &size);
  std::wstring folder(size, L'\0');
  if (size == 0 || !::GetUserProfileDirectoryW(token, folder.data(), &size)) return {};
  folder.resize(std::wcslen(folder.c_str()));
  return folder;
}

}  // namespace

std::optional<UserAccount> FindUser(AccountId session) {
  Handle token = UserTokenOf(session);
  if (!token) return std::nullopt;
  UserAccount account;
  account.uid = session;
  account.name = AccountNameOf(token.get());
  account.home = win::Narrow(ProfileFolderOf(token.get()));
  if (account.home.empty()) account.home = "C:\\";
  return account;
}

bool ForEachProcessEnvironment(AccountId, const std::function<bool(const Environment&)>&,
                               std::size_t) {
  return false;
}

Environment OwnEnvironment() {
  Environment values;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const std::wstring& entry : BlockEntries(block)) {
    const std::size_t eq = entry.find(L'=', 1);
    if (eq != std::wstring::npos)
      values[win::Narrow(entry.substr(0, eq))] = win::Narrow(entry.substr(eq + 1));
  }
  if (block != nullptr) ::FreeEnvironmentStringsW(block);
  return values;
}

bool RunsAsAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
    return false;
  BOOL member = FALSE;
  const bool asked = ::CheckTokenMembership(nullptr, administrators, &member) != FALSE;
  ::FreeSid(administrators);
  return asked && member != FALSE;
}

std::optional<AccountId> ActiveConsoleSession() {
  const DWORD session = ::WTSGetActiveConsoleSessionId();
  if (session == 0xFFFFFFFF) return std::nullopt;  // being switched: nobody there
  if (!UserTokenOf(session)) return std::nullopt;
  return session;
}

bool StartInConsoleSession(const std::string& path, const std::vector<std::string>& extra) {
  const DWORD session = ::WTSGetActiveConsoleSessionId();
  if (session == 0xFFFFFFFF) return false;
  Handle token = UserTokenOf(session);
  if (!token) return false;
  void* userBlock = nullptr;
  // The user's own variables, not the service's (FALSE: nothing inherited).
  if (!::CreateEnvironmentBlock(&userBlock, token.get(), FALSE)) return false;
  std::wstring block = MergedBlock(static_cast<const wchar_t*>(userBlock), extra);
  ::DestroyEnvironmentBlock(userBlock);

  const std::wstring program = win::Wide(path);
  std::wstring commandLine = L"\"" + program + L"\"";
  const std::wstring folder = ProfileFolderOf(token.get());
  wchar_t desktop[] = L"winsta0\\default";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = desktop;
  PROCESS_INFORMATION started{};
  // The client belongs to the user: it must not end with the service's job,
  // where the job lets it leave.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
  auto create = [&](DWORD extraFlags) {
    return ::CreateProcessAsUserW(token.get(), program.c_str(), commandLine.data(), nullptr,
                                  nullptr, FALSE, flags | extraFlags, block.data(),
                                  folder.empty() ? nullptr : folder.c_str(), &startup,
                                  &started) != FALSE;
  };
  if (!create(CREATE_BREAKAWAY_FROM_JOB) && !create(0)) return false;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return true;
}

}  // namespace platform
