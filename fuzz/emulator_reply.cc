// The emulated library's side of the emulator protocol: the reply line the
// daemon sends for an entry call, decoded into the caller's buffers.
//
// A stand-in daemon in this process answers every connection on the socket of
// a private emulator folder with the input's bytes as they are. The library's
// entries are called as the system calls them, with buffers of exactly the
// size each entry promises to fill.
//
// Input: one byte choosing the entry, then the reply.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "emulator/protocol/daemon_transport.h"
#include "emulator/protocol/paths.h"
#include "emulator/protocol/socket_io.h"
#include "fuzz/fuzz_support.h"

using fuzz::Check;

extern "C" {
// The emulated library's entries, called directly with C linkage; each case below allocates
// exactly the buffer size that these parameter names promise.
int GetUsbIdList(char* symbols, int maxCount);
int JMGetDiskLetterEx(char* sym, char* letters);
int JMGetDiskLetter(char* sym, char* letter);
int AP_GetProductInfo(char* sym, char* vendor64, char* product64, char* serial64,
                      char* revision42);
int AP_GetSecurityStatus(char* sym, int mode, unsigned char* status32);
int AP_ReceiveFingerprint(char* sym, unsigned char* frame, int length);
int AP_ReadCustomData_New(char* sym, unsigned char* data, int length);
int AP_GetFingerprintStatus_VendorEx(char* sym, unsigned char* status8);
int GetSDKVer(char* version16);
int JMGetVolumeName(char* sym, char* name, int length);
int JMGetUsbId(char* sym, unsigned short* vid, unsigned short* pid);
int AP_GetDiskSize(char* sym, unsigned long long* bytes);
int AP_GetFwVersion(char* sym, char* version32);
}

namespace {

// g_reply is written by the fuzzing thread for each input and read by the server thread, always
// under g_mutex.
std::mutex g_mutex;
std::string g_reply;

// Runs forever on the detached thread, retrying a failed accept and serving one connection at a
// time.
void Serve(int listening) {
  for (;;) {
    const int fd = ::accept(listening, nullptr, nullptr);
    if (fd < 0) continue;
    // The request line is read and thrown away, so every entry gets the same bytes whatever it
    // asked for.
    drivesim::ReadLine(fd);
    std::string reply;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      // The reply is copied under the lock so that an assignment for the next input cannot change
      // it while it is being written.
      reply = g_reply;
    }
    // Closing after the write marks the end of the reply, so the library must cope with a reply
    // that has no newline.
    drivesim::WriteAll(fd, reply);
    ::close(fd);
  }
}

// A text field of `size` bytes must come back terminated inside it.
void CheckText(const char* text, std::size_t size) { Check(::strnlen(text, size) < size); }

char g_symbol[64] = "\\\\?\\usbstor#disk&ven_orlu&prod_ssd&rev_0100#ORLU100001&0#\\1";

}  // namespace

// Runs once before any input. DRIVESIM_DIR must be set before DaemonAddress, so that the socket is
// placed inside the private folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = fuzz::ScratchDir() + "/sim";
  ::mkdir(dir.c_str(), 0700);
  ::setenv("DRIVESIM_DIR", dir.c_str(), 1);
  ::setenv("DRIVESIM_REPLY_TIMEOUT_MS", "5000", 1);
  const std::string path = drivesim::DaemonAddress();
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Using sizeof minus 1 keeps the zeroed last byte as the terminator. The unlink that follows
  // removes a socket left over from an earlier run, which would otherwise make bind fail.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::unlink(path.c_str());
  if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening, 16) != 0) {
    // Without a listening socket no input could reach the decoding, so the run stops at once.
    std::abort();
  }
  std::thread(Serve, listening).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // At least the selector byte is needed; the reply that follows may be empty.
  if (size < 1 || size > 65536) return 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reply.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  // The selector byte modulo 13 picks the entry: for example 30 gives case 4, and 18 gives case 5.
  switch (data[0] % 13) {
    case 0: {
      constexpr int kMax = 4;
      // The buffer is allocated on the heap at exactly the promised size, so a write past it runs
      // off the allocation instead of into slack space.
      auto symbols = std::make_unique<char[]>(kMax * 64);
      const int count = GetUsbIdList(symbols.get(), kMax);
      // At most kMax symbols may be reported, and slot i starts at offset i times 64.
      Check(count <= kMax);
      for (int i = 0; i < count; ++i) CheckText(symbols.get() + i * 64, 64);
      break;
    }
    case 1: {
      auto letters = std::make_unique<char[]>(26);
      if (JMGetDiskLetterEx(g_symbol, letters.get()) == 1) CheckText(letters.get(), 26);
      break;
    }
    case 2: {
      auto vendor = std::make_unique<char[]>(64), product = std::make_unique<char[]>(64),
           serial = std::make_unique<char[]>(64), revision = std::make_unique<char[]>(42);
      // The fields are zeroed first, so one the entry leaves alone still counts as terminated;
      // only the termination is checked, not the content.
      std::memset(vendor.get(), 0, 64);
      std::memset(product.get(), 0, 64);
      std::memset(serial.get(), 0, 64);
      std::memset(revision.get(), 0, 42);
      AP_GetProductInfo(g_symbol, vendor.get(), product.get(), serial.get(), revision.get());
      CheckText(vendor.get(), 64);
      CheckText(product.get(), 64);
      CheckText(serial.get(), 64);
      CheckText(revision.get(), 42);
      break;
    }
    case 3: {
      // For binary outputs only the size matters: the entry must stay inside the buffer, and its
      // result is not checked.
      auto status = std::make_unique<unsigned char[]>(32);
      AP_GetSecurityStatus(g_symbol, 0, status.get());
      break;
    }
    case 4:
    case 5: {
      // The same entry is used with two frame lengths: case 4 gets 8 bytes and case 5 gets 40.
      const int length = data[0] % 13 == 4 ? 8 : 40;
      auto frame = std::make_unique<unsigned char[]>(static_cast<std::size_t>(length));
      AP_ReceiveFingerprint(g_symbol, frame.get(), length);
      break;
    }
    case 6: {
      auto block = std::make_unique<unsigned char[]>(512);
      AP_ReadCustomData_New(g_symbol, block.get(), 512);
      break;
    }
    case 7: {
      auto status = std::make_unique<unsigned char[]>(8);
      AP_GetFingerprintStatus_VendorEx(g_symbol, status.get());
      break;
    }
    case 8: {
      auto version = std::make_unique<char[]>(16);
      std::memset(version.get(), 0, 16);
      GetSDKVer(version.get());
      CheckText(version.get(), 16);
      break;
    }
    case 9: {
      auto name = std::make_unique<char[]>(12);
      std::memset(name.get(), 0, 12);
      JMGetVolumeName(g_symbol, name.get(), 12);
      CheckText(name.get(), 12);
      break;
    }
    case 10: {
      unsigned short vid = 0, pid = 0;
      JMGetUsbId(g_symbol, &vid, &pid);
      break;
    }
    case 11: {
      unsigned long long bytes = 0;
      AP_GetDiskSize(g_symbol, &bytes);
      break;
    }
    // Covers selector value 12 and calls two entries; only the version text is checked for
    // termination.
    default: {
      auto version = std::make_unique<char[]>(32);
      std::memset(version.get(), 0, 32);
      AP_GetFwVersion(g_symbol, version.get());
      CheckText(version.get(), 32);
      char letter = 0;
      JMGetDiskLetter(g_symbol, &letter);
      break;
    }
  }
  return 0;
}
