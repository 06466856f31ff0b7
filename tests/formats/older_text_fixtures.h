// Small files in the older strong-motion text formats (CSMIP, GeoNet, SMC, ...),
// written by the tests from the formats' layouts, and the table check their
// readers share: a file read to the expected samples, or refused with one line
// "FILE:LINE: ..." holding an expected fragment.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/import_record.h"
#include "formats/raw_record.h"
#include "tests/formats/format_fixtures.h"

namespace velmo::test {

// `values` printed with `format` (one field each), `per_line` a line; CR LF ends.
inline std::string value_lines(const std::vector<double>& values, const char* format,
                               std::size_t per_line) {
  std::string s;
  for (std::size_t k = 0; k < values.size(); ++k) {
    s += fixed(format, values[k]);
    // A break follows each full line and the last value, but never both: 10 values at 8 a line
    // break after k = 7 and k = 9, and 16 values get two breaks with no blank line at the end. An
    // empty vector gives an empty string.
    if (k % per_line == per_line - 1 || k + 1 == values.size()) s += "\r\n";
  }
  return s;
}

// Each number is right-aligned in `width` columns with nothing between fields, so -999 at width 5
// is " -999". A number wider than its field is not cut; it pushes the rest of the line to the
// right.
inline std::string int_lines(const std::vector<long>& values, int width, std::size_t per_line) {
  std::string s;
  for (std::size_t k = 0; k < values.size(); ++k) {
    char b[32];
    // The `*` takes the field width from the argument list. The buffer of 32 leaves room for the
    // widths used here, 5, 8 and 10.
    std::snprintf(b, sizeof b, "%*ld", width, values[k]);
    s += b;
    if (k % per_line == per_line - 1 || k + 1 == values.size()) s += "\r\n";
  }
  return s;
}

// Taken by value, so the caller's samples stay as they are and can still be written as another
// block.
inline std::vector<double> scaled(std::vector<double> v, double factor) {
  for (double& x : v) x *= factor;
  return v;
}

// `text` placed from column `col` (1-based) of `line`, blanks before it.
inline std::string at_column(std::string line, std::size_t col, const std::string& text) {
  // Only a short line is padded; a longer one is cut before `col`, and what it held from there on
  // is lost. "Corrected accelerogram" has 22 characters, so column 26 gets 3 blanks and then the
  // text. `col` must be at least 1, because col - 1 is unsigned and would wrap.
  if (line.size() < col - 1) line.resize(col - 1, ' ');
  return line.substr(0, col - 1) + text;
}

inline std::string text_line(const std::string& s) {
  return s + "\r\n";
}

// One channel of a CSMIP file.
struct CsmipChannel {
  std::vector<double> accel;
  double dt = 0.02;
  // The Int(n) and Real(n) numbers in these comments count from 1, while the arrays filled below
  // count from 0: Int(27) is ints[26].
  long orientation = 360;  // Int(27)
  std::string id = "14403-S3492-94021.02";
  std::string time = "Start time:  3/29/14, 04:09:34.0 UTC (GPS)";
  std::string station = "Station No. 14403   33.929N, 118.260W     SMA-1  S/N 3492";
  std::string format = "(8f10.6)";
  // Prints the values, while `format` is just the text shown in the block header, so a test that
  // changes one changes the other to keep the file consistent. Both serve volume 2; csmip_v1
  // writes its own fixed formats.
  const char* value_format = "%10.6f";
  bool film = false;  // volume 1: time-value pairs in g/10 (else single values in g)
};

// A volume 2 channel: 25 text lines, 100 integers (16I5), 100 reals (8F10), the
// acceleration, velocity and displacement blocks, "/&".
inline std::string csmip_v2(const CsmipChannel& c, int number = 1) {
  const std::size_t n = c.accel.size();
  const std::string chan =
      "Chan  " + std::to_string(number) + ": " + std::to_string(c.orientation) + " Deg";
  std::string s = text_line(at_column("Corrected accelerogram", 26, c.id + "  " + chan));
  s += text_line("Uncorrected accelerogram data processed by the tests");
  s += text_line("Test event of the layout") + text_line("");
  s += text_line(c.time) + text_line(c.station) + text_line("TEST STATION, CALIFORNIA");
  s += text_line(chan);
  for (int k = 9; k <= 15; ++k) s += text_line("text line " + std::to_string(k));
  s += text_line(std::to_string(n) + " points");
  s += text_line("At equally-spaced intervals of " + fixed("%8.3f", c.dt) + "  sec.");
  s += text_line("Peak acceleration =    1.000    cm/sec/sec  at   1.000   sec.");
  for (int k = 19; k <= 25; ++k) s += text_line("text line " + std::to_string(k));
  // -999 fills the entries that no statement below sets, in the integers and in the reals alike.
  std::vector<long> ints(100, -999);
  ints[26] = c.orientation;
  ints[52] = ints[63] = ints[65] = static_cast<long>(n);
  s += int_lines(ints, 5, 16);
  std::vector<double> reals(100, -999.0);
  // The position of the default station line in decimal degrees, with west longitude negative.
  reals[28] = 33.9290;
  reals[29] = -118.2600;
  reals[60] = c.dt;
  reals[61] = c.dt * static_cast<double>(n);
  s += value_lines(reals, "%10.4f", 8);
  const char* kinds[] = {"accel", "veloc", "displ"};
  const char* units[] = {"cm/sec2", "cm/sec", "cm"};
  for (int b = 0; b < 3; ++b) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "%6zu points of %s data equally spaced at %6.3f sec, in %s. %s", n, kinds[b],
                  c.dt, units[b], c.format.c_str());
    s += text_line(head);
    std::vector<double> v = c.accel;
    // Velocity and displacement are not integrated, just the acceleration times 1.5 and 2. An
    // acceleration of 2.0 stands as 3.0 and 4.0 in the later blocks, so a reader that takes the
    // wrong block returns visibly wrong samples.
    for (double& x : v) x *= 1.0 + 0.5 * b;
    s += value_lines(v, c.value_format, 8);
  }
  s += text_line("/&  ----------  End of data for channel  " + std::to_string(number) +
                 "  ----------");
  return s;
}

