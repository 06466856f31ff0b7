/*
 * Reads a TOML file once, keeps its bytes, and turns the positions toml++ reports into byte
 * offsets, so that edits can be queued against the untouched source. The edit calls only add to
 * edits_; source_ and table_ do not change after construction, so offsets stay valid in whatever
 * order edits are made. text() sorts the queue and splices it into the source in one pass.
 * rewrite_file_paths walks the parsed tree and queues a replacement for each path that moves.
 * Nodes handed in must come from this object's own table().
 */
#include "batch/scenario_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "batch/station_table.h"
#include "tool/toml_text.h"
#include "tool/tool_error.h"

namespace velmo {

ScenarioText::ScenarioText(std::string file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) throw ToolError(file_ + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  source_ = s.str();
  line_starts_.push_back(0);
  for (std::size_t i = 0; i < source_.size(); ++i)
    if (source_[i] == '\n') line_starts_.push_back(i + 1);
  try {
    table_ = toml::parse(source_, file_);
  } catch (const toml::parse_error& e) {
    throw ToolError(file_ + ":" + std::to_string(e.source().begin.line) + ": " +
                     std::string(e.description()));
  }
}

// Line and column are 1-based. In "é=1" the value at column 3 is byte 3, since é takes two bytes.
std::size_t ScenarioText::offset_of(const toml::source_position& at) const {
  if (at.line < 1 || at.line > line_starts_.size()) throw ToolError(file_ + ": no such line");
  std::size_t i = line_starts_[at.line - 1];
  // Columns count code points: skip the continuation bytes of UTF-8.
  for (toml::source_index col = 1; col < at.column && i < source_.size(); ++col) {
    ++i;
    while (i < source_.size() && (static_cast<unsigned char>(source_[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

void ScenarioText::replace_value(const toml::node& value, std::string text) {
  const toml::source_region& r = value.source();
  if (r.begin.line != r.end.line)
    throw ToolError(file_ + ":" + std::to_string(r.begin.line) + ": value spans several lines");
  const std::size_t begin = offset_of(r.begin);
  std::size_t end = offset_of(r.end);
  // A comment after the value keeps its column where the blanks before it allow.
  std::size_t blanks = 0;
  while (end + blanks < source_.size() && source_[end + blanks] == ' ') ++blanks;
  if (blanks > 0 && end + blanks < source_.size() && source_[end + blanks] == '#') {
    // With "2.5", three blanks and a comment, the width is 6, so "2.75" gets two blanks. A new
    // text of six bytes or more still gets one, and the comment moves right.
    const long width = static_cast<long>(end - begin) + static_cast<long>(blanks);
    const long pad = std::max(1L, width - static_cast<long>(text.size()));
    text.append(static_cast<std::size_t>(pad), ' ');
    end += blanks;
  }
  edits_.push_back({begin, end, std::move(text)});
}

void ScenarioText::replace_pair(const toml::key& key, const toml::node& value, std::string text) {
  const toml::source_region& r = value.source();
  if (key.source().begin.line != r.end.line)
    throw ToolError(file_ + ":" + std::to_string(r.begin.line) + ": value spans several lines");
  edits_.push_back({offset_of(key.source().begin), offset_of(r.end), std::move(text)});
}

void ScenarioText::insert_at_line(std::size_t line, std::string text) {
  if (line < 1 || line > line_starts_.size()) throw ToolError(file_ + ": no such line");
  const std::size_t at = line_starts_[line - 1];
  edits_.push_back({at, at, std::move(text)});
}

void ScenarioText::append(std::string text) {
  // The break is added to the inserted text, since source_ itself must stay as parsed.
  if (!source_.empty() && source_.back() != '\n') text.insert(0, "\n");
  edits_.push_back({source_.size(), source_.size(), std::move(text)});
}

std::string ScenarioText::text() const {
  std::vector<Edit> edits = edits_;
  // An insertion (an empty range) goes before an edit that starts where it does.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
  });
  std::string out = prefix_;
  std::size_t at = 0;
  for (const Edit& e : edits) {
    // Ranges that touch are accepted; only an edit starting before the end of the previous one is
    // refused.
    if (e.begin < at) throw ToolError(file_ + ": overlapping edits");
    out.append(source_, at, e.begin - at);
    out += e.text;
    at = e.end;
  }
  out.append(source_, at, std::string::npos);
  return out;
}

namespace {

bool names_a_file(std::string_view key) {
  for (std::string_view k : {"record", "amplification", "file", "inventory", "h1", "h2", "profile"})
    if (key == k) return true;
  return false;
}

}  // namespace

void rewrite_file_paths(ScenarioText& text, const toml::node& node,
                        const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const toml::table* t = node.as_table()) {
    for (auto&& [key, value] : *t) {
      // A number under one of these keys goes to the other branch, where the recursion finds
      // neither table nor array and ends.
      if (const auto* s = value.as_string(); s && names_a_file(key.str())) {
        const std::string moved = moved_path(s->get(), from, to);
        // An unchanged name queues no edit, so it keeps its own quoting.
        if (moved != s->get()) text.replace_value(value, toml_string(moved));
      } else {
        rewrite_file_paths(text, value, from, to);
      }
    }
  } else if (const toml::array* a = node.as_array()) {
    for (const toml::node& v : *a) rewrite_file_paths(text, v, from, to);
  }
}

}  // namespace velmo
