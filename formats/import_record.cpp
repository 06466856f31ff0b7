/*
 * Turns an observed record file in one of many formats into acceleration in cm/s² on the 0.01 s
 * grid, with a title and header blocks ready to be written out. The first step reads the file,
 * looks up the inventory if one is given, scales the samples and drops the skipped start, all on
 * the file's own sampling. The second resamples, cuts to length and then fills or carries over the
 * header, which depends on what the first step did. The orientation and place of a component come
 * from the same reading path, without units or resampling. Input that cannot be used ends in a
 * FormatError.
 */
#include "formats/import_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/grid.h"
#include "formats/readers.h"
#include "formats/resample.h"
#include "formats/station_xml.h"
#include "formats/text_lines.h"
#include "formats/units.h"
#include "formats/utc_time.h"
#include "records/waveform_layout.h"
#include "records/stream.h"
#include "tool/names.h"
#include "tool/utf8_text.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

constexpr double kGridDt = 0.01;                        // s, the output grid of every record
constexpr double kShortestDt = 1e-4, kLongestDt = 1.0;  // s, the source intervals taken
// Source samples beyond what the kept 327.68 s need are dropped before resampling,
// less this margin that the band-limiting filter reaches into.
constexpr double kResampleMarginS = 20.0;
// Ties the header's constant, from which the file size bound is computed, to the numbers used
// here: (327.68 + 20) / 0.0001 = 3476800. Changing the grid, the margin or the shortest interval
// alone stops the build.
static_assert(kMostSourceSamples ==
              static_cast<std::size_t>((kNfft * kGridDt + kResampleMarginS) / kShortestDt + 0.5));

// Readers without a channel, dt or index parameter ignore those options silently. A misspelt
// format name given by the user gets as far as the final throw.
RawRecord read_raw(const std::string& file, const std::string& content, const std::string& format,
                   const ImportOptions& o) {
  if (format == "knet") return read_knet(file, content);
  if (format == "cosmos") return read_cosmos(file, content, o.channel);
  if (format == "at2") return read_at2(file, content);
  if (format == "esm") return read_esm(file, content);
  if (format == "sac") return read_sac(file, content);
  if (format == "mseed") return read_mseed(file, content, o.channel);
  if (format == "columns") return read_columns(file, content, o.dt);
  if (format == "velmo") return read_velmo(file, content, o.index);
  if (format == "csmip") return read_csmip(file, content, o.channel);
  if (format == "geonet") return read_geonet(file, content, o.channel);
  if (format == "smc") return read_smc(file, content);
  if (format == "cwa") return read_cwa(file, content, o.channel);
  if (format == "afad") return read_afad(file, content, o.channel);
  if (format == "renadic") return read_renadic(file, content, o.channel);
  if (format == "unam") return read_unam(file, content, o.channel);
  if (format == "bhrc") return read_bhrc(file, content, o.channel);
  if (format == "usc") return read_usc(file, content, o.channel);
  throw FormatError(file + ": unknown format \"" + format +
                    "\" (auto, knet, cosmos, at2, esm, sac, mseed, columns, velmo, csmip, geonet, "
                    "smc, cwa, afad, renadic, unam, bhrc, usc)");
}

std::string built_title(const RawRecord& r, const std::string& file) {
  std::string id;
  // One known code is enough for the dotted form, and empty codes keep their dots: a station ABC
  // alone gives ".ABC..". The file name stands in when all four are empty.
  if (!r.network.empty() || !r.station.empty() || !r.location.empty() || !r.channel.empty())
    id = r.network + "." + r.station + "." + r.location + "." + r.channel;
  std::string t = id.empty() ? std::filesystem::path(file).filename().string() : id;
  if (r.start_us) t += (t.empty() ? "" : " ") + iso8601(*r.start_us);
  if (!r.title.empty()) t += (t.empty() ? "" : " ") + r.title;
  t += (t.empty() ? "" : " ") + r.format;
  return t;
}

