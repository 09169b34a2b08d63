// A child for the spawn tests on every system: prints each argument it got
// on a line of its own, in brackets, and exits with the status its first
// argument names ("exit=N"), or 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (i == 1 && std::strncmp(argv[i], "exit=", 5) == 0) status = std::atoi(argv[i] + 5);
    std::printf("[%s]\n", argv[i]);
  }
  return status;
}
