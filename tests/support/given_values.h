// What a parameter file's text and fort.4's lines hold, read as numbers with the
// program's field reader (lines A, B and C as they stand: nothing derived, nothing
// checked): the values a caller gives the synthesis in place of those texts.
#pragma once

#include <string>
#include <vector>

#include "records/stream.h"
#include "run/parameter_file.h"

namespace velmo::test_support {

inline ParameterValues parameter_values_of(const std::string& text) {
  Stream in(101, "parameter file");
  in.attach_text(text);
  return read_parameter_values(in);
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
