/*
 * Holds one Xlib display connection for the object's life and answers questions about the root
 * window's children. Stack lists them as XQueryTree gives them, bottom first. ViewableOfClass and
 * StackedAbove both build on Stack, so each call sees the current order.
 */
#include "server_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace program_testing {

ServerConnection::ServerConnection(const std::string& display)
    : display_(XOpenDisplay(display.c_str())) {}

ServerConnection::~ServerConnection() {
  if (display_) XCloseDisplay(display_);
}

std::vector<unsigned long> ServerConnection::Stack() {
  std::vector<unsigned long> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    out.assign(children, children + count);
    // XQueryTree allocates the list, so it is copied out before XFree.
    if (children) XFree(children);
  }
  return out;
}

std::vector<unsigned long> ServerConnection::ViewableOfClass(const std::string& programClass) {
  std::vector<unsigned long> out;
  for (Window w : Stack()) {
    XClassHint hint{};
    if (!XGetClassHint(display_, w, &hint)) continue;
    const bool match = hint.res_class && programClass == hint.res_class;
    // Both hint strings are freed whether or not the class matched.
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    XWindowAttributes attributes;
    if (match && XGetWindowAttributes(display_, w, &attributes) &&
        attributes.map_state == IsViewable)
      out.push_back(w);
  }
  return out;
}

unsigned long ServerConnection::MapCover(int x, int y, int width, int height) {
  const Window w =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0x808080);
  XMapRaised(display_, w);
  // XSync makes the map reach the server before the caller checks the stacking.
  XSync(display_, False);
  return w;
}

bool ServerConnection::StackedAbove(unsigned long upper, unsigned long lower) {
  const std::vector<unsigned long> stack = Stack();
  const auto u = std::find(stack.begin(), stack.end(), upper);
  const auto l = std::find(stack.begin(), stack.end(), lower);
  // A window missing from the stack gives false for either order.
  return u != stack.end() && l != stack.end() && u > l;
}

}  // namespace program_testing
