// A group of files into one directory, whole or not at all.
#include "tool/file_group.h"

#include <gtest/gtest.h>

#include "tests/tool/scratch.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

using namespace tool_test;

TEST(FileGroup, ANewDirectoryComesWholeAndNothingElseIsLeft) {
  Scratch dir;
  write_file_group((dir / "out").string(), {{"a.txt", "A"}, {"b.txt", "B"}});
  EXPECT_EQ(tree(dir.path()), (std::map<std::string, std::string>{
                                  {"out", "<dir>"}, {"out/a.txt", "A"}, {"out/b.txt", "B"}}));
}

TEST(FileGroup, AnExistingDirectoryKeepsItsOtherFiles) {
  Scratch dir;
  write(dir / "out/a.txt", "old A");
  write(dir / "out/mine.txt", "the user's");
  write_file_group((dir / "out").string(), {{"a.txt", "A"}, {"b.txt", "B"}});
  EXPECT_EQ(tree(dir.path()),
            (std::map<std::string, std::string>{{"out", "<dir>"},
                                                {"out/a.txt", "A"},
                                                {"out/b.txt", "B"},
                                                {"out/mine.txt", "the user's"}}));
}

// The last file cannot go into place (a directory has its name): nothing changes.
// (A failure of each rename in turn, with the earlier files put back, is tried by the
// fault-injection sweep's export over an earlier, different export.)
TEST(FileGroup, ADirectoryInAFilesPlaceChangesNothing) {
  Scratch dir;
  write(dir / "out/a.txt", "old A");
  write(dir / "out/c.txt/inside", "x");
  const auto before = tree(dir.path());
  try {
    write_file_group((dir / "out").string(), {{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}});
    FAIL() << "no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), kExitFailed);
    EXPECT_NE(std::string(e.what()).find("c.txt: cannot "), std::string::npos) << e.what();
  }
  EXPECT_EQ(tree(dir.path()), before);
}

TEST(FileGroup, AFailureInANewDirectoryLeavesNoDirectory) {
  Scratch dir;
  try {
    write_file_group((dir / "out").string(), {{"a.txt", "A"}, {"sub/b.txt", "B"}});
    FAIL() << "no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), kExitFailed);
  }
  EXPECT_TRUE(tree(dir.path()).empty());
}

}  // namespace
}  // namespace velmo
