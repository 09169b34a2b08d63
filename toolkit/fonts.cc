#include "toolkit/fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/file_io.h"
#include "toolkit/text_lock.h"

namespace toolkit {

namespace {

std::mutex g_mutex;
std::filesystem::path g_dir;
int g_count = 0;
bool g_registered = false;  // fontconfig holds fonts of the program

// Pango caches what fontconfig knew when its font map was made.
void RefreshPango() {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

bool AddFile(const std::string& path) {
  std::lock_guard lock(TextEngineMutex());
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  g_registered = true;
  RefreshPango();
  return true;
}

// Whether fontconfig took `file` among the program's own fonts.
bool IsApplicationFont(FcConfig* config, const std::string& file) {
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &name) == FcResultMatch &&
        file == reinterpret_cast<const char*>(name))
      return true;
  }
  return false;
}

// Adds the folder of a kept font: fontconfig reads what it learnt of the folder
// from its cache where that is still valid, and scans the folder (and writes
// the cache) where it is not.
bool AddKeptFont(const std::filesystem::path& file) {
  std::lock_guard lock(TextEngineMutex());
  FcConfig* config = FcConfigGetCurrent();
  const std::string folder = file.parent_path().string();
  if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()))) return false;
  g_registered = true;
  if (!IsApplicationFont(config, file.string())) return false;
  RefreshPango();
  return true;
}

// The slot's folder, open, or kNoFile where it is not the user's alone: a
// client run as root with a user's HOME must not write where that user can
// plant a link.
class SlotFolder {
 public:
  explicit SlotFolder(const std::filesystem::path& folder)
      : fd_(folder.is_absolute() ? platform::OpenOwnFolder(folder.string())
                                 : platform::kNoFile) {}
  ~SlotFolder() {
    if (fd_ != platform::kNoFile) platform::CloseFile(fd_);
  }
  SlotFolder(const SlotFolder&) = delete;
  SlotFolder& operator=(const SlotFolder&) = delete;
  platform::NativeFile fd() const { return fd_; }

 private:
  platform::NativeFile fd_;
};

bool RegisterTemporaryCopy(std::span<const unsigned char> bytes) {
  if (g_dir.empty()) {
    // A temporary folder that is not one (TMPDIR naming nothing) refuses the
    // font instead of throwing out of the program's start-up.
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) return false;
    std::string pattern = (temp / "orlu-fonts-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return false;
    g_dir = buf.data();
  }
  std::filesystem::path file = g_dir / ("font" + std::to_string(g_count++) + ".otf");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return AddFile(file.string());
}

}  // namespace

bool RegisterPrivateFont(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return false;
  std::lock_guard lock(g_mutex);
  return RegisterTemporaryCopy(bytes);
}

bool RegisterPrivateFont(std::span<const unsigned char> bytes, const FontCacheSlot& slot) {
  if (bytes.empty()) return false;
  std::lock_guard lock(g_mutex);
  const std::filesystem::path file = slot.folder / slot.key / slot.fileName;
  const SlotFolder folder(file.parent_path());
  if (folder.fd() == platform::kNoFile) return RegisterTemporaryCopy(bytes);
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Read back in full: a file of the right size may still be damaged or
  // another one.
  if (platform::FileAtHolds(folder.fd(), slot.fileName, content) && AddKeptFont(file)) return true;
  // Missing, different, or refused as it is: written again.
  if (platform::ReplaceFileAt(folder.fd(), slot.fileName, content) && AddKeptFont(file))
    return true;
  return RegisterTemporaryCopy(bytes);
}

bool RegisterPrivateFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return RegisterPrivateFont(std::span<const unsigned char>(bytes));
}

void RemovePrivateFonts() {
  std::lock_guard lock(g_mutex);
  if (g_registered) {
    std::lock_guard textLock(TextEngineMutex());
    FcConfigAppFontClear(FcConfigGetCurrent());
    RefreshPango();
    g_registered = false;
  }
  if (g_dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  g_dir.clear();
}

bool HasFontFamily(const std::string& family) {
  std::lock_guard lock(TextEngineMutex());
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(FcConfigGetCurrent(), pattern, objects);
  bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace toolkit
