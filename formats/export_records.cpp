#include "formats/export_records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/stop.h"
#include "tool/atomic_file.h"
#include "tool/constants.h"
#include "tool/file_group.h"
#include "tool/names.h"
#include "tool/number_text.h"
#include "tool/interruption.h"
#include "tool/marked_directory.h"
#include "tool/output_lock.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"
#include "formats/mseed_file.h"
#include "formats/sac_file.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"
#include "records/stream.h"
#include "records/waveform_record.h"

namespace velmo {

namespace {


struct Record {
  std::string title;
  double dt = 0;
  IntHeader IHEAD{};
  RealHeader RHEAD{};
  std::vector<double> samples;
};

std::vector<Record> read_records(const std::string& file) {
  const std::string content = read_file(file);
  const TextLines lines(file, content);
  Stream s(2, file);
  s.attach_text(content);
  std::vector<Record> out;
  while (true) {
    const std::size_t end = s.line_number();
    Record r;
    WaveformRecord w;
    try {
      w = read_waveform_record(s);
    } catch (const RunStop& stop) {
      throw FormatError(file + ":" + std::to_string(s.line_number()) +
                        ": expected numbers in the record's fixed columns (" + stop.message + ")");
    }
    const std::int32_t ndata = w.NDATA;
    r.dt = w.DTREC;
    r.IHEAD = w.IHEAD;
    r.RHEAD = w.RHEAD;
    if (w.ISTAT != 0) {
      for (std::size_t n = end + 1; n <= lines.size(); ++n)
        if (!trim(lines.line(n, "")).empty())
          throw FormatError(file + ":" + std::to_string(n) +
                            ": expected a complete waveform record");
      break;
    }
    if (ndata < 1 || ndata > kNfft)
      throw FormatError(file + ":" + std::to_string(end + 1) + ": expected NDATA 1.." +
                        std::to_string(kNfft) + ", found " + std::to_string(ndata));
    if (!(r.dt > 0.0))
      throw FormatError(file + ":" + std::to_string(end + 1) + ": expected a positive DTREC");
    r.title.assign(w.TITLE.begin(), w.TITLE.end());
    while (!r.title.empty() && r.title.back() == ' ') r.title.pop_back();
    r.samples = std::move(w.WAVE);
    out.push_back(std::move(r));
  }
  if (out.empty()) throw FormatError(file + ":1: expected a waveform record");
  return out;
}

// The header's start time (IHEAD(2..7), IHEAD(10) ms), when it holds one.
std::optional<std::int64_t> header_time(const IntHeader& h) {
  if (h[1] < 1 || h[9] < 0 || h[9] > 999) return std::nullopt;
  return utc_microseconds({h[1], h[2], h[3], h[4], h[5], h[6], h[9] * 1000});
}

// Codes go into file names: letters, digits, '-' and '_' only.
bool safe_code(const std::string& s, std::size_t max) {
  return !s.empty() && s.size() <= max && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

std::string csv_file(const Record& r) {
  std::string s = "time_s,acceleration_cm_s2\n";
  char t[32];
  for (std::size_t k = 0; k < r.samples.size(); ++k) {
    std::snprintf(t, sizeof t, "%.4f", static_cast<double>(k) * r.dt);
    s += t;
    s += ',';
    s += shortest_text(r.samples[k]);
    s += '\n';
  }
  return s;
}

std::string at2_file(const Record& r, const std::string& id) {
  char line[128];
  std::string s = "SYNTHETIC STRONG MOTION RECORD\n";
  s += id + (r.title.empty() ? "" : ", " + r.title) + "\n";
  s += "ACCELERATION TIME HISTORY IN UNITS OF G\n";
  std::snprintf(line, sizeof line, "NPTS= %7zu, DT= %9.5f SEC\n", r.samples.size(), r.dt);
  s += line;
  for (std::size_t k = 0; k < r.samples.size(); ++k) {
    std::snprintf(line, sizeof line, "%16.7E", r.samples[k] / kStandardGravityCm);
    s += line;
    if (k % 5 == 4 || k + 1 == r.samples.size()) s += '\n';
  }
  return s;
}

// The files an earlier export wrote into dir, as its records.json lists them; empty when
// dir holds no records.json of an export.
std::vector<std::string> earlier_export(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir / "records.json", ec)) return names;
  const nlohmann::json doc =
      nlohmann::json::parse(read_file((dir / "records.json").string()), nullptr, false);
  if (!doc.is_object() || !doc.contains("records") || !doc["records"].is_array()) return names;
  names.push_back("records.json");
  for (const nlohmann::json& r : doc["records"]) {
    if (!r.is_object() || !r.contains("files") || !r["files"].is_object()) continue;
    for (const auto& f : r["files"])
      if (f.is_string()) names.push_back(f.get<std::string>());
  }
  return names;
}

// A file already in dir is replaced only when an earlier export wrote it: anything else of
// the user's is refused before the first file is written.
void check_replaceable(const std::filesystem::path& dir,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  const std::vector<std::string> ours = earlier_export(dir);
  for (const auto& entry : files) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir / entry.first, ec))) continue;
    if (std::find(ours.begin(), ours.end(), entry.first) == ours.end())
      throw FormatError((dir / entry.first).string() +
                        ": exists and was not written by an earlier export; nothing written");
  }
}

