// Runs the real skin-gallery program and checks what it leaves behind.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Width and height from the IHDR chunk; zero for anything not a PNG.
PngSize ReadPngSize(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(kSignature, kSignature + 8, header)) return {};
  auto be32 = [&](int at) {
    return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
           std::uint32_t{header[at + 2]} << 8 | std::uint32_t{header[at + 3]};
  };
  return {be32(16), be32(20)};
}

// The pixels of a PNG file (premultiplied ARGB, row by row); empty when it cannot be read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

Picture ReadPicture(const fs::path& path) {
  Picture picture;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
    cairo_surface_flush(surface);
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < picture.width; ++x) {
        // An opaque file reads as RGB24, whose top byte is unused.
        picture.pixels.push_back(format == CAIRO_FORMAT_RGB24 ? row[x] | 0xFF000000u : row[x]);
      }
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

// Pixels of rows [top, height) that differ from the most common colour there: what is drawn
// over the background.
int DrawnPixels(const Picture& picture, int top) {
  std::unordered_map<std::uint32_t, int> counts;
  for (std::size_t i = static_cast<std::size_t>(top) * picture.width; i < picture.pixels.size();
       ++i) {
    ++counts[picture.pixels[i]];
  }
  int total = 0, most = 0;
  for (const auto& [colour, count] : counts) {
    total += count;
    most = std::max(most, count);
  }
  return total - most;
}

// The title bar of the main window; the page is drawn below it.
constexpr int kTitleBarHeight = 80;
// A page shows at least something the size of a small icon besides its background.
constexpr int kMinDrawnPixels = 400;

class SkinGalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlu-gallery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    out_ = pattern;
  }
  void TearDown() override { fs::remove_all(out_); }

  int Run(const std::string& arguments) {
    // In sanitizer builds the program's leak check leaves out the font libraries.
    const std::string command = std::string("LSAN_OPTIONS=suppressions=") + LSAN_SUPPRESSIONS +
                                " " + SKIN_GALLERY_PATH + " " + arguments + " >" +
                                (out_ / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() {
    std::ifstream in(out_ / "log.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path out_;
};

TEST_F(SkinGalleryTest, WritesEveryPageInBothModes) {
  ASSERT_EQ(Run("--lang English.ini --out " + (out_ / "png").string()), 0) << Log();
  std::map<std::string, Picture> pages;  // by file name
  for (int page = 0; page < 23; ++page) {
    for (const char* mode : {"normal", "dark"}) {
      char name[32];
      std::snprintf(name, sizeof name, "page-%02d-%s.png", page, mode);
      const PngSize size = ReadPngSize(out_ / "png" / name);
      EXPECT_EQ(size.width, 800u) << name;
      EXPECT_EQ(size.height, 600u) << name;
      Picture picture = ReadPicture(out_ / "png" / name);
      ASSERT_EQ(picture.pixels.size(), 800u * 600u) << name;
      // A page left empty below the title bar, or one colour from edge to edge.
      EXPECT_GE(DrawnPixels(picture, kTitleBarHeight), kMinDrawnPixels) << name;
      pages[name] = std::move(picture);
    }
  }
  // Every page, in each mode, differs from every other: no page shows another's content
  // or the same undressed layout.
  std::string alike;
  for (auto a = pages.begin(); a != pages.end(); ++a) {
    for (auto b = std::next(a); b != pages.end(); ++b) {
      if (a->second.pixels == b->second.pixels) alike += " " + a->first + "=" + b->first;
    }
  }
  EXPECT_EQ(alike, "") << "pages drawn alike";
  for (const char* stem : {"page-10-update", "popup-ok", "popup-okcancel", "popup-title", "menu",
                           "fp-row", "fp-row-rename"}) {
    const Picture normal = ReadPicture(out_ / "png" / (std::string(stem) + "-normal.png"));
    const Picture dark = ReadPicture(out_ / "png" / (std::string(stem) + "-dark.png"));
    EXPECT_GE(DrawnPixels(normal, 0), kMinDrawnPixels) << stem;
    EXPECT_GE(DrawnPixels(dark, 0), kMinDrawnPixels) << stem;
    EXPECT_FALSE(normal.pixels == dark.pixels) << stem << " looks the same in both modes";
  }
  // The version page changes once a newer version is known.
  EXPECT_FALSE(ReadPicture(out_ / "png" / "page-10-update-normal.png").pixels ==
               pages["page-10-normal.png"].pixels);
}

TEST_F(SkinGalleryTest, MissingLanguageFileOrArgumentsFail) {
  EXPECT_NE(Run("--lang NoSuchLanguage.ini --out " + out_.string()), 0);
  EXPECT_NE(Log().find("NoSuchLanguage.ini"), std::string::npos) << Log();
  EXPECT_NE(Run("--out " + out_.string()), 0);
  EXPECT_NE(Log().find("usage"), std::string::npos) << Log();
}

}  // namespace
