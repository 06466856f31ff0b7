/*
 * Turns the data of a run into the text of run.json and such a text back into a RunJson. Writing
 * goes from run_json_text through small builders into an ordered JSON value that is dumped last,
 * so a bad value throws before there is a text. Reading parses the whole text, then walks it with
 * Field, which carries the path of a value for the messages and refuses a wrong kind. A key
 * renamed in a builder has to be renamed in its reader too. Unknown keys are passed over, and the
 * scenario, inputs, legacy, exports and report are not read back.
 */
#include "tool/run_json.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tool/input_file.h"
#include "tool/tool_error.h"

namespace velmo {

using json = nlohmann::ordered_json;

// These words are the file's format: status_of finds a status by comparing with them, so a changed
// word makes files already written unreadable.
const char* run_status_text(RunStatusKind status) {
  switch (status) {
    case RunStatusKind::Finished:
      return "finished";
    case RunStatusKind::FinishedWithFailedOutputs:
      return "finished with failed outputs";
    case RunStatusKind::Stopped:
      return "stopped";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so a
  // compiler can warn of a new enumerator left out.
  return "";
}


namespace {

// An unset value becomes an explicit null, so its key stays in the file; the optional_... readers
// of Field turn the null back into an unset value.
template <class T>
json or_null(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// The site's optional numbers after its records, in the file's order.
const std::pair<const char*, std::optional<double> RunSite::*> kSiteMetrics[] = {
    {"rrup_km", &RunSite::rrup_km},   {"rjb_km", &RunSite::rjb_km},
    {"rx_km", &RunSite::rx_km},       {"ry0_km", &RunSite::ry0_km},
    {"rhypo_km", &RunSite::rhypo_km}, {"repi_km", &RunSite::repi_km},
    {"vs30", &RunSite::vs30},         {"east_km", &RunSite::east_km},
    {"north_km", &RunSite::north_km}};

// An unreadable file keeps its entry, with "" as its sum.
json digest(const RunFileDigest& d) { return {{"file", d.file}, {"sha256", d.sha256}}; }

// Builds one entry of "sites"; the keys come out in the order they are set here, since the JSON
// type keeps insertion order.
json site_json(const RunSite& site) {
  // The dump writes NaN and infinity as null, and site_of takes no null for the distance, so
  // without this check the run would leave a file its own reader refuses.
  if (!std::isfinite(site.distance_km))
    throw ToolError("site " + one_line(site.name) + ": its distance is not a finite number",
                    kExitFailed);
  json e = {{"name", site.name},
            {"longitude", site.longitude},
            {"latitude", site.latitude},
            {"distance_km", site.distance_km},
            {"components", site.components}};
  json components = json::array();
  for (const RunComponent& c : site.component_records) {
    json k = {{"component", or_null(c.component)},
              {"azimuth", or_null(c.azimuth)},
              {"record", or_null(c.record)},
              {"pga_cm_s2", or_null(c.pga_cm_s2)}};
    // Left out rather than null when the component has no amplification; the number is a position
    // in the file's "amplifications" list, from 0.
    if (c.amplification) k["amplification"] = *c.amplification;
    components.push_back(k);
  }
  e["record"] = or_null(site.record);
  e["pga_cm_s2"] = or_null(site.pga_cm_s2);
  e["component_records"] = components;
  // The table pairs a key with a pointer to a member, and site_of loops over the same table, so a
  // metric added there is both written and read.
  for (const auto& [key, field] : kSiteMetrics) e[key] = or_null(site.*field);
  // The whole object is left out for a site with a phase of its own; its distance may still be
  // null when only the site's name is known.
  if (site.phase_from)
    e["phase_from"] = {{"site", *site.phase_from}, {"distance_km", or_null(site.phase_from_km)}};
  return e;
}

// East comes first, then north; point_of relies on this order.
json point_json(const RunMapPoint& p) { return json::array({p.east_km, p.north_km}); }

json source_json(const RunSource& s) {
  // A magnitude is a number in run.json: its readers take no null there.
  if (!std::isfinite(s.mw))
    throw ToolError("the source's Mw is not a finite number", kExitFailed);
  json areas = json::array();
  for (const RunArea& a : s.areas) {
    if (!std::isfinite(a.mw))
      throw ToolError("an area's Mw is not a finite number", kExitFailed);
    // The corners keep the order they have in the area, which is the order of the outline.
    json corners = json::array();
    for (const RunMapPoint& p : a.corners) corners.push_back(point_json(p));
    // The two points of top_edge_km stay a list of lists: the library makes an object of a braced
    // list only when its elements are pairs that begin with a string, and these begin with a
    // number.
    areas.push_back({{"mw", a.mw},
                     {"rake", or_null(a.rake)},
                     {"corners_km", corners},
                     {"top_edge_km", {point_json(a.top_edge[0]), point_json(a.top_edge[1])}}});
  }
  return {{"mw", s.mw},
          {"hypocentre",
           {{"longitude", s.hypocentre_longitude},
            {"latitude", s.hypocentre_latitude},
            {"depth_km", s.hypocentre_depth_km}}},
          {"ztor_km", s.ztor_km},
          {"rake", or_null(s.rake)},
          {"areas", areas}};
}

// Serves both the exports and the report; `exports` chooses which keys appear. A part that failed
// has a null directory when none was set, and its "error" says why.
json part_json(const RunPart& part, bool exports) {
  json p;
  p["directory"] = or_null(part.directory);
  if (exports) p["formats"] = part.formats;
  // The index page is named only when there is a directory to find it in.
  if (!exports && part.directory) p["index"] = part.index;
  if (!part.error.empty()) p["error"] = part.error;
  return p;
}

// Site and record count from 1 here, unlike the amplification index of a component.
json stop_json(const RunStopInfo& s) {
  return {{"site", s.site},
          {"name", s.name},
          {"component", or_null(s.component)},
          {"record", s.record},
          {"message", s.message},
          {"records_written", s.records_written}};
}

}  // namespace

namespace {

// The records must stay in the order of records.dat, since an entry holds no record number and is
// matched by its position.
json record_headers_json(const RunRecordHeaders& h) {
  json records = json::array();
  for (const RunRecordStation& r : h.records)
    records.push_back({{"name", r.name},
                       {"station", r.station},
                       {"channel", r.channel},
                       {"longitude", or_null(r.longitude)},
                       {"latitude", or_null(r.latitude)},
                       {"elevation_m", or_null(r.elevation)},
                       {"azimuth", or_null(r.azimuth)},
                       {"vertical", r.vertical}});
  return {{"origin_utc", h.origin_utc},
          {"first_sample_utc", h.first_sample_utc},
          {"event",
           {{"longitude", or_null(h.event_longitude)},
            {"latitude", or_null(h.event_latitude)},
            {"depth_km", or_null(h.event_depth_km)},
            {"mw", or_null(h.mw)}}},
          {"records", records}};
}

}  // namespace

// Fills the object from top to bottom in the order the file shows. Parts a run may not have, such
// as "stop", "measures" or "source", are left out when unset, while "records" and "legacy" are
// always there and use null to say that nothing was written.
std::string run_json_text(const RunJson& run) {
  json j;
  j["program"] = "velmo";
  j["version"] = run.version;
  j["command"] = "run";
  j["status"] = run_status_text(run.status);
  if (run.stop) j["stop"] = stop_json(*run.stop);
  j["title"] = run.title;
  j["scenario"] = digest(run.scenario);
  json inputs = json::array();
  for (const RunFileDigest& d : run.inputs) inputs.push_back(digest(d));
  j["inputs"] = inputs;
  j["threads"] = run.threads;
  j["arithmetic"] = run.arithmetic;
  j["start_utc"] = run.start_utc;
  j["end_utc"] = run.end_utc;
  // An empty name stands for a run without a records file and is written as null; the reader turns
  // the null back into "".
  if (run.records.empty()) {
    j["records"] = nullptr;
  } else {
    j["records"] = run.records;
  }
  if (!run.measures.empty()) j["measures"] = run.measures;
  // The parameter file decides between the two shapes: with it the directory and the answers are
  // given, without it a null directory and the first value that did not fit.
  if (run.legacy_parameter_file) {
    j["legacy"] = {{"directory", "legacy"},
                   {"parameter_file", *run.legacy_parameter_file},
                   {"answers", run.legacy_answers.value_or("")}};
  } else {
    j["legacy"] = {{"directory", nullptr}, {"not_fitting", run.legacy_not_fitting}};
  }
  json sites = json::array();
  for (const RunSite& s : run.sites) sites.push_back(site_json(s));
  j["sites"] = sites;
  json sizes = json::array();
  for (const RunAreaSize& a : run.area_sizes)
    sizes.push_back({{"given", a.key}, {"value", a.given}, {"moment_dyne_cm", a.moment_dyne_cm}});
  j["area_sizes"] = sizes;
  j["warnings"] = run.warnings;
  if (run.exports) j["exports"] = part_json(*run.exports, true);
  if (run.report) j["report"] = part_json(*run.report, false);
  if (run.source) j["source"] = source_json(*run.source);
  if (!run.gmpe.empty()) j["gmpe"] = run.gmpe;
  if (run.record_headers) j["record_headers"] = record_headers_json(*run.record_headers);
  // Components refer to these entries by position, so the list must be written in the order it has
  // in the run, with nothing dropped or sorted.
  if (!run.amplifications.empty()) {
    json list = json::array();
    for (const RunAmplification& a : run.amplifications)
      list.push_back({{"title", a.title}, {"frequency_hz", a.frequency_hz}, {"factor", a.factor}});
    j["amplifications"] = list;
  }
  try {
    // The dump is strict about UTF-8 and throws on a bad byte in a text; the catch turns that into
    // a ToolError so that callers meet one kind of error.
    return j.dump(2) + "\n";
  } catch (const json::exception& e) {
    throw ToolError(std::string("run.json: ") + e.what());
  }
}

namespace {

// A value as a message shows it: a list or an object holding another one is only
// named, since its nesting may be deep enough to exhaust the stack of the dump.
std::string shown(const json& v) {
  if (v.is_structured()) {
    for (const json& e : v)
      if (e.is_structured()) return v.is_array() ? "a list" : "an object";
  }
  // Bad bytes are replaced here instead of thrown on, since this text is made while another error
  // is being reported.
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The reader's view of one JSON value: where it is ("sites[2].name") and checks.
class Field {
 public:
  // The value and the file name are held by reference, so the parsed document and the name must
  // outlive the Field and the document must not change meanwhile. A Field got from at() refers
  // into the document, not to its parent, and so may outlive a temporary parent.
  Field(const json& value, std::string where, const std::string& file)
      : v_(value), where_(std::move(where)), file_(file) {}

  // A key that holds null counts as present: number() or text() then refuses it, while the
  // optional_... forms read it as unset. A value that is no object has no keys.
  bool has(const char* key) const { return v_.contains(key); }
  Field at(const char* key) const {
    // The path grows with each step: from "" to "sites", then "sites[2]" by index, then
    // "sites[2].name".
    return Field(v_.at(key), where_.empty() ? key : where_ + "." + key, file_);
  }
  Field at(std::size_t i) const {
    return Field(v_.at(i), where_ + "[" + std::to_string(i) + "]", file_);
  }
  const json& value() const { return v_; }

  // Never returns, which is why the checks below can go straight on to get() after calling it.
  [[noreturn]] void refuse(const std::string& expected) const {
    std::string found = shown(v_);
    // A value of 50 bytes is shown as its first 37 and three dots, 40 in all.
    if (found.size() > 40) found = found.substr(0, 37) + "...";
    throw ToolError(file_ + ": " + where_ + ": " + expected + " was expected, found " + found);
  }
  std::string text() const {
    if (!v_.is_string()) refuse("a string");
    return v_.get<std::string>();
  }
  double number() const {
    // Integers pass as well: 7 is read as 7.0.
    if (!v_.is_number()) refuse("a number");
    return v_.get<double>();
  }
  int integer() const {
    // The library keeps 2.0 as a floating number, so it is refused although its value is whole.
    // The lower bound is one above the smallest 32-bit int, so -2147483648 is refused too.
    if (!v_.is_number_integer() || v_.get<long long>() < -2147483647 ||
        v_.get<long long>() > 2147483647)
      refuse("an integer");
    return v_.get<int>();
  }
  std::optional<std::string> optional_text() const {
    if (v_.is_null()) return std::nullopt;
    return text();
  }
  std::optional<double> optional_number() const {
    if (v_.is_null()) return std::nullopt;
    return number();
  }
  std::optional<int> optional_integer() const {
    if (v_.is_null()) return std::nullopt;
    return integer();
  }
  // Also the check that the value is a list: the loops below call it before the first at(i), so an
  // object or a number is refused with its path instead of being indexed.
  std::size_t list_size() const {
    if (!v_.is_array()) refuse("a list");
    return v_.size();
  }
  void object() const {
    if (!v_.is_object()) refuse("an object");
  }

 private:
  const json& v_;
  std::string where_;
  const std::string& file_;
};

// Compares with the writer's own words, letter for letter. A new status needs a place in this list
// and in the message below, or files that hold it are refused.
RunStatusKind status_of(const Field& f) {
  const std::string s = f.text();
  for (RunStatusKind k : {RunStatusKind::Finished, RunStatusKind::FinishedWithFailedOutputs,
                          RunStatusKind::Stopped})
    if (s == run_status_text(k)) return k;
  f.refuse("\"finished\", \"finished with failed outputs\" or \"stopped\"");
}

// A key left out and a key holding null both leave the member unset, so older files without
// "amplification" read the same way.
RunComponent component_of(const Field& f) {
  f.object();
  RunComponent c;
  if (f.has("component")) c.component = f.at("component").optional_text();
  if (f.has("azimuth")) c.azimuth = f.at("azimuth").optional_number();
  if (f.has("record")) c.record = f.at("record").optional_integer();
  if (f.has("pga_cm_s2")) c.pga_cm_s2 = f.at("pga_cm_s2").optional_number();
  if (f.has("amplification")) c.amplification = f.at("amplification").optional_integer();
  return c;
}

RunSite site_of(const Field& f) {
  f.object();
  RunSite s;
  // RunSite starts these at 0.0, which is a valid place and distance; NaN lets a caller tell a
  // number the file lacks from a real zero.
  s.longitude = s.latitude = s.distance_km = std::nan("");
  if (f.has("name")) s.name = f.at("name").text();
  if (f.has("longitude")) s.longitude = f.at("longitude").number();
  if (f.has("latitude")) s.latitude = f.at("latitude").number();
  if (f.has("distance_km")) s.distance_km = f.at("distance_km").number();
  if (f.has("components")) {
    s.components = f.at("components").integer();
    // An integer of the right kind may still be a count no site has, so 0 or 3 is refused here
    // with the path of "components".
    if (s.components != 1 && s.components != 2) f.at("components").refuse("1 or 2");
  }
  if (f.has("record")) s.record = f.at("record").optional_integer();
  if (f.has("pga_cm_s2")) s.pga_cm_s2 = f.at("pga_cm_s2").optional_number();
  if (f.has("component_records")) {
    const Field list = f.at("component_records");
    for (std::size_t i = 0; i < list.list_size(); ++i)
      s.component_records.push_back(component_of(list.at(i)));
  }
  for (const auto& [key, field] : kSiteMetrics)
    if (f.has(key)) s.*field = f.at(key).optional_number();
  // The object must not be null: the writer leaves the key out when a site has a phase of its own.
  if (f.has("phase_from")) {
    const Field p = f.at("phase_from");
    p.object();
    if (p.has("site")) s.phase_from = p.at("site").text();
    if (p.has("distance_km")) s.phase_from_km = p.at("distance_km").optional_number();
  }
  return s;
}

RunMapPoint point_of(const Field& f) {
  if (f.list_size() != 2) f.refuse("a pair [east, north]");
  // The index is spelled as std::size_t because a plain 0 would fit both at(const char*) and
  // at(std::size_t) and not compile.
  return {f.at(std::size_t{0}).number(), f.at(std::size_t{1}).number()};
}

// Any number of corners is taken, but the top edge must have exactly two points, since it fills a
// fixed array of two.
RunArea area_of(const Field& f) {
  f.object();
  RunArea a;
  if (f.has("mw")) a.mw = f.at("mw").number();
  if (f.has("rake")) a.rake = f.at("rake").optional_number();
  if (f.has("corners_km")) {
    const Field list = f.at("corners_km");
    for (std::size_t i = 0; i < list.list_size(); ++i) a.corners.push_back(point_of(list.at(i)));
  }
  if (f.has("top_edge_km")) {
    const Field edge = f.at("top_edge_km");
    if (edge.list_size() != 2) edge.refuse("two points");
    a.top_edge[0] = point_of(edge.at(std::size_t{0}));
    a.top_edge[1] = point_of(edge.at(std::size_t{1}));
  }
  return a;
}

// Unlike those of a site, numbers missing here stay 0.0, so a caller cannot tell a missing
// magnitude or depth from a written zero.
RunSource source_of(const Field& f) {
  f.object();
  RunSource s;
  if (f.has("mw")) s.mw = f.at("mw").number();
  if (f.has("hypocentre")) {
    const Field h = f.at("hypocentre");
    h.object();
    if (h.has("longitude")) s.hypocentre_longitude = h.at("longitude").number();
    if (h.has("latitude")) s.hypocentre_latitude = h.at("latitude").number();
    if (h.has("depth_km")) s.hypocentre_depth_km = h.at("depth_km").number();
  }
  if (f.has("ztor_km")) s.ztor_km = f.at("ztor_km").number();
  if (f.has("rake")) s.rake = f.at("rake").optional_number();
  if (f.has("areas")) {
    const Field list = f.at("areas");
    for (std::size_t i = 0; i < list.list_size(); ++i) s.areas.push_back(area_of(list.at(i)));
  }
  return s;
}

RunStopInfo stop_of(const Field& f) {
  f.object();
  RunStopInfo s;
  if (f.has("site")) s.site = f.at("site").integer();
  if (f.has("name")) s.name = f.at("name").text();
  if (f.has("component")) s.component = f.at("component").optional_text();
  if (f.has("record")) s.record = f.at("record").integer();
  if (f.has("message")) s.message = f.at("message").text();
  if (f.has("records_written")) s.records_written = f.at("records_written").integer();
  return s;
}

long line_of(const std::string& text, std::size_t at) {
  long line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// The event and the records are read independently, so a file with only one of them is taken and
// the rest stays unset or empty.
RunRecordHeaders record_headers_of(const Field& f) {
  f.object();
  RunRecordHeaders h;
  if (f.has("origin_utc")) h.origin_utc = f.at("origin_utc").text();
  if (f.has("first_sample_utc")) h.first_sample_utc = f.at("first_sample_utc").text();
  if (f.has("event")) {
    const Field e = f.at("event");
    e.object();
    if (e.has("longitude")) h.event_longitude = e.at("longitude").optional_number();
    if (e.has("latitude")) h.event_latitude = e.at("latitude").optional_number();
    if (e.has("depth_km")) h.event_depth_km = e.at("depth_km").optional_number();
    if (e.has("mw")) h.mw = e.at("mw").optional_number();
  }
  if (f.has("records")) {
    const Field list = f.at("records");
    for (std::size_t i = 0; i < list.list_size(); ++i) {
      const Field r = list.at(i);
      r.object();
      RunRecordStation st;
      if (r.has("name")) st.name = r.at("name").text();
      if (r.has("station")) st.station = r.at("station").text();
      if (r.has("channel")) st.channel = r.at("channel").text();
      if (r.has("longitude")) st.longitude = r.at("longitude").optional_number();
      if (r.has("latitude")) st.latitude = r.at("latitude").optional_number();
      if (r.has("elevation_m")) st.elevation = r.at("elevation_m").optional_number();
      if (r.has("azimuth")) st.azimuth = r.at("azimuth").optional_number();
      if (r.has("vertical")) {
        // Field has no reader for booleans, so the kind is checked here on the raw value; 0, 1 and
        // null are refused.
        if (!r.at("vertical").value().is_boolean()) r.at("vertical").refuse("true or false");
        st.vertical = r.at("vertical").value().get<bool>();
      }
      h.records.push_back(st);
    }
  }
  return h;
}

}  // namespace

// Throws at the first value that does not fit, so a caller gets a whole RunJson or none.
RunJson run_json_from_text(const std::string& text, const std::string& file) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    // The library counts the byte of the error from 1 and line_of takes an offset from 0. Taking
    // one off also keeps an error at a line break on the line that the break ends.
    throw ToolError(file + ":" + std::to_string(line_of(text, e.byte > 0 ? e.byte - 1 : 0)) +
                    ": not valid JSON");
  } catch (const json::out_of_range&) {  // a number beyond the range of a double
    throw ToolError(file + ": not valid JSON (a number out of range)");
  }
  const Field top(j, "", file);
  // Without this check a list or a number would read as a run with every field at its default,
  // since has() finds no key in it.
  if (!j.is_object()) throw ToolError(file + ":1: not a JSON object");
  RunJson run;
  // A new RunJson already names "records.dat"; cleared, it does not claim a records file that the
  // text never mentioned.
  run.records.clear();  // "" when the file does not say
  // With no "status" the run still reads as Finished, so this flag is what tells an assumed status
  // from a written one.
  run.status_given = top.has("status");
  if (top.has("status")) run.status = status_of(top.at("status"));
  if (top.has("stop")) run.stop = stop_of(top.at("stop"));
  if (top.has("version")) run.version = top.at("version").text();
  if (top.has("title")) run.title = top.at("title").text();
  if (top.has("start_utc")) run.start_utc = top.at("start_utc").text();
  if (top.has("end_utc")) run.end_utc = top.at("end_utc").text();
  // has() must come first: j is not const, and its operator[] would add a missing key to the
  // document. A null is skipped here because text() would refuse it.
  if (top.has("records") && !j["records"].is_null()) run.records = top.at("records").text();
  if (top.has("measures")) run.measures = top.at("measures").text();
  if (top.has("threads")) run.threads = top.at("threads").integer();
  if (top.has("arithmetic")) run.arithmetic = top.at("arithmetic").text();
  if (top.has("sites")) {
    const Field list = top.at("sites");
    for (std::size_t i = 0; i < list.list_size(); ++i) run.sites.push_back(site_of(list.at(i)));
  }
  if (top.has("area_sizes")) {
    const Field list = top.at("area_sizes");
    for (std::size_t i = 0; i < list.list_size(); ++i) {
      const Field a = list.at(i);
      a.object();
      run.area_sizes.push_back({a.at("given").text(), a.at("value").number(),
                                a.at("moment_dyne_cm").number()});
    }
  }
  if (top.has("warnings")) {
    const Field list = top.at("warnings");
    for (std::size_t i = 0; i < list.list_size(); ++i) run.warnings.push_back(list.at(i).text());
  }
  if (top.has("source")) run.source = source_of(top.at("source"));
  if (top.has("record_headers")) run.record_headers = record_headers_of(top.at("record_headers"));
  if (top.has("amplifications")) {
    const Field list = top.at("amplifications");
    for (std::size_t i = 0; i < list.list_size(); ++i) {
      const Field e = list.at(i);
      e.object();
      RunAmplification a;
      if (e.has("title")) a.title = e.at("title").text();
      // Both lists go through the same steps, each filling the member paired with its key.
      for (const auto& [key, values] :
           {std::pair{"frequency_hz", &a.frequency_hz}, std::pair{"factor", &a.factor}}) {
        if (!e.has(key)) continue;
        const Field v = e.at(key);
        for (std::size_t k = 0; k < v.list_size(); ++k) values->push_back(v.at(k).number());
      }
      // The two lists are read in step, one factor to a frequency. Three frequencies without a
      // "factor" key give 3 against 0 and are refused; an entry with neither key passes with two
      // empty lists.
      if (a.frequency_hz.size() != a.factor.size())
        e.refuse("as many factors as frequencies");
      run.amplifications.push_back(std::move(a));
    }
  }
  if (top.has("gmpe")) {
    const Field list = top.at("gmpe");
    for (std::size_t i = 0; i < list.list_size(); ++i) run.gmpe.push_back(list.at(i).text());
  }
  return run;
}

// The path is passed on as the name too, so messages about the content begin with the file the
// caller asked for.
RunJson read_run_json_file(const std::string& path) {
  return run_json_from_text(read_input_file(path, kLargestTextInput, "a run.json"), path);
}

}  // namespace velmo
