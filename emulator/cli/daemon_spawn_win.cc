/*
 * Starts `program daemon` detached. It opens NUL and the log as inheritable handles and lists
 * exactly those in a thread attribute so the child gets only them. It clears inheritance on this
 * process's own standard handles. Then it creates the process with no console and a new process
 * group, and closes the process and thread handles without waiting.
 */
#include <vector>

#include "emulator/cli/daemon_spawn.h"
#include "platform/utf8_path.h"
#include "platform/win/windows_api.h"

namespace drivesim {

namespace {

// Closes its handle on scope exit, treating both null and INVALID_HANDLE_VALUE (CreateFileW's
// failure value) as no handle.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

HANDLE OpenInheritable(const wchar_t* path, DWORD access, DWORD disposition) {
  // Inheritable, so the handle can be put in the child's handle list and standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// The child gets exactly its three standard handles (an explicit handle list),
// no console and a process group of its own, so it outlives us and holds none
// of our pipes open.
bool SpawnDaemonProcess(const std::string& program, const std::string& log_path) {
  OwnedHandle null_in(OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING));
  OwnedHandle log(OpenInheritable(platform::PathFromUtf8(log_path).c_str(), FILE_APPEND_DATA, OPEN_ALWAYS));
  // Only NUL is required; if the log cannot be opened, output and error go to NUL.
  if (!null_in.valid()) return false;
  const HANDLE output = log.valid() ? log.get() : null_in.get();

  HANDLE inherited[2] = {null_in.get(), output};
  // When the output is NUL itself, the same handle is listed only once.
  const DWORD inherited_count = output == null_in.get() ? 1 : 2;
  SIZE_T attribute_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<unsigned char> attribute_buffer(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_buffer.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size)) return false;
  // If the list cannot be set, the process is created without the extended startup info and gets
  // every inheritable handle; the standard-handle step below still keeps our own out.
  const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                  inherited, inherited_count * sizeof(HANDLE),
                                                  nullptr, nullptr) != FALSE;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.get();
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;

  // Wine may ignore the handle list and pass on every inheritable handle: ours
  // (a caller's pipes) are made private first, as the daemon must not hold them.
  for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  }

  const std::wstring path = platform::PathFromUtf8(program).wstring();
  std::wstring command_line = L"\"" + path + L"\" daemon";
  PROCESS_INFORMATION process{};
  // Inheritance must be on for the standard handles and the handle list to reach the child.
  const BOOL started = ::CreateProcessW(
      path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT |
          (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
      nullptr, nullptr, &startup.StartupInfo, &process);
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace drivesim
