/*
 * Turns a waveform-record file into SAC, miniSEED, AT2 and CSV files, with a stations.xml and a
 * records.json beside them. export_records resolves the options into an ExportPlan, reads the
 * records, gives each a RecordIdentity and builds the contents of the files in memory;
 * write_exports then takes the directory's lock, merges the listing and writes them as a group.
 * Records, identities and stations are matched by index, so their order must be kept. Whatever
 * prevents an export is thrown, mostly as FormatError, while disagreements between station and
 * header come back as warnings.
 */
#include "formats/export_records.h"

#include <algorithm>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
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
#include "formats/export_listing.h"
#include "formats/mseed_file.h"
#include "formats/sac_file.h"
#include "formats/seed_codes.h"
#include "formats/station_xml_writer.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"
#include "records/stream.h"
#include "records/waveform_record.h"
#include "tool/motion.h"
#include "tool/atomic_file.h"
#include "tool/constants.h"
#include "tool/interruption.h"
#include "tool/marked_directory.h"
#include "tool/names.h"
#include "tool/number_text.h"
#include "tool/output_lock.h"
#include "tool/place_distance.h"
#include "tool/station_table.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {


// The header arrays are indexed from 0 here, while comments that write IHEAD(2) count from 1: that
// value is IHEAD[1]. The samples are acceleration in cm/s2.
struct Record {
  std::string title;
  double dt = 0;
  IntHeader IHEAD{};
  RealHeader RHEAD{};
  std::vector<double> samples;
};

