/*
 * Wipes all of a string's buffer, spare capacity included, by resizing it to its capacity, zeroing
 * the bytes through the byte-range SecureZero, then clearing it.
 */
#include "platform/secure_zero.h"

namespace platform {

void SecureZero(std::string& text) {
  text.resize(text.capacity());
  SecureZero(text.data(), text.size());
  text.clear();
}

void SecureZero(std::u16string& text) {
  text.resize(text.capacity());
  SecureZero(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

}  // namespace platform
