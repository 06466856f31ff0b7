// Small files in each distribution format, written from the formats' layouts.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/mseed_file.h"
#include "formats/sac_file.h"
#include "tests/support/scenario_files.h"

namespace velmo::test {

using test_support::fixed;

// Builds small accelerogram files as strings, so that a test can choose the samples and then spoil
// a single line. The format writers take samples and a few header values and return a whole file;
// the line, CRLF and byte-swap helpers turn such a string into a variant of it. TempDir puts
// strings on disk for code that needs a path, and slurp reads a file back. Calls share no state
// apart from the directory a TempDir owns, which lasts as long as that object.
inline std::string crlf(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\n') o += '\r';
    o += c;
  }
  return o;
}

// Removes line n (1-based).
inline std::string without_line(const std::string& s, int n) {
  // getline splits at '\n' alone, so a '\r' stays with its line, and a last line without an end
  // gains one.
  std::istringstream in(s);
  std::string line, out;
  for (int k = 1; std::getline(in, line); ++k)
    if (k != n) out += line + "\n";
  return out;
}

// Replaces line n (1-based).
inline std::string with_line(const std::string& s, int n, const std::string& text) {
  // In a CRLF text the replaced line loses its '\r' unless the new text brings one. A number past
  // the last line changes no line.
  std::istringstream in(s);
  std::string line, out;
  for (int k = 1; std::getline(in, line); ++k) out += (k == n ? text : line) + "\n";
  return out;
}

inline std::string knet(const std::vector<long>& counts, int rate = 100, int duration = -1,
                        const std::string& dir = "N-S") {
  // Whole seconds, cut down: 250 counts at 100 Hz give 2. A duration passed in is written as it
  // is, whether or not it fits the counts.
  if (duration < 0) duration = static_cast<int>(counts.size()) / rate;
  // Filling the label to 18 columns makes each value start in column 19. resize would cut a longer
  // label; the longest here has 17 characters.
  auto l = [](const char* label, const std::string& v) {
    std::string s = label;
    s.resize(18, ' ');
    return s + v + "\n";
  };
  std::string s = l("Origin Time", "2018/01/24 19:51:00") + l("Lat.", "41.0") +
                  l("Long.", "142.5") + l("Depth. (km)", "30") + l("Mag.", "6.2") +
                  l("Station Code", "TST001") + l("Station Lat.", "41.5267") +
                  l("Station Long.", "140.9244") + l("Station Height(m)", "39") +
                  l("Record Time", "2018/01/24 19:51:43") +
                  l("Sampling Freq(Hz)", std::to_string(rate) + "Hz") +
                  l("Duration Time(s)", std::to_string(duration)) + l("Dir.", dir) +
                  l("Scale Factor", "3920(gal)/6182761") + l("Max. Acc. (gal)", "1.000") +
                  l("Last Correction", "2018/01/24 19:51:43") + l("Memo.", "");
  for (std::size_t k = 0; k < counts.size(); ++k) {
    char b[16];
    std::snprintf(b, sizeof b, "%9ld", counts[k]);
    s += b;
    // A full line of eight ends in a blank before its '\n', a short last line does not: ten counts
    // give eight with the blank, then two without.
    if (k % 8 == 7 || k + 1 == counts.size()) s += (k % 8 == 7 ? " \n" : "\n");
  }
  return s;
}

// One COSMOS record: 13 text lines, 100 integers, 100 reals, one comment, data in (8F10.5).
inline std::string cosmos(const std::vector<double>& v, double dt_ms = 10.0,
                          const std::string& kind = "acceleration", int units = 4) {
  std::string s = "Corrected accelerogram   test station     (Format v01.20 with 13 text lines)\n";
  s += "Test event, 2020-05-06 07:08 UTC\n";
  for (int k = 3; k <= 13; ++k) s += "text line " + std::to_string(k) + "\n";
  s += " 100 Integer-header values follow on  10 lines, Format= (10I8)\n";
  std::vector<long> ints(100, -999);
  ints[0] = 2;
  ints[1] = kind == "acceleration" ? 1 : 2;
  ints[2] = units;
  ints[39] = 2020;  // year, day of year, month, day, hour, minute
  // The day of the year has to agree with 6 May of a leap year: 31 + 29 + 31 + 30 + 6 = 127.
  ints[40] = 127;
  ints[41] = 5;
  ints[42] = 6;
  ints[43] = 7;
  ints[44] = 8;
  for (int k = 0; k < 100; ++k) {
    char b[16];
    std::snprintf(b, sizeof b, "%8ld", ints[static_cast<std::size_t>(k)]);
    s += b;
    if (k % 10 == 9) s += "\n";
  }
  s += " 100 Real-header values follow on  20 lines, Format= (5F15.6)\n";
  std::vector<double> reals(100, -999.0);
  reals[0] = 34.5;
  reals[1] = -118.25;
  reals[2] = 120.0;
  reals[28] = 9.5;
  reals[61] = dt_ms;
  // The interval is in milliseconds but the length in seconds: 200 samples at 10 ms give 2.
  reals[62] = dt_ms * static_cast<double>(v.size()) / 1000.0;
  for (int k = 0; k < 100; ++k) {
    s += fixed("%15.6f", reals[static_cast<std::size_t>(k)]);
    // Five a line make the 20 lines announced above, as ten a line make the 10 of the integers.
    if (k % 5 == 4) s += "\n";
  }
  s += "  1 Comment line(s) follow, each starting with a \"|\":\n| made by the tests\n";
  char head[160];
  std::snprintf(head, sizeof head,
                "%8zu %s pts, approx %4d secs, units=cm/sec2(%02d),Format=(8F10.5)\n", v.size(),
                kind.c_str(), static_cast<int>(static_cast<double>(v.size()) * dt_ms / 1000.0),
                units);
  s += head;
  for (std::size_t k = 0; k < v.size(); ++k) {
    s += fixed("%10.5f", v[k]);
    if (k % 8 == 7 || k + 1 == v.size()) s += "\n";
  }
  s += "End-of-data for Chan  1 " + kind + "\n";
  return s;
}

