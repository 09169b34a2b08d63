/*
 * Watches the letter-map folder through inotify for deleted or renamed-away entries. The
 * descriptor and the removed flag live in State, and each Removed call drains the queued events
 * without blocking.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/inotify_events.h"
#include "platform/letter_removal_watch.h"

namespace platform {

struct LetterRemovalWatch::State {
  ~State() {
    if (fd >= 0) ::close(fd);
  }
  // -1 when the letter is not a letter or the folder could not be watched; Watching reports this.
  int fd = -1;
  char letter = 0;
  bool removed = false;
};

LetterRemovalWatch::LetterRemovalWatch(char letter, const std::string& folder)
    : state_(std::make_unique<State>()) {
  // Uppercased, so a removal of "e" matches a watch on 'E'.
  state_->letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (!std::isalpha(static_cast<unsigned char>(letter))) return;
  // Non-blocking, so Removed's read loop ends once the queue is empty instead of waiting.
  state_->fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (state_->fd >= 0 &&
      ::inotify_add_watch(state_->fd, folder.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
    ::close(state_->fd);
    state_->fd = -1;
  }
}

LetterRemovalWatch::~LetterRemovalWatch() = default;

bool LetterRemovalWatch::Watching() const { return state_->fd >= 0; }

bool LetterRemovalWatch::Removed() {
  State& s = *state_;
  // The flag stays set once seen, so a letter removed and then remounted between two calls still
  // reads as removed.
  if (s.removed || s.fd < 0) return s.removed;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
    if (n <= 0) break;
    ForEachInotifyEvent(buffer, n, [&](std::uint32_t, std::string_view name) {
      // "E", not "E.size" or "E.type".
      if (name.size() == 1 && std::toupper(static_cast<unsigned char>(name[0])) == s.letter)
        s.removed = true;
    });
  }
  return s.removed;
}

}  // namespace platform