// The record as its format gives it, with a sampling interval the importer takes.
RawRecord read_source(const std::string& file, const ImportOptions& o, std::string& format) {
  std::string content = read_file(file, record_file_bound(o.index), "a record file");
  format = o.format.empty() ? "auto" : o.format;
  if (format == "auto") format = detect_format(content);
  // A text saved with a UTF-8 byte-order mark (as some editors do) reads as without it;
  // the binary formats keep every byte.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // An empty format means detection failed, perhaps because of the mark itself, so the mark is
  // removed and detection runs once more. A format already named or detected is kept.
  if ((format.empty() || (format != "sac" && format != "mseed")) &&
      content.starts_with(kByteOrderMark)) {
    content.erase(0, kByteOrderMark.size());
    if (format.empty()) format = detect_format(content);
  }
  // Just detection can leave the format empty; an unknown name from the user is refused in
  // read_raw instead.
  if (o.format.empty() || o.format == "auto") {
    if (format.empty())
      throw FormatError(file + ": not a record in any format tried (" + name_list(kReadFormats) + ")");
  }
  RawRecord r = read_raw(file, content, format, o);
  if (r.samples.empty()) throw FormatError(file + ": the record holds no samples");
  // Written as a negated range so that a NaN interval is refused too. Later divisions by dt rely
  // on this check.
  if (!(r.dt >= kShortestDt && r.dt <= kLongestDt))
    throw FormatError(file + ": expected a sampling interval of 0.0001 to 1 s, found " +
                      shortest_text(r.dt));
  return r;
}

// Coordinates and sensitivity from the inventory (miniSEED); none without --inventory.
std::optional<ChannelResponse> inventory_response(const std::string& file,
                                                  const std::string& format,
                                                  const ImportOptions& o, RawRecord& r) {
  // Besides returning the response, this replaces the coordinates in r with the inventory's.
  if (o.inventory.empty()) return std::nullopt;
  if (format != "mseed") throw FormatError(file + ": --inventory applies to miniSEED records only");
  // A record without a start time is looked up as of 1970-01-01, the zero of start_us.
  ChannelResponse response = find_channel(o.inventory, read_file(o.inventory), r.network,
                                          r.station, r.location, r.channel, r.start_us.value_or(0));
  r.latitude = response.latitude;
  r.longitude = response.longitude;
  r.elevation = response.elevation;
  return response;
}

// The factor that takes the samples to cm/s².
double unit_factor_of(const std::string& file, const std::string& format, const ImportOptions& o,
                      const RawRecord& r, const std::optional<ChannelResponse>& response) {
  // The user's unit wins over the file's. With a unit other than counts, an inventory's
  // sensitivity plays no part in the factor.
  const std::string unit = o.units.empty() ? r.unit : o.units;
  if (unit.empty()) {
    throw FormatError(file + ": the " + format +
                      " file does not give the unit of its samples; give --units "
                      "g|m/s2|cm/s2|gal" +
                      (format == "mseed" ? " (or --inventory for counts)" : ""));
  }
  if (unit == "counts") {
    if (!response)
      throw FormatError(file + ": samples in counts need --inventory STATIONXML (miniSEED)");
    if (!response->sensitivity)
      throw FormatError(o.inventory + ": no InstrumentSensitivity for " + r.network + "." +
                        r.station + "." + r.location + "." + r.channel);
    const auto f = counts_factor(*response->sensitivity, response->input_unit);
    if (!f)
      throw FormatError(o.inventory + ": expected an acceleration input unit (M/S**2) with a " +
                        "positive sensitivity, found \"" + response->input_unit + "\"");
    return *f;
  }
  const auto f = unit_factor(unit);
  if (!f) throw FormatError(file + ": unknown unit \"" + unit + "\" (g, m/s2, cm/s2, gal, counts)");
  return *f;
}

// Drops the samples before --start; returns how many were dropped.
std::size_t skip_start(const std::string& file, const ImportOptions& o, RawRecord& r) {
  // The negated comparison refuses NaN as well as negative values; isfinite refuses infinity.
  if (!(o.start >= 0.0) || !std::isfinite(o.start))
    throw FormatError(file + ": --start must be 0 or more seconds");
  // The skip is a whole number of source samples: 1.004 s at 0.01 s gives 100.4, rounded to 100.
  const double skip = std::round(o.start / r.dt);
  // Compared as doubles before the cast, since a huge value would not fit an integer. Equality is
  // refused too, so at least one sample remains.
  if (skip >= static_cast<double>(r.samples.size()))
    throw FormatError(file + ": --start " + shortest_text(o.start) + " s is beyond the record (" +
                      shortest_text(static_cast<double>(r.samples.size()) * r.dt) + " s)");
  const auto skipped = static_cast<std::size_t>(skip);
  r.samples.erase(r.samples.begin(), r.samples.begin() + static_cast<std::ptrdiff_t>(skipped));
  // The start time moves by the samples really dropped, not by the option: 100 samples at 0.01 s
  // add 1000000 µs even if 1.004 s was asked for.
  if (r.start_us) *r.start_us += std::llround(skip * r.dt * 1e6);
  return skipped;
}

