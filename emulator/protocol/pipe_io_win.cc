/*
 * Moves bytes over an overlapped named pipe, bounding each single transfer by a time-out. Transfer
 * starts one read or write and waits on its own manual-reset event. It maps the outcome to the
 * bytes moved, 0 for a closed peer or -1 for failure. The write, line-read and await-close helpers
 * each loop over it.
 */
#include "emulator/protocol/pipe_io_win.h"

#include "emulator/protocol/line_reader.h"
#include "platform/win/windows_api.h"

namespace drivesim {

namespace {

class Event {
 public:
  Event() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// One overlapped transfer: the bytes moved, or -1 on error or time-out (the
// transfer is then cancelled), 0 when the peer has closed its end.
long Transfer(HANDLE pipe, bool write, void* data, DWORD size, int timeout_ms) {
  Event done;
  if (done.get() == nullptr) return -1;
  OVERLAPPED overlapped{};
  overlapped.hEvent = done.get();
  DWORD moved = 0;
  const BOOL started = write ? ::WriteFile(pipe, data, size, nullptr, &overlapped)
                             : ::ReadFile(pipe, data, size, nullptr, &overlapped);
  if (!started) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return 0;
    // ERROR_MORE_DATA means a message-mode read filled the buffer with part of a message; those
    // bytes are valid, so it counts as a partial read.
    if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) return -1;
    // On time-out the transfer is cancelled and then waited for, since the system may still write
    // into overlapped and the buffer until it completes.
    if (error == ERROR_IO_PENDING &&
        ::WaitForSingleObject(done.get(), static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
      ::CancelIoEx(pipe, &overlapped);
      ::GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
      return -1;
    }
  }
  if (!::GetOverlappedResult(pipe, &overlapped, &moved, TRUE)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return 0;
    if (error != ERROR_MORE_DATA) return -1;
  }
  return static_cast<long>(moved);
}

}  // namespace

bool PipeWriteAll(void* pipe, std::string_view data, int timeout_ms) {
  while (!data.empty()) {
    const long n = Transfer(pipe, true, const_cast<char*>(data.data()),
                            static_cast<DWORD>(data.size()), timeout_ms);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> PipeReadLine(void* pipe, int timeout_ms) {
  return ReadOneLine([&](char* buffer, std::size_t size) {
    return Transfer(pipe, false, buffer, static_cast<DWORD>(size), timeout_ms);
  });
}

void PipeAwaitClose(void* pipe, int timeout_ms) {
  char byte = 0;
  // Reads and discards one byte at a time until the peer closes (0), an error or a time-out (-1).
  while (Transfer(pipe, false, &byte, 1, timeout_ms) > 0) {
  }
}

}  // namespace drivesim
