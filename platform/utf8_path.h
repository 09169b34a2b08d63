// Paths from and to the UTF-8 text our code keeps them in. On Windows,
// std::filesystem::path(std::string) reads the text in the ANSI code page,
// which mangles a name such as "Über-日本" under most code pages and still
// does with a UTF-8 activeCodePage manifest; these never do.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace platform