// The samples on the 0.01 s grid, at most kNfft of them (a longer record is cut, with a
// warning); a sample beyond what "(5F15.8)" holds is refused.
void onto_grid(const std::string& file, RawRecord& r, ImportedRecord& out) {
  // Counted in source samples: at 0.005 s, 347.68 / 0.005 = 69536 are kept, which bounds the
  // resampling work for long records.
  const double needed = (kNfft * kGridDt + kResampleMarginS) / r.dt;
  std::size_t surplus = 0;  // source samples dropped before resampling
  if (static_cast<double>(r.samples.size()) > needed) {
    const auto keep = static_cast<std::size_t>(needed);
    surplus = r.samples.size() - keep;
    r.samples.resize(keep);
  }
  out.samples = resample(r.samples, r.dt, kGridDt);
  if (out.samples.size() > static_cast<std::size_t>(kNfft)) {
    char line[200];
    // Adds the grid samples cut here to the source samples cut earlier, each at its own interval.
    // With 34768 grid samples and a surplus of 5232 at 0.01 s, that is 20 + 52.32 = 72.32 s.
    const double dropped = static_cast<double>(out.samples.size() - kNfft) * kGridDt +
                           static_cast<double>(surplus) * r.dt;
    std::snprintf(line, sizeof line, "%s: record longer than 327.68 s; its last %.2f s dropped",
                  file.c_str(), dropped);
    out.warnings.emplace_back(line);
    out.samples.resize(kNfft);
  }
  // Runs after the cut, so a large value past the kept length does not refuse the record. The
  // negated test catches NaN too, and the reported number counts grid samples from 1, not source
  // samples.
  for (std::size_t k = 0; k < out.samples.size(); ++k)
    if (!(std::fabs(out.samples[k]) <= kLargestSampleValue)) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "%s: sample %zu is %g cm/s2, beyond what a record holds (|a| < 1e5)",
                    file.c_str(), k + 1, out.samples[k]);
      throw FormatError(line);
    }
}

// The title: --title, a waveform record's own, or one built from the record; one line of
// at most 80 characters.
std::string record_title(const std::string& file, const std::string& format,
                         const ImportOptions& o, const RawRecord& r) {
  // A title found by a reader other than velmo's is not used alone; built_title puts it after the
  // codes and the time.
  std::string title = o.title.empty()
                          ? (r.title.empty() || format != "velmo" ? built_title(r, file) : r.title)
                          : o.title;
  title = utf8_prefix(title, 80);  // the title line's 80 columns, no character split
  for (char& ch : title)  // one line of text
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
  return title;
}

// IHEAD and RHEAD of a record brought onto the grid (the positions of import_record.h).
void fill_header(const RawRecord& r, double applied, ImportedRecord& out) {
  out.IHEAD[0] = 1;
  if (r.start_us) {
    const CalendarTime t = calendar_time(*r.start_us);
    out.IHEAD[1] = t.year;
    out.IHEAD[2] = t.month;
    out.IHEAD[3] = t.day;
    out.IHEAD[4] = t.hour;
    out.IHEAD[5] = t.minute;
    out.IHEAD[6] = t.second;
    // Cut, not rounded: 123999 µs gives 123, so the value stays below 1000.
    out.IHEAD[9] = t.microsecond / 1000;
  }
  out.IHEAD[7] = static_cast<std::int32_t>(out.samples.size());
  // An interval of 0.005 s gives 200. The cap keeps the result within 32 bits even for a tiny
  // interval in a SourceRecord that a caller filled itself.
  out.IHEAD[8] = static_cast<std::int32_t>(std::lround(std::min(1.0 / r.dt, 1e9)));
  out.RHEAD[0] = r.longitude.value_or(0.0);
  out.RHEAD[1] = r.latitude.value_or(0.0);
  out.RHEAD[2] = r.elevation.value_or(0.0);
  out.RHEAD[3] = r.dt;
  out.RHEAD[4] = applied;
}

}  // namespace

std::size_t record_file_bound(int index) {
  // An index of zero or less counts as 1; a negative one would otherwise wrap to a huge size.
  return kLargestRecordFile * static_cast<std::size_t>(std::max(index, 1));
}

