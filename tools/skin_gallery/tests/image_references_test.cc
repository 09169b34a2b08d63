/*
 * Checks that ImagesOfLayout returns the set of image file names named in a layout's XML, and that
 * ImagesOfDressing names the images of both modes. The layout test wraps each case's attributes in
 * one Control element of a small window document and compares the sets.
 */
#include "tools/skin_gallery/image_references.h"

#include <gtest/gtest.h>

namespace gallery {
namespace {

using Files = std::set<std::string>;

// The files found are the ones the toolkit would draw: any quoting, any order of the
// description's fields, and nothing from a description without a file.
TEST(ImageReferencesTest, LayoutImagesAreTheFilesTheToolkitDraws) {
  // Each case is the attribute text of one Control and the files it should yield. An empty set
  // covers a description with only corner and hole, an empty value, and non-image attributes.
  const struct {
    const char* attributes;
    Files files;
  } cases[] = {
      {R"(bkimage="back.png")", {"back.png"}},
      {R"(bkimage="  back.png ")", {"back.png"}},
      {R"(normalimage="file='btn.png' corner='20,20,20,20'")", {"btn.png"}},
      {R"(normalimage="file = 'btn.png' corner = '20,20,20,20'")", {"btn.png"}},
      {R"(normalimage='file="q.png" fade="128"')", {"q.png"}},
      {R"(hotimage="corner='1,1,1,1' file='pages/x.png' fade='200'")", {"pages/x.png"}},
      {R"(pushedimage="corner='2,2,2,2' hole='true'")", {}},
      {R"(bkimage="")", {}},
      {R"(text="file='not_an_image.png'" imagename="no.png")", {}},
      {R"(foreimage="a.png" thumbimage="file='b.png' source='0,0,4,4'")", {"a.png", "b.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string xml = std::string("<Window><VerticalLayout><Control ") + c.attributes +
                            "/></VerticalLayout></Window>";
    EXPECT_EQ(ImagesOfLayout(xml), c.files);
  }
  // Unclosed tags make the input malformed, and the result is an empty set rather than a partial
  // one.
  EXPECT_EQ(ImagesOfLayout("<Window><Control bkimage='a.png'>"), Files{});  // not XML
}

TEST(ImageReferencesTest, DressingNamesBothModesImages) {
  const std::set<std::string> files = ImagesOfDressing();
  for (const char* file : {"btn_unlock.png", "btnSave_black.png", "btnSave_black_push.png",
                           "wait_white.gif", "wait_black.gif", "orlu_black.png", "FP_login.png",
                           "unlock_bk_black1.png", "btn_hidepasswd_black.png"}) {
    // A set's count is only 0 or 1, so this checks presence and names the missing file.
    EXPECT_EQ(files.count(file), 1u) << file;
  }
}

}  // namespace
}  // namespace gallery
