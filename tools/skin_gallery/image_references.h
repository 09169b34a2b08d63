// The image files a skin refers to: those named in its layouts and those the
// page dressing sets, so that a missing one is found before anyone sees a gap.
// Image descriptions are read with the toolkit's own parser, so a file counts
// exactly when the toolkit would try to draw it.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "toolkit/skin_archive.h"

namespace gallery {

// Files named by the image attributes (any attribute whose name ends in
// "image") of one layout's XML text; empty when the text is not XML.
std::set<std::string> ImagesOfLayout(std::string_view xml);

// Files named by the image attributes of every layout of the archive.
std::set<std::string> ImagesOfLayouts(const ui::SkinArchive& archive);

// Files the page and chrome dressing set in either mode.
std::set<std::string> ImagesOfDressing();

}  // namespace gallery
