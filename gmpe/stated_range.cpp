#include "gmpe/stated_range.h"

#include <optional>


namespace velmo::gmpe {

namespace {

struct Limits {
  const char* input;  // the input as the user names it ("Mw", "Rjb")
  const char* key;    // the reason's stem
  double low, high;   // the stated range; a bound at ±infinity is none
  const char* unit;   // " km", " m/s" or ""
  const char* beyond_high = "";  // what the model does above `high`, where it caps
};

constexpr double kNone = 1e300;

std::string range_text(const Limits& l) {
  if (l.low <= -kNone) return "up to " + short_number(l.high) + l.unit;
  if (l.high >= kNone) return "from " + short_number(l.low) + l.unit;
  return short_number(l.low) + " to " + short_number(l.high) + l.unit;
}

void check(const Limits& l, std::optional<double> value, std::vector<RangeNote>& notes) {
  if (!value) return;
  const bool low = *value < l.low, high = *value > l.high;
  if (!low && !high) return;
  notes.push_back({std::string(l.key) + (low ? " below" : " above"),
                   std::string(l.input) + " " + short_number(*value) + l.unit + " is " +
                       (low ? "below" : "above") + " the model's stated range (" +
                       range_text(l) + ")" + (high ? l.beyond_high : "")});
}

// BSSA14 calls −150 < rake < −30 normal (models.cpp's mechanism).
bool normal_faulting(const Case& c) {
  return c.rake && *c.rake > -150.0 && *c.rake < -30.0;
}

}  // namespace

std::vector<RangeNote> outside_stated_range(Model model, const Case& c) {
  std::vector<RangeNote> notes;
  switch (model) {
    case Model::Bssa14:
      // Boore et al. (2014): M 3 to 8.5 (3 to 7 for normal faulting), Rjb up to 400 km,
      // Vs30 150 to 1500 m/s.
      if (normal_faulting(c)) {
        check({"Mw", "mw (normal faulting)", 3.0, 7.0, ""}, c.mw, notes);
      } else {
        check({"Mw", "mw", 3.0, 8.5, ""}, c.mw, notes);
      }
      check({"Rjb", "rjb", -kNone, 400.0, " km"}, c.rjb, notes);
      check({"Vs30", "vs30", 150.0, 1500.0, " m/s"}, c.vs30, notes);
      break;
    case Model::Zhao2006:
      // Zhao et al. (2006): events of Mw 5 and above (to 8.3), Rrup up to about 300 km;
      // the depth is capped at 125 km.
      check({"Mw", "mw", 5.0, 8.3, ""}, c.mw, notes);
      check({"Rrup", "rrup", -kNone, 300.0, " km"}, c.rrup, notes);
      check({"depth", "depth", -kNone, 125.0, " km", "; the model takes 125 km"}, c.depth, notes);
      break;
    case Model::SiMidorikawa1999:
      // Si & Midorikawa (1999): Mw 5 to 8.3 (capped at 8.3), X up to 300 km.
      check({"Mw", "mw", 5.0, 8.3, "", "; the model takes 8.3"}, c.mw, notes);
      check({"Rrup", "rrup", -kNone, 300.0, " km"}, c.rrup, notes);
      break;
  }
  return notes;
}

}  // namespace velmo::gmpe