// A volume 1 channel: 13 text lines, 100 integers, 50 reals, then single values
// in g (8F9.6) after their header line, or time-value pairs in g/10 (10F7.3).
inline std::string csmip_v1(const CsmipChannel& c, const std::vector<double>& times = {}) {
  const std::size_t n = c.accel.size();
  std::string s = text_line("Uncorrected accelerogram data  " + c.id);
  s += text_line("Test event of the layout") + text_line("");
  s += text_line(c.time) + text_line(c.station) + text_line("TEST STATION, CALIFORNIA");
  s += text_line("Chan  1: " + std::to_string(c.orientation) + " Deg");
  for (int k = 8; k <= 10; ++k) s += text_line("text line " + std::to_string(k));
  s += text_line("No. of Points = " + std::to_string(n) + "  Record Length = 1.000 sec");
  s += text_line(c.film ? "Units of uncor data are sec and G/10"
                        : "Units of uncor data are sec and g");
  s += text_line("text line 13");
  std::vector<long> ints(100, -999);
  ints[26] = c.orientation;
  ints[27] = static_cast<long>(n);
  // The count of single values is 0 for film, in step with the units line above; Int(28) holds the
  // number of points in both cases.
  ints[32] = c.film ? 0 : static_cast<long>(n);
  s += int_lines(ints, 5, 16);
  s += value_lines(std::vector<double>(50, -999.0), "%10.4f", 8);
  if (!c.film) {
    char head[160];
    // The rate is rounded, not truncated, since 1/dt may come out just under a whole number and a
    // cast alone would lose one. An interval of 0.02 gives 50 pts/sec; one with no whole rate,
    // such as 0.03, is written as the nearest, 33.
    std::snprintf(head, sizeof head,
                  "%6zu Accelerogram points at %d pts/sec in units of g .      Format: (8f9.6)", n,
                  static_cast<int>(std::lround(1.0 / c.dt)));
    s += text_line(head) + value_lines(c.accel, "%9.6f", 8);
  } else {
    std::vector<double> pairs;
    for (std::size_t k = 0; k < n; ++k) {
      // Given times replace the even ones k * dt, which lets a test write uneven film records.
      // `times` is then indexed without a check and needs at least as many entries as `accel`.
      pairs.push_back(times.empty() ? static_cast<double>(k) * c.dt : times[k]);
      pairs.push_back(c.accel[k]);
    }
    // Ten fields a line are five whole pairs, so no pair is split over two lines. A time of 1000 s
    // or more would need 8 columns and shift the fields after it.
    s += value_lines(pairs, "%7.3f", 10);
  }
  s += text_line("/&");
  return s;
}

