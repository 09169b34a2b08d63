/*
 * Replaces the global operator new and delete so that every block freed through operator delete is
 * scanned for a secret while a FreedMemoryWatch is alive. The constructor copies the secret's
 * UTF-16 bytes and its UTF-8 form into fixed buffers, clears the hit count, and only then raises
 * the watching flag. The destructor lowers the flag and zeroes both buffers. All watches share
 * these globals, so a second watch overwrites the first watch's secret.
 */
#include "freed_memory_watch.h"

#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/text.h"

namespace {

// Fixed storage: the search runs inside operator delete and must not allocate.
constexpr std::size_t kMaxSecret = 256;
char g_utf16[kMaxSecret];
std::size_t g_utf16Size = 0;
char g_utf8[kMaxSecret];
std::size_t g_utf8Size = 0;
std::atomic<bool> g_watching{false};
std::atomic<int> g_hits{0};

// memmem would match an empty needle at the start of any block, so an empty secret is never
// reported as found.
bool Holds(const void* block, std::size_t size, const char* secret, std::size_t secretSize) {
  return secretSize > 0 && memmem(block, size, secret, secretSize) != nullptr;
}

void Search(void* block) {
  if (!block || !g_watching.load(std::memory_order_acquire)) return;
  // The usable size can be larger than the size the caller asked for, so the search also covers
  // the slack bytes at the end of the block.
  const std::size_t size = malloc_usable_size(block);
  if (Holds(block, size, g_utf16, g_utf16Size) || Holds(block, size, g_utf8, g_utf8Size))
    g_hits.fetch_add(1);
}

void* Allocate(std::size_t size) {
  // A zero-byte request gets a one-byte block, so the result is never a null pointer that means
  // success.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

// The pair goes through malloc and free together (a sanitizer sees one family).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept {
  Search(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace toolkit::testing {

FreedMemoryWatch::FreedMemoryWatch(std::u16string_view secret) {
  // Longer secrets are cut short. A 200-character UTF-16 secret is 400 bytes, so only its first
  // 128 characters are searched for.
  g_utf16Size = std::min(secret.size() * sizeof(char16_t), kMaxSecret);
  memcpy(g_utf16, secret.data(), g_utf16Size);
  {
    // Given back before the watch begins.
    const std::string utf8 = platform::Utf16ToUtf8(secret);
    g_utf8Size = std::min(utf8.size(), kMaxSecret);
    memcpy(g_utf8, utf8.data(), g_utf8Size);
  }
  g_hits.store(0);
  // The flag is raised last and with release order, pairing with the acquire load in Search, so a
  // thread that sees the flag also sees the copied secret.
  g_watching.store(true, std::memory_order_release);
}

FreedMemoryWatch::~FreedMemoryWatch() {
  g_watching.store(false, std::memory_order_release);
  memset(g_utf16, 0, sizeof g_utf16);
  memset(g_utf8, 0, sizeof g_utf8);
}

int FreedMemoryWatch::Hits() const { return g_hits.load(); }

}  // namespace toolkit::testing
