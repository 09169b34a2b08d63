/*
 * Sends one HTTPS request through WinHTTP's synchronous calls, one step after another: parse the
 * URL, open a session, connect, open the request, send, receive the head, then read the body in
 * pieces. A Watchdog thread runs beside these calls and polls the cancel flag and the deadline.
 * When either fires, it closes the request handle, which makes the blocked call return. The
 * Watchdog's recorded reason then decides two things: which outcome a failed step reports, and
 * whether the owner or the watchdog closes the request.
 */
#include "platform/https_request.h"

#include "platform/win/windows_api.h"

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/wide.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
// How often the watchdog looks at the cancel flag and the clock, so a cancel is seen within about
// 100 ms.
constexpr auto kWatchStep = std::chrono::milliseconds(100);

// Deleter for the session and connection handles; a null handle is skipped.
struct InternetCloser {
  void operator()(HINTERNET handle) const {
    if (handle != nullptr) ::WinHttpCloseHandle(handle);
  }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// Closes the request from beside it when the deadline comes or the caller
// cancels: a synchronous WinHTTP call in progress then returns at once.
class Watchdog {
 public:
  Watchdog(HINTERNET request, Clock::time_point deadline, const std::atomic<bool>* cancel)
      : request_(request), deadline_(deadline), cancel_(cancel),
        thread_([this] { Watch(); }) {}

  // Stop comes before join; otherwise Watch would go on waiting until a cancel or the deadline.
  ~Watchdog() {
    Stop();
    thread_.join();
  }

  // From now on the request is left alone; what closed it, if anything did
  // (kDone: nothing, the owner closes it).
  HttpsOutcome Stop() {
    HttpsOutcome reason;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      finished_ = true;
      // This is read under the same lock Watch takes to set the reason. Once finished_ is true,
      // Watch can no longer claim the close, so the reason returned here is final.
      reason = reason_;
    }
    wake_.notify_all();
    return reason;
  }

  // Why the request was closed, if it was.
  HttpsOutcome Reason() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return reason_;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The flag is checked under the lock, so a Stop that ran first ends the loop before any close.
    while (!finished_) {
      if (cancel_ != nullptr && cancel_->load()) {
        reason_ = HttpsOutcome::kCancelled;
      } else if (Clock::now() >= deadline_) {
        reason_ = HttpsOutcome::kTimedOut;
      }
      if (reason_ != HttpsOutcome::kDone) {
        // Closing a handle that another thread waits on ends that wait; the
        // owner, seeing the reason, leaves it alone. Not under the lock: the
        // close may wait for the call in progress.
        hold.unlock();
        ::WinHttpCloseHandle(request_);
        return;
      }
      // An atomic flag cannot be waited on, so the thread sleeps one step at a time; Stop's notify
      // wakes it early.
      wake_.wait_for(hold, kWatchStep);
    }
  }

  HINTERNET request_;
  Clock::time_point deadline_;
  const std::atomic<bool>* cancel_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  HttpsOutcome reason_ = HttpsOutcome::kDone;
  // Declared last, so every field Watch reads is initialised before the thread starts.
  std::thread thread_;
};

// Reads GetLastError at the moment of the call, so the number belongs to the latest failed system
// call on this thread.
std::string ErrorText(const char* step) {
  return std::string(step) + " failed (error " + std::to_string(::GetLastError()) + ")";
}

}  // namespace