// One channel of a GeoNet file (values in mm/s²).
struct GeonetChannel {
  std::vector<double> accel;
  double dt = 0.02;
  std::string component = "N10E";
  long direction = 10;    // Int(28)
  bool corrected = true;  // V2A (velocity and displacement blocks follow)
};

// 16 text lines, 40 integers (10I8), 60 reals (10F8), the blocks (10F8).
inline std::string geonet(const GeonetChannel& c) {
  const std::size_t n = c.accel.size();
  std::string s =
      text_line(std::string("GNS Science  ") + (c.corrected ? "Corrected" : "Uncorrected") +
                " accelerogram  made by the tests");
  s += text_line("Site HSES      42 31 24S  172 49 50E") + text_line("Hanmer Springs");
  for (int k = 4; k <= 9; ++k) s += text_line("text line " + std::to_string(k));
  s += text_line("Number of points  " + std::to_string(n) + "    Duration " +
                 fixed("%.2f", c.dt * static_cast<double>(n)) + " sec");
  s += text_line(c.corrected
                     ? "Instrument corrected data at " + fixed("%.3f", c.dt) + " sec intervals"
                     : "Raw readings in units of 1.00 mm/s/s  at intervals of " +
                           fixed("%.3f", c.dt) + " s");
  s += text_line("text line 12");
  s += text_line("Component " + c.component + "  Longitudinal Accelerometer Axis");
  s += text_line("Peak acceleration 1.0 mm/s/s") + text_line("text line 15") +
       text_line("text line 16");
  std::vector<long> ints(40, 0);
  ints[8] = 2016, ints[9] = 11, ints[18] = 13, ints[19] = 11, ints[38] = 2, ints[39] = 56000;
  // Degrees, minutes and seconds of the site line. Real(11) and Real(12) below repeat them as
  // decimals: 42 + 31/60 + 24/3600 = 42.5233. Both are unsigned; south appears in the text alone.
  ints[20] = 42, ints[21] = 31, ints[22] = 24, ints[23] = 172, ints[24] = 49, ints[25] = 50;
  ints[26] = 10, ints[27] = c.direction, ints[31] = c.corrected ? 250 : 0;
  ints[33] = static_cast<long>(n);
  // The lengths of the velocity and displacement blocks, 0 for an uncorrected file. They must
  // agree with the condition that writes those blocks at the end.
  ints[34] = ints[35] = c.corrected ? static_cast<long>(n) : 0;
  s += int_lines(ints, 8, 10);
  std::vector<double> reals(60, 0.0);
  reals[0] = 1.0, reals[10] = 42.5233, reals[11] = 172.8306, reals[24] = 0.005, reals[25] = c.dt;
  s += value_lines(reals, "%8.4f", 10);
  s += value_lines(c.accel, "%8.3f", 10);
  // Each block starts on a new line because value_lines ends its last one. The velocity is half
  // the acceleration, so reading it by mistake halves every sample that is not zero.
  if (c.corrected)
    s += value_lines(scaled(c.accel, 0.5), "%8.3f", 10) + value_lines(c.accel, "%8.3f", 10);
  return s;
}

// A number as Fortran's E format writes it with a one-digit exponent when it can
// ("-2.2223E+0", 10 columns for 4 decimals), right-aligned in `width`.
inline std::string fortran_e(double v, int decimals, int width) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*E", decimals, v);
  std::string s = b;
  const std::size_t e = s.find('E');
  // printf writes at least two exponent digits. "-2.2223E+00" has 4 characters from the E and a
  // leading zero, which goes to give "-2.2223E+0". "1.7000000E+38" keeps both digits, and a
  // three-digit exponent fails the length test.
  if (s.size() - e == 4 && s[e + 2] == '0') s.erase(e + 2, 1);
  // The size is compared before subtracting because the difference is unsigned. Text already wider
  // than the field is returned whole, without blanks.
  return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, ' ') + s;
}

