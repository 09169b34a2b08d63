/*
 * Tests DynamicLibrary against a plugin built beside the test program. It checks loading by full
 * path and resolving an export, including unknown or null names. It also checks that a bare name
 * is found in the program's folder by LoadFromOwnFolderFirst but not by Load, that a system
 * library still loads through the search path, and that a failure fills in the error text.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include "platform/process.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr const char* kPlugin = "liborlu_platform_test_plugin.dll";
constexpr const char* kSystemLibrary = "kernel32.dll";
#else
constexpr const char* kPlugin = "liborlu_platform_test_plugin.so";
// A library that the system search path finds on each platform.
constexpr const char* kSystemLibrary = "libm.so.6";
#endif

TEST(DynamicLibraryTest, LoadsByPathAndResolvesExports) {
  std::string error;
  auto library = DynamicLibrary::Load(ExecutableDir() + "/" + kPlugin, &error);
  ASSERT_TRUE(library) << error;
  auto answer = library->ResolveAs<int (*)()>("orlu_test_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // Unknown and null names both give null rather than failing.
  EXPECT_EQ(library->Resolve("no_such_symbol"), nullptr);
  EXPECT_EQ(library->Resolve(nullptr), nullptr);
}

TEST(DynamicLibraryTest, OwnFolderFirstThenTheSearchPath) {
  // The plugin is only in the program's folder, not on the search path.
  EXPECT_FALSE(DynamicLibrary::Load(kPlugin));
  std::string error;
  auto own = DynamicLibrary::LoadFromOwnFolderFirst(kPlugin, &error);
  ASSERT_TRUE(own) << error;
  EXPECT_NE(own->Resolve("orlu_test_answer"), nullptr);
  EXPECT_TRUE(DynamicLibrary::LoadFromOwnFolderFirst(kSystemLibrary));
}

TEST(DynamicLibraryTest, FailureLeavesTheLoaderText) {
  std::string error;
  EXPECT_FALSE(DynamicLibrary::Load("/nonexistent/libnothing.so", &error));
  // The loader's message is expected to name the missing file.
  EXPECT_NE(error.find("libnothing.so"), std::string::npos);
  error.clear();
  EXPECT_FALSE(DynamicLibrary::LoadFromOwnFolderFirst("libnothing.so", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform
