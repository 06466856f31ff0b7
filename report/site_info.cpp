#include "report/site_info.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The 1-based line of byte offset `at` of `text`.
long line_of(const std::string& text, std::size_t at) {
  long line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

double json_number(const nlohmann::json& site, const char* key, const std::string& file, int n) {
  if (!site.contains(key) || site[key].is_null()) return std::numeric_limits<double>::quiet_NaN();
  if (!site[key].is_number())
    throw SiteFileError(
        file, 0,
        "sites[" + std::to_string(n) + "]." + key + " is not a number: " + site[key].dump());
  return site[key].get<double>();
}

}  // namespace

std::optional<RunInfo> read_run_json(const std::string& records_file) {
  const fs::path path = fs::path(records_file).parent_path() / "run.json";
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::string file = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SiteFileError(file, 0, std::string("cannot open: ") + std::strerror(errno));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw SiteFileError(file, line_of(text, e.byte > 0 ? e.byte - 1 : 0),
                        "not valid JSON (" + std::string(e.what()) + ")");
  }
  if (!j.is_object()) throw SiteFileError(file, 1, "is not a JSON object");
  if (j.contains("records")) {
    if (!j["records"].is_string()) throw SiteFileError(file, 0, "\"records\" is not a file name");
    if (fs::path(j["records"].get<std::string>()).filename() != fs::path(records_file).filename())
      return std::nullopt;  // the run.json of another file
  }
  RunInfo run;
  run.file = file;
  run.stopped = j.contains("status") && j["status"] == "stopped";
  if (!j.contains("sites")) return run;
  if (!j["sites"].is_array()) throw SiteFileError(file, 0, "\"sites\" is not a list");
  int n = 0;
  for (const nlohmann::json& s : j["sites"]) {
    if (!s.is_object())
      throw SiteFileError(file, 0, "sites[" + std::to_string(n) + "] is not an object");
    SiteInfo info;
    if (s.contains("name")) {
      if (!s["name"].is_string())
        throw SiteFileError(file, 0, "sites[" + std::to_string(n) + "].name is not a string");
      info.name = s["name"].get<std::string>();
    }
    info.longitude = json_number(s, "longitude", file, n);
    info.latitude = json_number(s, "latitude", file, n);
    info.distance_km = json_number(s, "distance_km", file, n);
    if (s.contains("components")) {
      const nlohmann::json& c = s["components"];
      if (!c.is_number_integer() || (c.get<int>() != 1 && c.get<int>() != 2))
        throw SiteFileError(
            file, 0, "sites[" + std::to_string(n) + "].components is not 1 or 2: " + c.dump());
      info.components = c.get<int>();
    }
    run.sites.push_back(std::move(info));
    ++n;
  }
  return run;
}

std::vector<SiteInfo> read_stations_csv(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw SiteFileError(path, 0, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SiteFileError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  std::vector<SiteInfo> sites;
  long line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (line_number == 1 && line.rfind("name,", 0) == 0) continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) {
      f.erase(0, f.find_first_not_of(" \t"));
      f.erase(f.find_last_not_of(" \t") + 1);
      fields.push_back(f);
    }
    if (fields.size() < 3 || fields.size() > 4 || fields[0].empty())
      throw SiteFileError(path, line_number,
                          "expected name,longitude,latitude[,distance_km], found '" + line + "'");
    SiteInfo s;
    s.name = fields[0];
    double* targets[3] = {&s.longitude, &s.latitude, &s.distance_km};
    const char* names[3] = {"longitude", "latitude", "distance_km"};
    for (std::size_t i = 1; i < fields.size(); ++i) {
      char* end = nullptr;
      errno = 0;
      const double v = std::strtod(fields[i].c_str(), &end);
      if (fields[i].empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
        throw SiteFileError(path, line_number,
                            std::string(names[i - 1]) + " is not a number: '" + fields[i] + "'");
      *targets[i - 1] = v;
    }
    sites.push_back(std::move(s));
  }
  return sites;
}

}  // namespace velmo
