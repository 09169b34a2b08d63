#include "platform/spawn.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/environment.h"
#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

bool NamesFolder(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// a blank or a quote (or is empty), a quote escaped, and the backslashes
// before a quote (or before the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, win::Wide(argument));
  }
  return line;
}

// The job every child of SpawnChild joins: when this process ends, however
// it ends, the last handle to the job closes and Windows ends the children.
HANDLE ChildrenJob() {
  static const HANDLE job = [] {
    const HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (!made) return HANDLE{};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

// Children of SpawnChild by id, for WaitForChild: a process id alone could
// name another process once the child ends.
std::mutex g_childrenMutex;
std::map<ProcessId, HANDLE> g_children;

HANDLE TakeChild(ProcessId pid) {
  std::lock_guard lock(g_childrenMutex);
  const auto found = g_children.find(pid);
  if (found == g_children.end()) return nullptr;
  const HANDLE process = found->second;
  g_children.erase(found);
  return process;
}

// An inheritable copy of `handle` for a child's standard stream.
class StreamHandles {
 public:
  ~StreamHandles() {
    for (HANDLE handle : owned_) ::CloseHandle(handle);
  }
  HANDLE Inheritable(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, handle, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
      return nullptr;
    owned_.push_back(copy);
    return copy;
  }
  HANDLE Null() {
    if (!null_) {
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      const HANDLE opened =
          ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherit, OPEN_EXISTING, 0, nullptr);
      if (opened == INVALID_HANDLE_VALUE) return nullptr;
      owned_.push_back(opened);
      null_ = opened;
    }
    return null_;
  }
  const std::vector<HANDLE>& all() const { return owned_; }

 private:
  std::vector<HANDLE> owned_;
  HANDLE null_ = nullptr;
};

// Starts the program with only its standard streams inherited, with `flags`
// for CreateProcessW (CREATE_SUSPENDED, say).
bool Create(const std::vector<std::string>& argv, const SpawnOptions& options, DWORD flags,
            PROCESS_INFORMATION& started) {
  if (argv.empty() || options.identity) return false;
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) return false;

  StreamHandles streams;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  HANDLE& input = startup.StartupInfo.hStdInput;
  HANDLE& output = startup.StartupInfo.hStdOutput;
  HANDLE& error = startup.StartupInfo.hStdError;
  if (options.nullStdio) {
    input = output = error = streams.Null();
    if (!input) return false;
  } else {
    input = streams.Inheritable(::GetStdHandle(STD_INPUT_HANDLE));
    output = options.stdoutFd != kNoFile
                 ? streams.Inheritable(reinterpret_cast<HANDLE>(options.stdoutFd))
                 : streams.Inheritable(::GetStdHandle(STD_OUTPUT_HANDLE));
    error = options.discardStderr ? streams.Null()
                                  : streams.Inheritable(::GetStdHandle(STD_ERROR_HANDLE));
    if (options.stdoutFd != kNoFile && !output) return false;
    if (options.discardStderr && !error) return false;
  }

  // Only these handles reach the child, whatever else of ours is inheritable.
  std::vector<HANDLE> passed;
  for (HANDLE handle : streams.all())
    if (std::find(passed.begin(), passed.end(), handle) == passed.end()) passed.push_back(handle);
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  const bool listed =
      !passed.empty() && ::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
      ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                  passed.size() * sizeof(HANDLE), nullptr, nullptr);
  if (listed) startup.lpAttributeList = list;

  std::wstring commandLine = CommandLine(argv);
  const bool created = ::CreateProcessW(
      win::Wide(program).c_str(), commandLine.data(), nullptr, nullptr,
      passed.empty() ? FALSE : TRUE,
      flags | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
      nullptr, &startup.StartupInfo, &started);
  if (listed) ::DeleteProcThreadAttributeList(list);
  return created;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty() || NamesFolder(name)) return name;
  const std::string path = EnvironmentValue("PATH").value_or("");
  const bool hasExtension = name.find('.') != std::string::npos;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry (the current folder) is never searched.
    if (end > start) {
      const std::string candidate = path.substr(start, end - start) + "\\" + name;
      if (IsFile(candidate)) return candidate;
      if (!hasExtension && IsFile(candidate + ".exe")) return candidate + ".exe";
    }
    start = end + 1;
  }
  return {};
}

ProcessId SpawnChild(const std::vector<std::string>& argv, const SpawnOptions& options) {
  PROCESS_INFORMATION started{};
  if (!Create(argv, options, CREATE_SUSPENDED, started)) return kNoProcess;
  // In the job before it runs a single instruction, so that nothing it
  // starts escapes it.
  if (const HANDLE job = ChildrenJob()) ::AssignProcessToJobObject(job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  const ProcessId pid = started.dwProcessId;
  std::lock_guard lock(g_childrenMutex);
  g_children[pid] = started.hProcess;
  return pid;
}

bool SpawnDetached(const std::vector<std::string>& argv, const SpawnOptions& options) {
  PROCESS_INFORMATION started{};
  // Outside any job of ours, so that it outlives this process.
  const DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB;
  if (!Create(argv, options, flags, started) &&
      !(::GetLastError() == ERROR_ACCESS_DENIED &&
        Create(argv, options, CREATE_NEW_PROCESS_GROUP, started)))
    return false;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return true;
}

int WaitForChild(ProcessId pid) {
  if (pid <= 0) return -1;
  HANDLE process = TakeChild(pid);
  if (!process)
    process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                            static_cast<DWORD>(pid));
  if (!process) return -1;
  DWORD status = 0;
  const bool ended = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  return ended ? static_cast<int>(status) : -1;
}

void ReapInBackground(ProcessId pid) {
  // Windows keeps no zombies: letting go of our handle is all there is.
  if (const HANDLE process = TakeChild(pid)) ::CloseHandle(process);
}

int RunForOutput(const std::vector<std::string>& argv, std::string* output) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return -1;
  const ProcessId child =
      SpawnChild(argv, {.stdoutFd = reinterpret_cast<NativeFile>(writeEnd), .discardStderr = true});
  ::CloseHandle(writeEnd);
  if (child == kNoProcess) {
    ::CloseHandle(readEnd);
    return -1;
  }
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    if (output) output->append(buffer, got);
  ::CloseHandle(readEnd);
  return WaitForChild(child);
}

}  // namespace platform