// A USGS SMC file: 11 text lines, 48 integers (8I10), 50 reals (5E15.7), one
// comment line, the values 8 a line (8E10.4). `pair_times` given: an uncorrected
// film record of time-value pairs with Real(2) "none".
struct SmcFile {
  std::vector<double> accel;
  double rate = 200.0;
  long vertical = 90;  // Int(13)
  long azimuth = 360;  // Int(14)
  // When not empty it must be as long as `accel`, as the two are read side by side. Its being
  // non-empty is what turns the file into a film record.
  std::vector<double> pair_times;
};

inline std::string smc(const SmcFile& f) {
  const bool pairs = !f.pair_times.empty();
  std::string s = text_line(pairs ? "1 UNCORRECTED ACCELEROGRAM" : "2 CORRECTED ACCELEROGRAM");
  s += text_line("*") + text_line("SAF0A") + text_line("1989  10  18    0004 Loma Prieta, CA");
  s += text_line("*") + text_line("station = San Francisco, 1295 Shafter, F component=    360");
  s += text_line("*") + text_line("inst type=SMA-1      data source = USGS");
  s += text_line("*") + text_line("*") + text_line("*");
  // The integers' mark for a value not given; the reals use 1.7e38 in the same way.
  const long none = -32768;
  std::vector<long> ints(48, none);
  ints[0] = none, ints[1] = 1989, ints[2] = 291, ints[3] = 0, ints[4] = 4, ints[5] = 15;
  ints[6] = 250, ints[8] = 1, ints[12] = f.vertical, ints[13] = f.azimuth, ints[14] = 101;
  ints[15] = 1;
  // Counts the numbers in the data part, not the samples: three time-value pairs are written as 6.
  ints[16] = static_cast<long>(f.accel.size() * (pairs ? 2 : 1));
  ints[17] = 0;
  s += int_lines(ints, 10, 8);
  std::vector<double> reals(50, 1.7e38);
  // The rate is left at 1.7e38 for pairs, whose spacing is carried by their times.
  if (!pairs) reals[1] = f.rate;
  reals[10] = 37.79, reals[11] = -122.43, reals[12] = 50.0;
  for (std::size_t k = 0; k < reals.size(); ++k) {
    s += fortran_e(reals[k], 7, 15);
    // No test for the last value is needed, as 50 reals fill ten lines of five exactly.
    if (k % 5 == 4) s += "\r\n";
  }
  s += text_line("| made by the tests");
  std::vector<double> values;
  for (std::size_t k = 0; k < f.accel.size(); ++k) {
    if (pairs) values.push_back(f.pair_times[k]);
    values.push_back(f.accel[k]);
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Four decimals keep five significant digits: 123.456 is written 1.2346E+2 and reads back as
    // 123.46, so a comparison needs a tolerance to match.
    s += fortran_e(values[k], 4, 10);
    if (k % 8 == 7 || k + 1 == values.size()) s += "\r\n";
  }
  return s;
}

// A Taiwan CWA file: 22 header lines "#Key: value" (line 7 empty), then rows of
// time, U, N, E (4F10.3).
inline std::string cwa(const std::vector<double>& u, const std::vector<double>& n,
                       const std::vector<double>& e, double rate = 50.0) {
  // The record length and rate follow the arguments, while the AmplitudeMAX lines are fixed text
  // and do not follow the samples. Times are GMT+08, so the start 23:50:29 is 15:50:29 UTC.
  std::string s =
      text_line("#Earthquake Information") +
      text_line("#Origin Time(GMT+08): 2018/02/06-23:50:42.6") +
      text_line("#EpicenterLongitude(E): 121.73") + text_line("#EpicenterLatitude(N): 24.10") +
      text_line("#Depth(km): 6.3") + text_line("#Magnitude(ML): 6.2") + text_line("") +
      text_line("#Station Information") + text_line("#StationCode: EAS") +
      text_line("#StationName: Taitung") + text_line("#StationLongitude(E): 120.857") +
      text_line("#StationLatitude(N): 22.381") + text_line("#InstrumentKind: FBA") +
      text_line("#StartTime(GMT+08): 2018/02/06-23:50:29.000") +
      text_line("#RecordLength(sec): " + fixed("%.2f", static_cast<double>(u.size()) / rate)) +
      text_line("#SampleRate(Hz): " + fixed("%g", rate)) +
      text_line("#AmplitudeUnit:  gal. DCoffset(corr)") +
      text_line("#AmplitudeMAX. U:    0.658~   -0.837") +
      text_line("#AmplitudeMAX. N:    0.658~   -0.837") +
      text_line("#AmplitudeMAX. E:    0.658~   -0.837") +
      text_line("#DataSequence: Time U(+); N(+); E(+)") + text_line("#Data: 4F10.3");
  for (std::size_t k = 0; k < u.size(); ++k)
    s += fixed("%10.3f", static_cast<double>(k) / rate) + fixed("%10.3f", u[k]) +
         fixed("%10.3f", n[k]) + fixed("%10.3f", e[k]) + "\r\n";
  return s;
}

