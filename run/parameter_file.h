// The parameter file (unit 101) and the per-site lines of fort.4 (unit 4).
//
// Parameter file: a medium line "(9F8.3)" (RHO, BETA, Q0, QN), then any number of
// areas of three lines: A "(9F8.3)" (HLON HLAT HDEP FLEN FWID HX HY STRIKE DIP),
// B "(9F8.3)" (M0 VR TAU TSHIFT) and C "(3I5)" (NL NW NSUP). The list ends where
// the file ends in place of a line A. The file is read afresh, from its first
// line, for every site.
//
// The same values may be given as numbers instead (ParameterValues): a pass over them
// checks and derives each area exactly as a pass over the text does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/stream.h"

namespace velmo {

// The values of an area by line, in the order above: A holds 9, B 4, C 3.
inline constexpr std::size_t kLineAValues = 9, kLineBValues = 4, kLineCValues = 3;
// The line (0 for A, 1 for B, 2 for C) of an area's value K (0-based, in that order).
constexpr int area_line_of(std::size_t k) {
  return k < kLineAValues ? 0 : k < kLineAValues + kLineBValues ? 1 : 2;
}

struct Medium {
  double RHO = 0.0, BETA = 0.0, Q0 = 0.0, QN = 0.0;
};

struct Area {
  int number = 0;  // 1 for the first area of the file
  double HLON = 0.0, HLAT = 0.0, HDEP = 0.0, FLEN = 0.0, FWID = 0.0, HX = 0.0, HY = 0.0;
  double STRIKE = 0.0, DIP = 0.0;
  double M0 = 0.0;  // replaced by the element moment EM0 once the area is read
  double VR = 0.0, TAU = 0.0, TSHIFT = 0.0;
  std::int32_t NL = 0, NW = 0, NSUP = 0;
  double EM0 = 0.0, EAREA = 0.0, FC = 0.0;  // derived
};

struct SiteParameters {
  double SFAC = 0.0, TNL = 0.0, FRATIO = 0.0, DAMP = 0.0;
};

// Reads the site's fort.4 line; TNL, FRATIO and DAMP are set to 0.0 first.
void read_site_parameters(Stream& unit4, SiteParameters& site);

// The parameter file's values as numbers: the medium line and, per area, the values
// of lines A, B and C (M0 the area's moment). An area's `number` and its derived
// EM0, EAREA and FC are set by the pass.
struct ParameterValues {
  Medium medium;
  std::vector<Area> areas;
};

// The parameter file's lines as they stand, from its first line: the medium and every
// area with its given M0; nothing checked, nothing derived (`number`, EM0, EAREA and FC
// stay 0). Fields are read as a pass reads them, so a line that does not convert ends
// the run with the same stop.
ParameterValues read_parameter_values(Stream& unit101);

// One pass over the parameter file: the constructor rewinds the stream and reads
// the medium line; next() reads, checks and derives the following area and
// returns false once the file ends where an area line A is expected. A pass over
// given values takes the medium and each area from them in place of the lines
// (the values must outlive the pass); the checks and derivations are the same.
class ParameterPass {
 public:
  explicit ParameterPass(Stream& unit101);
  explicit ParameterPass(const ParameterValues& values);
  const Medium& medium() const { return medium_; }
  bool next(Area& area);

 private:
  bool next_values(Area& area);  // lines A, B and C, or the next given area
  Stream* in_ = nullptr;
  const ParameterValues* values_ = nullptr;
  Medium medium_;
  int count_ = 0;
};

}  // namespace velmo
