/*
 * Reaches the daemon over a named pipe whose name is hashed from the emulator folder's path, so
 * each folder gets its own pipe. ExchangeWithDaemon opens the pipe, waiting for a free instance
 * until its deadline. It then checks the server's process token: the daemon must run as this
 * account or as local system. Only then does it send one line and read one reply with the
 * time-bounded overlapped helpers. Every handle sits in a UniqueHandle, so each exit path closes
 * it.
 */
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "emulator/protocol/daemon_transport.h"
#include "emulator/protocol/pipe_io_win.h"
#include "platform/utf8_path.h"
#include "platform/win/windows_api.h"
#include "platform/letter_map.h"

namespace drivesim {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The account a token belongs to, as its SID bytes.
std::vector<std::uint8_t> TokenAccount(HANDLE token) {
  // The first call has no buffer and only learns the size needed; it reports failure by design, so
  // its result is not checked.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::uint8_t> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  // The SID points into buffer, so its bytes are copied out before buffer is freed; an empty
  // vector means the account could not be read.
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  const auto* bytes = static_cast<const std::uint8_t*>(sid);
  return std::vector<std::uint8_t>(bytes, bytes + ::GetLengthSid(sid));
}

std::vector<std::uint8_t> ProcessAccount(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  UniqueHandle owned(token);
  return TokenAccount(token);
}

// Anyone may create a pipe of any name first: only a daemon of our own
// account, or the system's, is believed.
bool ServedByUsOrSystem(HANDLE pipe) {
  ULONG server_id = 0;
  if (!::GetNamedPipeServerProcessId(pipe, &server_id)) return false;
  UniqueHandle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server_id));
  if (!server) return false;
  const std::vector<std::uint8_t> theirs = ProcessAccount(server.get());
  if (theirs.empty()) return false;
  // Account SIDs compare as raw bytes; a match with our own process means the same user.
  if (theirs == ProcessAccount(::GetCurrentProcess())) return true;
  return ::IsWellKnownSid(const_cast<std::uint8_t*>(theirs.data()), WinLocalSystemSid) != FALSE;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

// The folder's full path, letter case folded as the file system folds it,
// hashed (FNV-1a) into the pipe's name.
std::string DaemonAddress() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(platform::PathFromUtf8(platform::DriveSimDir()), ec);
  std::wstring text = folder.lexically_normal().make_preferred().wstring();
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : text) {
    // Lowering each character makes paths that differ only in case give the same name.
    hash ^= static_cast<std::uint16_t>(std::towlower(c));
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "\\\\.\\pipe\\drivesim-";
  // Writes the 64-bit hash as 16 lowercase hex digits, highest nibble first.
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kDigits[(hash >> shift) & 0xF]);
  return name;
}

std::optional<std::string> ExchangeWithDaemon(const std::string& line, int timeout_ms) {
  const std::wstring name = Widen(DaemonAddress());
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  UniqueHandle pipe;
  for (;;) {
    pipe.reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr));
    if (pipe.get() != INVALID_HANDLE_VALUE) break;
    // Forgets the failed value so the next reset has nothing to close.
    pipe.release();
    // Every instance is busy with another caller: wait for one to free up.
    const ULONGLONG now = ::GetTickCount64();
    if (::GetLastError() != ERROR_PIPE_BUSY || now >= deadline) return std::nullopt;
    ::WaitNamedPipeW(name.c_str(), static_cast<DWORD>(deadline - now));
  }
  if (!ServedByUsOrSystem(pipe.get())) return std::nullopt;
  if (!PipeWriteAll(pipe.get(), line, timeout_ms)) return std::nullopt;
  return PipeReadLine(pipe.get(), timeout_ms);
}

}  // namespace drivesim