// A Turkish AFAD file: 18 header lines (label in columns 1-24, ':' in 25), then
// rows N-S, E-W, U-D separated by blanks.
inline std::string afad(const std::vector<double>& ns, const std::vector<double>& ew,
                        const std::vector<double>& ud, double dt = 0.01) {
  // The largest absolute value, so the header's PGA agrees with the rows whatever samples a test
  // passes; an empty channel gives 0.000000.
  auto peak = [](const std::vector<double>& v) {
    double p = 0;
    for (const double x : v) p = std::max(p, std::fabs(x));
    return fixed("%.6f", p);
  };
  // The resize pads a short label and would also cut one longer than 24 characters, so the colon
  // stays in column 25 either way.
  auto l = [](const char* label, const std::string& value) {
    std::string s = label;
    s.resize(24, ' ');
    return text_line(s + ": " + value);
  };
  // The place name holds the single byte DC, which followed by T is not valid UTF-8, so the header
  // cannot be taken as UTF-8 text. The event date is written year first, the record time day
  // first.
  std::string s =
      text_line("STRONG GROUND MOTION RECORDS OF TURKIYE") + l("PLACE", "K\xdcTAHYA SIMAV") +
      l("EARTHQUAKE DATE", "2017/07/20 22:31:09 (GMT)") +
      l("EPICENTER COORDINATES", "36.96N-27.41E") + l("EARTHQUAKE DEPTH (km)", "7") +
      l("MAGNITUDE", "6.6 (Mw)") + l("STATION ID", "4304") +
      l("STATION COORDINATES", "38.99478N-29.40040E") + l("STATION ALTITUDE (m)", "735") +
      l("RECORDER TYPE", "CMG-5TD") + l("RECORDER SERIAL NO", "T1234") +
      l("RECORD TIME", "20/07/2017 22:31:14.000000 (GMT)") +
      l("NUMBER OF DATA", std::to_string(ns.size())) +
      l("SAMPLING INTERVAL (sec)", fixed("%g", dt)) +
      l("RAW PGA VALUES (gal)", "(N-S) " + peak(ns) + " (E-W) " + peak(ew) + " (U-D) " + peak(ud)) +
      text_line("") + text_line("") + text_line("        N-S          E-W          U-D");
  for (std::size_t k = 0; k < ns.size(); ++k)
    s += fixed("%13.6f", ns[k]) + fixed("%13.6f", ew[k]) + fixed("%13.6f", ud[k]) + "\r\n";
  return s;
}

// One RENADIC channel: the volume 1 skeleton, time-value pairs in g/10 at even
// times, the end line.
struct RenadicChannel {
  std::vector<double> accel;
  std::string word = "EW";
  double dt = 0.01;
  std::string trigger = "TRIGGER TIME: 2/27/2010 3:35:22.000 GMT";
  std::string station =
      "STATION NO.          0.000N    0.000E  QDR       S/N  0   (3  CHNS OF 3  AT STA)";
};

