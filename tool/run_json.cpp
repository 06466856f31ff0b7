#include "tool/run_json.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tool/tool_error.h"

namespace velmo {

using json = nlohmann::ordered_json;

const char* run_status_text(RunStatusKind status) {
  switch (status) {
    case RunStatusKind::Finished:
      return "finished";
    case RunStatusKind::FinishedWithFailedOutputs:
      return "finished with failed outputs";
    case RunStatusKind::Stopped:
      return "stopped";
  }
  return "";
}

std::string utf8_problem(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return "byte " + std::to_string(i + 1);
    unsigned code = n == 1 ? c : n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d >> 6) != 0x2) return "byte " + std::to_string(i + k + 1);
      code = (code << 6) | (d & 0x3Fu);
    }
    const bool overlong = (n == 2 && code < 0x80) || (n == 3 && code < 0x800) ||
                          (n == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return "byte " + std::to_string(i + 1);
    i += n;
  }
  return "";
}

namespace {

template <class T>
json or_null(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

json digest(const RunFileDigest& d) { return {{"file", d.file}, {"sha256", d.sha256}}; }

json site_json(const RunSite& site) {
  if (!std::isfinite(site.distance_km))
    throw ToolError("site " + site.name + ": its distance is not a finite number", kExitFailed);
  json e = {{"name", site.name},
            {"longitude", site.longitude},
            {"latitude", site.latitude},
            {"distance_km", site.distance_km},
            {"components", site.components}};
  json components = json::array();
  for (const RunComponent& c : site.component_records)
    components.push_back({{"component", or_null(c.component)},
                          {"azimuth", or_null(c.azimuth)},
                          {"record", or_null(c.record)},
                          {"pga_cm_s2", or_null(c.pga_cm_s2)}});
  e["record"] = or_null(site.record);
  e["pga_cm_s2"] = or_null(site.pga_cm_s2);
  e["component_records"] = components;
  return e;
}

json part_json(const RunPart& part, bool exports) {
  json p;
  p["directory"] = or_null(part.directory);
  if (exports) p["formats"] = part.formats;
  if (!exports && part.directory) p["index"] = part.index;
  if (!part.error.empty()) p["error"] = part.error;
  return p;
}

json stop_json(const RunStopInfo& s) {
  return {{"site", s.site},
          {"name", s.name},
          {"component", or_null(s.component)},
          {"record", s.record},
          {"message", s.message},
          {"records_written", s.records_written}};
}

}  // namespace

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
  j["start_utc"] = run.start_utc;
  j["end_utc"] = run.end_utc;
  if (run.records.empty()) {
    j["records"] = nullptr;
  } else {
    j["records"] = run.records;
  }
  if (!run.measures.empty()) j["measures"] = run.measures;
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
  j["warnings"] = run.warnings;
  if (run.exports) j["exports"] = part_json(*run.exports, true);
  if (run.report) j["report"] = part_json(*run.report, false);
  try {
    return j.dump(2) + "\n";
  } catch (const json::exception& e) {
    throw ToolError(std::string("run.json: ") + e.what());
  }
}

namespace {

// The reader's view of one JSON value: where it is ("sites[2].name") and checks.
class Field {
 public:
  Field(const json& value, std::string where, const std::string& file)
      : v_(value), where_(std::move(where)), file_(file) {}

  bool has(const char* key) const { return v_.contains(key); }
  Field at(const char* key) const {
    return Field(v_.at(key), where_.empty() ? key : where_ + "." + key, file_);
  }
  Field at(std::size_t i) const {
    return Field(v_.at(i), where_ + "[" + std::to_string(i) + "]", file_);
  }
  const json& value() const { return v_; }

  [[noreturn]] void refuse(const std::string& expected) const {
    std::string found = v_.dump(-1, ' ', false, json::error_handler_t::replace);
    if (found.size() > 40) found = found.substr(0, 37) + "...";
    throw ToolError(file_ + ": " + where_ + ": " + expected + " was expected, found " + found);
  }
  std::string text() const {
    if (!v_.is_string()) refuse("a string");
    return v_.get<std::string>();
  }
  double number() const {
    if (!v_.is_number()) refuse("a number");
    return v_.get<double>();
  }
  int integer() const {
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

RunStatusKind status_of(const Field& f) {
  const std::string s = f.text();
  for (RunStatusKind k : {RunStatusKind::Finished, RunStatusKind::FinishedWithFailedOutputs,
                          RunStatusKind::Stopped})
    if (s == run_status_text(k)) return k;
  f.refuse("\"finished\", \"finished with failed outputs\" or \"stopped\"");
}

RunComponent component_of(const Field& f) {
  f.object();
  RunComponent c;
  if (f.has("component")) c.component = f.at("component").optional_text();
  if (f.has("azimuth")) c.azimuth = f.at("azimuth").optional_number();
  if (f.has("record")) c.record = f.at("record").optional_integer();
  if (f.has("pga_cm_s2")) c.pga_cm_s2 = f.at("pga_cm_s2").optional_number();
  return c;
}

RunSite site_of(const Field& f) {
  f.object();
  RunSite s;
  s.longitude = s.latitude = s.distance_km = std::nan("");
  if (f.has("name")) s.name = f.at("name").text();
  if (f.has("longitude")) s.longitude = f.at("longitude").number();
  if (f.has("latitude")) s.latitude = f.at("latitude").number();
  if (f.has("distance_km")) s.distance_km = f.at("distance_km").number();
  if (f.has("components")) {
    s.components = f.at("components").integer();
    if (s.components != 1 && s.components != 2) f.at("components").refuse("1 or 2");
  }
  if (f.has("record")) s.record = f.at("record").optional_integer();
  if (f.has("pga_cm_s2")) s.pga_cm_s2 = f.at("pga_cm_s2").optional_number();
  if (f.has("component_records")) {
    const Field list = f.at("component_records");
    for (std::size_t i = 0; i < list.list_size(); ++i)
      s.component_records.push_back(component_of(list.at(i)));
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

}  // namespace

RunJson run_json_from_text(const std::string& text, const std::string& file) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw ToolError(file + ":" + std::to_string(line_of(text, e.byte > 0 ? e.byte - 1 : 0)) +
                    ": not valid JSON");
  }
  const Field top(j, "", file);
  if (!j.is_object()) throw ToolError(file + ":1: not a JSON object");
  RunJson run;
  run.records.clear();  // "" when the file does not say
  run.status_given = top.has("status");
  if (top.has("status")) run.status = status_of(top.at("status"));
  if (top.has("stop")) run.stop = stop_of(top.at("stop"));
  if (top.has("version")) run.version = top.at("version").text();
  if (top.has("title")) run.title = top.at("title").text();
  if (top.has("records") && !j["records"].is_null()) run.records = top.at("records").text();
  if (top.has("measures")) run.measures = top.at("measures").text();
  if (top.has("threads")) run.threads = top.at("threads").integer();
  if (top.has("sites")) {
    const Field list = top.at("sites");
    for (std::size_t i = 0; i < list.list_size(); ++i) run.sites.push_back(site_of(list.at(i)));
  }
  if (top.has("warnings")) {
    const Field list = top.at("warnings");
    for (std::size_t i = 0; i < list.list_size(); ++i) run.warnings.push_back(list.at(i).text());
  }
  return run;
}

RunJson read_run_json_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw system_failure(path, "read", errno);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw system_failure(path, "read", errno);
  return run_json_from_text(text, path);
}

}  // namespace velmo
