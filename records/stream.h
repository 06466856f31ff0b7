// A text file (or the console input) bound to a unit number.
//
// A stream is always positioned at the start of a line between operations. Lines
// read end at LF; a CR right before the LF is dropped; a last line without LF is
// still a line; lines may have any length. Lines written end with CR LF. An
// output stream is opened without truncation: the first line written cuts the
// file at its start, so a stream that is never written keeps the old content.
// Every write is checked; a write that fails ends the run with fatal_error naming
// the unit and the file, after cutting a regular file back to the end of its last
// complete record (end_record()), so that no partial record is left behind.
//
// File names are used with their leading and trailing blanks removed. Lines are
// numbered from 1 (line_number() is the line read last, 0 before the first) so
// that a diagnostic can point at the line that failed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace velmo {

class Stream {
 public:
  Stream(int unit, std::string name);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Opens the named file for reading; a missing file is created empty first.
  // An empty name or a file that cannot be opened ends the run (fatal_error).
  void open_input();
  // Opens the named file for writing (created when missing, not truncated).
  void open_output();
  // Binds the stream to an already open FILE* (standard input, test fixtures);
  // the stream does not close it. Lines are read one at a time, so the console
  // works interactively; lines written go to the FILE* as they are.
  void attach(std::FILE* file);
  // Reads from an in-memory text (tests, fuzz targets). Lines written to such a
  // stream are collected in output().
  void attach_text(std::string text);

  // The next line without its line end; false when no line is left.
  bool read_line(std::string& line);
  // The same without a copy: `line` stays valid until the next call on the stream.
  bool read_line_view(std::string_view& line);
  // The next read starts again at the first line.
  void rewind();
  // Appends one line and its CR LF; flushes and checks at each end_record().
  // `text` is one line: it holds no line end of its own.
  void write_line(std::string_view text);
  // Appends a block of whole lines as it is: `lines` is empty or ends with CR LF, and
  // every line in it ends with CR LF (text formatted by write_fields into an in-memory
  // stream, for instance). Written and checked as write_line's lines are. A block
  // that does not end with CR LF is refused (std::invalid_argument, nothing written).
  void write_block(std::string_view lines);
  // Flushes what has been written and checks that it reached the file.
  void end_record();

  int unit() const { return unit_; }
  const std::string& name() const { return name_; }
  std::size_t line_number() const { return line_no_; }
  // Device and inode of the open file (to tell two names of one file apart).
  bool identity(dev_t& dev, ino_t& ino) const;
  // What has been written to an in-memory stream (attach_text).
  const std::string& output() const { return out_text_; }

 private:
  int unit_;
  std::string name_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool truncate_on_write_ = false;  // open_output(): the first write cuts the file
  bool written_ = false;
  off_t committed_ = 0;  // end of the last record flushed by end_record()
  std::string text_;     // attach_text() source
  std::size_t text_pos_ = 0;
  bool in_memory_ = false;
  std::string out_text_;  // lines written to an in-memory stream
  char* buf_ = nullptr;   // getline() buffer of a file stream, reused line after line
  std::size_t buf_cap_ = 0;
  std::size_t line_no_ = 0;
  void close();
  void append(std::string_view text, std::string_view line_end);
  [[noreturn]] void open_failed(int err) const;
  [[noreturn]] void write_failed(int err) const;
};

}  // namespace velmo
