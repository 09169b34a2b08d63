// A file name outside ASCII survives both ways a program reaches a file: the
// C library with a narrow UTF-8 name (on Windows: the process code page, which
// every program's manifest sets to UTF-8) and std::filesystem with a path made
// from UTF-8 code units. Each way finds the file the other made, under the
// same name as the folder lists it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::u8string kName = u8"\u00DCber-\u65E5\u672C";  // Über-日本

std::string Chars(const std::u8string& text) { return std::string(text.begin(), text.end()); }

class Utf8NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orlu-names-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The file's name for the C library: the folder and the name, all UTF-8.
  std::string NarrowPath() const { return Chars(dir_.u8string()) + "/" + Chars(kName); }
  fs::path WidePath() const { return dir_ / fs::path(kName); }

  std::u8string OnlyEntry() const {
    std::u8string name;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      name = entry.path().filename().u8string();
      ++count;
    }
    EXPECT_EQ(count, 1);
    return name;
  }

  fs::path dir_;
};

TEST_F(Utf8NamesTest, ANameWrittenThroughTheCLibraryIsListedAndFoundByPath) {
  std::FILE* file = std::fopen(NarrowPath().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("narrow", file);
  std::fclose(file);

  EXPECT_EQ(Chars(OnlyEntry()), Chars(kName));
  std::ifstream in(WidePath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "narrow");
}

TEST_F(Utf8NamesTest, ANameWrittenByPathIsListedAndFoundThroughTheCLibrary) {
  std::ofstream(WidePath(), std::ios::binary) << "wide";

  EXPECT_EQ(Chars(OnlyEntry()), Chars(kName));
  std::FILE* file = std::fopen(NarrowPath().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(text, "wide");
}

}  // namespace
