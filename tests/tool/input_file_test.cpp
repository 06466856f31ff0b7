// The one reader of a user's input file: regular files only, opened without blocking,
// within a stated bound, with a stop point a block.
#include "tool/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/tool/scratch.h"
#include "tool/interruption.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

struct Refusal {
  std::string what;  // for the trace
  std::string path;
  std::string message;  // after "PATH: "
  int status;
};

// Whatever is no regular file is refused before a byte is read, and at once: a FIFO with
// no writer does not hold open() (the test would hang), a device never ends.
TEST(InputFile, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
  tool_test::Scratch dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  const Refusal cases[] = {
      {"FIFO", (dir / "fifo").string(), "cannot read (not a regular file (a FIFO))", 1},
      {"zero", "/dev/zero", "cannot read (not a regular file (a character device))", 1},
      {"urandom", "/dev/urandom", "cannot read (not a regular file (a character device))", 1},
      {"directory", (dir / "folder").string(), "cannot read (Is a directory)", 1},
      {"missing", (dir / "none").string(), "cannot read (No such file or directory)", 1},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(input_file_problem(c.path), c.message.substr(13, c.message.size() - 14));
    try {
      read_input_file(c.path, kLargestTextInput, "a scenario file");
      ADD_FAILURE() << "read";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.what(), c.path + ": " + c.message);
      EXPECT_EQ(e.status(), c.status);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

// A file larger than its bound is refused from its size, unread: a sparse file of 4 GiB
// takes no time and no memory.
TEST(InputFile, AFileBeyondItsBoundIsRefusedUnreadAndAPrefixIsCut) {
  tool_test::Scratch dir;
  const fs::path big = dir / "big.knet";
  tool_test::write(big, "");
  fs::resize_file(big, std::size_t{4} << 30);
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  try {
    read_input_file(big.string(), std::size_t{16} << 20, "a record file");
    ADD_FAILURE() << "read";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.what(), big.string() + ": larger than a record file can be (at most 16 MiB)");
    EXPECT_EQ(e.status(), kExitRefused);
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB taken";

  tool_test::write(dir / "text", "abcdef");
  EXPECT_EQ(read_input_file((dir / "text").string(), 6, "x"), "abcdef");
  EXPECT_THROW(read_input_file((dir / "text").string(), 5, "x"), ToolError);
  bool cut = false;
  EXPECT_EQ(read_input_prefix((dir / "text").string(), 4, cut), "abcd");
  EXPECT_TRUE(cut);
  EXPECT_EQ(read_input_prefix((dir / "text").string(), 6, cut), "abcdef");
  EXPECT_FALSE(cut);
  // No bound but the file's own.
  EXPECT_EQ(read_input_file((dir / "text").string(), SIZE_MAX, "x"), "abcdef");
}

// A long read has a stop point a block: SIGTERM ends it with its status.
TEST(InputFile, ASignalStopsALongRead) {
  tool_test::Scratch dir;
  tool_test::write(dir / "long", std::string(std::size_t{3} << 20, 'x'));
  const Interruption scope;
  ::raise(SIGTERM);
  try {
    read_input_file((dir / "long").string(), kLargestTextInput, "x");
    ADD_FAILURE() << "read to the end";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), 128 + SIGTERM);
  }
  clear_interruption();
}

}  // namespace
}  // namespace velmo
