// Volumes come and go as the system's WM_DEVICECHANGE broadcasts say. Those
// reach top-level windows only (a message-only window gets none), so the
// watcher keeps a hidden one on a thread of its own and passes each volume
// arrival or removal on to its target.
#include "platform/device_events.h"

#include "platform/win/windows_api.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/message_loop.h"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"ORLUDeviceEventWatcher";
constexpr ::UINT kStopMessage = WM_APP + 1;

}  // namespace

struct DeviceEventWatcher::OsWatch {
  DeviceEventWatcher* owner = nullptr;
  std::thread thread;
  ::HWND window = nullptr;
  std::mutex mutex;
  std::condition_variable cv;
  bool settled = false;  // the window was made, or could not be
  std::string problem;

  static ::LRESULT CALLBACK WindowProc(::HWND window, ::UINT msg, ::WPARAM wParam,
                                       ::LPARAM lParam) {
    auto* self = reinterpret_cast<OsWatch*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (msg == kStopMessage) {
      ::DestroyWindow(window);
      ::PostQuitMessage(0);
      return 0;
    }
    if (msg == platform::WM_DEVICECHANGE && self != nullptr) {
      const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
      const bool volume = header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME;
      if (volume && (wParam == platform::DBT_DEVICEARRIVAL ||
                     wParam == platform::DBT_DEVICEREMOVECOMPLETE)) {
        self->owner->eventsRead_.fetch_add(1);
        self->owner->Post(wParam);
      }
      return TRUE;
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
  }

  void Settle(::HWND made, std::string why) {
    std::lock_guard<std::mutex> hold(mutex);
    window = made;
    problem = std::move(why);
    settled = true;
    cv.notify_all();
  }

  void Run() {
    const ::HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kWindowClass;
    // A second watcher finds the class registered already.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      Settle(nullptr, "no window class for volume events (error " +
                          std::to_string(::GetLastError()) + ")");
      return;
    }
    // Top-level and never shown: broadcasts reach it, the user never sees it.
    ::HWND made = ::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, module, nullptr);
    if (made == nullptr) {
      Settle(nullptr,
             "no window for volume events (error " + std::to_string(::GetLastError()) + ")");
      return;
    }
    ::SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Settle(made, {});
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
};

void DeviceEventWatcher::OsWatchDeleter::operator()(OsWatch* watch) const { delete watch; }

bool DeviceEventWatcher::Start() {
  if (os_) return true;
  std::unique_ptr<OsWatch, OsWatchDeleter> os(new OsWatch());
  os->owner = this;
  try {
    os->thread = std::thread(&OsWatch::Run, os.get());
  } catch (const std::system_error&) {
    problem_ = "no thread to watch volumes";
    return false;
  }
  {
    std::unique_lock<std::mutex> hold(os->mutex);
    os->cv.wait(hold, [&] { return os->settled; });
  }
  if (os->window == nullptr) {
    problem_ = os->problem;
    os->thread.join();
    return false;
  }
  os_ = std::move(os);
  return true;
}

void DeviceEventWatcher::Stop() {
  if (!os_) return;
  ::PostMessageW(os_->window, kStopMessage, 0, 0);
  os_->thread.join();
  os_.reset();
}

}  // namespace platform
