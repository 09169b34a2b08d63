// backend_probe [PNG]: shows the display tests' window in the backend this
// process chooses, prints "backend=<name>", and writes the window's image to
// PNG when given. The display tests run it with different environments.
#include <cstdio>

#include "display_window.h"
#include "platform/message_loop.h"
#include "toolkit/backend.h"
#include "toolkit/png.h"

int main(int argc, char** argv) {
  platform::MessageLoop loop;
  toolkit::testing::InstallDisplaySkin();
  toolkit::testing::TestWindow window(u"display.xml");
  if (!toolkit::testing::ShowDisplayWindow(window)) {
    std::fprintf(stderr, "backend_probe: the window was not built\n");
    return 1;
  }
  loop.RunPending();
  std::printf("backend=%s\n", toolkit::Backend::Current().Name().c_str());
  std::fflush(stdout);  // before anything at exit can end the process
  int status = 0;
  if (argc > 1 && !toolkit::WritePng(window, argv[1])) {
    std::fprintf(stderr, "backend_probe: cannot write %s\n", argv[1]);
    status = 1;
  }
  window.Close(0);
  loop.RunPending();
  return status;
}
