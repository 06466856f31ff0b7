// Damaged inputs, run by run: the built velmo on a small two-site scenario whose
// files are cut short, hold fields that are not numbers, mix line ends, lack the
// last line feed, carry extra lines, NUL bytes or non-ASCII text, announce huge
// counts, are directories, or whose output cannot be written. Every run is
// bounded in time and checked for its whole console text, its exit status, its
// one diagnostic line, the output file (exactly the records of the sites before
// the failure, each byte for byte as a clean run writes it) and the untouched
// input files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/stop.h"
#include "tests/support/scenario_files.h"
#include "tests/support/velmo_runner.h"

namespace velmo {
namespace {

using test_support::run_velmo_binary;
using test_support::RunResult;
using test_support::ScratchDir;
namespace fs = std::filesystem;

constexpr double kTimeLimit = 60.0;  // seconds for one run; a clean one takes well under 1 s
// The scenario texts spell out two sites by hand: the count and two site lines in fort.3, two
// lines in fort.4. The variants also treat record 2 as the last one. A new value here needs those
// texts and the expected record counts changed along with it.
constexpr int kSites = 2;
// Has to stay a multiple of 5: kF2Lines divides by 5 without rounding up, so with 201 samples the
// partial last line would not be counted and each line number taken from w2 would be one too
// small.
constexpr int kSamples = 200;                   // NDATA of the fort.2 records
// One header line, one title line and the values five to a line. 16385 is 5 * 3277, so the
// division is exact and a record has 3279 lines.
constexpr int kF1Lines = 2 + 16385 / 5;         // lines of one fort.1 record
// Eight lines stand before the samples: header, title, two lines of integers and four of reals.
// With 200 samples that makes 8 + 40 = 48 lines.
constexpr int kF2Lines = 8 + kSamples / 5;      // lines of one fort.2 record
// Rounds up, because 32768 is not a multiple of 5: 6553 full lines and one line of three samples
// give 6554, so a record has 6562 lines. split_records relies on this count to find the record
// borders.
constexpr int kOutLines = 8 + (32768 + 4) / 5;  // lines of one output record
constexpr const char* kPar = "x.par";
constexpr const char* kOut = "out.dat";

// ------------------------------------------------------------- the scenario

std::string amplification_record(int site) {
  std::vector<double> v(16385);
  for (int k = 0; k < 16385; ++k) {
    // A smooth peak of height 1.5 centred at 3 for site 1 and at 6 for site 2, falling towards 1
    // away from it. The two sites get different curves, so a run that used the wrong site's record
    // would give other output.
    const double x = (k * 0.0030517578 - 3.0 * site) / 1.5;
    v[k] = 1.0 + 0.5 / (1.0 + x * x);
  }
  return test_support::spectrum_record(test_support::spectrum_header(site, 0.003052, 16385),
                                       "AMPLIFICATION SITE 0" + std::to_string(site), v);
}

// A fort.2 record of n samples at 0.01 s, its header integer IHD2 the site.
std::string observed_record(int site, int n) {
  const int ihead[20] = {site, 2026, 12, 20, 0, 0, 0, n, 100};
  std::vector<double> rhead(20, 0.0);
  rhead[0] = 135.0 + 0.05 * site;
  rhead[1] = 35.0 + 0.04 * site;
  rhead[3] = 0.01;
  std::vector<double> wave(static_cast<std::size_t>(n));
  // A sawtooth-like pattern from -11 to 11 in steps of 1/8, shifted by site. Multiples of 0.125
  // are exact both in binary and in a few decimals, so writing them as text loses nothing. For
  // site 1 and k = 1: (37 + 11) % 23 = 2, and (2 - 11) * 0.125 = -1.125.
  for (int k = 0; k < n; ++k) wave[k] = ((k * 37 + site * 11) % 23 - 11) * 0.125;
  return test_support::waveform_record(test_support::waveform_header(0, site, n, 1, 0.01),
                                       "OBSERVED SITE 0" + std::to_string(site) + "  seed record",
                                       ihead, rhead, wave);
}

struct Scenario {
  std::map<std::string, std::string> files;  // the inputs, by name
  // One line per prompt, in the order the program asks: the parameter file first, then the output
  // file.
  std::string answers = std::string(kPar) + "\n" + kOut + "\n";
};

// Builds the undamaged inputs afresh on each call, so a variant can alter its copy freely. The
// texts are in fixed columns, and the variants overwrite them by line and column number: moving a
// field or adding a line here means going through the positions in variants().
Scenario clean_scenario() {
  Scenario s;
  s.files[kPar] =
      "   2.700   3.500 100.000   0.700\n"
      " 135.040  35.010  10.000   2.000   2.000   1.000   1.000  40.000  80.000\n"
      " 1.0E+24   2.800   0.500   0.000\n"
      "    1    1    1\n";
  s.files["fort.3"] = "    2\n 135.050  35.020   0.000\n 135.100  35.060   0.000\n";
  s.files["fort.4"] = "   1.000   0.000   0.000   0.000\n   0.800   0.000   0.000   0.000\n";
  for (int site = 1; site <= kSites; ++site) {
    s.files["fort.1"] += amplification_record(site);
    s.files["fort.2"] += observed_record(site, kSamples);
  }
  return s;
}

// ------------------------------------------------------------- damage

// Offset of the start of line `line` (1-based); the text's size past its end.
std::size_t line_start(const std::string& text, int line) {
  std::size_t pos = 0;
  for (int l = 1; l < line && pos < text.size(); ++l) {
    const std::size_t lf = text.find('\n', pos);
    pos = lf == std::string::npos ? text.size() : lf + 1;
  }
  return pos;
}

// Keeps the lines before `line` and the first column_offset characters of it. Offset 0 leaves the
// text ending in the previous line's feed, a cut between lines. The offset must lie inside the
// text, because resize would otherwise lengthen it with NUL bytes.
std::function<void(std::string&)> cut_in_line(int line, std::size_t column_offset) {
  return [=](std::string& t) { t.resize(line_start(t, line) + column_offset); };
}

// Overwrites the columns from `column` (1-based) of line `line` with `text`.
std::function<void(std::string&)> put(int line, std::size_t column, std::string text) {
  // Replaces as many characters as it puts in, so later columns and lines keep their places. The
  // text must fit in the rest of the line: a longer one would overwrite the line feed and join two
  // lines.
  return [=](std::string& t) { t.replace(line_start(t, line) + column - 1, text.size(), text); };
}

// Inserts `text` before the line end of line `line`.
std::function<void(std::string&)> append_to_line(int line, std::string text) {
  // The line must end in a line feed. Without one, find gives npos and insert throws
  // std::out_of_range.
  return [=](std::string& t) { t.insert(t.find('\n', line_start(t, line)), text); };
}

// Every other line ends in CR LF.
void mixed_crlf(std::string& t) {
  std::string out;
  int line = 0;
  for (const char c : t) {
    // The counter moves on at line feeds alone, since && skips the increment for other characters.
    // The first line, the third and so on get the CR.
    if (c == '\n' && line++ % 2 == 0) out += '\r';
    out += c;
  }
  t = out;
}

void drop_final_lf(std::string& t) {
  if (!t.empty() && t.back() == '\n') t.pop_back();
}

// ------------------------------------------------------------- the matrix

struct Variant {
  // The defaults describe a run that the damage does not disturb: both progress lines, both
  // prompts, no message and two records. A variant names just what differs. Designated
  // initializers must follow the order of declaration, so moving a field here breaks the variants
  // that set it together with its neighbours.
  std::string name{};
  std::string file{};                          // the input damaged, in Scenario::files
  std::function<void(std::string&)> damage{};  // applied to that input (or the answers)
  // A site's line appears before its inputs are read, so a failure at site 1 still shows one line,
  // a failure at site 2 shows two, and one before the first site shows none.
  int progress = kSites;                       // progress lines shown
  // A checked stop prints this on the console after one blank and ends with status 0, while
  // `diagnostic` goes to the error output with kFatalStatus. The test tells a checked stop from a
  // normal end by the console text.
  std::string message{};                       // text of a checked stop, or ""
  std::string diagnostic{};                    // diagnostic of a fatal error, or ""
  // 0 and -1 are different expectations: with 0 the output file must exist and be empty, with -1
  // no output file is added to the files expected in the folder.
  int records = kSites;                        // records in the output; -1 for none in work/
  int prompts = 2;
  std::string out_name = kOut;
  std::function<void(const ScratchDir&)> setup{};        // directories and such
  std::function<void(int, std::string&)> edit_record{};  // the expected record k (1-based)
  bool limit_file_size = false;  // run under a file size limit that the second record goes past
};

const std::string kAnswers = "answers";  // Variant::file for the console input

// The columns are those of the whole field, while the field text is given without its leading
// blanks: "   3.5x0" put at column 9 is reported as columns 9-16, field "3.5x0". A field cut by
// the end of its line is reported up to that end, and a NUL appears as \x00.
std::string conversion(int unit, const std::string& file, int line, int first, int last,
                       const std::string& field) {
  return "input conversion error: unit " + std::to_string(unit) + ", file \"" + file + "\", line " +
         std::to_string(line) + ", columns " + std::to_string(first) + "-" + std::to_string(last) +
         ", field \"" + field + "\"";
}

// after_line is the number of the last line read, counting a line that was cut short. With 0, for
// an input that gave no line at all, that part is left out.
std::string end_of_file(int unit, const std::string& file, int after_line = 0) {
  std::string d =
      "end of file during read: unit " + std::to_string(unit) + ", file \"" + file + "\"";
  return after_line > 0 ? d + ", after line " + std::to_string(after_line) : d;
}

// The record of a site without areas: every sample 0.0.
void zero_samples(int, std::string& rec) {
  std::string zeros;
  // Lays the samples out as the output does: 15 columns each, five to a line, CR LF ends. The
  // second condition closes the last line, which holds three samples because 32768 % 5 is 3.
  for (int k = 1; k <= 32768; ++k) {
    zeros += "     0.00000000";
    if (k % 5 == 0 || k == 32768) zeros += "\r\n";
  }
  rec.replace(line_start(rec, 9), std::string::npos, zeros);
}

void make_directory_of(const ScratchDir& d, const std::string& name) {
  // The scenario's input has already been written under this name, so the file must go before a
  // directory can take its place.
  fs::remove(d.path(name));
  d.mkdir(name);
}

// The same damage for every input file: line ends, and lines past what the run
// reads (none for the parameter file, which is read to its end), that must not
// change anything.
void add_harmless(std::vector<Variant>& v, const std::string& file, const std::string& extra) {
  v.push_back({.name = file + " CR LF and LF mixed", .file = file, .damage = mixed_crlf});
  v.push_back(
      {.name = file + " without its last line feed", .file = file, .damage = drop_final_lf});
  if (extra.empty()) return;
  v.push_back({.name = file + " with extra trailing lines",
               .file = file,
               .damage = [extra](std::string& t) { t += extra; }});
}

// A string literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&s)[N]) {
  // The length is passed because a plain conversion from const char* stops at the first NUL, which
  // would make a text beginning with NUL empty. N counts the terminating NUL of the literal, hence
  // N - 1.
  return std::string(s, N - 1);
}

// Each entry is one damaged run with its expected end. Line numbers refer to the clean texts, and
// the damaged file is named by its key in Scenario::files, or kAnswers for the console input. The
// groups go by input unit, then the output file.
std::vector<Variant> variants() {
  // 18 bytes: two NULs, valid UTF-8 of two and three bytes per character, and two bytes, \x80 and
  // \xff, that are not valid UTF-8 where they stand. It holds no line feed, so inserting it does
  // not change the line count.
  const std::string nul_text = bytes("\0\0 caf\xc3\xa9 \xe5\x9c\xb0\xe9\x9c\x87 \x80\xff");
  const int r2 = kF1Lines + 1;  // first line of the second fort.1 record
  const int w2 = kF2Lines + 1;  // first line of the second fort.2 record
  std::vector<Variant> v;

  // ---- parameter file (unit 101), read for each site after its records pass
  const std::string par = kPar;
  v.push_back({.name = "x.par empty",
               .file = par,
               .damage = [](std::string& t) { t.clear(); },
               .progress = 1,
               .diagnostic = end_of_file(101, par),
               .records = 0});
  v.push_back({.name = "x.par cut inside area line A",
               .file = par,
               .damage = cut_in_line(2, 30),
               .progress = 1,
               .diagnostic = end_of_file(101, par, 2),
               .records = 0});
  v.push_back({.name = "x.par cut at the line end before line C",
               .file = par,
               .damage = cut_in_line(4, 0),
               .progress = 1,
               .diagnostic = end_of_file(101, par, 3),
               .records = 0});
  v.push_back({.name = "x.par letter in the medium line",
               .file = par,
               .damage = put(1, 9, "   3.5x0"),
               .progress = 1,
               .diagnostic = conversion(101, par, 1, 9, 16, "3.5x0"),
               .records = 0});
  v.push_back({.name = "x.par letter in area line A",
               .file = par,
               .damage = put(2, 17, "  1O.000"),
               .progress = 1,
               .diagnostic = conversion(101, par, 2, 17, 24, "1O.000"),
               .records = 0});
  v.push_back({.name = "x.par bad exponent in area line B",
               .file = par,
               .damage = put(3, 1, " 1.0F+24"),
               .progress = 1,
               .diagnostic = conversion(101, par, 3, 1, 8, "1.0F+24"),
               .records = 0});
  v.push_back({.name = "x.par decimal point in area line C",
               .file = par,
               .damage = put(4, 1, "  1.0"),
               .progress = 1,
               .diagnostic = conversion(101, par, 4, 1, 5, "1.0"),
               .records = 0});
  v.push_back({.name = "x.par NUL in a field",
               .file = par,
               .damage = put(1, 17, bytes(" 100.0\0\0")),
               .progress = 1,
               .diagnostic = conversion(101, par, 1, 17, 24, R"(100.0\x00\x00)"),
               .records = 0});
  v.push_back({.name = "x.par NUL and non-ASCII text after the last field",
               .file = par,
               .damage = append_to_line(2, nul_text)});
  v.push_back({.name = "x.par trailing blank line: an area of zeros without line B",
               .file = par,
               .damage = [](std::string& t) { t += "\n"; },
               .progress = 1,
               .diagnostic = end_of_file(101, par, 5),
               .records = 0});
  v.push_back({.name = "x.par trailing text line",
               .file = par,
               .damage = [](std::string& t) { t += "end\n"; },
               .progress = 1,
               .diagnostic = conversion(101, par, 5, 1, 3, "end"),
               .records = 0});
  // Now the area has its three lines, all zeros, and reaches the checks on its values. The medium
  // is good and zero FLEN and FWID are accepted, so VR is the first value to fail.
  v.push_back({.name = "x.par trailing area of blank lines",
               .file = par,
               .damage = [](std::string& t) { t += "\n\n\n"; },
               .progress = 1,
               .message = "error in parameter file: area 2, VR must be positive",
               .records = 0});
  v.push_back({.name = "x.par with no area: zero motion",
               .file = par,
               .damage = cut_in_line(2, 0),
               .edit_record = zero_samples});
  // The text ends as "   2.700   3.5", leaving Q0 blank and so zero. That stops nothing, because
  // the medium is checked when an area uses it and there is none.
  v.push_back({.name = "x.par cut inside the medium line: no area, zero motion",
               .file = par,
               .damage = cut_in_line(1, 14),
               .edit_record = zero_samples});
  // No output file is expected here, unlike for a directory in place of fort.1 to fort.4, where an
  // empty one is: the parameter file is opened before the output, the other inputs after it.
  v.push_back({.name = "x.par is a directory",
               .file = par,
               .progress = 0,
               .diagnostic = "cannot open unit 101, file \"x.par\": Is a directory",
               .records = -1,
               .setup = [](const ScratchDir& d) { make_directory_of(d, kPar); }});
  add_harmless(v, par, "");

  // ---- fort.1 (unit 1): one spectrum record per site
  v.push_back({.name = "fort.1 empty",
               .file = "fort.1",
               .damage = [](std::string& t) { t.clear(); },
               .progress = 1,
               .message = "error in fort.1",
               .records = 0});
  v.push_back({.name = "fort.1 cut inside the first header line",
               .file = "fort.1",
               .damage = cut_in_line(1, 12),
               .progress = 1,
               .message = "error in fort.1",
               .records = 0});
  v.push_back({.name = "fort.1 cut inside the second title",
               .file = "fort.1",
               .damage = cut_in_line(r2 + 1, 20),
               .message = "error in fort.1",
               .records = 1});
  v.push_back({.name = "fort.1 cut inside the second record's values",
               .file = "fort.1",
               .damage = cut_in_line(r2 + 700, 37),
               .message = "error in fort.1",
               .records = 1});
  v.push_back({.name = "fort.1 cut at the line end after the first record",
               .file = "fort.1",
               .damage = cut_in_line(r2, 0),
               .message = "error in fort.1",
               .records = 1});
  // In the first header line a field that does not convert leads to the checked stop "error in
  // fort.1", the same as a short record. A bad field among the values, further down, is a fatal
  // conversion error naming its line and columns.
  v.push_back({.name = "fort.1 letter in the second header line",
               .file = "fort.1",
               .damage = put(r2, 16, "16x85"),
               .message = "error in fort.1",
               .records = 1});
  v.push_back({.name = "fort.1 frequency step 0.0031",
               .file = "fort.1",
               .damage = put(r2, 6, "  0.003100"),
               .message = "error in fort.1",
               .records = 1});
  v.push_back({.name = "fort.1 NFREC 16386",
               .file = "fort.1",
               .damage = put(r2, 16, "16386"),
               .message = "error in fort.1",
               .records = 1});
  v.push_back({.name = "fort.1 NFREC 99999 in the last record",
               .file = "fort.1",
               .damage = put(r2, 16, "99999"),
               .message = "error in fort.1",
               .records = 1});
  // The count is not refused before the values are read. Reading runs through the first record and
  // takes the second record's header line as numbers too; the first 15 columns of its title are
  // the first field that cannot convert.
  v.push_back({.name = "fort.1 NFREC 99999 reads on into the next record's title",
               .file = "fort.1",
               .damage = put(1, 16, "99999"),
               .progress = 1,
               .diagnostic = conversion(1, "fort.1", r2 + 1, 1, 15, "AMPLIFICATION S"),
               .records = 0});
  v.push_back({.name = "fort.1 letter in a value",
               .file = "fort.1",
               .damage = put(r2 + 5, 16, "     1.0x000000"),
               .diagnostic = conversion(1, "fort.1", r2 + 5, 16, 30, "1.0x000000"),
               .records = 1});
  v.push_back({.name = "fort.1 NUL bytes in a value",
               .file = "fort.1",
               .damage = put(r2 + 9, 31, bytes("      1.000\0\0\0\0")),
               .diagnostic = conversion(1, "fort.1", r2 + 9, 31, 45, R"(1.000\x00\x00\x00\x00)"),
               .records = 1});
  v.push_back({.name = "fort.1 NUL and non-ASCII in a title: replaced by the fort.2 title",
               .file = "fort.1",
               .damage = put(2, 1, nul_text)});
  v.push_back({.name = "fort.1 is a directory",
               .file = "fort.1",
               .progress = 0,
               .diagnostic = "cannot open unit 1, file \"fort.1\": Is a directory",
               .records = 0,
               .setup = [](const ScratchDir& d) { make_directory_of(d, "fort.1"); }});
  // A complete third record and a line of text. The run reads one record per site, so with two
  // sites neither is reached.
  add_harmless(v, "fort.1", amplification_record(3) + "garbage\n");

  // ---- fort.2 (unit 2): one waveform record per site
  v.push_back({.name = "fort.2 empty",
               .file = "fort.2",
               .damage = [](std::string& t) { t.clear(); },
               .progress = 1,
               .message = "error in fort.2",
               .records = 0});
  v.push_back({.name = "fort.2 cut inside the first header line",
               .file = "fort.2",
               .damage = cut_in_line(1, 22),
               .progress = 1,
               .message = "error in fort.2",
               .records = 0});
  v.push_back({.name = "fort.2 cut inside the second real header block",
               .file = "fort.2",
               .damage = cut_in_line(w2 + 5, 10),
               .message = "error in fort.2",
               .records = 1});
  v.push_back({.name = "fort.2 cut inside the second record's samples",
               .file = "fort.2",
               .damage = cut_in_line(w2 + 20, 33),
               .message = "error in fort.2",
               .records = 1});
  v.push_back({.name = "fort.2 cut at the line end after the first record",
               .file = "fort.2",
               .damage = cut_in_line(w2, 0),
               .message = "error in fort.2",
               .records = 1});
  v.push_back({.name = "fort.2 letter in the second header line",
               .file = "fort.2",
               .damage = put(w2, 33, "     0.0100x000"),
               .message = "error in fort.2",
               .records = 1});
  v.push_back({.name = "fort.2 sampled at 0.005 s",
               .file = "fort.2",
               .damage = put(w2, 33, "     0.00500000"),
               .message = "error in fort.2",
               .records = 1});
  v.push_back({.name = "fort.2 letter in the integer header block",
               .file = "fort.2",
               .damage = put(w2 + 2, 9, "    2O26"),
               .diagnostic = conversion(2, "fort.2", w2 + 2, 9, 16, "2O26"),
               .records = 1});
  v.push_back({.name = "fort.2 letter in the real header block",
               .file = "fort.2",
               .damage = put(w2 + 4, 1, "   135.1O000000"),
               .diagnostic = conversion(2, "fort.2", w2 + 4, 1, 15, "135.1O000000"),
               .records = 1});
  v.push_back({.name = "fort.2 letter in a sample",
               .file = "fort.2",
               .damage = put(w2 + 11, 46, "    -1.2S000000"),
               .diagnostic = conversion(2, "fort.2", w2 + 11, 46, 60, "-1.2S000000"),
               .records = 1});
  // The NUL is added as a separate character: written inside the literal, \0 followed by the
  // digits 000000 would be taken as a longer octal escape and the field would lose columns.
  v.push_back({.name = "fort.2 NUL byte in a sample",
               .file = "fort.2",
               .damage = put(w2 + 12, 1, std::string("     0.5") + '\0' + "000000"),
               .diagnostic = conversion(2, "fort.2", w2 + 12, 1, 15,
                                        R"(0.5\x00)"
                                        "000000"),
               .records = 1});
  v.push_back({.name = "fort.2 NDATA 40000 in the last record",
               .file = "fort.2",
               .damage = put(w2, 17, "   40000"),
               .message = "error in fort.2",
               .records = 1});
  // The second record is rebuilt with every sample its header announces, so running out of data
  // cannot be the reason for the stop. The count itself, above the 32768 samples of an output
  // record, has to be refused.
  v.push_back({.name = "fort.2 NDATA 40000 with all its samples",
               .file = "fort.2",
               .damage =
                   [w2](std::string& t) {
                     t.resize(line_start(t, w2));
                     t += observed_record(2, 40000);
                   },
               .message = "error in fort.2",
               .records = 1});
  v.push_back({.name = "fort.2 NDATA 99999999 reads on into the next record's title",
               .file = "fort.2",
               .damage = put(1, 17, "99999999"),
               .progress = 1,
               .diagnostic = conversion(2, "fort.2", w2 + 1, 1, 15, "OBSERVED SITE 0"),
               .records = 0});
  {
    // A title with NUL bytes and non-ASCII text is carried byte for byte; a
    // short one is padded with blanks, a long one cut at 80 characters.
    const std::string short_title = "SITE 1 " + nul_text;
    // 99 bytes: 7 for "SITE 2 ", 2 for the accented letter and 90 of x, of which the output keeps
    // 80. The short title has 25 bytes and gets 55 blanks.
    const std::string long_title = "SITE 2 \xc3\xa9" + std::string(90, 'x');
    v.push_back({.name = "fort.2 NUL bytes and non-ASCII text in the titles",
                 .file = "fort.2",
                 .damage =
                     [=](std::string& t) {
                       const std::size_t a = line_start(t, 2);
                       t.replace(a, t.find('\n', a) - a, short_title);
                       // Found after the first replacement, because that one changes the length of
                       // the text and an offset taken earlier would point to the wrong place. The
                       // line number still holds, as the new title has no line feed.
                       const std::size_t b = line_start(t, w2 + 1);
                       t.replace(b, t.find('\n', b) - b, long_title);
                     },
                 .edit_record =
                     [=](int k, std::string& rec) {
                       const std::size_t a = line_start(rec, 2);
                       // Overwrites exactly the 80 title columns of the expected record, so the
                       // line end and everything after it stay in place.
                       rec.replace(a, 80,
                                   test_support::title_line(k == 1 ? short_title : long_title), 0,
                                   80);
                     }});
  }
  v.push_back({.name = "fort.2 is a directory",
               .file = "fort.2",
               .progress = 0,
               .diagnostic = "cannot open unit 2, file \"fort.2\": Is a directory",
               .records = 0,
               .setup = [](const ScratchDir& d) { make_directory_of(d, "fort.2"); }});
  add_harmless(v, "fort.2", observed_record(3, 7) + "garbage\n");

  // ---- fort.3 (unit 3): the site table, read before any site
  v.push_back({.name = "fort.3 empty",
               .file = "fort.3",
               .damage = [](std::string& t) { t.clear(); },
               .progress = 0,
               .diagnostic = end_of_file(3, "fort.3"),
               .records = 0});
  // The two columns left of the count are blank and read as 0. This is a normal end: status 0, no
  // progress line and an empty output file.
  v.push_back({.name = "fort.3 cut inside the count: no sites",
               .file = "fort.3",
               .damage = cut_in_line(1, 2),
               .progress = 0,
               .records = 0});
  v.push_back({.name = "fort.3 cut at the line end after the first site",
               .file = "fort.3",
               .damage = cut_in_line(3, 0),
               .progress = 0,
               .message = "error in fort.3",
               .records = 0});
  v.push_back({.name = "fort.3 letter in the count",
               .file = "fort.3",
               .damage = put(1, 1, "   2x"),
               .progress = 0,
               .diagnostic = conversion(3, "fort.3", 1, 1, 5, "2x"),
               .records = 0});
  v.push_back({.name = "fort.3 letter in a site line",
               .file = "fort.3",
               .damage = put(3, 9, "  35.O60"),
               .progress = 0,
               .diagnostic = conversion(3, "fort.3", 3, 9, 16, "35.O60"),
               .records = 0});
  // The second site is the bad one, yet no record of the first is expected: the whole site table
  // is read and checked before any site is worked on.
  v.push_back({.name = "fort.3 second site below the surface",
               .file = "fort.3",
               .damage = put(3, 17, "   0.001"),
               .progress = 0,
               .message = "Site has to be on surface in this program",
               .records = 0});
  // The table still has two site lines. Reading 63 of them would run out and give "error in
  // fort.3", so this message also shows that the count is checked before the site lines are read.
  v.push_back({.name = "fort.3 NSITE 63",
               .file = "fort.3",
               .damage = put(1, 1, "   63"),
               .progress = 0,
               .message = "too many sites",
               .records = 0});
  v.push_back({.name = "fort.3 NSITE 99999",
               .file = "fort.3",
               .damage = put(1, 1, "99999"),
               .progress = 0,
               .message = "too many sites",
               .records = 0});
  v.push_back({.name = "fort.3 NUL and non-ASCII text after the depth",
               .file = "fort.3",
               .damage = append_to_line(2, nul_text)});
  v.push_back({.name = "fort.3 is a directory",
               .file = "fort.3",
               .progress = 0,
               .diagnostic = "cannot open unit 3, file \"fort.3\": Is a directory",
               .records = 0,
               .setup = [](const ScratchDir& d) { make_directory_of(d, "fort.3"); }});
  add_harmless(v, "fort.3", " 999.000 999.000   9.000\n");

  // ---- fort.4 (unit 4): one line per site, read first at each site
  v.push_back({.name = "fort.4 empty",
               .file = "fort.4",
               .damage = [](std::string& t) { t.clear(); },
               .progress = 1,
               .diagnostic = end_of_file(4, "fort.4"),
               .records = 0});
  v.push_back({.name = "fort.4 cut at the line end after the first site",
               .file = "fort.4",
               .damage = cut_in_line(2, 0),
               .diagnostic = end_of_file(4, "fort.4", 1),
               .records = 1});
  // The line keeps "   0.80", still 0.8, and the three lost fields were 0.000, which is what
  // blanks read as. The values are the clean ones, and so is the output.
  v.push_back({.name = "fort.4 cut inside the second line: the rest reads as blanks",
               .file = "fort.4",
               .damage = cut_in_line(2, 7)});
  v.push_back({.name = "fort.4 letter in the second line",
               .file = "fort.4",
               .damage = put(2, 9, "   0.0x0"),
               .diagnostic = conversion(4, "fort.4", 2, 9, 16, "0.0x0"),
               .records = 1});
  v.push_back({.name = "fort.4 NUL and non-ASCII text after the fourth field",
               .file = "fort.4",
               .damage = append_to_line(1, "   " + nul_text)});
  v.push_back({.name = "fort.4 is a directory",
               .file = "fort.4",
               .progress = 0,
               .diagnostic = "cannot open unit 4, file \"fort.4\": Is a directory",
               .records = 0,
               .setup = [](const ScratchDir& d) { make_directory_of(d, "fort.4"); }});
  add_harmless(v, "fort.4", "   9.000   9.000   9.000   9.000\n");

  // ---- the console answers (unit 5)
  v.push_back({.name = "answers empty",
               .file = kAnswers,
               .damage = [](std::string& t) { t.clear(); },
               .progress = 0,
               .diagnostic = end_of_file(5, "standard input"),
               .records = -1,
               .prompts = 1});
  v.push_back({.name = "answers cut after the first",
               .file = kAnswers,
               .damage = cut_in_line(2, 0),
               .progress = 0,
               .diagnostic = end_of_file(5, "standard input", 1),
               .records = -1});
  v.push_back({.name = "answers with blanks around the names",
               .file = kAnswers,
               .damage = [](std::string& t) { t = "   x.par   \n  out.dat \n"; }});
  v.push_back({.name = "answers with a non-ASCII output name",
               .file = kAnswers,
               .damage = [](std::string& t) { t = "x.par\nout-\xc3\xa9t\xc3\xa9.dat\n"; },
               .out_name = "out-\xc3\xa9t\xc3\xa9.dat"});
  // 80 letters and the 14 characters of "-cut-off-here." make 94. The file must appear under the
  // 80 letters alone.
  v.push_back(
      {.name = "answers with a 94-character output name: the first 80 are used",
       .file = kAnswers,
       .damage = [](std::string& t) { t = "x.par\n" + std::string(80, 'o') + "-cut-off-here.\n"; },
       .out_name = std::string(80, 'o')});
  v.push_back({.name = "answers with a NUL in the output name",
               .file = kAnswers,
               .damage = [](std::string& t) { t = bytes("x.par\nout\0.dat\n"); },
               .progress = 0,
               .diagnostic = "cannot open unit 102: the answer to the second prompt (output file "
                             "name) holds a NUL character",
               .records = -1});
  v.push_back(
      {.name = "answers with a blank output name",
       .file = kAnswers,
       .damage = [](std::string& t) { t = "x.par\n     \n"; },
       .progress = 0,
       .diagnostic =
           "cannot open unit 102: the answer to the second prompt (output file name) is empty",
       .records = -1});
  add_harmless(v, kAnswers, "fort.1\nextra answer\n");

  // ---- the output file (unit 102)
  v.push_back({.name = "output is a directory",
               .file = kAnswers,
               .progress = 0,
               .diagnostic = "cannot open unit 102, file \"out.dat\": Is a directory",
               .records = -1,
               .setup = [](const ScratchDir& d) { d.mkdir(kOut); }});
  v.push_back(
      {.name = "output in a missing folder",
       .file = kAnswers,
       .damage = [](std::string& t) { t = "x.par\nno/such/out.dat\n"; },
       .progress = 0,
       .diagnostic = "cannot open unit 102, file \"no/such/out.dat\": No such file or directory",
       .records = -1});
  // The device exists on Linux but not on every system, so the variant is added just where it is
  // present. It opens normally and refuses the data, which is why one progress line is shown
  // before the diagnostic.
  if (fs::exists("/dev/full")) {
    v.push_back({.name = "output on a full device",
                 .file = kAnswers,
                 .damage = [](std::string& t) { t = "x.par\n/dev/full\n"; },
                 .progress = 1,
                 .diagnostic = "cannot write unit 102, file \"/dev/full\": No space left on device",
                 .records = -1});
  }
  // The limit is set from the size of a clean record when the test runs. What was written of the
  // second record must be gone at the end: the file is expected to hold the first record exactly.
  v.push_back({.name = "output file reaches its size limit in the second record",
               .file = kAnswers,
               .diagnostic = "cannot write unit 102, file \"out.dat\": File too large",
               .records = 1,
               .limit_file_size = true});
  // With records at -1 the expected files are the inputs as they were, so the comparison also
  // proves that fort.2 was not emptied when the output was opened.
  v.push_back({.name = "output is fort.2",
               .file = kAnswers,
               .damage = [](std::string& t) { t = "x.par\nfort.2\n"; },
               .progress = 0,
               .diagnostic = "output file \"fort.2\" (unit 102) is also the input file \"fort.2\" "
                             "(unit 2); nothing has been written",
               .records = -1});
  v.push_back({.name = "output holds a longer old file: cut to this run's records",
               .file = kAnswers,
               .setup = [](const ScratchDir& d) {
                 // 3 MiB is well above two records of about half a megabyte each, so an output
                 // that was overwritten but not shortened would keep a tail of the old text and
                 // differ.
                 d.write(kOut, std::string(3 * 1024 * 1024, 'o') + "\r\n");
               }});
  return v;
}

// ------------------------------------------------------------- running

struct Clean {
  RunResult run;
  std::vector<std::string> records;  // the output split into its records
};

// Cuts after each kOutLines line ends. A remainder with fewer lines becomes a last, shorter
// record, so damaged output still splits into pieces that can be compared and no byte is dropped.
// Each round takes at least one character, so the loop ends.
std::vector<std::string> split_records(const std::string& out) {
  std::vector<std::string> records;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = pos;
    for (int l = 0; l < kOutLines && end != std::string::npos; ++l) {
      end = out.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    if (end == std::string::npos) end = out.size();
    records.push_back(out.substr(pos, end - pos));
    pos = end;
  }
  return records;
}

const Clean& clean_run() {
  // Made on the first call and kept for the rest of the process, so the reference run happens once
  // however many variants use it. Callers must copy a record before changing it.
  static const Clean clean = [] {
    ScratchDir dir;
    const Scenario s = clean_scenario();
    for (const auto& [name, text] : s.files) dir.write(name, text);
    Clean c;
    c.run = run_velmo_binary(dir, s.answers, kTimeLimit);
    // If the run left no output, records stays empty and the tests report that through their size
    // checks; reading the map with at() unasked would throw here instead.
    if (c.run.files.count(kOut)) c.records = split_records(c.run.files.at(kOut));
    return c;
  }();
  return clean;
}

std::string progress_lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    char buf[16];
    // Both numbers are three columns wide: for two sites the first line is "  1/  2".
    std::snprintf(buf, sizeof buf, "%3d/%3d\n", i, kSites);
    s += buf;
  }
  return s;
}

