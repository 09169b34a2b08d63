// Owner-thread rules that check themselves. An object whose members may run
// on one thread only holds a ThreadChecker and starts each such member with
// ORLU_CHECK_OWNER_THREAD(checker_). Where assertions are on (Debug builds,
// and so the sanitizer builds) a call from another thread is reported with
// the member's name and, unless a test installed a handler of its own, ends
// the program. In release builds the checker is empty and the check compiles
// to nothing.
#pragma once

#include <atomic>
#include <thread>

#ifndef ORLU_THREAD_CHECKS
#ifdef NDEBUG
#define ORLU_THREAD_CHECKS 0
#else
#define ORLU_THREAD_CHECKS 1
#endif
#endif

namespace platform {

// The checking kind, present in every build so that it can be tested.
class ThreadCheckerImpl {
 public:
  // Bound to the constructing thread.
  ThreadCheckerImpl();
  // True on the bound thread. A detached checker binds to the first thread
  // that asks.
  bool CalledOnValidThread() const;
  // Unbinds: for an object made on one thread and then handed to the thread
  // that owns it from then on.
  void DetachFromThread();

 private:
  mutable std::atomic<std::thread::id> bound_;
};

// The empty kind of release builds: every thread passes.
class ThreadCheckerDoNothing {
 public:
  bool CalledOnValidThread() const { return true; }
  void DetachFromThread() {}
};

#if ORLU_THREAD_CHECKS
using ThreadChecker = ThreadCheckerImpl;
#else
using ThreadChecker = ThreadCheckerDoNothing;
#endif

// What a failed check does. The default prints the member and ends the
// program (abort); tests install one that records instead. Any thread may
// call it; returns the handler it replaced. Null restores the default.
using WrongThreadHandler = void (*)(const char* member, const char* file, int line);
WrongThreadHandler SetWrongThreadHandler(WrongThreadHandler handler);
void ReportWrongThread(const char* member, const char* file, int line);

}  // namespace platform

#if ORLU_THREAD_CHECKS
#define ORLU_CHECK_OWNER_THREAD(checker)                                   \
  do {                                                                     \
    if (!(checker).CalledOnValidThread())                                  \
      ::platform::ReportWrongThread(__func__, __FILE__, __LINE__);         \
  } while (false)
#else
#define ORLU_CHECK_OWNER_THREAD(checker) \
  do {                                   \
  } while (false)
#endif
