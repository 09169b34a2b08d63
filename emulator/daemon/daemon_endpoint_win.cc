#include <filesystem>
#include <system_error>

#include "emulator/daemon/daemon_endpoint.h"
#include "emulator/protocol/daemon_transport.h"
#include "emulator/protocol/pipe_io_win.h"
#include "platform/utf8_path.h"
#include "platform/win/windows_api.h"
#include "platform/letter_map.h"

namespace drivesim {

namespace {

constexpr int kClientTimeoutMs = 2000;
constexpr DWORD kPipeBufferBytes = 64 * 1024;

}  // namespace

// One pipe instance, connected to one caller at a time; a connection that is
// still being waited for stays pending between calls of ServeNext.
struct DaemonEndpoint::State {
  ~State() {
    if (pipe != INVALID_HANDLE_VALUE) {
      if (pending) {
        ::CancelIoEx(pipe, &overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
      }
      ::CloseHandle(pipe);
    }
    if (connected != nullptr) ::CloseHandle(connected);
  }
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE connected = nullptr;  // the event of `overlapped`
  OVERLAPPED overlapped{};
  bool pending = false;
};

DaemonEndpoint::DaemonEndpoint(std::unique_ptr<State> state) : state_(std::move(state)) {}
DaemonEndpoint::~DaemonEndpoint() = default;

std::unique_ptr<DaemonEndpoint> DaemonEndpoint::Listen(std::string* error) {
  const std::string address = DaemonAddress();
  const std::wstring name(address.begin(), address.end());
  auto state = std::make_unique<State>();
  // The first instance only: a pipe of this name that exists already belongs
  // to another daemon (or to someone posing as one).
  state->pipe = ::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBufferBytes, kPipeBufferBytes, 0, nullptr);
  state->connected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state->pipe == INVALID_HANDLE_VALUE || state->connected == nullptr) {
    *error = "cannot listen on " + address + " (error " + std::to_string(::GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<DaemonEndpoint>(new DaemonEndpoint(std::move(state)));
}

bool DaemonEndpoint::ServeNext(int timeout_ms,
                               const std::function<std::string(const std::string&)>& serve) {
  State& s = *state_;
  if (!s.pending) {
    s.overlapped = OVERLAPPED{};
    s.overlapped.hEvent = s.connected;
    ::ResetEvent(s.connected);
    if (!::ConnectNamedPipe(s.pipe, &s.overlapped)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_IO_PENDING) {
        s.pending = true;
      } else if (error != ERROR_PIPE_CONNECTED) {
        // A caller that came and went before we looked: start over.
        ::DisconnectNamedPipe(s.pipe);
        return error == ERROR_NO_DATA;
      }
    }
  }
  if (s.pending) {
    if (::WaitForSingleObject(s.connected, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
      return true;
    s.pending = false;
    DWORD ignored = 0;
    if (!::GetOverlappedResult(s.pipe, &s.overlapped, &ignored, FALSE)) {
      ::DisconnectNamedPipe(s.pipe);
      return true;
    }
  }
  if (const auto line = PipeReadLine(s.pipe, kClientTimeoutMs)) {
    if (PipeWriteAll(s.pipe, serve(*line), kClientTimeoutMs))
      PipeAwaitClose(s.pipe, kClientTimeoutMs);
  }
  ::DisconnectNamedPipe(s.pipe);
  return true;
}

bool DaemonEndpoint::StillOurs() const {
  std::error_code ec;
  return std::filesystem::is_directory(platform::PathFromUtf8(platform::DriveSimDir()), ec);
}

void DaemonEndpoint::Close() { state_.reset(new State); }

}  // namespace drivesim
