// The X server as a test sees it, through a connection of its own: which
// windows are up, in what order, and a window of another program to cover
// them with. Windows are X window ids.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace program_testing {

class ServerConnection {
 public:
  explicit ServerConnection(const std::string& display);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;
  bool connected() const { return display_ != nullptr; }

  // Top-level windows, bottom first.
  std::vector<unsigned long> Stack();
  // The viewable top-level windows of a program class (WM_CLASS).
  std::vector<unsigned long> ViewableOfClass(const std::string& programClass);
  // A plain window, mapped on top of the others.
  unsigned long MapCover(int x, int y, int width, int height);
  // Whether `upper` is stacked above `lower`.
  bool StackedAbove(unsigned long upper, unsigned long lower);

 private:
  ::Display* display_;
};

}  // namespace program_testing
