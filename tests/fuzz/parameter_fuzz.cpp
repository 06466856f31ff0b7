// read_site_parameters and whole passes over the parameter file.
//
// The input's first line is the site's fort.4 line, the rest the parameter file.
// Checks: the fort.4 read ends only in a fatal error of unit 4; a pass ends in the
// normal end of the area list, a checked stop naming an area and a field (with its
// one console line) or a fatal error of unit 101; every area handed out has the
// values its derivations need, with M0 replaced by EM0; and a second pass (the
// next site's) gives bit for bit the same medium, areas and end.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records/stream.h"
#include "run/parameter_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kParName = "scenario.par";

struct PassResult {
  velmo::Medium medium;
  std::vector<velmo::Area> areas;
  int status = -1;  // -1 after the normal end of the list
  std::string message;
  std::size_t lines = 0;
};

bool same_bits(const void* a, const void* b, std::size_t n) {
  return std::memcmp(a, b, n) == 0;
}

bool same(const velmo::Area& a, const velmo::Area& b) {
  const double x[] = {a.HLON, a.HLAT, a.HDEP, a.FLEN, a.FWID,   a.HX,  a.HY,    a.STRIKE,
                      a.DIP,  a.M0,   a.VR,   a.TAU,  a.TSHIFT, a.EM0, a.EAREA, a.FC};
  const double y[] = {b.HLON, b.HLAT, b.HDEP, b.FLEN, b.FWID,   b.HX,  b.HY,    b.STRIKE,
                      b.DIP,  b.M0,   b.VR,   b.TAU,  b.TSHIFT, b.EM0, b.EAREA, b.FC};
  return a.number == b.number && a.NL == b.NL && a.NW == b.NW && a.NSUP == b.NSUP &&
         same_bits(x, y, sizeof x);
}

PassResult pass(velmo::Stream& nin) {
  using namespace velmo;
  fuzz::reset_console();
  PassResult r;
  try {
    ParameterPass p(nin);
    r.medium = p.medium();
    Area a;
    while (p.next(a)) {
      FUZZ_CHECK(a.number == static_cast<int>(r.areas.size()) + 1);
      r.areas.push_back(a);
    }
  } catch (const RunStop& stop) {
    r.status = stop.status;
    r.message = stop.message;
    if (stop.status == 0) {
      fuzz::check_stop_line(stop);
      const std::string area =
          "error in parameter file: area " + std::to_string(r.areas.size() + 1);
      FUZZ_CHECK(stop.message.starts_with(area + ", "));
      FUZZ_CHECK(stop.message.ends_with(" must be positive") ||
                 stop.message.ends_with(" must not be negative") ||
                 stop.message.ends_with(" must be at least 1"));
    } else {
      fuzz::check_fatal(stop, 101, kParName);
    }
  }
  r.lines = nin.line_number();
  FUZZ_CHECK(fuzz::console_sink().str().empty() || r.status == 0);
  return r;
}

void check_area(const velmo::Medium& md, const velmo::Area& a) {
  FUZZ_CHECK(md.RHO > 0.0 && md.BETA > 0.0 && md.Q0 > 0.0);
  FUZZ_CHECK(a.FLEN >= 0.0 && a.FWID >= 0.0 && a.VR > 0.0);
  FUZZ_CHECK(a.NL >= 1 && a.NW >= 1 && a.NSUP >= 1);
  FUZZ_CHECK(same_bits(&a.M0, &a.EM0, sizeof a.M0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo;
  using namespace velmo::fuzz;
  reset_console();
  const std::string text = input_text(data, size);
  const std::size_t cut = text.find('\n');
  const std::string site_line = cut == std::string::npos ? text : text.substr(0, cut + 1);
  const std::string par = cut == std::string::npos ? std::string() : text.substr(cut + 1);

  Stream fort4(4, "fort.4");
  fort4.attach_text(site_line);
  SiteParameters site;
  site.TNL = site.FRATIO = site.DAMP = 99.0;
  try {
    read_site_parameters(fort4, site);
    FUZZ_CHECK(fort4.line_number() == 1);
  } catch (const RunStop& stop) {
    check_fatal(stop, 4, "fort.4");
  }
  FUZZ_CHECK(console_sink().str().empty());

  Stream nin(101, kParName);
  nin.attach_text(par);
  const PassResult first = pass(nin);
  for (const Area& a : first.areas) check_area(first.medium, a);
  if (first.status == -1) FUZZ_CHECK(first.lines == 1 + 3 * first.areas.size());

  const PassResult second = pass(nin);
  FUZZ_CHECK(second.status == first.status && second.message == first.message);
  FUZZ_CHECK(second.lines == first.lines);
  FUZZ_CHECK(second.areas.size() == first.areas.size());
  for (std::size_t i = 0; i < first.areas.size(); ++i) {
    FUZZ_CHECK(same(first.areas[i], second.areas[i]));
  }
  FUZZ_CHECK(same_bits(&first.medium, &second.medium, sizeof(Medium)));
  return 0;
}
