#include "run/parameter_file.h"

#include <cmath>
#include <string>

#include "core/stop.h"
#include "records/fields.h"

namespace velmo {

namespace {

const Layout kReals("(9F8.3)");
const Layout kCounts("(3I5)");

constexpr double kCornerFactor = static_cast<double>(0.66f);  // 0.6600000262260437

// Stops the run naming the area and the field that fails its check.
[[noreturn]] void reject(const Area& area, const char* name, const char* rule) {
  stop_run("error in parameter file: area " + std::to_string(area.number) + ", " + name + " " +
           rule);
}

// The values every area needs before anything is computed from it. Each test is
// written so that a NaN fails it too.
void check(const Medium& md, const Area& a) {
  if (!(md.RHO > 0.0)) reject(a, "RHO", "must be positive");
  if (!(md.BETA > 0.0)) reject(a, "BETA", "must be positive");
  if (!(md.Q0 > 0.0)) reject(a, "Q0", "must be positive");
  if (!(a.FLEN >= 0.0)) reject(a, "FLEN", "must not be negative");
  if (!(a.FWID >= 0.0)) reject(a, "FWID", "must not be negative");
  if (!(a.VR > 0.0)) reject(a, "VR", "must be positive");
  if (!(a.NL >= 1)) reject(a, "NL", "must be at least 1");
  if (!(a.NW >= 1)) reject(a, "NW", "must be at least 1");
  if (!(a.NSUP >= 1)) reject(a, "NSUP", "must be at least 1");
}

void read_medium(Stream& in, Medium& md) {
  read_fields(in, kReals, {item(md.RHO), item(md.BETA), item(md.Q0), item(md.QN)});
}

// Lines A, B and C of the next area; false where the file ends in place of line A
// (end of file anywhere else is fatal).
bool read_area_lines(Stream& in, Area& a) {
  if (read_fields(in, kReals,
                  {item(a.HLON), item(a.HLAT), item(a.HDEP), item(a.FLEN), item(a.FWID), item(a.HX),
                   item(a.HY), item(a.STRIKE), item(a.DIP)},
                  kReturnEof) == ReadOutcome::EndOfFile) {
    return false;
  }
  read_fields(in, kReals, {item(a.M0), item(a.VR), item(a.TAU), item(a.TSHIFT)});
  read_fields(in, kCounts, {item(a.NL), item(a.NW), item(a.NSUP)});
  return true;
}

}  // namespace

ParameterValues read_parameter_values(Stream& unit101) {
  ParameterValues v;
  unit101.rewind();
  read_medium(unit101, v.medium);
  for (Area a; read_area_lines(unit101, a); a = Area{}) v.areas.push_back(a);
  return v;
}

void read_site_parameters(Stream& unit4, SiteParameters& site) {
  site.TNL = 0.0;
  site.FRATIO = 0.0;
  site.DAMP = 0.0;
  read_fields(unit4, kReals, {item(site.SFAC), item(site.TNL), item(site.FRATIO), item(site.DAMP)});
}

ParameterPass::ParameterPass(Stream& unit101) : in_(&unit101) {
  in_->rewind();
  read_medium(*in_, medium_);
}

ParameterPass::ParameterPass(const ParameterValues& values)
    : values_(&values), medium_(values.medium) {}

bool ParameterPass::next_values(Area& a) {
  if (values_) {
    if (count_ == static_cast<int>(values_->areas.size())) return false;
    a = values_->areas[count_];
    return true;
  }
  return read_area_lines(*in_, a);
}

bool ParameterPass::next(Area& a) {
  if (!next_values(a)) return false;
  a.number = ++count_;
  check(medium_, a);

  const double NL = static_cast<double>(a.NL);
  const double NW = static_cast<double>(a.NW);
  const double NSUP = static_cast<double>(a.NSUP);
  a.EM0 = ((a.M0 / NL) / NW) / NSUP;
  a.M0 = a.EM0;
  a.EAREA = ((a.FLEN * a.FWID) / NL) / NW;
  a.FC = (medium_.BETA * kCornerFactor) / std::sqrt(a.EAREA);
  return true;
}

}  // namespace velmo