inline std::string renadic(const RenadicChannel& c, int number = 1) {
  const std::size_t n = c.accel.size();
  std::string s = text_line("UNCORRECTED ACCELEROGRAM DATA") + text_line("MAULE EARTHQUAKE") +
                  text_line("") + text_line(c.trigger) + text_line(c.station) +
                  text_line("VALLENAR S/N 123") +
                  text_line("CHAN  " + std::to_string(number) + ": " + c.word) +
                  text_line("UNIVERSIDAD DE CHILE - RENADIC") + text_line("") + text_line("");
  char points[80];
  std::snprintf(points, sizeof points, "NO. OF POINTS = %6zu  RECORD LENGTH = %6.3f SEC", n,
                c.dt * static_cast<double>(n));
  s += text_line(points) + text_line("UNITS OF UNCOR ACCEL ARE SEC AND G/10.") + text_line("");
  std::vector<long> ints(100, 0);
  ints[27] = static_cast<long>(n);
  s += int_lines(ints, 5, 16) + value_lines(std::vector<double>(50, 0.0), "%10.4f", 8);
  std::vector<double> pairs;
  for (std::size_t k = 0; k < n; ++k) {
    // Written with three decimals below, so an interval finer than a millisecond would give times
    // that are no longer even.
    pairs.push_back(static_cast<double>(k) * c.dt);
    pairs.push_back(c.accel[k]);
  }
  s += value_lines(pairs, "%7.3f", 10);
  return s + text_line("/&  ----------  END OF DATA FOR CHANNEL " + std::to_string(number) +
                       "  ----------");
}

// A UNAM file: 6 title lines, line 7 "ARCHIVO ESTANDAR DE ACELERACION", labelled
// lines (':' in column 40), then the data titles and rows of one value a channel
// (3F10.4). `orientations` such as {"V", "N00E", "N90E"}, one column each.
struct UnamFile {
  std::vector<std::vector<double>> columns;
  std::vector<std::string> orientations = {"V", "N00E", "N90E"};
  double dt = 0.01;
  std::string origin = "18:14:40";
  // The default first sample is 36.716 s before the default origin. Both are copied as text
  // without being parsed, so a test may give any form of time.
  std::string first_sample = "18:14:03.284";
};

inline std::string unam(const UnamFile& f) {
  // As in afad, but with the colon in column 40; a label over 39 characters would lose its end.
  auto l = [](const char* label, const std::string& value) {
    std::string s = label;
    s.resize(39, ' ');
    return text_line(s + ": " + value);
  };
  // Joins one entry per channel, each led by a slash: the default orientations with three columns
  // give "/V/N00E/N90E". `value` must return a std::string for the joining to work.
  auto list = [&](auto value) {
    std::string s;
    for (std::size_t k = 0; k < f.columns.size(); ++k) s += "/" + value(k);
    return s;
  };
  // The first column sets the number of rows, and at() throws when there are no columns. The other
  // columns must be at least as long, and `orientations` must have an entry for each column.
  const std::size_t n = f.columns.at(0).size();
  std::string s = text_line("INSTITUTO DE INGENIERIA, UNAM") + text_line("") +
                  text_line("RED ACELEROGRAFICA") + text_line("") + text_line("") + text_line("");
  s += text_line("ARCHIVO ESTANDAR DE ACELERACION") + text_line("");
  s += l("NOMBRE DE LA ESTACION", "PUEBLA, PUE.") + l("CLAVE DE LA ESTACION", "PZPU");
  // The longitude goes on a line of its own with a blank label, continuing the coordinates above
  // it.
  s += l("COORDENADAS DE LA ESTACION", "19.055379 LAT. N") + l("", "98.227092 LONG. W");
  s += l("ALTITUD (msnm)", "2206") + l("TIPO DE SUELO", "ROCA");
  s += l("ORIENTACION C1-C6 (rumbo;orientacion)",
         list([&](std::size_t k) { return f.orientations[k]; }));
  s += l("INTERVALO DE MUESTREO, C1-C6 (s)", list([&](std::size_t) { return fixed("%g", f.dt); }));
  s += l("FECHA DEL SISMO [GMT]", "2017/09/19") + l("HORA EPICENTRO (GMT)", f.origin);
  s += l("HORA DE LA PRIMERA MUESTRA (GMT)", f.first_sample);
  s += l("NUM. TOTAL DE MUESTRAS, C1-C6", list([&](std::size_t) { return std::to_string(n); }));
  // The explicit std::string is needed: with a bare literal the list would add two character
  // pointers, which does not compile.
  s += l("ACEL. MAX.(Gal), C1-C6", list([&](std::size_t) { return std::string("1.0"); }));
  s += l("UNIDADES DE LOS DATOS", "Gal (cm/s/s)");
  s += l("FORMATO DATOS (FORTRAN,10 campos/dato)", std::to_string(f.columns.size()) + "F10.4");
  s += text_line("DATOS DE ACELERACION:") + text_line("----------+---------+---------+");
  std::string titles, words;
  for (std::size_t k = 0; k < f.columns.size(); ++k) {
    const std::string title = "CANAL-" + std::to_string(k + 1);
    // Right-aligns each title over its 10-column values. The subtraction is unsigned, so a title
    // or an orientation of more than 10 characters would wrap to a huge count and throw.
    titles += std::string(10 - title.size(), ' ') + title;
    words += std::string(10 - f.orientations[k].size(), ' ') + f.orientations[k];
  }
  s += text_line(titles) + text_line(words) + text_line("----------+---------+---------+");
  for (std::size_t r = 0; r < n; ++r) {
    for (const auto& c : f.columns) s += fixed("%10.4f", c[r]);
    s += "\r\n";
  }
  return s;
}

