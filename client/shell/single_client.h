// One client per session: the first start holds the lock "ORLUSSD"; a second
// start asks it to bring its window forward and ends.
#pragma once

#include <memory>
#include <string>

#include "platform/single_instance.h"
#include "platform/win_types.h"

namespace shell {

inline constexpr char kClientLockName[] = "ORLUSSD";

// At the start of main, before any thread starts.
void PrepareForSessionSignals();
// From a second start: ask the running client to show its window.
void AskRunningClientToShow();

class SingleClient {
 public:
  // Null when another client of this session holds the lock, or when the
  // lock file is not to be trusted: then with the reason in `refusal`.
  static std::unique_ptr<SingleClient> Acquire(std::string* refusal);
  // From now on a second start posts WM_SHOW_REQUEST to `window`, and the
  // end of the session or Ctrl-C in a terminal closes it (WM_CLOSE).
  void ListenForSignals(platform::HWND window);

 private:
  explicit SingleClient(std::unique_ptr<platform::SingleInstanceLock> lock)
      : lock_(std::move(lock)) {}
  std::unique_ptr<platform::SingleInstanceLock> lock_;
};

}  // namespace shell
