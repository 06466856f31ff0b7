// Files written whole or not at all, with the mode a new file gets.
#include "tool/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/tool/scratch.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

using namespace tool_test;

TEST(AtomicFile, ReplacesWholeWithTheModeOfANewFileAndLeavesNoTemporary) {
  Scratch dir;
  const fs::path target = dir / "out.txt";
  write(target, "old");
  // The mask belongs to the whole process, so the previous one is kept and put back right after
  // the write; later tests then create their files under it.
  const mode_t mask = ::umask(027);
  write_file_atomically(target.string(), "new text\n");
  ::umask(mask);
  EXPECT_EQ(read(target), "new text\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask is read once per process; whichever it was, the mode follows it.
  EXPECT_EQ(st.st_mode & 0777, new_file_mode());
  // The single entry is out.txt itself; a temporary left beside it would make two.
  EXPECT_EQ(tree(dir.path()).size(), 1u);
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAndNoTemporary) {
  Scratch dir;
  write(dir / "busy/inside", "x");  // a non-empty directory cannot be renamed over
  // The message must name the target as the caller gave it, not a temporary's path, with the
  // system's reason in parentheses.
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {(dir / "busy").string(), (dir / "busy").string() + ": cannot write (Is a directory)"},
      {(dir / "busy/inside/x").string(),
       (dir / "busy/inside/x").string() + ": cannot write (Not a directory)"},
      {(dir / "none/x").string(),
       (dir / "none/x").string() + ": cannot write (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      write_file_atomically(c.target, "new");
      ADD_FAILURE() << "no error";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kExitFailed);
    }
    // Checked after every case, because the cases share one directory: "busy" keeps its content
    // and the missing parent "none" is not created.
    EXPECT_EQ(tree(dir.path()), (std::map<std::string, std::string>{
                                    {"busy", "<dir>"}, {"busy/inside", "x"}}));
  }
}

TEST(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt) {
  Scratch dir;
  write(dir / "theirs", "old");
  ASSERT_EQ(::symlink((dir / "theirs").c_str(), (dir / "link").c_str()), 0);
  write_file_atomically((dir / "link").string(), "x");
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(read(dir / "link"), "x");
  // Writing through the link would have put "x" here and left the link in place.
  EXPECT_EQ(read(dir / "theirs"), "old");
}

}  // namespace
}  // namespace velmo