HttpsOutcome SendHttpsRequest(std::string_view method, const std::string& url,
                              std::string_view body, const HttpsRequestOptions& options,
                              const std::function<bool(const HttpsReplyHead&)>& onHead,
                              const std::function<bool(const char*, std::size_t)>& onBody,
                              std::string* problem) {
  std::string ignored;
  // Lets every path assign a problem text even when the caller passed null.
  std::string& why = problem ? *problem : ignored;
  // Taken first, so URL parsing and connecting count against the deadline as well.
  const Clock::time_point deadline = Clock::now() + options.deadline;
  if (options.cancel != nullptr && options.cancel->load()) return HttpsOutcome::kCancelled;

  const std::wstring wideUrl = win::Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer makes WinHttpCrackUrl point into wideUrl rather than copy
  // the parts.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS ||
      parts.dwHostNameLength == 0) {
    why = url + " is not an https address";
    return HttpsOutcome::kRefused;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  Internet session(::WinHttpOpen(L"ORLUSSD", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    why = ErrorText("WinHttpOpen");
    return HttpsOutcome::kFailed;
  }
  // Each step waits no longer than the time-out, nor beyond the deadline.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A step's time-out is the smaller of the configured time-out and the time left, clamped to
  // between 1 ms and INT_MAX. For example, 30 s with 60 s left gives 30000. A time-out of 0
  // becomes 1000 ms, and a deadline already past gives 1.
  const int stepMs = static_cast<int>(std::clamp<long long>(
      std::min<long long>(std::max(1, options.timeoutSeconds) * 1000LL, left.count()), 1,
      0x7FFFFFFF));
  ::WinHttpSetTimeouts(session.get(), stepMs, stepMs, stepMs, stepMs);
  // When the URL names no port, nPort holds the scheme's default, 443.
  Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) {
    why = ErrorText("WinHttpConnect");
    return HttpsOutcome::kFailed;
  }
  const std::wstring verb = win::Wide(method);
  // Not held in an Internet wrapper, because the watchdog may close this handle; who closes it is
  // settled after Stop.
  HINTERNET request =
      ::WinHttpOpenRequest(connection.get(), verb.c_str(), path.c_str(), nullptr,
                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (request == nullptr) {
    why = ErrorText("WinHttpOpenRequest");
    return HttpsOutcome::kFailed;
  }
  // TLS 1.2 and later only; the certificate checks stay as the system makes
  // them (no SECURITY_FLAG_IGNORE_*).
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
  // Added only where the headers define the flag; otherwise the session offers TLS 1.2 alone.
  protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
  ::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);

  // Every path through the lambda below sets outcome; the initial kFailed is only a default.
  HttpsOutcome outcome = HttpsOutcome::kFailed;
  {
    Watchdog watchdog(request, deadline, options.cancel);
    // When the watchdog closed the request, the step's failure comes from that close. In that case
    // cancel or time-out is reported, not the WinHTTP error.
    auto fail = [&](const char* step) {
      const HttpsOutcome reason = watchdog.Reason();
      if (reason != HttpsOutcome::kDone) {
        why = reason == HttpsOutcome::kCancelled ? "cancelled" : "the request took too long";
        return reason;
      }
      why = ErrorText(step);
      return HttpsOutcome::kFailed;
    };
    // Called at once, so that each early return still reaches watchdog.Stop below.
    [&] {
      // Only POST gets a JSON content type. A header length of -1 tells WinHTTP the header text is
      // null-terminated.
      const std::wstring headers =
          method == "POST" ? L"Content-Type: application/json\r\n" : L"";
      // The whole body goes out as the optional data with this call, so the total length equals
      // its size.
      if (!::WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS
                                                         : headers.c_str(),
                                headers.empty() ? 0 : static_cast<DWORD>(-1),
                                const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                                static_cast<DWORD>(body.size()), 0)) {
        outcome = fail("sending the request");
        return;
      }
      if (!::WinHttpReceiveResponse(request, nullptr)) {
        outcome = fail("receiving the reply");
        return;
      }
      HttpsReplyHead head;
      DWORD status = 0, size = sizeof status;
      if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
        outcome = fail("reading the status");
        return;
      }
      head.status = static_cast<int>(status);
      // The length arrives as text. "123" gives 123, "12x" or a negative value gives -1, and a
      // missing header leaves -1.
      wchar_t length[32] = {};
      DWORD lengthSize = sizeof length;
      if (::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH,
                                WINHTTP_HEADER_NAME_BY_INDEX, length, &lengthSize,
                                WINHTTP_NO_HEADER_INDEX)) {
        wchar_t* end = nullptr;
        const long long value = std::wcstoll(length, &end, 10);
        head.contentLength = (end != length && *end == L'\0' && value >= 0) ? value : -1;
      }
      if (!onHead(head)) {
        outcome = HttpsOutcome::kStopped;
        return;
      }
      // Reads 64 KiB at a time; a read that returns 0 bytes marks the end of the body.
      std::vector<char> buffer(64 * 1024);
      for (;;) {
        DWORD got = 0;
        if (!::WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
          outcome = fail("reading the body");
          return;
        }
        if (got == 0) break;
        if (!onBody(buffer.data(), got)) {
          outcome = HttpsOutcome::kStopped;
          return;
        }
      }
      outcome = HttpsOutcome::kDone;
    }();
    // A reply read to its end stands even if the deadline came just after.
    if (watchdog.Stop() != HttpsOutcome::kDone) request = nullptr;  // closed by the watchdog
  }
  // Reached only when the watchdog did not close the request; otherwise request was set to null
  // above.
  if (request != nullptr) ::WinHttpCloseHandle(request);
  return outcome;
}

}  // namespace platform