SourceRecord read_source_record(const std::string& file, const ImportOptions& o) {
  SourceRecord source;
  RawRecord& r = source.raw;
  r = read_source(file, o, source.format);
  // Must come before the unit factor, which needs the sensitivity for samples in counts.
  const std::optional<ChannelResponse> response = inventory_response(file, source.format, o, r);
  const double factor = unit_factor_of(file, source.format, o, r, response);
  if (factor != 1.0)
    for (double& v : r.samples) v *= factor;
  // The reader has already applied r.scale to the samples, so it enters the reported factor but
  // not the loop above. A RENADIC file has scale 0.1 and unit g: 0.1 × 980.665 = 98.0665. Samples
  // already in cm/s² with no scale give 0.0.
  source.applied = r.scale != 0.0 ? r.scale * factor : (factor != 1.0 ? factor : 0.0);
  source.skipped = skip_start(file, o, r);
  return source;
}

ImportedRecord import_source_record(const std::string& file, const ImportOptions& o,
                                    SourceRecord source) {
  RawRecord& r = source.raw;
  ImportedRecord out;
  // Assigned before onto_grid, which appends its own warning; the other order would lose it.
  out.warnings = r.notes;  // what the reader had to say about the file
  onto_grid(file, r, out);
  out.title = record_title(file, source.format, o, r);
  // After a skip or a change of interval the old header would describe another start or sampling,
  // so it is rebuilt below. The tolerance is relative, 1e-11 s here.
  if (r.carried && source.skipped == 0 && std::fabs(r.dt - kGridDt) <= 1e-9 * kGridDt) {
    // A waveform record taken as it is keeps its header blocks.
    out.IHD2 = r.carried->IHD2;
    out.IHD4 = r.carried->IHD4;
    out.IHEAD = r.carried->IHEAD;
    out.RHEAD = r.carried->RHEAD;
    out.header_carried = true;
    return out;
  }
  fill_header(r, source.applied, out);
  return out;
}

ImportedRecord import_record(const std::string& file, const ImportOptions& o) {
  return import_source_record(file, o, read_source_record(file, o));
}

RecordDescription record_description(const std::string& file, const ImportOptions& o) {
  std::string format;
  // No unit is asked for on this path, so a file that does not state one can still be described.
  RawRecord r = read_source(file, o, format);
  RecordDescription out;
  out.azimuth = r.azimuth;
  if (const std::optional<ChannelResponse> response = inventory_response(file, format, o, r)) {
    // A dip of 90 or -90 degrees is vertical and takes precedence over the inventory's azimuth;
    // any other dip leaves that azimuth in force.
    if (response->dip && std::fabs(std::fabs(*response->dip) - 90.0) < 1e-9)
      out.vertical = true;
    else if (response->azimuth)
      out.azimuth = *response->azimuth;
  }
  out.latitude = r.latitude;
  out.longitude = r.longitude;
  out.elevation = r.elevation;
  if (r.carried) {
    // Zero stands for unknown in these header blocks, and each value is judged separately, so a
    // true 0.0 also reads as unknown.
    const auto given = [](double v) { return v == 0.0 ? std::nullopt : std::optional<double>(v); };
    out.longitude = given(r.carried->RHEAD[0]);
    out.latitude = given(r.carried->RHEAD[1]);
    out.elevation = given(r.carried->RHEAD[2]);
  }
  // Channel names are the last resort, used when neither the reader nor the inventory gave a
  // direction.
  if (out.azimuth || out.vertical) return out;
  if (format == "knet") {  // NS, EW, UD; KiK-net's with the sensor's 1 or 2
    // rfind with position 0 is a prefix test, so "NS1" and "NS2" match like "NS".
    if (r.channel.rfind("NS", 0) == 0) out.azimuth = 0.0;
    if (r.channel.rfind("EW", 0) == 0) out.azimuth = 90.0;
    out.vertical = r.channel.rfind("UD", 0) == 0;
    return out;
  }
  // The last letter counts in three-character codes alone. HNZ is vertical, while HN1 leaves the
  // orientation unknown.
  if (r.channel.size() != 3) return out;
  const char last = r.channel.back();
  if (last == 'Z') out.vertical = true;
  if (last == 'N') out.azimuth = 0.0;
  if (last == 'E') out.azimuth = 90.0;
  return out;
}

std::string waveform_record_text(const ImportedRecord& record) {
  const std::int32_t ihd1 = 0;
  // The count written comes from the samples themselves, not from IHEAD, so it agrees with the
  // values that follow the header.
  const auto ndata = static_cast<std::int32_t>(record.samples.size());
  Stream s(2, "fort.2");
  s.attach_text({});
  write_waveform_header(s, ihd1, record.IHD2, ndata, record.IHD4, kGridDt, title_of(record.title),
                        record.IHEAD, record.RHEAD, DtrecColumns::F15_8);
  format_value_lines(s, record.samples);
  return s.output();
}

}  // namespace velmo
