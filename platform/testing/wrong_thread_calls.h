// Records the owner-only members called from a thread that does not own
// their object, instead of ending the test program, while it is in scope.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/thread_checker.h"

namespace platform::testing {

class WrongThreadCalls {
 public:
  WrongThreadCalls() { previous_ = SetWrongThreadHandler(&Record); }
  ~WrongThreadCalls() { SetWrongThreadHandler(previous_); }
  WrongThreadCalls(const WrongThreadCalls&) = delete;
  WrongThreadCalls& operator=(const WrongThreadCalls&) = delete;

  // The members reported so far, in order; clears the record.
  static std::vector<std::string> Take() {
    std::lock_guard lock(Mutex());
    std::vector<std::string> taken;
    taken.swap(Members());
    return taken;
  }

 private:
  static void Record(const char* member, const char*, int) {
    std::lock_guard lock(Mutex());
    Members().emplace_back(member);
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Members() {
    static std::vector<std::string> members;
    return members;
  }
  WrongThreadHandler previous_;
};

}  // namespace platform::testing
