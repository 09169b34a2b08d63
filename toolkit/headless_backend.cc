// The headless backend: windows exist only as the images their paint managers
// draw; input comes from tests through the window messages.
#include <memory>
#include <mutex>
#include <string>

#include "toolkit/backend_factories.h"

namespace toolkit {

namespace {

class HeadlessWindow final : public NativeWindow {
 public:
  void SetBounds(const ui::RECT&) override {}
  void Show(bool) override {}
  void Minimize() override {}
  void SetTitle(const std::string&) override {}
  void RequestRedraw() override {}
  void SetTextInput(bool) override {}
  void Raise() override {}
  // No desktop: the keyboard goes nowhere, and input comes through messages.
  bool HasKeyboardFocus() const override { return false; }
  void TakeKeyboardFocus() override {}
};

class HeadlessBackend final : public Backend {
 public:
  std::string Name() const override { return "headless"; }
  std::unique_ptr<NativeWindow> CreateWindow(WindowHost&, WindowKind) override {
    return std::make_unique<HeadlessWindow>();
  }
  ui::SIZE ScreenSize() override { return {1920, 1080}; }
  void AttachLoop(platform::MessageLoop&) override {}
  // The clipboard is the process's own; any thread may use it.
  std::string GetClipboardText() override {
    std::lock_guard lock(mutex_);
    return clipboard_;
  }
  void SetClipboardText(const std::string& utf8) override {
    std::lock_guard lock(mutex_);
    clipboard_ = utf8;
  }

 private:
  std::mutex mutex_;
  std::string clipboard_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace toolkit
