// Reads and writes on a named pipe opened for overlapped I/O, each bounded by
// a time-out, so a peer that stops answering costs a failed call, not a hang.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drivesim {

// `pipe` is the pipe's HANDLE.
bool PipeWriteAll(void* pipe, std::string_view data, int timeout_ms);
// Reads up to and including '\n' (which is dropped). nullopt on time-out,
// error, end of stream before a line, or a line longer than kMaxLineBytes.
std::optional<std::string> PipeReadLine(void* pipe, int timeout_ms);
// Waits until the peer closes its end (a read sees the pipe broken), at most
// `timeout_ms`: the daemon's reply must be read before it disconnects.
void PipeAwaitClose(void* pipe, int timeout_ms);

}  // namespace drivesim
