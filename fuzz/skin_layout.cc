// The skin's layout files (XML): built into controls, laid out and drawn the
// way a window shows a page.
//
// The skin archive holds the committed seed layouts and images, so a layout
// may include another file and name real images. Input: the layout's text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/ui.h"

namespace {

toolkit::testing::Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::map<std::string, toolkit::testing::Bytes> files;
  for (const char* folder : {"skin_layout", "skin_image"}) {
    const std::filesystem::path dir = std::filesystem::path(ORLU_FUZZ_DIR) / "corpus" / folder;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
  }
  toolkit::testing::InstallSkin(files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  ui::CPaintManagerUI manager;
  ui::CDialogBuilder builder;
  ui::CControlUI* root = builder.CreateFromXml(fuzz::AsText(data, size), &manager);
  if (!root) return 0;
  manager.AttachDialog(root);
  manager.SetClientSize({400, 300});
  manager.Render();
  return 0;
}
