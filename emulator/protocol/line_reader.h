// Reads one request or reply line, chunk by chunk, from whatever carries it
// (a socket on Linux, a pipe on Windows).
#pragma once

#include <optional>
#include <string>

#include "emulator/protocol/json_line.h"

namespace drivesim {

// `read_chunk(buffer, size)` returns the bytes it read, or 0 or less at the
// end of the stream, on error or on time-out. Returns the text up to the first
// '\n' (dropped); nullopt when the stream ends first or the line is longer
// than kMaxLineBytes.
template <typename ReadChunk>
std::optional<std::string> ReadOneLine(ReadChunk read_chunk) {
  std::string line;
  char chunk[4096];
  while (line.size() <= kMaxLineBytes) {
    const long n = read_chunk(chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    line.append(chunk, static_cast<std::size_t>(n));
    if (const auto end = line.find('\n'); end != std::string::npos) {
      line.resize(end);
      return line;
    }
  }
  return std::nullopt;
}

}  // namespace drivesim
