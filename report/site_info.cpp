#include "report/site_info.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tool/run_json.h"

namespace velmo {

namespace fs = std::filesystem;

std::optional<RunInfo> read_run_json(const std::string& records_file) {
  const fs::path path = fs::path(records_file).parent_path() / "run.json";
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const RunJson j = read_run_json_file(path.string());
  if (!j.records.empty() &&
      fs::path(j.records).filename() != fs::path(records_file).filename())
    return std::nullopt;  // the run.json of another file
  RunInfo run;
  run.file = path.string();
  run.stopped = j.status_given && j.status == RunStatusKind::Stopped;
  for (const RunSite& s : j.sites) {
    SiteInfo info;
    info.name = s.name;
    info.longitude = s.longitude;
    info.latitude = s.latitude;
    info.distance_km = s.distance_km;
    info.components = s.components;
    run.sites.push_back(std::move(info));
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