const std::string kPrompt1 = " INPUT FILE NAME(WITHIN 80 LETTERS)?\n";
const std::string kPrompt2 = " OUTPUT FILE NAME(WITHIN 80 LETTERS)?\n";

// The clean run is the reference of every variant: it must itself be sound.
TEST(RobustnessReference, CleanRunWritesOneRecordPerSite) {
  const Clean& c = clean_run();
  ASSERT_FALSE(c.run.timed_out);
  EXPECT_EQ(c.run.status, 0);
  EXPECT_EQ(c.run.err, "");
  EXPECT_EQ(c.run.out, kPrompt1 + kPrompt2 + progress_lines(kSites));
  ASSERT_EQ(c.records.size(), static_cast<std::size_t>(kSites));
  for (int k = 1; k <= kSites; ++k) {
    const std::string& rec = c.records[k - 1];
    // The header fields are eight columns wide: 0, the site number and then the 32768 samples of
    // the output, not the 200 of the input.
    EXPECT_TRUE(rec.starts_with("       0       " + std::to_string(k) + "   32768")) << k;
    EXPECT_EQ(rec.substr(line_start(rec, 2), 17), "OBSERVED SITE 0" + std::to_string(k) + " ");
    EXPECT_TRUE(rec.ends_with("\r\n"));
    EXPECT_EQ(line_start(rec, kOutLines + 1), rec.size());
  }
  // The samples of the two sites must differ. If they were equal, a run that wrote one site's
  // motion twice would go unnoticed in the variants.
  EXPECT_NE(c.records[0].substr(line_start(c.records[0], 9)),
            c.records[1].substr(line_start(c.records[1], 9)));
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Variant.
// Without it a failing parameter is printed as raw bytes.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

class DamagedInput : public ::testing::TestWithParam<Variant> {};

// Damages one copy of the clean scenario, runs the program on it in a folder of its own and
// compares console text, status, diagnostic and files with what the variant expects. The expected
// output is put together from the clean run's records, so the clean run has to be sound first.
TEST_P(DamagedInput, EndsAsSpecifiedAndKeepsTheEarlierRecords) {
  const Variant& v = GetParam();
  const Clean& clean = clean_run();
  ASSERT_EQ(clean.records.size(), static_cast<std::size_t>(kSites)) << "the clean run failed";

  Scenario s = clean_scenario();
  // The answers are not a file and are damaged in their own string. A misspelt file name makes
  // at() throw rather than leave the inputs undamaged.
  if (v.damage) v.damage(v.file == kAnswers ? s.answers : s.files.at(v.file));
  ScratchDir dir;
  for (const auto& [name, text] : s.files) dir.write(name, text);
  // Comes after the inputs are written, since it may replace one by a directory, and before the
  // snapshot, so that its own changes are not taken for something the program did.
  if (v.setup) v.setup(dir);
  const auto before = dir.files();

  std::string binary = VELMO_BINARY;
  if (v.limit_file_size) {
    // Writes past the limit fail with EFBIG (SIGXFSZ ignored, as exec keeps it).
    const std::size_t limit_kib = clean.records[0].size() * 6 / 5 / 1024;
    binary = (dir.root() / "velmo-limited").string();
    // exec replaces the shell by velmo in the same process, so the status, signal and time limit
    // seen by the test are velmo's own. Without the trap, passing the limit would kill it by
    // SIGXFSZ before it could report the failed write.
    test_support::write_file(binary, "#!/bin/bash\ntrap '' XFSZ\nulimit -f " +
                                         std::to_string(limit_kib) + "\nexec " + VELMO_BINARY +
                                         "\n");
    fs::permissions(binary, fs::perms::owner_all);
  }

  const RunResult r = run_velmo_binary(dir, s.answers, kTimeLimit, binary);

  ASSERT_FALSE(r.timed_out) << "no end within " << kTimeLimit << " s";
  ASSERT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  std::string console = kPrompt1 + (v.prompts == 2 ? kPrompt2 : "") + progress_lines(v.progress);
  if (!v.message.empty()) console += " " + v.message + "\n";
  EXPECT_EQ(r.out, console);
  if (v.diagnostic.empty()) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.status, kFatalStatus);
    EXPECT_EQ(r.err, "velmo: " + v.diagnostic + "\n");
  }

  // The inputs as they were; the output holding the first records of a clean run.
  auto expected = before;
  if (v.records >= 0) {
    std::string out;
    for (int k = 1; k <= v.records; ++k) {
      std::string rec = clean.records[k - 1];
      // Works on a copy, so the shared clean record stays as it was for the following variants.
      if (v.edit_record) v.edit_record(k, rec);
      out += rec;
    }
    // Replaces the entry of an old output file from the snapshot, or adds one. For records = 0
    // this is an empty text, which demands that the file exists.
    expected[v.out_name] = out;
  }
  const auto names = [](const std::map<std::string, std::string>& files) {
    std::vector<std::string> n;
    for (const auto& [name, text] : files) n.push_back(name);
    return n;
  };
  // Compared first and as an assertion, because at() below would throw for a missing file. It also
  // catches files the program left behind.
  ASSERT_EQ(names(r.files), names(expected));
  for (const auto& [name, text] : expected) {
    const std::string& got = r.files.at(name);
    if (got == text) continue;
    // Name the records that differ rather than print megabytes.
    const auto got_records = split_records(got), want_records = split_records(text);
    ADD_FAILURE() << name << ": " << got_records.size() << " records (" << got.size()
                  << " bytes), expected " << want_records.size() << " (" << text.size()
                  << " bytes)";
    // Looks at the records both sides have. A missing or extra record shows in the counts of the
    // failure above.
    for (std::size_t k = 0; k < std::min(got_records.size(), want_records.size()); ++k) {
      EXPECT_TRUE(got_records[k] == want_records[k]) << name << ": record " << k + 1 << " differs";
    }
  }
}

// googletest accepts letters, digits and underscores in these names and requires them to be
// unique. Other characters become underscores, the part from a colon on is dropped, and the index
// keeps equal results apart. The index is the place in variants(), so entries after the /dev/full
// one are numbered one lower where that device is absent.
std::string variant_name(const ::testing::TestParamInfo<Variant>& info) {
  std::string s;
  for (const char c : info.param.name) {
    if (c == ':') break;
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can have for non-ASCII bytes.
    s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return s + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Matrix, DamagedInput, ::testing::ValuesIn(variants()), variant_name);

}  // namespace
}  // namespace velmo
