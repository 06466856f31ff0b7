/*
 * Checks Stream on real files, on text in memory and on a pipe: opening, reading, rewinding,
 * writing and the diagnostics of failures. Each test gets its own temporary directory, and put and
 * get move raw bytes without going through Stream, so line ends can be compared exactly. Output is
 * looked at after end_record, the point by which the lines must have reached the file. Failures to
 * open, write or convert arrive as RunStop through stop_of, while a malformed block throws
 * std::invalid_argument.
 */
#include "records/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/stop.h"
#include "records/fields.h"
#include "tests/support/stop_of.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velmo_stream_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  void put(const char* name, const std::string& content) const {
    // The temporary ofstream closes at the end of the statement, so the content is in the file
    // when put returns.
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string get(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

std::vector<std::string> all_lines(Stream& s) {
  std::vector<std::string> out;
  std::string line;
  while (s.read_line(line)) out.push_back(line);
  return out;
}

// Line ends, a last line without LF, and lines of any length, from a file and
// from memory alike.
TEST_F(StreamTest, LineEnds) {
  const std::string longline(100000, 'x');
  // CR is dropped only directly before LF: "c\rd" keeps its own. The long line would overrun a
  // reader with a fixed line buffer, and "last" counts as a line without an LF.
  const std::string text = "a\r\nb\n\r\nc\rd\n" + longline + "\nlast";
  const std::vector<std::string> expected = {"a", "b", "", "c\rd", longline, "last"};
  put("f.txt", text);
  Stream file(1, path("f.txt"));
  file.open_input();
  EXPECT_EQ(all_lines(file), expected);
  // The read that found the end did not count as a line.
  EXPECT_EQ(file.line_number(), 6u);
  Stream mem(1, "mem");
  mem.attach_text(text);
  EXPECT_EQ(all_lines(mem), expected);
  Stream trailing(1, "mem");
  trailing.attach_text("a\n");  // a final LF does not make an extra empty line
  EXPECT_EQ(all_lines(trailing), std::vector<std::string>{"a"});
}

TEST_F(StreamTest, RewindStartsAgainAtLineOne) {
  put("p.dat", "one\ntwo\n");
  Stream file(101, path("p.dat"));
  file.open_input();
  Stream mem(101, "p.dat");
  mem.attach_text("one\ntwo\n");
  for (Stream* s : {&file, &mem}) {
    std::string line;
    ASSERT_TRUE(s->read_line(line));
    ASSERT_TRUE(s->read_line(line));
    ASSERT_FALSE(s->read_line(line));  // at the end first, as a site's pass ends
    s->rewind();
    // The count goes back to zero with the position, so that later diagnostics give line numbers
    // from the start of the text.
    EXPECT_EQ(s->line_number(), 0u);
    ASSERT_TRUE(s->read_line(line));
    EXPECT_EQ(line, "one");
    EXPECT_EQ(s->line_number(), 1u);
  }
}

TEST_F(StreamTest, MissingInputIsCreatedEmpty) {
  Stream s(4, "  " + path("fort.4") + "   ");  // blanks around the name are dropped
  EXPECT_EQ(s.name(), path("fort.4"));
  s.open_input();
  EXPECT_TRUE(fs::exists(path("fort.4")));
  EXPECT_EQ(fs::file_size(path("fort.4")), 0u);
  std::string line;
  // A file just created acts like an empty one: the first read reports the end and does not stop
  // the run.
  EXPECT_FALSE(s.read_line(line));
}

TEST_F(StreamTest, InputThatCannotBeOpenedStopsTheRun) {
  Stream blank(101, std::string(80, ' '));
  RunStop stop = test_support::stop_of([&] { blank.open_input(); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message, "cannot open unit 101: the file name is empty");
  EXPECT_TRUE(fs::is_empty(dir_));

  fs::create_directory(path("sub"));
  Stream dir(3, path("sub"));
  stop = test_support::stop_of([&] { dir.open_input(); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message, "cannot open unit 3, file \"" + path("sub") + "\": Is a directory");

  // Opening creates a missing file but not a missing directory.
  Stream nodir(2, path("nodir/fort.2"));
  stop = test_support::stop_of([&] { nodir.open_input(); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message,
            "cannot open unit 2, file \"" + path("nodir/fort.2") + "\": No such file or directory");
}

TEST_F(StreamTest, OutputNeverWrittenKeepsItsContent) {
  put("out.dat", "old 1\r\nold 2\r\n");
  {
    // The inner block closes the stream before the check. Opening for output must not cut the
    // file; that waits for the first write.
    Stream s(102, path("out.dat"));
    s.open_output();
  }
  EXPECT_EQ(get("out.dat"), "old 1\r\nold 2\r\n");
}

TEST_F(StreamTest, FirstWriteReplacesTheOldContent) {
  // The old content is longer than the new, so anything left of it would show at the end.
  put("out.dat", std::string(1000, 'z') + "\n");
  Stream s(102, path("out.dat"));
  s.open_output();
  s.write_line("  1/  3");
  s.write_line("");
  s.end_record();
  EXPECT_EQ(get("out.dat"), "  1/  3\r\n\r\n");  // checked before the stream closes
  // The old content is cut only once: a write after end_record adds to what this stream wrote
  // before.
  s.write_line("next");
  s.end_record();
  EXPECT_EQ(get("out.dat"), "  1/  3\r\n\r\nnext\r\n");
}

// A block goes out as it is and cuts the old content as a first line does; a block
// that does not end with CR LF is refused before anything is written.
TEST_F(StreamTest, BlockOfLinesIsWrittenAsItIs) {
  const std::string old = "old content, longer than what replaces it\r\n";
  put("out.dat", old);
  Stream s(102, path("out.dat"));
  s.open_output();
  // The bad blocks lack an ending, end with LF but no CR, and hold one character, too short for
  // the pair.
  for (const char* bad : {"a\r\nb", "a\r\nb\n", "\r"}) {
    EXPECT_THROW(s.write_block(bad), std::invalid_argument) << bad;
  }
  // A refused block does not count as the first write, so the old content is still there after
  // end_record.
  s.end_record();
  EXPECT_EQ(get("out.dat"), old);
  s.write_block("a\r\n\r\nb\r\n");
  // An empty block is accepted and adds nothing, whereas an empty write_line adds a line holding
  // only CR LF.
  s.write_block("");
  s.write_line("c");
  s.end_record();
  EXPECT_EQ(get("out.dat"), "a\r\n\r\nb\r\nc\r\n");
}

TEST_F(StreamTest, MissingOutputIsCreated) {
  Stream s(102, path("new.dat"));
  s.open_output();
  EXPECT_TRUE(fs::exists(path("new.dat")));
  EXPECT_EQ(fs::file_size(path("new.dat")), 0u);
}

TEST_F(StreamTest, OutputThatCannotBeOpenedStopsTheRun) {
  Stream blank(102, "   ");
  RunStop stop = test_support::stop_of([&] { blank.open_output(); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message, "cannot open unit 102: the file name is empty");
  EXPECT_TRUE(fs::is_empty(dir_));
  Stream dir(102, dir_.string());
  stop = test_support::stop_of([&] { dir.open_output(); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message, "cannot open unit 102, file \"" + dir_.string() + "\": Is a directory");
}

TEST_F(StreamTest, WriteFailureStopsAtTheRecord) {
  // Each write to this Linux device fails with "No space left on device"; systems without it skip
  // the test.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Stream s(102, "/dev/full");
  s.open_output();
  // This call stands outside stop_of because it must not stop: the line is still held back, and
  // the failure appears when end_record pushes it out.
  s.write_line("a line that cannot reach the device");
  const RunStop stop = test_support::stop_of([&] { s.end_record(); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message, "cannot write unit 102, file \"/dev/full\": No space left on device");
}

TEST_F(StreamTest, IdentityTellsOneFileFromAnother) {
  put("a", "");
  put("b", "");
  fs::create_symlink(path("a"), path("link"));
  Stream a(101, path("a")), b(1, path("b")), link(102, path("link"));
  a.open_input();
  b.open_input();
  link.open_output();
  dev_t da = 0, db = 0, dl = 0;
  ino_t ia = 0, ib = 0, il = 0;
  ASSERT_TRUE(a.identity(da, ia));
  ASSERT_TRUE(b.identity(db, ib));
  ASSERT_TRUE(link.identity(dl, il));
  // Inode numbers are unique only within one device, so both numbers must agree. The link has a
  // name of its own but leads to the file a has open.
  EXPECT_TRUE(da == dl && ia == il);
  EXPECT_FALSE(da == db && ia == ib);
  Stream mem(5, "mem");
  mem.attach_text("x");
  // Text in memory has no file behind it, so there is no identity to report.
  EXPECT_FALSE(mem.identity(da, ia));
}

// Standard input is read a line at a time: a line can be read before the
// next one has been typed.
TEST_F(StreamTest, AttachedInputIsReadLineByLine) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* in = ::fdopen(fds[0], "r");
  ASSERT_NE(in, nullptr);
  Stream s(5, "standard input");
  s.attach(in);
  ASSERT_EQ(::write(fds[1], "param.dat\n", 10), 10);
  std::string line;
  // The write end is still open here, so a reader that waited for a full buffer or for the end of
  // input would block forever.
  ASSERT_TRUE(s.read_line(line));
  EXPECT_EQ(line, "param.dat");
  // No LF follows these 7 bytes; closing the write end is what completes the line.
  ASSERT_EQ(::write(fds[1], "out.dat", 7), 7);
  ::close(fds[1]);
  ASSERT_TRUE(s.read_line(line));
  EXPECT_EQ(line, "out.dat");
  EXPECT_FALSE(s.read_line(line));
  std::fclose(in);
}

TEST_F(StreamTest, DiagnosticsNameTheFileStream) {
  put("fort.3", "    2\n 120.500  abc\n");
  Stream s(3, path("fort.3"));
  s.open_input();
  std::int32_t n = 0;
  ASSERT_EQ(read_fields(s, Layout("(16I5)"), {item(n)}), ReadOutcome::Success);
  // Two values are asked for, so the second field, "  abc", is converted too. It would span
  // columns 9-16, but the line has 13 characters and the diagnostic stops at 13.
  double v[2] = {};
  const RunStop stop =
      test_support::stop_of([&] { read_fields(s, Layout("(10F8.3)"), {item(std::span(v))}); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_EQ(stop.message, "input conversion error: unit 3, file \"" + path("fort.3") +
                              "\", line 2, columns 9-13, field \"abc\"");
}

}  // namespace
}  // namespace velmo
