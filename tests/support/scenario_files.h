// The input files of a run, written as text for the tests' scenarios.
//
// Each function returns whole lines ending in LF (the input files may end lines with
// LF or CR LF). The layouts are those the program reads: parameter, site table and
// fort.4 lines of "%8.3f" fields; spectrum records (fort.1) with the header
// "(I5,F10.6,I5)"; waveform records (fort.2) with the header "(4I8,F15.8)", the title
// "(20A4)", IHEAD "(10I8)" and RHEAD and the samples "(5F15.8)". Titles are padded or
// cut to 80 characters.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

namespace velmo::test_support {

// One value printed with a printf format, e.g. fixed("%8.3f", 2.7) == "   2.700".
inline std::string fixed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// "%8.3f" fields side by side (no line end): a parameter, fort.3 or fort.4 line.
inline std::string f8_fields(std::initializer_list<double> v) {
  std::string s;
  for (double x : v) s += fixed("%8.3f", x);
  return s;
}

// The values in "(5F15.8)" lines, five to a line; no values give one empty line.
inline std::string value_lines(std::span<const double> v) {
  std::string out;
  for (std::size_t k = 0; k < v.size(); ++k) {
    out += fixed("%15.8f", v[k]);
    if (k % 5 == 4 || k + 1 == v.size()) out += '\n';
  }
  return v.empty() ? "\n" : out;
}

// 20 header integers in two "(10I8)" lines.
inline std::string ihead_lines(std::span<const int> v) {
  std::string out;
  char buf[16];
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::snprintf(buf, sizeof buf, "%8d", v[k]);
    out += buf;
    if (k % 10 == 9 || k + 1 == v.size()) out += '\n';
  }
  return out;
}

inline std::string title_line(std::string title) {
  title.resize(80, ' ');
  return title + "\n";
}

// The header line "(I5,F10.6,I5)" of a spectrum record.
inline std::string spectrum_header(int number, double DFREC, int NFREC) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5d%10.6f%5d\n", number, DFREC, NFREC);
  return buf;
}

// A spectrum record: its header line (as spectrum_header writes it, or damaged), its
// title and its values.
inline std::string spectrum_record(const std::string& header, const std::string& title,
                                   std::span<const double> values) {
  return header + title_line(title) + value_lines(values);
}

// The header line "(4I8,F15.8)" of a waveform record.
inline std::string waveform_header(int IHD1, int IHD2, int NDATA, int IHD4, double DTREC) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%8d%8d%8d%8d%15.8f\n", IHD1, IHD2, NDATA, IHD4, DTREC);
  return buf;
}

// A waveform record: its header line, title, the 20 IHEAD integers, the 20 RHEAD
// values and the samples.
inline std::string waveform_record(const std::string& header, const std::string& title,
                                   std::span<const int> IHEAD, std::span<const double> RHEAD,
                                   std::span<const double> samples) {
  return header + title_line(title) + ihead_lines(IHEAD) + value_lines(RHEAD) +
         value_lines(samples);
}

}  // namespace velmo::test_support
