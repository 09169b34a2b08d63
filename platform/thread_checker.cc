/*
 * Implements the owner-thread check and the replaceable report for a failed check. A checker
 * stores the id of its bound thread atomically, and a default-constructed id means detached.
 * ReportWrongThread calls whichever handler is current: by default one that prints the member,
 * file and line and aborts.
 */
#include "platform/thread_checker.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

void AbortOnWrongThread(const char* member, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s called on a thread that does not own the object\n", file, line,
               member);
  std::abort();
}

std::atomic<WrongThreadHandler> g_handler{&AbortOnWrongThread};

}  // namespace

ThreadCheckerImpl::ThreadCheckerImpl() : bound_(std::this_thread::get_id()) {}

bool ThreadCheckerImpl::CalledOnValidThread() const {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  // Binds a detached checker; otherwise `expected` receives the bound thread.
  if (bound_.compare_exchange_strong(expected, self, std::memory_order_acq_rel)) return true;
  return expected == self;
}

void ThreadCheckerImpl::DetachFromThread() { bound_.store(std::thread::id{}, std::memory_order_release); }

WrongThreadHandler SetWrongThreadHandler(WrongThreadHandler handler) {
  // Null installs the default again; the previous handler is returned either way.
  return g_handler.exchange(handler ? handler : &AbortOnWrongThread);
}

void ReportWrongThread(const char* member, const char* file, int line) {
  g_handler.load()(member, file, line);
}

}  // namespace platform