// The codes of --channel: one, or a comma-separated list.
std::vector<std::string> channel_codes(const std::string& text) {
  std::vector<std::string> codes;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    codes.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
    if (!safe_code(codes.back(), 3))
      throw FormatError("--channel: expected codes of 1-3 letters or digits, found \"" +
                        codes.back() + "\"");
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return codes;
}

// Two records that would be written under one name: refused, naming both (the files
// come `per_record` to a record, in record order).
void refuse_shared_names(const std::vector<std::pair<std::string, std::string>>& files,
                         std::size_t per_record) {
  std::map<std::string, std::size_t> first;
  for (std::size_t k = 0; k + 1 < files.size(); ++k) {
    const std::size_t record = k / per_record + 1;
    const auto [it, fresh] = first.emplace(files[k].first, record);
    if (!fresh)
      throw FormatError("records " + std::to_string(it->second) + " and " +
                        std::to_string(record) + " would both be written as " + files[k].first +
                        "; give each its own station or channel (--stations, --channel " +
                        "HNN,HNE); nothing written");
  }
}

}  // namespace

std::vector<Station> read_stations(const std::string& file) {
  static const StationColumns kColumns{{"name", "longitude", "latitude", "elevation"},
                                       {"name", "longitude", "latitude"},
                                       {"name", "longitude", "latitude"}};
  const StationTable table = read_station_table(file, read_file(file), kColumns);
  if (!table.problems.empty()) throw FormatError(table.problems.front().text());
  std::vector<Station> out;
  for (const StationRow& row : table.rows) {
    const std::string where = row.origin.text() + ": ";
    Station s;
    const std::string* lon = row.get("longitude");
    const std::string* lat = row.get("latitude");
    if (!lon || !lat || !parse_double(*lon, s.lon) || !parse_double(*lat, s.lat))
      throw FormatError(where + "expected a longitude and a latitude in degrees");
    s.name = row.get("name") ? *row.get("name") : "";
    if (!safe_code(s.name, 16))
      throw FormatError(where + "expected a station name of letters, digits, '-' or '_', found \"" +
                        s.name + "\"");
    out.push_back(s);
  }
  return out;
}