// The interval is printed with four decimals, so a finer dt is rounded in the header.
inline std::string at2(const std::vector<double>& g, double dt = 0.005) {
  std::string s =
      "PEER NGA STRONG MOTION DATABASE RECORD\nTest event 2020, station TST, 090\n"
      "ACCELERATION TIME HISTORY IN UNITS OF G\n";
  char b[80];
  std::snprintf(b, sizeof b, "NPTS=%7zu, DT=%9.4f SEC\n", g.size(), dt);
  s += b;
  for (std::size_t k = 0; k < g.size(); ++k) {
    s += fixed("%15.7E", g[k]);
    if (k % 5 == 4 || k + 1 == g.size()) s += "\n";
  }
  return s;
}

inline std::string esm(const std::vector<double>& v, double dt = 0.01,
                       const std::string& units = "cm/s^2") {
  std::vector<std::string> h = {"EVENT_NAME: TEST",
                                "NETWORK: IT",
                                "STATION_CODE: TST",
                                "STATION_LATITUDE_DEGREE: 42.5",
                                "STATION_LONGITUDE_DEGREE: 13.25",
                                "STATION_ELEVATION_M: 800",
                                "LOCATION: 00",
                                "STREAM: HNE",
                                "DATE_TIME_FIRST_SAMPLE_YYYYMMDD_HHMMSS: 20190728_160919.870",
                                "SAMPLING_INTERVAL_S: " + fixed("%.6f", dt),
                                "NDATA: " + std::to_string(v.size()),
                                "UNITS: " + units,
                                "DATA_TYPE: ACCELERATION",
                                "PGA_CM/S^2: 1.0"};
  while (h.size() < 64) h.push_back("USER" + std::to_string(h.size()) + ": ");
  std::string s;
  for (const auto& l : h) s += l + "\n";
  for (double x : v) s += fixed("%.6E", x) + "\n";
  return s;
}

// A SAC file in the other byte order: every header word and sample swapped, the
// text left as it is.
inline std::string byte_swapped_sac(std::string s) {
  auto swap4 = [&](std::size_t at) {
    std::swap(s[at], s[at + 3]);
    std::swap(s[at + 1], s[at + 2]);
  };
  // The first 440 bytes are 110 words of four; the string must be at least that long. The bytes
  // from there to kSacHeaderBytes are text, which has no byte order.
  for (std::size_t at = 0; at < 440; at += 4) swap4(at);
  for (std::size_t at = kSacHeaderBytes; at + 4 <= s.size(); at += 4) swap4(at);
  return s;
}

// A sawtooth from -scale to scale with a period of 17: scale 3 gives -3, -2.625, -2.25 and is back
// at -3 at index 17. For small whole scales the values are exact in binary and in three decimals.
inline std::vector<double> ramp(std::size_t n, double scale = 1.0) {
  std::vector<double> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = scale * (static_cast<double>(k % 17) - 8.0) * 0.125;
  return v;
}

// A fresh directory under the test's temporary folder, removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velmo-formats-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code does not throw when the removal fails, which matters in a
    // destructor.
    std::filesystem::remove_all(path, ec);
  }
  std::string write(const std::string& name, const std::string& content) const {
    const std::string p = (path / name).string();
    // Binary mode keeps '\r' and raw bytes. The unnamed stream closes at the end of this
    // statement, so the content is written out before the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace velmo::test
