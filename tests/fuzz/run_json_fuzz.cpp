// run.json as velmo batch summarize and velmo-report read it (run_json_from_text).
//
// Checks: a text is read or refused with one ToolError line of status 1 naming the
// file; a site read keeps 1 or 2 components. What was read and can be written again
// (run_json_text refuses a distance that is not finite and text that is not UTF-8;
// JSON has no NaN or infinity, so only runs whose numbers are all finite are
// written) reads back to the same values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "tests/fuzz/fuzz_support.h"
#include "tool/run_json.h"
#include "tool/tool_error.h"

namespace {

const std::string kFile = "run.json";

void check_refusal(const velmo::ToolError& e) {
  const std::string what = e.what();
  FUZZ_CHECK(e.status() == velmo::kExitRefused);
  FUZZ_CHECK(what.starts_with(kFile + ":"));
  FUZZ_CHECK(what.find('\n') == std::string::npos);
}

// Numbers compared by their bits (NaN for a site's missing coordinates).
template <class T>
bool same(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, double>) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  } else {
    return a == b;
  }
}

template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

bool same_site(const velmo::RunSite& a, const velmo::RunSite& b) {
  if (!(a.name == b.name && same(a.longitude, b.longitude) && same(a.latitude, b.latitude) &&
        same(a.distance_km, b.distance_km) && a.components == b.components &&
        same(a.record, b.record) && same(a.pga_cm_s2, b.pga_cm_s2) &&
        a.component_records.size() == b.component_records.size()))
    return false;
  for (std::size_t i = 0; i < a.component_records.size(); ++i) {
    const velmo::RunComponent &x = a.component_records[i], &y = b.component_records[i];
    if (!(same(x.component, y.component) && same(x.azimuth, y.azimuth) &&
          same(x.record, y.record) && same(x.pga_cm_s2, y.pga_cm_s2)))
      return false;
  }
  return true;
}

bool same_stop(const std::optional<velmo::RunStopInfo>& a,
               const std::optional<velmo::RunStopInfo>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->site == b->site && a->name == b->name && a->component == b->component &&
         a->record == b->record && a->message == b->message &&
         a->records_written == b->records_written;
}

bool finite(const std::optional<double>& v) { return !v || std::isfinite(*v); }

bool all_finite(const velmo::RunJson& run) {
  for (const velmo::RunSite& s : run.sites) {
    if (!std::isfinite(s.longitude) || !std::isfinite(s.latitude) || !finite(s.pga_cm_s2))
      return false;
    for (const velmo::RunComponent& c : s.component_records)
      if (!finite(c.azimuth) || !finite(c.pga_cm_s2)) return false;
  }
  return true;
}

void check_round_trip(const velmo::RunJson& first) {
  if (!all_finite(first)) return;
  std::string text;
  try {
    text = velmo::run_json_text(first);
  } catch (const velmo::ToolError&) {
    return;  // not writable as it was read
  }
  velmo::RunJson again;
  try {
    again = velmo::run_json_from_text(text, kFile);
  } catch (const velmo::ToolError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"run.json as written is read back");
  }
  FUZZ_CHECK(again.status == first.status && again.version == first.version);
  FUZZ_CHECK(same_stop(again.stop, first.stop));
  FUZZ_CHECK(again.title == first.title && again.threads == first.threads);
  // An empty "records" is read as "the file does not say" either way.
  FUZZ_CHECK(again.records == first.records);
  FUZZ_CHECK(again.warnings == first.warnings);
  FUZZ_CHECK(again.sites.size() == first.sites.size());
  for (std::size_t i = 0; i < first.sites.size(); ++i)
    FUZZ_CHECK(same_site(again.sites[i], first.sites[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = velmo::fuzz::input_text(data, size);
  velmo::RunJson run;
  try {
    run = velmo::run_json_from_text(text, kFile);
  } catch (const velmo::ToolError& e) {
    check_refusal(e);
    return 0;
  }
  for (const velmo::RunSite& s : run.sites) FUZZ_CHECK(s.components == 1 || s.components == 2);
  check_round_trip(run);
  return 0;
}
