// Marked outputs: written whole, replacing only what the same command wrote,
// anything else of the user's refused and left as it was.
#include "tool/marked_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/tool/scratch.h"
#include "tool/atomic_file.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

using namespace tool_test;

// Writes small outputs through MarkedDirectory and checks what is on disk after a commit, a
// refusal or a failure. write_output goes through the whole sequence of constructor, writes and
// commit; refusal repeats it over a prepared place and hands back the error's text. Only commit
// puts the new files in place, so an object destroyed before it must leave the earlier output
// alone. Where nothing may change, the tests compare tree() of the scratch directory before and
// after.
void write_output(const fs::path& target, const std::string& text) {
  MarkedDirectory d(target, ".velmo-test", "velmo test output", "velmo test");
  d.write("a.txt", text);
  d.write("sub/b.txt", "b");
  d.commit({"input: x"});
}

// Lower case without leading zeros, as in the marker: 255 gives "ff". The cast is there because
// %llx needs an unsigned long long, which std::uint64_t need not be.
std::string hex(std::uint64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
  return b;
}

// Returns "" when the write was accepted, so a comparison with an expected message then fails.
std::string refusal(const fs::path& target) {
  try {
    write_output(target, "second");
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), kExitRefused);
    return e.what();
  }
  return "";
}

TEST(MarkedDirectory, WritesWithItsMarkerAndTheModeOfMkdirAndReplacesItsOwn) {
  Scratch dir;
  const fs::path out = dir / "out";
  write_output(out, "first");
  // After the title and the line given to commit comes one line per file: size, hash, relative
  // name. The hash of "b" is spelled out, so a change in fnv1a itself shows; the computed one
  // would change along with it.
  EXPECT_EQ(read(out / ".velmo-test"), "velmo test output\ninput: x\nfile 5 " + hex(fnv1a("first")) +
                                           " a.txt\nfile 1 af63df4c8601f1a5 sub/b.txt\n");
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // st_mode also carries the file type; the mask keeps the permission bits.
  EXPECT_EQ(st.st_mode & 0777, new_directory_mode());
  write_output(out, "second");
  EXPECT_EQ(read(out / "a.txt"), "second");
  // Nothing beside the output but the output itself: no temporary, no lock file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(MarkedDirectory, RefusesAnythingButItsOwnUnchangedFilesNamingTheFirstForeignOne) {
  const struct {
    const char* name;
    void (*change)(const fs::path& out);
    std::string why;  // after "OUT: "
  } cases[] = {
      {"a file of the user's", [](const fs::path& o) { write(o / "mine.txt", "keep"); },
       "holds mine.txt, which velmo test did not write; nothing written"},
      {"a folder of the user's", [](const fs::path& o) { fs::create_directory(o / "plots"); },
       "holds plots, which velmo test did not write; nothing written"},
      {"an edited file", [](const fs::path& o) { write(o / "sub/b.txt", "edited"); },
       "holds sub/b.txt, changed since velmo test wrote it; nothing written"},
      {"another command's output",
       [](const fs::path& o) { fs::rename(o / ".velmo-test", o / ".velmo-other"); },
       "exists and is not an output of velmo test (no .velmo-test in it); nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const fs::path out = dir / "out";
    write_output(out, "first");
    c.change(out);
    // Taken after the change, so the user's own file or edit is part of what must survive.
    const auto before = tree(dir.path());
    EXPECT_EQ(refusal(out), out.string() + ": " + c.why);
    EXPECT_EQ(tree(dir.path()), before);
  }
}

TEST(MarkedDirectory, AFileOrALinkInThePlaceIsRefusedAndAnEmptyDirectoryTaken) {
  Scratch dir;
  write(dir / "file", "keep");
  fs::create_directory(dir / "empty");
  // The link leads to an empty directory, which would be taken by itself, so the refusal below is
  // for the link. It has to be tried before that directory is filled.
  fs::create_directory_symlink(dir / "empty", dir / "link");
  EXPECT_EQ(refusal(dir / "file"), (dir / "file").string() +
                                       ": exists and is not a directory; nothing written");
  EXPECT_EQ(refusal(dir / "link"),
            (dir / "link").string() + ": is a symbolic link; nothing written");
  write_output(dir / "empty", "x");
  EXPECT_EQ(read(dir / "empty/a.txt"), "x");
  EXPECT_THROW(output_target(".."), ToolError);
  // fs::path("a/out/") has an empty filename(); without the slash the last part is the output's
  // own name.
  EXPECT_EQ(output_target("a/out/"), fs::path("a/out"));
}

TEST(MarkedDirectory, AnUncommittedOrFailedOutputLeavesTheEarlierOneAndNoTemporary) {
  Scratch dir;
  const fs::path out = dir / "out";
  write_output(out, "first");
  const auto before = tree(dir.path());
  {
    // d is destroyed at the end of this block with commit never called.
    MarkedDirectory d(out, ".velmo-test", "velmo test output", "velmo test");
    d.write("a.txt", "half");
    // A plain file named sub in the working directory leaves no way to make the folder for
    // sub/b.txt.
    write(d.path() / "sub", "a file where a folder must go");
    EXPECT_THROW(d.write("sub/b.txt", "b"), ToolError);  // a failing write
  }
  EXPECT_EQ(tree(dir.path()), before);
}

TEST(MarkedDirectory, ASecondWriterOfOneOutputRefusesAtOnce) {
  Scratch dir;
  const fs::path out = dir / "out";
  // The output is held from construction on, before anything is written.
  MarkedDirectory first(out, ".velmo-test", "velmo test output", "velmo test");
  try {
    write_output(out, "second");
    ADD_FAILURE() << "two writers";
  } catch (const ToolError& e) {
    EXPECT_NE(std::string(e.what()).find(": being written by another velmo (pid "),
              std::string::npos);
  }
  // The refused second writer must not have disturbed the first, which can still write and commit.
  first.write("a.txt", "first");
  first.commit();
  EXPECT_EQ(read(out / "a.txt"), "first");
}

}  // namespace
}  // namespace velmo