// One BHRC channel: 13 text lines, 7 integer lines (14I5), 7 real lines (fields
// of 13, the sixth cut at column 70), the values 10 a line (E13.6) in g/10, "/&".
struct BhrcChannel {
  std::vector<double> accel;
  char component = 'L';
  double dt = 0.005;
};

inline std::string bhrc(const BhrcChannel& c) {
  const std::size_t n = c.accel.size();
  std::string s = text_line("* VOL1DS FILE:  5520/01") + text_line("Inst Type = SSA-2") +
                  text_line("Origin Time : 2012/08/11   12:23:16") + text_line("") +
                  text_line(std::string(1, c.component)) + text_line("") +
                  text_line(std::string("COMP ") + c.component + "1") +
                  text_line(
                      "Ahar                      Station   38.474 N 47.059 E   Altitude "
                      "1360m   Azimuth L 352   T 82") +
                  text_line("") + text_line("");
  char points[80];
  std::snprintf(points, sizeof points, "NO. OF POINTS = %6zu      DURATION = %7.3f", n,
                c.dt * static_cast<double>(n));
  s += text_line(points) + text_line("UNITS ARE SECONDS AND G/10") + text_line("");
  for (int k = 0; k < 7; ++k) s += int_lines(std::vector<long>(14, k), 5, 14);
  for (int k = 0; k < 7; ++k) s += text_line(std::string(5 * 13, ' ') + "    1.23");
  std::vector<double> v = c.accel;
  for (std::size_t k = 0; k < n; ++k) {
    // Six decimals with a sign and a two-digit exponent fill the 13 columns exactly; with a
    // one-digit exponent a blank is left between the values.
    s += fortran_e(v[k], 6, 13);
    if (k % 10 == 9 || k + 1 == n) s += "\r\n";
  }
  return s + text_line("/&");
}

// One USC volume 1 channel: 13 text lines (columns 73-74 the text's length), the
// integers and reals of the volume 1 skeleton, time-value pairs in g/10 (the
// first time in 8 columns, then 9 fields of 7).
struct UscChannel {
  // Two parallel lists that need the same length; `accel` sets the number of pairs and `times` is
  // indexed by it.
  std::vector<double> times, accel;
  long orientation = 500;  // Int(27)
  // The lengths left-aligned ("9 ") and each text line's trailing blanks stripped.
  bool left_aligned_lengths = false;
};

