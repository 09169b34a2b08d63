/*
 * Windows counterpart of the process helpers: commands are built with the C runtime's quoting
 * rules, and children are started through one helper that lets them inherit only their three
 * standard handles. RunCapturing drains two anonymous pipes, one of them on a second thread, until
 * the child has closed its ends, and then reads the exit code. BackgroundProcess keeps the process
 * HANDLE in handle_, with -1 meaning none, and WaitFor, Kill and the destructor each close the
 * handle once the process has ended. Temporary folders get a random numeric suffix.
 */
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "platform/utf8_path.h"
#include "platform/win/windows_api.h"
#include "emulator/testing/test_process.h"

namespace drivesim::testing {

namespace {

// One argument as the C runtime's parser reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring QuoteArgument(const std::wstring& arg) {
  // An empty argument must still be quoted as "", or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as literal unless a quote follows them. For example, a\"b becomes
    // "a\\\"b": the one backslash is doubled, and one more backslash escapes the quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = QuoteArgument(platform::PathFromUtf8(program).wstring());
  for (const std::string& arg : args) line += L" " + QuoteArgument(platform::PathFromUtf8(arg).wstring());
  return line;
}

HANDLE OpenInheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The sharing flags let the log be read, or its folder removed, while the child holds the file
  // open.
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the program with exactly these three handles inherited.
HANDLE StartWith(const std::string& program, const std::vector<std::string>& args, HANDLE in,
                 HANDLE out, HANDLE err) {
  HANDLE inherited[3] = {in, out, err};
  // The log case passes the same handle for output and error, so it is listed only once.
  const DWORD count = out == err ? 2 : 3;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> buffer(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return nullptr;
  ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              count * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  std::wstring line = CommandLine(program, args);
  PROCESS_INFORMATION process{};
  // A null environment makes the child inherit the current block, including what SetEnvironment
  // set.
  const BOOL started = ::CreateProcessW(
      platform::PathFromUtf8(program).c_str(), line.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
      nullptr, &startup.StartupInfo, &process);
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

// Stops when ReadFile fails, which happens once every write end is closed, or when it returns no
// bytes.
void Drain(HANDLE pipe, std::string* sink) {
  char chunk[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0) sink->append(chunk, n);
}

}  // namespace

CommandResult RunCapturing(const std::string& program, const std::vector<std::string>& args) {
  CommandResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0)) return result;
  if (!::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    ::CloseHandle(out_read);
    ::CloseHandle(out_write);
    return result;
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  // Standard input comes from NUL, and the read ends were made non-inheritable above, so the child
  // holds only its write ends.
  HANDLE null_in = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE process = StartWith(program, args, null_in, out_write, err_write);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  ::CloseHandle(null_in);
  if (process != nullptr) {
    // Error output is read on its own thread, so a child blocked on a full error pipe cannot stall
    // the read of its output.
    std::thread errors(Drain, err_read, &result.err);
    Drain(out_read, &result.out);
    errors.join();
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    // No signal mapping is done here; a process ended by Kill reports 1.
    result.exit_code = static_cast<int>(code);
    ::CloseHandle(process);
  }
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  return result;
}

std::unique_ptr<BackgroundProcess> BackgroundProcess::Start(const std::string& program,
                                                            const std::vector<std::string>& args,
                                                            const std::string& log_path) {
  HANDLE null_in = OpenInheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  // FILE_APPEND_DATA with OPEN_ALWAYS creates the log or appends to it, and both streams share
  // this one handle.
  HANDLE log = OpenInheritable(platform::PathFromUtf8(log_path).wstring(), FILE_APPEND_DATA, OPEN_ALWAYS);
  const HANDLE process = StartWith(program, args, null_in, log, log);
  ::CloseHandle(null_in);
  ::CloseHandle(log);
  // The parent closes its copies either way; the child holds its own.
  if (process == nullptr) return nullptr;
  std::unique_ptr<BackgroundProcess> started(new BackgroundProcess);
  started->handle_ = reinterpret_cast<std::intptr_t>(process);
  return started;
}

BackgroundProcess::~BackgroundProcess() {
  if (handle_ != -1) Kill();
}

bool BackgroundProcess::WaitFor(std::chrono::milliseconds limit, std::string* fault) {
  if (handle_ == -1) return true;
  const HANDLE process = reinterpret_cast<HANDLE>(handle_);
  // The wait limit is the millisecond count; on a timeout the handle is kept, so a later WaitFor
  // or Kill can still act on it.
  if (::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return false;
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  handle_ = -1;
  fault->clear();
  // Only the exit code tells how the process ended on Windows; a crash shows up as a nonzero code.
  if (code != 0) *fault = "exited with status " + std::to_string(code);
  return true;
}

void BackgroundProcess::Kill() {
  if (handle_ == -1) return;
  const HANDLE process = reinterpret_cast<HANDLE>(handle_);
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  handle_ = -1;
}

std::string MakePrivateTempDir(const std::string& prefix) {
  std::random_device random;
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  // create_directory returns false when the name already exists, so each attempt draws a new
  // random number, up to 100 tries.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir = temp / platform::PathFromUtf8(prefix + std::to_string(random()));
    if (std::filesystem::create_directory(dir, ec)) return platform::Utf8FromPath(dir);
  }
  return {};
}

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
  const std::wstring wide_name = platform::PathFromUtf8(name).wstring();
  // _wputenv_s keeps the C runtime's copy (getenv) and the process's block
  // (inherited by children) in step; an empty value removes the variable.
  ::_wputenv_s(wide_name.c_str(), value ? platform::PathFromUtf8(*value).c_str() : L"");
}

std::string ProgramPath(const std::string& dir, const std::string& name) {
  return dir + "/" + name + ".exe";
}

std::string LibraryFilePath(const std::string& dir, const std::string& name) {
  // For example, ("out", "x") gives "out/x.dll", and ProgramPath gives "out/x.exe".
  return dir + "/" + name + ".dll";
}

}  // namespace drivesim::testing
