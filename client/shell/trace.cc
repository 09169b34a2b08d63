#include "client/shell/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace shell {
namespace {

const char* TracePath() {
  const char* path = std::getenv("ORLUSSD_TRACE");
  return path && *path ? path : nullptr;
}

}  // namespace

bool TraceEnabled() { return TracePath() != nullptr; }

void TraceLine(std::string_view line) {
  const char* path = TracePath();
  if (!path) return;
  // Threads (the start-up watch) may trace too; lines never interleave.
  static std::mutex writing;
  std::lock_guard hold(writing);
  std::FILE* file = std::fopen(path, "a");
  if (!file) return;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace shell