namespace {

// The options checked and resolved: formats, network, channels, start time.
struct ExportPlan {
  std::vector<std::string> formats;
  std::string network;
  std::vector<std::string> channels;
  std::optional<std::int64_t> start;
};

ExportPlan export_plan(const ExportOptions& options) {
  ExportPlan plan;
  plan.formats = options.formats;
  if (plan.formats.empty()) plan.formats.assign(kExportFormats.begin(), kExportFormats.end());
  for (const std::string& f : plan.formats)
    if (!is_named(kExportFormats, f))
      throw FormatError("--format: expected one of " + name_list(kExportFormats) + ", found \"" +
                        f + "\"");
  plan.network = options.network.empty() ? "XX" : options.network;
  if (!safe_code(plan.network, 2))
    throw FormatError("--network: expected a code of 1-2 letters or digits, found \"" +
                      plan.network + "\"");
  plan.channels = channel_codes(options.channel);
  if (!options.start.empty()) {
    plan.start = parse_iso8601(options.start);
    if (!plan.start)
      throw FormatError(
          "--start: expected an ISO-8601 UTC time such as 2026-12-20T00:00:00Z, found \"" +
          options.start + "\"");
  }
  return plan;
}

using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// The files of record `i` (from 0) in every format, and its entry of records.json.
nlohmann::json record_files(const Record& r, std::size_t i, const ExportPlan& plan,
                            const ExportOptions& options, NamedFiles& files) {
  char name[32];
  std::snprintf(name, sizeof name, "S%03zu", i + 1);
  const bool listed = !options.stations.empty();
  const std::string station = listed ? options.stations[i].name : name;
  const double lon = listed ? options.stations[i].lon : r.RHEAD[0];
  const double lat = listed ? options.stations[i].lat : r.RHEAD[1];
  const std::int64_t t0 = plan.start.value_or(header_time(r.IHEAD).value_or(0));
  const std::string& channel = plan.channels[i % plan.channels.size()];
  const std::string id = plan.network + "." + station + ".." + channel;
  std::size_t peak = 0;
  for (std::size_t k = 0; k < r.samples.size(); ++k)
    if (std::fabs(r.samples[k]) > std::fabs(r.samples[peak])) peak = k;
  nlohmann::json entry = {{"record", i + 1},
                          {"title", r.title},
                          {"network", plan.network},
                          {"station", station},
                          {"location", ""},
                          {"channel", channel},
                          {"longitude", lon},
                          {"latitude", lat},
                          {"start_utc", iso8601(t0)},
                          {"units", "cm/s2"},
                          {"interval_s", r.dt},
                          {"samples", r.samples.size()},
                          {"peak_cm_s2", r.samples[peak]},
                          {"peak_time_s", static_cast<double>(peak) * r.dt}};
  nlohmann::json names = nlohmann::json::object();
  for (const std::string& f : plan.formats) {
    const std::string file = id + "." + f;
    names[f] = file;
    if (f == "sac") {
      SacWrite h;
      h.delta = r.dt;
      h.start_us = t0;
      h.stla = lat;
      h.stlo = lon;
      h.station = station;
      h.network = plan.network;
      h.channel = channel;
      h.unit = "cm/s2";
      files.emplace_back(file, sac_file(h, r.samples));
    } else if (f == "mseed") {
      MseedWrite h{plan.network, station, "", channel, t0, 1.0 / r.dt};
      files.emplace_back(file, mseed_file(h, r.samples));
    } else if (f == "at2") {
      files.emplace_back(file, at2_file(r, id));
    } else {
      files.emplace_back(file, csv_file(r));
    }
  }
  entry["files"] = names;
  return entry;
}

// Every file into `dir` under its lock, once nothing refuses them.
void write_exports(const std::string& dir, const NamedFiles& files) {
  const OutputLock lock(output_target(dir));
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
    throw FormatError(dir + ": exists and is not a directory");
  check_replaceable(dir, files);
  write_file_group(dir, files);
}

}  // namespace

void export_records(const std::string& waveform_file, const std::string& dir,
                    const ExportOptions& options, const std::string& source) {
  const ExportPlan plan = export_plan(options);
  const std::vector<Record> records = read_records(waveform_file);
  if (plan.channels.size() > 1 && records.size() % plan.channels.size() != 0)
    throw FormatError("--channel: " + std::to_string(plan.channels.size()) + " codes for " +
                      std::to_string(records.size()) +
                      " records; give one, one per record or one per component");
  if (!options.stations.empty() && options.stations.size() < records.size())
    throw FormatError("--stations: " + std::to_string(options.stations.size()) + " stations for " +
                      std::to_string(records.size()) + " records");
  // Everything is built and checked before the first file is written.
  NamedFiles files;
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < records.size(); ++i)
    list.push_back(record_files(records[i], i, plan, options, files));
  const nlohmann::json doc = {{"source", source.empty() ? waveform_file : source},
                               {"records", list}};
  files.emplace_back("records.json", doc.dump(2) + "\n");
  refuse_shared_names(files, plan.formats.size());
  write_exports(dir, files);
}

}  // namespace velmo
