// Addresses from outside: the download address the update service names,
// parsed for the request and percent-encoded, and the installer's file name
// taken from it.
//
// Input: the address. What the parser accepts must be a host, a port in range
// and a path; the encoding must stay within its buffer, use only the allowed
// characters and decode back to the address.
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <string>

#include "client/update/https_client.h"
#include "client/update/installer_download.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

using fuzz::Check;

namespace {

bool Allowed(unsigned char c) {
  return std::isalnum(c) || (c != 0 && std::strchr(".-_/=?&:", c) != nullptr);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string address(reinterpret_cast<const char*>(data), size);

  std::string host, path;
  int port = 0;
  if (update::https_parser_url(address.c_str(), &host, &port, &path) == 0) {
    Check(!host.empty() && port >= 1 && port <= 65535 && !path.empty() && path[0] == '/');
    Check(host.find('/') == std::string::npos && host.find(':') == std::string::npos);
  }

  char encoded[update::kEncodedUrlMax + 8];
  std::memset(encoded, 0x55, sizeof encoded);
  const int length = update::UrlEncode(address.data(), static_cast<int>(address.size()), encoded);
  // Nothing is written past the buffer the caller gives.
  for (std::size_t i = update::kEncodedUrlMax; i < sizeof encoded; ++i) Check(encoded[i] == 0x55);
  if (length < 0) {
    Check(encoded[0] == '\0' || address.size() >= 255);
  } else {
    Check(length < static_cast<int>(update::kEncodedUrlMax) &&
          std::strlen(encoded) == static_cast<std::size_t>(length));
    std::string decoded;
    for (int i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(encoded[i]);
      if (c == '%') {
        Check(i + 2 < length);
        const int high = HexValue(encoded[i + 1]), low = HexValue(encoded[i + 2]);
        Check(high >= 0 && low >= 0);
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        Check(Allowed(c));
        decoded += static_cast<char>(c);
      }
    }
    Check(decoded == address);
  }

  const std::string name = update::InstallerFileName(platform::Utf8ToUtf16(address));
  Check(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
  Check(name != "." && name != "..");
  return 0;
}