// Reads until read_waveform_record sets a nonzero ISTAT. A file without a single record is an
// error, so callers get at least one.
std::vector<Record> read_records(const std::string& file) {
  // A run's records.dat has no bound of its own: it grows with the run's sites.
  const std::string content = read_file(file, SIZE_MAX, "a waveform-record file");
  const TextLines lines(file, content);
  Stream s(2, file);
  s.attach_text(content);
  std::vector<Record> out;
  while (true) {
    // The position before this record: end + 1 is its first line, which the messages below name
    // and from which the leftover text is searched.
    const std::size_t end = s.line_number();
    Record r;
    WaveformRecord w;
    // A RunStop from the reader is turned into a FormatError with the file and line, like the
    // other errors of this function.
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
    // No further record was read. Only blank lines may remain; other text means a record that was
    // cut short, which is reported and not silently dropped.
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
    // The negation also refuses a NaN. The interval is a divisor later, when sampling rates are
    // formed as 1 / dt.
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
  // A year below 1 marks a header without a time. The milliseconds must be 0 to 999 because they
  // are scaled to microseconds in the next step, 250 becoming 250000.
  if (h[1] < 1 || h[9] < 0 || h[9] > 999) return std::nullopt;
  return utc_microseconds({h[1], h[2], h[3], h[4], h[5], h[6], h[9] * 1000});
}

// A site name: letters, digits, '-' and '_' only.
bool safe_code(const std::string& s, std::size_t max) {
  return !s.empty() && s.size() <= max && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

// A name an earlier listing gives that stays inside the directory.
bool safe_file_name(const std::string& f) {
  return !f.empty() && f.find('/') == std::string::npos && f != "." && f != "..";
}

std::string csv_file(const Record& r, const std::string& column) {
  std::string s = "time_s," + column + "\n";
  char t[32];
  for (std::size_t k = 0; k < r.samples.size(); ++k) {
    // The time is the index times the interval and not a running sum, so rounding does not grow
    // along the record: row 3 at 0.01 s is 0.0300.
    std::snprintf(t, sizeof t, "%.4f", static_cast<double>(k) * r.dt);
    s += t;
    s += ',';
    s += shortest_text(r.samples[k]);
    s += '\n';
  }
  return s;
}

// The CSV column of a quantity's samples.
std::string csv_column(const std::string& quantity) {
  // Anything but the two names tested counts as acceleration; export_plan has refused unknown
  // quantities before this is reached.
  if (quantity == "velocity") return "velocity_cm_s";
  if (quantity == "displacement") return "displacement_cm";
  return "acceleration_cm_s2";
}

// A file already in dir is replaced only when an earlier export wrote it: anything else of
// the user's is refused before the first file is written.
void check_replaceable(const std::filesystem::path& dir,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  const std::vector<std::string> ours = earlier_export_files(dir);
  for (const auto& entry : files) {
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link whose target is gone counts as an
    // existing file and is not replaced unnoticed.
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
    // Without a further comma the length is npos and substr takes the rest. An empty piece, as in
    // "HNZ,,HNE", is kept and goes through the same check as the others.
    codes.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
    if (const std::string why = seed_code_problem("channel", codes.back()); !why.empty())
      throw FormatError("--channel: " + why);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return codes;
}

}  // namespace

const std::array<std::string_view, 3> kExportQuantities = {"acceleration", "velocity",
                                                           "displacement"};

namespace {

// A value that is not given yields nullopt, but one that cannot be read is an error, so that a
// typing mistake does not pass for a missing value.
std::optional<double> optional_number(const StationRow& row, const char* column,
                                      const std::string& where) {
  const std::string* v = row.get(column);
  if (!v) return std::nullopt;
  double x = 0.0;
  if (!parse_double(*v, x))
    throw FormatError(where + column + ": expected a number, found " + quoted_value(*v));
  return x;
}

}  // namespace

// The rows keep the order of the table, which matters because row i describes record i. The
// station and channel codes are taken over as written; record_identity checks the resulting codes
// when a record uses them.
std::vector<Station> read_stations(const std::string& file) {
  static const StationColumns kColumns{
      {"name", "station", "longitude", "latitude", "elevation", "channel", "azimuth"},
      {"name"},
      {"name", "longitude", "latitude"}};
  const StationTable table = read_station_table(file, read_file(file), kColumns);
  // Only the first problem of the table is reported, and no row is used if there is one.
  if (!table.problems.empty()) throw FormatError(table.problems.front().text());
  std::vector<Station> out;
  for (const StationRow& row : table.rows) {
    const std::string where = row.origin.text() + ": ";
    Station s;
    s.lon = optional_number(row, "longitude", where);
    s.lat = optional_number(row, "latitude", where);
    s.elevation = optional_number(row, "elevation", where);
    s.azimuth = optional_number(row, "azimuth", where);
    s.name = row.get("name") ? *row.get("name") : "";
    // A row without a name has become an empty string by now and fails here as well. Names are
    // limited to 16 characters.
    if (!safe_code(s.name, 16))
      throw FormatError(where + "expected a station name of letters, digits, '-' or '_', found " +
                        quoted_value(s.name));
    if (const std::string* v = row.get("station")) s.code = *v;
    if (const std::string* v = row.get("channel")) s.channel = *v;
    out.push_back(s);
  }
  return out;
}

namespace {

// The options checked and resolved: formats, network, channels, start time.
struct ExportPlan {
  std::vector<std::string> formats;
  std::string network;
  std::vector<std::string> channels;  // of --channel; empty when not given
  // Applies to every record when set. When unset, each record's header time is used instead.
  std::optional<std::int64_t> start;
  std::string unit;  // of the quantity
};

// Runs before the waveform file is read, so a wrong option is reported first. Later code relies on
// the checks here and does not test format or quantity names again.
ExportPlan export_plan(const ExportOptions& options) {
  ExportPlan plan;
  plan.formats = options.formats;
  // No format named means all of them.
  if (plan.formats.empty()) plan.formats.assign(kExportFormats.begin(), kExportFormats.end());
  for (const std::string& f : plan.formats)
    if (!is_named(kExportFormats, f))
      throw FormatError("--format: expected one of " + name_list(kExportFormats) + ", found \"" +
                        f + "\"");
  plan.network = options.network.empty() ? "XX" : options.network;
  if (const std::string why = seed_code_problem("network", plan.network); !why.empty())
    throw FormatError("--network: " + why);
  if (!options.channel.empty()) plan.channels = channel_codes(options.channel);
  plan.start = options.start_us;
  // A start given as text takes the place of start_us, and an unreadable one is an error, not a
  // reason to fall back.
  if (!options.start.empty()) {
    plan.start = parse_iso8601(options.start);
    if (!plan.start)
      throw FormatError(
          "--start: expected an ISO-8601 UTC time such as 2026-12-20T00:00:00Z, found \"" +
          options.start + "\"");
  }
  if (!is_named(kExportQuantities, options.quantity))
    throw FormatError("--quantity: expected one of " + name_list(kExportQuantities) + ", found \"" +
                      options.quantity + "\"");
  plan.unit = options.quantity == "velocity"       ? "cm/s"
              : options.quantity == "displacement" ? "cm"
                                                   : "cm/s2";
  return plan;
}

// Where a header value is unknown it holds 0.
std::optional<double> header_value(double v) {
  // A header therefore cannot state a true 0, such as a longitude on the prime meridian. A station
  // table can, because its values are optionals and a given 0 counts as given.
  return v == 0.0 ? std::nullopt : std::optional<double>(v);
}

// One record as it is exported: its identifier, place, orientation and start.
struct RecordIdentity {
  SeedId id;
  std::string site;
  double lon = 0, lat = 0, elevation = 0;
  // Unset together with vertical false means that the orientation is unknown; the writers then
  // leave it out or use the channel code.
  std::optional<double> azimuth;
  bool vertical = false;
  // Stays 0 when no time is known. at2_file tests start_known and then writes UNKNOWN DATE, while
  // the SAC and miniSEED writers are handed the 0.
  std::int64_t start_us = 0;
  bool start_known = false;  // given, or in the record's header
};

// The station's place, the record header's where the station leaves it empty; a warning
// where both give it and they lie more than 1 km apart.
void place_of(const Station* st, const Record& r, RecordIdentity& id,
              std::vector<std::string>& warnings) {
  // Each value is chosen separately, so a station may give its coordinates and leave the elevation
  // to the header. What neither gives becomes 0. The station code in id must be set before this
  // call, since the warnings name it.
  const std::optional<double> hlon = header_value(r.RHEAD[0]), hlat = header_value(r.RHEAD[1]),
                              hel = header_value(r.RHEAD[2]);
  const std::optional<double> lon = st && st->lon ? st->lon : hlon;
  const std::optional<double> lat = st && st->lat ? st->lat : hlat;
  const std::optional<double> el = st && st->elevation ? st->elevation : hel;
  id.lon = lon.value_or(0.0);
  id.lat = lat.value_or(0.0);
  id.elevation = el.value_or(0.0);
  if (!st) return;
  // The header must hold both coordinates, the station only one. A missing one was filled from the
  // header above, so the distance then comes from the given coordinate alone.
  if (hlon && hlat && (st->lon || st->lat)) {
    const double d = surface_km_apart(id.lon, id.lat, *hlon, *hlat);
    if (d > kPlaceToleranceKm)
      warnings.push_back("station " + id.id.station + ": the given place is " +
                         shortest_text(std::round(d * 10.0) / 10.0) +
                         " km from its record header's (" + shortest_text(*hlon) + ", " +
                         shortest_text(*hlat) + ")");
  }
  // Elevations are in metres and the tolerance in kilometres, hence the factor of 1000.
  if (hel && st->elevation && std::fabs(*st->elevation - *hel) > 1000.0 * kPlaceToleranceKm)
    warnings.push_back(
        "station " + id.id.station + ": the given elevation " + shortest_text(*st->elevation) +
        " m is more than 1 km from its record header's " + shortest_text(*hel) + " m");
}

}  // namespace

std::string export_station_code(const Station& st) {
  return st.code.empty() ? st.name : st.code;
}

// An explicit channel comes first, then a code derived from the orientation, and HNX when neither
// is known. The azimuth is tested for presence and not for its value, so an azimuth of 0 counts as
// known.
std::string export_channel_code(const Station& st) {
  if (!st.channel.empty()) return st.channel;
  if (st.vertical || st.azimuth) return channel_code({st.vertical, st.azimuth.value_or(0.0)});
  return "HNX";
}

namespace {

// The steps build on each other: the channel code is settled first, then it may supply a missing
// orientation, and place_of comes after the station code its warnings quote.
RecordIdentity record_identity(const Record& r, std::size_t i, const ExportPlan& plan,
                               const ExportOptions& options, std::vector<std::string>& warnings) {
  // The index is in range because export_records has refused a station list shorter than the
  // records.
  const Station* st = options.stations.empty() ? nullptr : &options.stations[i];
  RecordIdentity out;
  char name[32];
  // Stands in for the site name and station code when there are no stations: the first record is
  // S001. The width is a minimum, so record 1000 is S1000.
  std::snprintf(name, sizeof name, "S%03zu", i + 1);
  out.site = st ? st->name : name;
  out.id.network = plan.network;
  out.id.station = st ? export_station_code(*st) : name;
  if (const std::string why = seed_code_problem("station", out.id.station); !why.empty())
    throw FormatError("record " + std::to_string(i + 1) + " (site " + out.site + "): " + why +
                      "; give the site a station code (a `station` column); nothing written");
  if (st) {
    out.azimuth = st->azimuth;
    out.vertical = st->vertical;
  }
  if (!plan.channels.empty()) {
    // The codes repeat over the records: with HNZ,HNN,HNE, record 4 (i = 3) gets HNZ again. The
    // records must therefore run through the components in the order of the list.
    out.id.channel = plan.channels[i % plan.channels.size()];
  } else {
    out.id.channel = st ? export_channel_code(*st) : "HNX";
  }
  check_seed_id(out.id);
  // The code supplies the orientation only where the station gives none; otherwise the two are
  // compared. The azimuths are compared modulo 360, so -270 agrees with 90. The station's azimuth
  // is read only when both sides are horizontal, where it is sure to be set.
  if (const auto o = orientation_of_code(out.id.channel)) {  // HNZ, HNN, HNE
    if (!out.vertical && !out.azimuth) {
      out.vertical = o->vertical;
      if (!o->vertical) out.azimuth = o->azimuth;
    } else if (o->vertical != out.vertical ||
               (!o->vertical && std::fmod(std::fmod(*out.azimuth - o->azimuth, 360.0) + 360.0,
                                          360.0) != 0.0)) {
      warnings.push_back("record " + std::to_string(i + 1) + " (site " + out.site + "): channel " +
                         out.id.channel + " says " +
                         (o->vertical ? std::string("vertical") : "azimuth " + shortest_text(o->azimuth)) +
                         ", the station " +
                         (out.vertical ? std::string("vertical")
                                       : "azimuth " + shortest_text(*out.azimuth)) +
                         "; the station's is written");
    }
  }
  place_of(st, r, out, warnings);
  // A start from the options wins over the header's, and then all records share it.
  const std::optional<std::int64_t> start = plan.start ? plan.start : header_time(r.IHEAD);
  out.start_us = start.value_or(0);
  out.start_known = start.has_value();
  return out;
}

// The interval as PEER writes it: ".0100" (at least 4 decimals, as many as it needs).
std::string at2_interval(double dt) {
  char b[32];
  // Takes the fewest decimals that read back as dt: 0.01 stops at 4, while 1/128 needs 7 and gives
  // .0078125. An interval that no count matches, such as 1/3, keeps 9.
  for (int decimals = 4; decimals <= 9; ++decimals) {
    std::snprintf(b, sizeof b, "%.*f", decimals, dt);
    if (std::fabs(std::strtod(b, nullptr) - dt) <= 1e-12 * dt) break;
  }
  std::string t = b;
  // Only a leading "0." loses its zero; an interval of one second stays 1.0000.
  if (t.starts_with("0.")) t.erase(0, 1);
  return t;
}

// PEER's text layout: a title; "EVENT, DATE, STATION, COMPONENT" (the component an
// azimuth, UP, or the channel code where the orientation is unknown); the quantity and
// its unit; "NPTS=  32768, DT=   .0100 SEC"; the values 5 a line. Acceleration in g;
// velocity (cm/s) and displacement (cm) as they are.
std::string at2_file(const std::vector<double>& samples, double dt, const std::string& event,
                     const RecordIdentity& rid, const ExportOptions& options) {
  std::string name = event.empty() ? std::string("UNKNOWN EVENT") : event;
  std::replace(name.begin(), name.end(), ',', ';');  // the fields are comma-separated
  const std::string component = rid.vertical  ? std::string("UP")
                                : rid.azimuth ? shortest_text(*rid.azimuth)
                                              : rid.id.channel;
  std::string s = options.synthetic ? "VELMO SYNTHETIC RECORD\n" : "VELMO RECORD\n";
  // The first ten characters of the ISO time are the date, as in 2018-02-06.
  s += name + ", " + (rid.start_known ? iso8601(rid.start_us).substr(0, 10) : "UNKNOWN DATE") +
       ", " + rid.id.network + "." + rid.id.station +
       (rid.id.location.empty() ? "" : "." + rid.id.location) + ", " + component + "\n";
  const bool acc = options.quantity == "acceleration";
  s += acc                              ? "ACCELERATION TIME SERIES IN UNITS OF G\n"
       : options.quantity == "velocity" ? "VELOCITY TIME SERIES IN UNITS OF CM/S\n"
                                        : "DISPLACEMENT TIME SERIES IN UNITS OF CM\n";
  char line[128];
  // This is the fourth line of the file, where detect_format looks for NPTS and DT.
  std::snprintf(line, sizeof line, "NPTS=%7zu, DT=%8s SEC\n", samples.size(),
                at2_interval(dt).c_str());
  s += line;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    std::snprintf(line, sizeof line, "%16.7E", acc ? samples[k] / kStandardGravityCm : samples[k]);
    s += line;
    // Breaks after each fifth value and after the last. One condition covers both, so 10 samples
    // do not end in an empty line, and 7 give rows of 5 and 2.
    if (k % 5 == 4 || k + 1 == samples.size()) s += '\n';
  }
  return s;
}

// The samples of the exported quantity.
std::vector<double> exported_samples(const Record& r, const std::string& quantity) {
  if (quantity == "acceleration") return r.samples;
  // One integration yields both velocity and displacement from the acceleration, and the one not
  // asked for is dropped.
  std::vector<double> vel, disp;
  integrate_motion(r.samples, r.dt, vel, disp);
  return quantity == "velocity" ? vel : disp;
}

using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// The files of one record in every format, and its entry of records.json.
nlohmann::json record_files(const Record& r, std::size_t i, const RecordIdentity& rid,
                            const ExportPlan& plan, const ExportOptions& options,
                            NamedFiles& files) {
  const std::string id = rid.id.text();
  const std::vector<double> samples = exported_samples(r, options.quantity);
  // Finds the index of the largest absolute value. The strict comparison keeps the earliest of
  // equal peaks, and the sign is kept in the listing: for 1, -3, 3 the peak is -3 at index 1.
  std::size_t peak = 0;
  for (std::size_t k = 0; k < samples.size(); ++k)
    if (std::fabs(samples[k]) > std::fabs(samples[peak])) peak = k;
  // The name of the peak entry carries the unit, taken from the CSV column after its first
  // underscore: velocity_cm_s gives peak_cm_s. The start is rounded to whole milliseconds.
  nlohmann::json entry = {
      {"record", i + 1},
      {"id", id},
      {"title", r.title},
      {"site", rid.site},
      {"network", rid.id.network},
      {"station", rid.id.station},
      {"location", rid.id.location},
      {"channel", rid.id.channel},
      {"longitude", rid.lon},
      {"latitude", rid.lat},
      {"elevation_m", rid.elevation},
      {"start_utc", iso8601(rounded_us(rid.start_us, 1000))},
      {"quantity", options.quantity},
      {"units", plan.unit},
      {"interval_s", r.dt},
      {"samples", samples.size()},
      {"peak_" + csv_column(options.quantity).substr(csv_column(options.quantity).find('_') + 1),
       samples[peak]},
      {"peak_time_s", static_cast<double>(peak) * r.dt}};
  if (rid.azimuth) entry["azimuth"] = *rid.azimuth;
  nlohmann::json names = nlohmann::json::object();
  for (const std::string& f : plan.formats) {
    // The identifier is the base of the file name, so records sharing one would collide;
    // export_records checks that they are distinct before it calls this.
    const std::string file = id + "." + f;
    names[f] = file;
    if (f == "sac") {
      SacWrite h;
      h.delta = r.dt;
      h.start_us = rid.start_us;
      h.stla = rid.lat;
      h.stlo = rid.lon;
      h.stel = rid.elevation;
      // SAC measures cmpinc from the upward vertical, so up is 0 and horizontal 90. The dip in
      // inventory_file is measured from the horizontal, where up is -90. With neither branch
      // taken, the fields keep their defaults.
      if (rid.vertical) {
        h.cmpaz = 0.0;
        h.cmpinc = 0.0;
      } else if (rid.azimuth) {
        h.cmpaz = *rid.azimuth;
        h.cmpinc = 90.0;
      }
      h.event = options.event;
      h.station = rid.id.station;
      h.network = rid.id.network;
      h.channel = rid.id.channel;
      h.location = rid.id.location;
      h.unit = plan.unit;
      files.emplace_back(file, sac_file(h, samples));
    } else if (f == "mseed") {
      // BTIME holds 0.1 ms.
      files.emplace_back(file, export_mseed_file(rid.id, rounded_us(rid.start_us, 100), 1.0 / r.dt,
                                                 samples));
    } else if (f == "at2") {
      files.emplace_back(file, at2_file(samples, r.dt,
                                        options.event_name.empty() ? r.title : options.event_name,
                                        rid, options));
    } else {
      // csv_file takes a whole Record, so a copy carries the exported quantity in place of the
      // acceleration and keeps the interval.
      Record q = r;
      q.samples = samples;
      files.emplace_back(file, csv_file(q, csv_column(options.quantity)));
    }
  }
  entry["files"] = names;
  return entry;
}

// stations.xml of the exported records: one station a code, its channels in order.
std::string inventory_file(const std::vector<RecordIdentity>& ids,
                           const std::vector<Record>& records, const ExportPlan& plan,
                           std::int64_t created_us) {
  Inventory inv;
  inv.network = plan.network;
  // Begins with the first record's start and is lowered in the loop, ending at the earliest one.
  // Without records it stays unset.
  if (!ids.empty()) inv.start_us = rounded_us(ids.front().start_us, 1000);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const RecordIdentity& r = ids[i];
    if (inv.start_us) inv.start_us = std::min(*inv.start_us, rounded_us(r.start_us, 1000));
    // Records with the same station code become channels of one station, whose site name and place
    // are those of the first such record.
    auto st = std::find_if(inv.stations.begin(), inv.stations.end(),
                           [&](const InventoryStation& s) { return s.code == r.id.station; });
    if (st == inv.stations.end()) {
      inv.stations.push_back({r.id.station, r.site, r.lat, r.lon, r.elevation, {}});
      // push_back may move the elements and invalidate st, so the iterator is taken afresh.
      st = inv.stations.end() - 1;
    }
    InventoryChannel c;
    c.location = r.id.location;
    c.code = r.id.channel;
    if (r.vertical) {
      c.azimuth = 0.0;
      c.dip = -90.0;
    } else if (r.azimuth) {
      c.azimuth = *r.azimuth;
      c.dip = 0.0;
    }  // else unknown: left out
    // ids and records share their index, and read_records has made sure that dt is positive.
    c.sample_rate = 1.0 / records[i].dt;
    c.unit = plan.unit;
    st->channels.push_back(c);
  }
  inv.created_us = created_us;
  return station_xml_text(inv);
}

// stations.xml's Created: SOURCE_DATE_EPOCH, else the run's time, else when the
// waveform-record file was last written, so that one export of a file gives one document.
std::int64_t created_time(const ExportOptions& options, const std::string& waveform_file) {
  // A variable that is set but empty counts as not set.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    std::int64_t seconds = 0;
    // The upper bound also keeps the product below in range: about 2.5e17 microseconds, well
    // inside 64 bits.
    if (!parse_int(epoch, seconds) || seconds < 0 || seconds > 253402300799)
      throw FormatError(std::string("SOURCE_DATE_EPOCH: expected whole seconds since 1970, found \"") +
                        epoch + "\"");
    return seconds * 1000000;
  }
  if (options.created_us) return *options.created_us;
  struct stat st {};
  // A file whose time cannot be read gives 0 and does not stop the export.
  if (::stat(waveform_file.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}

// Every file into `dir` under its lock, once nothing refuses them; the files an earlier
// export of these formats wrote and this one did not are then removed.
void write_exports(const std::string& dir, NamedFiles& files, nlohmann::json listing,
                   const std::vector<std::string>& formats) {
  // Held until the function returns, so that the reading of the old listing, the check, the
  // writing and the removal are one step for other exports that take this lock.
  const OutputLock lock(output_target(dir));
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
    throw FormatError(dir + ": exists and is not a directory");
  // Must come before the writing, which replaces the records.json it merges with. The listing
  // joins the other files here, so check_replaceable covers it too.
  files.emplace_back("records.json", merged_listing(dir, std::move(listing)).dump(2) + "\n");
  check_replaceable(dir, files);
  // Also read before the writing: afterwards records.json no longer names the files that this
  // export drops.
  const std::vector<std::string> stale = earlier_files_of(dir, formats);
  write_file_group(dir, files);
  // Removal comes last, so a failed write leaves the earlier files in place. A file that cannot be
  // removed is passed over without an error.
  for (const std::string& f : stale) {
    const bool rewritten =
        std::any_of(files.begin(), files.end(), [&](const auto& e) { return e.first == f; });
    // These names come from a file on disk, so one with a slash in it is left alone and nothing
    // outside the directory is removed.
    if (!rewritten && safe_file_name(f))
      std::filesystem::remove(std::filesystem::path(dir) / f, ec);
  }
}

}  // namespace

std::vector<std::string> export_records(const std::string& waveform_file, const std::string& dir,
                                        const ExportOptions& options, const std::string& source) {
  const ExportPlan plan = export_plan(options);
  const std::vector<Record> records = read_records(waveform_file);
  // One code serves all records. Several must divide the record count evenly: three codes suit 6
  // records, but 7 are refused.
  if (plan.channels.size() > 1 && records.size() % plan.channels.size() != 0)
    throw FormatError("--channel: " + std::to_string(plan.channels.size()) + " codes for " +
                      std::to_string(records.size()) +
                      " records; give one, one per record or one per component");
  // Surplus stations are allowed and stay unused; too few would leave a record without its row.
  if (!options.stations.empty() && options.stations.size() < records.size())
    throw FormatError(options.stations_source + ": " + std::to_string(options.stations.size()) +
                      " stations for " + std::to_string(records.size()) + " records");
  // Everything is built and checked before the first file is written.
  std::vector<std::string> warnings;
  // All identities are completed before any file is built, because the check for distinct
  // identifiers needs the whole set.
  std::vector<RecordIdentity> ids;
  std::vector<std::string> texts, names;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ids.push_back(record_identity(records[i], i, plan, options, warnings));
    texts.push_back(ids.back().id.text());
    names.push_back("record " + std::to_string(i + 1) + " (site " + ids.back().site + ")");
  }
  check_distinct_ids(texts, names);
  NamedFiles files;
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < records.size(); ++i)
    list.push_back(record_files(records[i], i, ids[i], plan, options, files));
  files.emplace_back("stations.xml", inventory_file(ids, records, plan, created_time(options, waveform_file)));
  nlohmann::json exports = nlohmann::json::object();
  for (const std::string& f : plan.formats) {
    nlohmann::json of = nlohmann::json::array();
    // The key is sure to exist, since record_files enters a name for every format of the plan.
    // Reading a missing key from a const json object would be undefined.
    for (const nlohmann::json& r : list) of.push_back(r["files"][f]);
    exports[f] = {{"quantity", options.quantity}, {"units", plan.unit}, {"files", of}};
  }
  // The source is the waveform file's path unless the caller names another.
  const nlohmann::json listing = {
      {"source", source.empty() ? waveform_file : source}, {"records", list}, {"exports", exports}};
  write_exports(dir, files, listing, plan.formats);
  return warnings;
}

}  // namespace velmo
