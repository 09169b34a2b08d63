// MD5 digests of data as it arrives, for comparing a download with the
// checksum its publisher gives (a check against damage, not a security
// measure). OpenSSL's on Linux, the system's own (BCrypt) on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // False once the system's digest failed (or could not be had); nothing is
  // then computed any more.
  bool Update(const void* data, std::size_t size);
  // The digest of everything given; false when it cannot be had. The object
  // takes no more data afterwards.
  bool Finish(Digest* digest);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
