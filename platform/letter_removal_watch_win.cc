/*
 * Watches for one drive letter's removal through the volume broadcast on Windows. A hidden
 * top-level window runs on its own thread and sets an atomic flag that Removed reads. The
 * constructor waits for the window to exist, and the destructor closes it and joins the thread.
 */
#include <atomic>
#include <cctype>
#include <future>
#include <thread>

#include "platform/letter_removal_watch.h"
#include "platform/win/windows_api.h"
#include "platform/win_types.h"

namespace platform {

namespace {

constexpr wchar_t kWindowClass[] = L"ORLULetterRemovalWatch";

}  // namespace

// Removals come as the device broadcast, which reaches top-level windows only
// (not message-only ones), and only while their thread takes messages: the
// watch keeps a hidden window on a thread of its own.
struct LetterRemovalWatch::State {
  // Runs on the watch thread; it reaches its State through the window's user data.
  static LRESULT CALLBACK Procedure(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The State pointer passed to CreateWindowExW is stored here, on the first message the window
    // gets.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == platform::WM_DEVICECHANGE && wparam == platform::DBT_DEVICEREMOVECOMPLETE && lparam != 0) {
      const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam);
      auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
      // A volume's unit mask has one bit per drive letter; the flag is set when the removed
      // volumes include this watch's letter.
      if (state != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME &&
          (reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lparam)->dbcv_unitmask & state->mask))
        state->removed.store(true);
      return TRUE;
    } else if (message == WM_CLOSE) {
      ::DestroyWindow(window);
      ::PostQuitMessage(0);
      return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  void Run(std::promise<::HWND> created) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    ::RegisterClassW(&window_class);  // fails harmlessly once registered
    ::HWND created_window =
        ::CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                          window_class.hInstance, this);
    // Handed over before the loop begins, so the constructor stops waiting even when creation
    // failed; in that case the thread simply ends.
    created.set_value(created_window);
    if (created_window == nullptr) return;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  }

  ~State() {
    // Without this close, the message loop would never end and join would wait forever.
    if (window != nullptr) ::PostMessageW(window, WM_CLOSE, 0, 0);
    if (thread.joinable()) thread.join();
  }

  DWORD mask = 0;
  std::atomic<bool> removed{false};
  ::HWND window = nullptr;
  std::thread thread;
};

LetterRemovalWatch::LetterRemovalWatch(char letter, const std::string&)
    : state_(std::make_unique<State>()) {
  if (!std::isalpha(static_cast<unsigned char>(letter))) return;
  // 'e' becomes 'E', and 'E' - 'A' = 4, so the mask is 1 << 4 = 16, drive E's bit.
  state_->mask = 1u << (std::toupper(static_cast<unsigned char>(letter)) - 'A');
  std::promise<::HWND> created;
  std::future<::HWND> window = created.get_future();
  state_->thread = std::thread(&State::Run, state_.get(), std::move(created));
  // Watching from now on: the window exists before the constructor returns.
  state_->window = window.get();
}

LetterRemovalWatch::~LetterRemovalWatch() = default;

// False for a non-letter or a window that could not be created; no removal can then be seen.
bool LetterRemovalWatch::Watching() const { return state_->window != nullptr; }

// Only reads the flag, which the window thread sets when the broadcast arrives.
bool LetterRemovalWatch::Removed() { return state_->removed.load(); }

}  // namespace platform
