// Comparing what an X server shows with what the toolkit drew.
#pragma once

#include <string>

#include "toolkit/testing/x_server.h"

namespace toolkit::testing {

// Pixels whose colour channels differ by more than rounding (a PNG file keeps
// partly transparent colours unpremultiplied, which may move them by one);
// the first one in `where`. With `opaqueOfBOnly`, pixels that are not opaque
// in `b` are left out (how a screen blends them is the window system's
// business). Images of different sizes differ everywhere.
int Differences(const Image& a, const Image& b, std::string& where, bool opaqueOfBOnly = false);

// The image's colours (alpha dropped) as a PNG file; false for an empty image
// or a failed write.
bool WriteImage(const Image& image, const std::string& path);

}  // namespace toolkit::testing