inline std::string usc(const UscChannel& c) {
  const std::size_t n = c.accel.size();
  auto numbered = [&](const std::string& text) {
    std::string s = text;
    // Padding to 72 puts the length in columns 73-74. The number is that of the unpadded text, so
    // an empty line carries 0.
    s.resize(72, ' ');
    char b[8];
    std::snprintf(b, sizeof b, c.left_aligned_lengths ? "%-2zu" : "%2zu", text.size());
    s += b;
    // The length always ends in a digit, so there is a character to stop at and just the blank
    // after a one-digit number goes: "9 " ends the line as "9" in column 73.
    if (c.left_aligned_lengths) s.erase(s.find_last_not_of(' ') + 1);
    return text_line(s);
  };
  std::string s = numbered("FILE     0 OF UNCORRECTED ACCELEROGRAM DATA OF VOLUME I:");
  s += numbered("NORTHRIDGE EARTHQUAKE") + numbered("") + numbered("JAN 17, 1994 1230 GMT");
  s += numbered("STATION USC# 0016   34 05 22N, 118 26 05N") + numbered("LOS ANGELES");
  s += numbered("COMP  UP") + numbered("") + numbered("") + numbered("");
  char points[80];
  // The duration runs from the first time to the last. Without any times it is 0, since front()
  // and back() may not be called on an empty vector.
  std::snprintf(points, sizeof points, "NO. OF POINTS = %6zu      DURATION = %7.3f SEC", n,
                c.times.empty() ? 0.0 : c.times.back() - c.times.front());
  s += numbered(points) + numbered("UNITS ARE SEC AND G/10") + numbered("");
  std::vector<long> ints(100, 0);
  // These repeat the text lines as numbers: station 16, 34 5 22 and 118 26 5 for the position,
  // then 1 17 94 1230 for the date and time.
  ints[8] = 16, ints[9] = 34, ints[10] = 5, ints[11] = 22, ints[12] = 118, ints[13] = 26;
  ints[14] = 5, ints[21] = 1, ints[22] = 17, ints[23] = 94, ints[24] = 1230;
  ints[26] = c.orientation, ints[27] = static_cast<long>(n);
  s += int_lines(ints, 5, 16);
  std::vector<double> reals(50, 0.0);
  reals[4] = 0.1;
  s += value_lines(reals, "%10.4f", 8);
  for (std::size_t k = 0; k < n; ++k) {
    // Five pairs a line, the first time in 8 columns: 8 + 9 * 7 = 71 columns. The wider field
    // comes back at every k divisible by 5, not just at the start of the data.
    s += fixed(k % 5 == 0 ? "%8.3f" : "%7.3f", c.times[k]) + fixed("%7.3f", c.accel[k]);
    if (k % 5 == 4 || k + 1 == n) s += "\r\n";
  }
  return s + text_line("/&");
}

// One case of a reader's table: `read` gives the record; with `fragment` empty the
// samples must be `samples` (to `tolerance`), otherwise the error must begin
// "FILE:`where`" and hold `fragment`.
struct ReaderCase {
  std::string name;
  std::string content;
  std::vector<double> samples;
  std::string where, fragment;
  std::string channel;
  double tolerance = 0.0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase. It makes a failing parameter print as its name and not as a dump of the object.
inline void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name;
}

// Leaves `fragment` empty, which is how check_case knows that the content has to be read. The
// default tolerance of 0 asks for equal samples.
inline ReaderCase read_case(std::string name, std::string content, std::vector<double> samples,
                            double tolerance = 0.0, std::string channel = "") {
  ReaderCase c;
  c.name = std::move(name);
  c.content = std::move(content);
  c.samples = std::move(samples);
  c.tolerance = tolerance;
  c.channel = std::move(channel);
  return c;
}

// `fragment` must not be empty, or check_case would treat the case as one to be read and compare
// it with an empty sample list.
inline ReaderCase refused_case(std::string name, std::string content, std::string where,
                               std::string fragment, std::string channel = "") {
  ReaderCase c;
  c.name = std::move(name);
  c.content = std::move(content);
  c.where = std::move(where);
  c.fragment = std::move(fragment);
  c.channel = std::move(channel);
  return c;
}

using ReaderCall = std::function<RawRecord(const std::string& file, const std::string& content,
                                           const std::string& channel)>;

inline void check_case(const ReaderCase& c, const std::string& file, const ReaderCall& read) {
  if (c.fragment.empty()) {
    const RawRecord r = read(file, c.content, c.channel);
    // A fatal assertion, which leaves this function, so the loop below never indexes past the
    // shorter of the two lists.
    ASSERT_EQ(r.samples.size(), c.samples.size());
    for (std::size_t k = 0; k < c.samples.size(); ++k)
      EXPECT_NEAR(r.samples[k], c.samples[k], c.tolerance) << "sample " << k;
    return;
  }
  try {
    read(file, c.content, c.channel);
    // Reached when `read` returns normally. An exception of another type than FormatError is not
    // caught here and goes on to the caller.
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& e) {
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with(file + ":" + c.where)) << what;
    EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    // The message has to stay on a single line, so a line break anywhere in it fails the case even
    // when the place and fragment match.
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
  }
}

}  // namespace velmo::test
