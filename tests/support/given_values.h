// What a parameter file's text and fort.4's lines hold, read as numbers with the
// program's field reader (lines A, B and C as they stand: nothing derived, nothing
// checked): the values a caller gives the synthesis in place of those texts.
#pragma once

#include <string>
#include <vector>

#include "records/fields.h"
#include "records/stream.h"
#include "run/parameter_file.h"

namespace velmo::test_support {

inline ParameterValues parameter_values_of(const std::string& text) {
  static const Layout kReals("(9F8.3)");
  static const Layout kCounts("(3I5)");
  Stream in(101, "parameter file");
  in.attach_text(text);
  ParameterValues v;
  Medium& m = v.medium;
  read_fields(in, kReals, {item(m.RHO), item(m.BETA), item(m.Q0), item(m.QN)});
  for (;;) {
    Area a;
    if (read_fields(in, kReals,
                    {item(a.HLON), item(a.HLAT), item(a.HDEP), item(a.FLEN), item(a.FWID),
                     item(a.HX), item(a.HY), item(a.STRIKE), item(a.DIP)},
                    kReturnEof) == ReadOutcome::EndOfFile) {
      return v;
    }
    read_fields(in, kReals, {item(a.M0), item(a.VR), item(a.TAU), item(a.TSHIFT)});
    read_fields(in, kCounts, {item(a.NL), item(a.NW), item(a.NSUP)});
    v.areas.push_back(a);
  }
}

// The first `sites` lines of fort.4.
inline std::vector<SiteParameters> site_parameters_of(const std::string& fort4, int sites) {
  Stream in(4, "fort.4");
  in.attach_text(fort4);
  std::vector<SiteParameters> v(static_cast<std::size_t>(sites));
  for (SiteParameters& s : v) read_site_parameters(in, s);
  return v;
}

}  // namespace velmo::test_support
