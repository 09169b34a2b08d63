// Whether a file and the folders above it are root's alone. Needs root: the
// cases are made with chown.
#include "platform/trusted_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/testing/test_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An installation-like tree: root/{bin/program, lib/library}, all root's,
// 0755 and 0644, in a private folder below /tmp (root's, sticky).
class Tree {
 public:
  // The mode of every folder and file is set explicitly after creation, so the umask cannot leave
  // group or other write bits that the cases do not expect.
  Tree() {
    root_ = dir_ / "root";
    // The empty suffix comes first, so root_ exists before bin and lib are made inside it.
    for (const char* folder : {"", "/bin", "/lib"}) fs::create_directory(root_ + folder);
    testing::WriteFile(root_ + "/bin/program", "#!/bin/sh\n");
    testing::WriteFile(root_ + "/lib/library", "x");
    ::chmod(dir_.path().c_str(), 0755);
    for (const char* folder : {"", "/bin", "/lib"}) ::chmod((root_ + folder).c_str(), 0755);
    ::chmod((root_ + "/bin/program").c_str(), 0755);
    ::chmod((root_ + "/lib/library").c_str(), 0644);
  }
  const std::string& root() const { return root_; }
  // Builds a path inside the tree; the expected problems are matched by these relative names.
  std::string operator/(const std::string& rel) const { return root_ + "/" + rel; }
  // The temporary folder that holds root. The cases change it to test a folder on the way up
  // rather than inside the tree.
  const std::string& above() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
  std::string root_;
};

struct TrustCase {
  const char* name;
  // Changes the freshly built tree into the situation under test. A tree that is left unchanged is
  // expected to have no problems.
  std::function<void(const Tree&)> arrange;
  // Expected in the program's problem (empty: none), and in the tree's.
  const char* programProblem;
  const char* treeProblem;
};
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class RootOnlyTest : public ::testing::TestWithParam<TrustCase> {
 protected:
  void SetUp() override {
    // chown to another user fails without root, so the cases could not be built.
    if (::geteuid() != 0) GTEST_SKIP() << "the cases are made with chown";
  }
};

TEST_P(RootOnlyTest, NamesWhatSomeoneElseCouldChange) {
  const Tree tree;
  GetParam().arrange(tree);
  // RootOnlyProblem checks one file and the folders above it. RootOnlyTreeProblem checks the whole
  // tree from its root.
  const std::string program = platform::RootOnlyProblem(tree / "bin/program");
  const std::string all = platform::RootOnlyTreeProblem(tree.root());
  const std::string expectProgram = GetParam().programProblem;
  const std::string expectTree = GetParam().treeProblem;
  // A problem is matched as a substring, because the full text carries the temporary path, which
  // differs on each run.
  if (expectProgram.empty())
    EXPECT_EQ(program, "");
  else
    EXPECT_NE(program.find(expectProgram), std::string::npos) << program;
  if (expectTree.empty())
    EXPECT_EQ(all, "");
  else
    EXPECT_NE(all.find(expectTree), std::string::npos) << all;
}

// LibraryWritableByAll is flagged only for the tree, since lib is not on the program's path. Mode
// 0777 on the folder above is flagged, but 01777 owned by root is not. The same 01777 owned by
// user 1000 is flagged by its owner. MissingProgram fails only the single-file check.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootOnlyTest,
    ::testing::Values(
        TrustCase{"RootsAlone", [](const Tree&) {}, "", ""},
        TrustCase{"ProgramOfAUser",
                  [](const Tree& t) { (void)!::chown((t / "bin/program").c_str(), 1000, 0); },
                  "bin/program belongs to user 1000", "bin/program belongs to user 1000"},
        TrustCase{"ProgramWritableByGroup",
                  [](const Tree& t) { ::chmod((t / "bin/program").c_str(), 0775); },
                  "bin/program can be written by group", "bin/program can be written by group"},
        TrustCase{"LibraryWritableByAll",
                  [](const Tree& t) { ::chmod((t / "lib/library").c_str(), 0666); }, "",
                  "lib/library can be written by every user"},
        TrustCase{"FolderOnTheWayWritableByAll",
                  [](const Tree& t) { ::chmod(t.above().c_str(), 0777); },
                  "can be written by every user", "can be written by every user"},
        TrustCase{"StickyFolderOfRootOnTheWay",
                  [](const Tree& t) { ::chmod(t.above().c_str(), 01777); }, "", ""},
        TrustCase{"StickyFolderOfAUserOnTheWay",
                  [](const Tree& t) {
                    ::chmod(t.above().c_str(), 01777);
                    (void)!::chown(t.above().c_str(), 1000, 0);
                  },
                  "belongs to user 1000", "belongs to user 1000"},
        TrustCase{"LinkToAUsersFile",
                  [](const Tree& t) {
                    // The target sits outside the tree, so only following the link reaches it, and
                    // the problem names "theirs".
                    testing::WriteFile(t.above() + "/theirs", "x");
                    (void)!::chown((t.above() + "/theirs").c_str(), 1000, 1000);
                    // The library is removed first, because create_symlink fails when the path
                    // already exists.
                    fs::remove(t / "lib/library");
                    fs::create_symlink(t.above() + "/theirs", t / "lib/library");
                  },
                  "", "theirs belongs to user 1000"},
        TrustCase{"MissingProgram", [](const Tree& t) { fs::remove(t / "bin/program"); },
                  "cannot be found", ""}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
