// Feeds every file of the folders named on the command line to the fuzz
// entry once, so the plain builds replay the seeds and every crash input
// found: replay SEEDS [REGRESSIONS...]. Every folder must be there and the
// seed folder must hold inputs, so that a renamed folder fails instead of
// passing having replayed nothing; a folder of regression inputs may be empty
// (a hidden file such as .gitkeep keeps it in the repository and is no
// input). An input that breaks the reader ends the program through the
// sanitizers or the entry's own abort.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (!std::filesystem::is_directory(argv[i], error)) {
      std::fprintf(stderr, "no folder %s\n", argv[i]);
      return 1;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      const bool hidden = entry.path().filename().string().starts_with('.');
      if (entry.is_regular_file() && !hidden) files.push_back(entry.path());
    }
    if (i == 1 && files.empty()) {
      std::fprintf(stderr, "no seeds in %s\n", argv[i]);
      return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::printf("replay %s (%zu bytes)\n", file.c_str(), bytes.size());
      std::fflush(stdout);
      // A fresh copy of exactly the file's size, so a read past its end is
      // caught as it would be under libFuzzer.
      std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
      static const std::uint8_t kNothing = 0;
      LLVMFuzzerTestOneInput(copy.empty() ? &kNothing : copy.data(), copy.size());
      ++replayed;
    }
  }
  std::printf("%d inputs replayed\n", replayed);
  return replayed > 0 ? 0 : 1;
}
