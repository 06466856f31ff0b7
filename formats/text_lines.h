// A text file split into lines for the readers of the text formats.
//
// Lines end at LF; a CR before the LF is dropped (CR LF files read like LF ones);
// a last line without LF still counts. Lines are numbered from 1. Every error is a
// FormatError "FILE:LINE: what was expected".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tool/input_file.h"

namespace velmo {

class TextLines {
 public:
  // Keeps its own copy of the content.
  TextLines(std::string file, std::string_view content);
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  std::size_t size() const { return lines_.size(); }
  // Line n (1-based); a missing line is an error naming `expected`.
  std::string_view line(std::size_t n, std::string_view expected) const;
  bool has(std::size_t n) const { return n >= 1 && n <= lines_.size(); }
  const std::string& file() const { return file_; }
  [[noreturn]] void fail(std::size_t n, std::string_view what) const;

 private:
  std::string file_;
  std::string content_;
  std::vector<std::string_view> lines_;
};

std::string_view trim(std::string_view s);
// Whole-text numbers: leading/trailing blanks allowed, nothing else; finite only.
bool parse_double(std::string_view text, double& value);
bool parse_int(std::string_view text, std::int64_t& value);
// A line of a table without its comment: what comes before the first '#'.
std::string_view without_comment(std::string_view line);
// Blank- (or comma-) separated fields of a line.
std::vector<std::string_view> split_fields(std::string_view line, bool commas = false);
// Reads the whole file, at most `most_bytes` (tool/input_file.h: a regular file only,
// read with stop points); a file that cannot be read, is no regular file or is larger is
// an error "FILE: cannot read (why)" or "FILE: larger than WHAT can be (at most N)".
std::string read_file(const std::string& file, std::size_t most_bytes = kLargestTextInput,
                      const std::string& what = "a text input");

}  // namespace velmo
