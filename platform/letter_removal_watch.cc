/*
 * Watches the letter-map folder with a non-blocking inotify descriptor. Removed reads whatever
 * deletions and renames are queued and sets a flag that stays set.
 */
#include "platform/letter_removal_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/inotify_events.h"

namespace platform {

LetterRemovalWatch::LetterRemovalWatch(char letter, const std::string& folder)
    : letter_(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) {
  // Only the watch is skipped for a non-letter; fd_ stays -1, so Removed reports false from then
  // on.
  if (!std::isalpha(static_cast<unsigned char>(letter))) return;
  // Non-blocking: a read with nothing queued returns -1 and ends the loop in Removed.
  fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

LetterRemovalWatch::~LetterRemovalWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool LetterRemovalWatch::Removed() {
  // Once seen, a removal is not looked for again; a letter that comes back does not clear it.
  if (removed_ || fd_ < 0) return removed_;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // A result of -1 means nothing is queued, or an error; either way the events read so far are
    // kept.
    if (n <= 0) break;
    ForEachInotifyEvent(buffer, n, [&](std::uint32_t, std::string_view name) {
      // "E", not "E.size" or "E.type".
      if (name.size() == 1 && std::toupper(static_cast<unsigned char>(name[0])) == letter_)
        removed_ = true;
    });
  }
  return removed_;
}

}  // namespace platform
