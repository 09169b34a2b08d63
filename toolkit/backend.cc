/*
 * Picks the process's backend from ORLUSSD_BACKEND, or otherwise from whether a non-empty DISPLAY
 * or WAYLAND_DISPLAY is set, falling back to headless when SDL cannot start; also measures the
 * pixels a frame's elliptical corners cut.
 */
#include "toolkit/backend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/backend_factories.h"

namespace toolkit {

namespace {

// The corner ellipses' radii, as the drawing clips them.
void Radii(ui::SIZE roundCorner, ui::SIZE client, double& rx, double& ry) {
  // Each radius is half the corner size, capped at half the client; if either is zero or less,
  // both become zero.
  rx = std::min(roundCorner.cx / 2.0, client.cx / 2.0);
  ry = std::min(roundCorner.cy / 2.0, client.cy / 2.0);
  if (rx <= 0 || ry <= 0) rx = ry = 0;
}

}  // namespace

std::vector<int> WindowFrame::CornerInsets(ui::SIZE client) const {
  double rx = 0, ry = 0;
  Radii(roundCorner, client, rx, ry);
  std::vector<int> insets;
  // Example: an 8x8 corner gives rx = ry = 4; row 0's centre 0.5 yields edge 2.06, so that row
  // loses 2 pixels.
  for (int y = 0; y < static_cast<int>(std::ceil(ry)); ++y) {
    const double centreY = y + 0.5;
    if (centreY >= ry) break;
    const double dy = (ry - centreY) / ry;
    const double edge = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
    insets.push_back(std::max(0, static_cast<int>(std::ceil(edge - 0.5))));
  }
  while (!insets.empty() && insets.back() == 0) insets.pop_back();
  return insets;
}

ui::SIZE WindowFrame::CornerBox(ui::SIZE client) const {
  double rx = 0, ry = 0;
  Radii(roundCorner, client, rx, ry);
  return {static_cast<int>(std::ceil(rx)), static_cast<int>(std::ceil(ry))};
}

namespace {

bool WantsSdl() {
  const char* choice = std::getenv("ORLUSSD_BACKEND");
  if (choice && std::strcmp(choice, "headless") == 0) return false;
  if (choice && std::strcmp(choice, "sdl") == 0) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

}  // namespace

Backend& Backend::Current() {
  // Built once, on whichever thread calls first.
  static std::unique_ptr<Backend> backend = [] {
    std::unique_ptr<Backend> chosen;
    if (WantsSdl()) {
      chosen = CreateSdlBackend();
      if (!chosen) std::fprintf(stderr, "toolkit: no SDL display; drawing headless\n");
    }
    if (!chosen) chosen = CreateHeadlessBackend();
    return chosen;
  }();
  return *backend;
}

bool IsHeadless() { return Backend::Current().Name() == "headless"; }

}  // namespace toolkit
