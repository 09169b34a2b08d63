// The ten fonts of the client, built into the program (see README.md for the list).
#pragma once

#include <span>

struct BundledFont {
  const char* fileName;  // "Inter-Regular.otf"
  std::span<const unsigned char> bytes;
  // The start of the bytes' SHA-256 in hex, taken at build time: the name of
  // these exact bytes where the font is kept between runs. Null: not kept.
  const char* digest = nullptr;
};

// The fonts in registration order: Inter, then Inter Display, each Light to Bold.
std::span<const BundledFont> BundledFonts();
