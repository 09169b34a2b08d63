/*
 * Turns passwords into hex SHA-256 digests and salts them by hashing salt and digest together. It
 * also makes random salts and compares secrets, zeroing work buffers that held a secret before
 * they are freed.
 */
#include "emulator/protocol/password_digest.h"

#include <array>
#include <string>

#include "emulator/protocol/hex.h"
#include "emulator/protocol/secure_hash.h"

namespace drivesim {

namespace {

// Wipes text that held a secret; volatile so the stores are not dropped.
void Wipe(std::string& text) {
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
}

}  // namespace

std::size_t PasswordLength(const std::uint8_t* buffer, std::size_t size) {
  std::size_t length = 0;
  while (length < size && buffer[length] != 0) ++length;
  return length;
}

std::string DigestHex(const void* data, std::size_t size) {
  const std::array<std::uint8_t, kSha256Size> digest = Sha256(data, size);
  return ToHex(digest.data(), digest.size());
}

std::string SaltedDigestHex(const std::string& salt_hex, const std::string& digest_hex) {
  std::string material = salt_hex + ":" + digest_hex;
  std::string result = DigestHex(material.data(), material.size());
  Wipe(material);
  return result;
}

std::string NewSaltHex() {
  std::uint8_t salt[16] = {};
  FillRandom(salt, sizeof salt);
  return ToHex(salt, sizeof salt);
}

// Looks at every byte without stopping at the first mismatch, so the time taken does not depend on
// where two equal-length values differ.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace drivesim
