// A scenario file's text with edits at the places of its values.
//
// The file is parsed once (toml++); an edit replaces the text of one value (as
// the parser located it: line and column, columns counted in code points) by new
// text, so that everything else of the file, its comments and layout, stays as
// it was. Edits never overlap; text() applies them all.
#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmo {

class ScenarioText {
 public:
  // Reads and parses the file; throws ToolError "FILE:LINE: what" when it cannot.
  explicit ScenarioText(std::string file);

  const std::string& file() const { return file_; }
  const toml::table& table() const { return table_; }

  // Replaces the text of a value that stands on one line.
  void replace_value(const toml::node& value, std::string text);
  // Replaces a whole `key = value` (both on one line) by text, e.g. a comment.
  void replace_pair(const toml::key& key, const toml::node& value, std::string text);
  // Puts text before the first line.
  void prepend(std::string text) { prefix_ = std::move(text); }
  // Inserts text at the start of line `line` (1-based) of the file.
  void insert_at_line(std::size_t line, std::string text);
  // Puts text after the last line (after a line break, where the file lacks its last one).
  void append(std::string text);

  std::string text() const;

 private:
  std::size_t offset_of(const toml::source_position& at) const;

  struct Edit {
    std::size_t begin, end;
    std::string text;
  };
  std::string file_;
  std::string source_;
  std::vector<std::size_t> line_starts_;
  toml::table table_;
  std::vector<Edit> edits_;
  std::string prefix_;
};

// Rewrites every file name of `node` (the string values of the keys record,
// amplification, file, inventory, h1 and h2, in any table or array below it), relative
// to the folder `from`, as seen from the folder `to` (moved_path, station_table.h).
void rewrite_file_paths(ScenarioText& text, const toml::node& node,
                        const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmo
