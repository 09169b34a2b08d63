/*
 * Holds this session's lock named kClientLockName and turns session signals into messages posted
 * to the window, so that the window's own message loop handles a show request or a close.
 */
#include "client/shell/single_client.h"

#include "client/shell/main_window.h"
#include "platform/message_loop.h"
#include "platform/session_signals.h"

namespace shell {

void PrepareForSessionSignals() { platform::BlockSessionSignals(); }

void AskRunningClientToShow() { platform::SendShowRequest(kClientLockName); }

std::unique_ptr<SingleClient> SingleClient::Acquire(std::string* refusal) {
  auto lock = platform::SingleInstanceLock::TryAcquire(kClientLockName, refusal);
  if (!lock) return nullptr;
  return std::unique_ptr<SingleClient>(new SingleClient(std::move(lock)));
}

void SingleClient::ListenForSignals(platform::HWND window) {
  // The first callback answers a second start and the second the session's end; both only post,
  // never touching the window directly.
  platform::ListenForSessionSignals(
      [window] { platform::PostMessage(window, WM_SHOW_REQUEST, 0, 0); },
      [window] { platform::PostMessage(window, platform::WM_CLOSE, 0, 0); });
}

}  // namespace shell
