// All waveform records of one file, read with the program's field rules.
//
// A file is a sequence of waveform records (header line "(4I8,F15.8)", title
// "(20A4)", integer header "(10I8)" on 2 lines, real header "(5F15.8)" on 4
// lines, then NDATA samples "(5F15.8)", 5 to a line); lines after the last record
// that hold only blanks are ignored. Any number of samples is accepted (the
// report is not limited to the 32768 of a synthetic record), but each record must
// announce at least one sample and a positive sampling interval.
//
// Every failure is an InputError naming the 1-based line of the file where it
// was found (0 when it concerns the file as a whole).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool/tool_error.h"

namespace velmo {

// The message is kept whole: its NUL bytes escaped (tool/tool_error.h).
struct InputError : std::runtime_error {
  long line;
  InputError(long l, const std::string& what) : std::runtime_error(nul_escaped(what)), line(l) {}
};

struct WaveRecord {
  int number = 0;       // 1 for the first record of the file
  long first_line = 0;  // line of its header
  std::string title;    // the 80-column title, trailing blanks removed
  double dt = 0.0;      // DTREC, s
  std::int32_t ihd2 = 0;
  std::int32_t ihd4 = 0;
  std::vector<double> wave;  // NDATA samples
};

// Parses the records held in `text`; `name` is the file name used in messages
// that the field reader itself produces.
std::vector<WaveRecord> parse_waveform_records(const std::string& text, const std::string& name);

// Reads the named file (which must exist) and parses it.
std::vector<WaveRecord> read_waveform_file(const std::string& path);

}  // namespace velmo
