// UNAM (Instituto de Ingeniería, Mexico), "archivo estándar de aceleración": a
// header of "LABEL : value" lines (label in columns 1-39, ':' in 40, a continuation
// with an empty label), read by label; after "DATOS DE ACELERACION:" a ruler, the
// channel titles, their orientations, a ruler, then one row a sample in fields of
// the "FORMATO DATOS" format, in gal. The channels are mapped by their orientation
// words (V, N00E, N90E, ...); the file gives the first sample's time of day, dated
// by the earthquake's date (the next day when it is many hours before the origin).
#include <cmath>
#include <cstdio>
#include <map>

#include "formats/fortran_blocks.h"
#include "formats/readers.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

// Also the zero-based index of column 40, where the ':' stands.
constexpr std::size_t kLabelColumns = 39;
constexpr std::int64_t kDayUs = 86400LL * 1000000;
constexpr double kMidnightHours = 12.0;  // "many hours before the origin"

struct Header {
  // Each value is kept with the number of its line, so that a later error can point at it.
  // std::less<> allows lookups by a plain C string.
  std::map<std::string, std::pair<std::string, std::size_t>, std::less<>> labels;
  std::size_t data = 0;  // the line "DATOS DE ACELERACION:"
};

Header read_header(const TextLines& t) {
  Header h;
  std::string last;
  for (std::size_t n = 8; t.has(n); ++n) {
    const std::string_view line = t.line(n, "");
    if (trim(line).starts_with("DATOS DE ACELERACION")) {
      h.data = n;
      return h;
    }
    // A ':' in column 40 wins even when the label holds one of its own. Otherwise the first ':'
    // separates, so a value such as 13:17:49 keeps its colons.
    const std::size_t colon =
        line.size() > kLabelColumns && line[kLabelColumns] == ':' ? kLabelColumns : line.find(':');
    // Rulers, blank lines and other lines without a ':' carry no label and are passed over.
    if (colon == std::string_view::npos) continue;
    const std::string label(trim(line.substr(0, colon)));
    const std::string value(trim(line.substr(colon + 1)));
    if (label.empty() && !last.empty()) {
      // Joined with a blank, so that split_fields still sees separate words; the coordinates rely
      // on this.
      h.labels[last].first += " " + value;  // a continuation line
      continue;
    }
    // emplace leaves an existing entry alone: of a repeated label the first value stays.
    h.labels.emplace(label, std::make_pair(value, n));
    last = label;
  }
  t.fail(t.size(), "expected the line \"DATOS DE ACELERACION:\" after the header");
}

// For labels the reader cannot do without; optional ones are looked up in the map directly. A
// missing label has no line of its own, so the error points at the data heading. The reference is
// into H, which must outlive it.
const std::pair<std::string, std::size_t>& label(const TextLines& t, const Header& h,
                                                 const char* name) {
  const auto it = h.labels.find(name);
  if (it == h.labels.end())
    t.fail(h.data, std::string("expected the header line \"") + name + " : ...\"");
  return it->second;
}

// "/48600/48600/48600": the per-channel values.
std::vector<std::string> per_channel(const TextLines& t, const Header& h, const char* name) {
  // The text must begin with '/', and each later '/' starts a new value. In "/0.01/0.02" the
  // values are cut from index 1 to 5 and from 6 to the end. A '/' at the end adds an empty value,
  // which then counts as a channel.
  const auto& [text, n] = label(t, h, name);
  if (text.empty() || text[0] != '/')
    t.fail(n, std::string("expected per-channel values \"/a/b/c\" for ") + name);
  std::vector<std::string> out;
  std::size_t from = 1;
  while (from <= text.size()) {
    const std::size_t slash = std::min(text.find('/', from), text.size());
    out.emplace_back(trim(std::string_view(text).substr(from, slash - from)));
    from = slash + 1;
  }
  return out;
}

// "19.055379 LAT. N 98.227092 LONG. W" (the second half on a continuation line).
void read_coordinates(const Header& h, RawRecord& r) {
  // The coordinates are optional: a missing label or an unexpected wording leaves them unset and
  // raises no error.
  const auto it = h.labels.find("COORDENADAS DE LA ESTACION");
  if (it == h.labels.end()) return;
  const auto f = split_fields(it->second.first);
  double lat = 0, lon = 0;
  // The six fields of the example are number, "LAT.", "N", number, "LONG.", "W"; they give
  // latitude 19.055379 and longitude −98.227092, as south and west are negative.
  if (f.size() == 6 && parse_fortran_real(f[0], lat) && parse_fortran_real(f[3], lon) &&
      (f[2] == "N" || f[2] == "S") && (f[5] == "E" || f[5] == "W")) {
    r.latitude = f[2] == "S" ? -lat : lat;
    r.longitude = f[5] == "W" ? -lon : lon;
  }
}

double seconds_of_day(const TextLines& t, std::size_t n, const std::string& text) {
  int hour = 0, minute = 0;
  double sec = 0;
  // Seconds below 61 leave room for a leap second. The range is tested in the negated form so that
  // a NaN fails too.
  if (std::sscanf(text.c_str(), "%d:%d:%lf", &hour, &minute, &sec) != 3 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || !(sec >= 0.0 && sec < 61.0))
    t.fail(n, "expected a time of day HH:MM:SS.SSS, found \"" + text + "\"");
  return hour * 3600.0 + minute * 60.0 + sec;
}

std::int64_t first_sample_time(const TextLines& t, const Header& h) {
  const auto& [date, date_line] = label(t, h, "FECHA DEL SISMO [GMT]");
  CalendarTime c;
  // utc_microseconds also rejects dates the calendar lacks, such as 2023/02/30, so the dereference
  // further down always finds a value.
  if (std::sscanf(date.c_str(), "%d/%d/%d", &c.year, &c.month, &c.day) != 3 || !utc_microseconds(c))
    t.fail(date_line, "expected the earthquake's date YYYY/MM/DD, found \"" + date + "\"");
  const auto& [first, first_line] = label(t, h, "HORA DE LA PRIMERA MUESTRA (GMT)");
  const double at = seconds_of_day(t, first_line, first);
  // Rounded, not cut, because a decimal fraction of a second is seldom exact in a double.
  std::int64_t us = *utc_microseconds(c) + std::llround(at * 1e6);
  if (const auto it = h.labels.find("HORA EPICENTRO (GMT)"); it != h.labels.end()) {
    const double origin = seconds_of_day(t, it->second.second, it->second.first);
    // With the origin at 23:59:50 (86390 s) and the first sample at 00:00:10 (10 s), 10 is below
    // 86390 − 43200, so the sample belongs to the next day. A first sample a little before the
    // origin stays on the same day.
    if (at < origin - kMidnightHours * 3600.0) us += kDayUs;  // recorded after midnight
  }
  return us;
}

// The rows after the data titles: one value per channel in `layout`.
std::vector<std::vector<double>> read_rows(const TextLines& t, std::size_t n, std::size_t channels,
                                           const FieldLayout& layout) {
  // Every row that is read adds one value to each column or throws, so the columns stay equally
  // long.
  std::vector<std::vector<double>> columns(channels);
  for (; t.has(n); ++n) {
    const std::string_view line = t.line(n, "");
    // Such a line is skipped, not taken as the end: rows after it are still read.
    if (ends_file(line)) continue;
    for (std::size_t k = 0; k < channels; ++k) {
      const std::string_view f = fixed_field(line, layout, k);
      double v = 0;
      // The fields are cut by column, not by blanks, since full-width Fortran numbers may touch.
      // The message counts columns from 1: with width 10, channel 2 stands in 11-20.
      if (!parse_fortran_real(f, v))
        t.fail(n, "expected the value of channel " + std::to_string(k + 1) + " in columns " +
                      std::to_string(k * layout.width + 1) + "-" +
                      std::to_string((k + 1) * layout.width) + ", found \"" + std::string(trim(f)) +
                      "\"");
      columns[k].push_back(v);
    }
  }
  return columns;
}

}  // namespace

// Checks the title, reads the header into a base record that the channels share, reads the rows of
// all channels at once, then completes one copy of the base per channel. pick_channel makes the
// final choice among them.
RawRecord read_unam(const std::string& file, std::string_view content, const std::string& channel) {
  const TextLines t(file, content);
  if (!trim(t.line(7, "line 7 \"ARCHIVO ESTANDAR DE ACELERACION\""))
           .starts_with("ARCHIVO ESTANDAR DE ACELERACION"))
    t.fail(7, "expected line 7 \"ARCHIVO ESTANDAR DE ACELERACION\"");
  const Header h = read_header(t);
  RawRecord base;
  base.format = "unam";
  base.network = "MG";
  base.unit = "gal";
  base.station = label(t, h, "CLAVE DE LA ESTACION").first;
  if (base.station.empty())
    t.fail(label(t, h, "CLAVE DE LA ESTACION").second, "expected a station code");
  read_coordinates(h, base);
  if (const auto it = h.labels.find("ALTITUD (msnm)"); it != h.labels.end()) {
    double v = 0;
    // The altitude is optional; text that is no number leaves the elevation unset.
    if (parse_fortran_real(it->second.first, v)) base.elevation = v;
  }
  const auto& units = label(t, h, "UNIDADES DE LOS DATOS");
  if (!contains_nocase(units.first, "gal"))
    t.fail(units.second, "expected the data in Gal (cm/s/s), found \"" + units.first + "\"");
  base.start_us = first_sample_time(t, h);
  const auto orientation = per_channel(t, h, "ORIENTACION C1-C6 (rumbo;orientacion)");
  const auto intervals = per_channel(t, h, "INTERVALO DE MUESTREO, C1-C6 (s)");
  const auto counts = per_channel(t, h, "NUM. TOTAL DE MUESTRAS, C1-C6");
  // The orientations set the number of channels; the other per-channel lists and the row format
  // must agree with it, because the loops below index them all by the same k.
  const std::size_t nchan = orientation.size();
  if (nchan == 0 || intervals.size() != nchan || counts.size() != nchan)
    t.fail(label(t, h, "NUM. TOTAL DE MUESTRAS, C1-C6").second,
           "expected as many intervals and sample counts as orientations (" +
               std::to_string(nchan) + ")");
  const auto& format = label(t, h, "FORMATO DATOS (FORTRAN,10 campos/dato)");
  FieldLayout layout;
  // The header gives the format without parentheses, which are added here. For three channels
  // "3F10.4" passes, as it has three fields a line.
  if (!parse_line_format("(" + format.first + ")", layout) || layout.per_line != nchan)
    t.fail(format.second, "expected a format such as 3F10.4, one field a channel");
  const std::size_t first_row = h.data + 5;
  const auto columns = read_rows(t, first_row, nchan, layout);

  std::vector<RawRecord> channels;
  for (std::size_t k = 0; k < nchan; ++k) {
    RawRecord r = base;
    double dt = 0, count = 0;
    if (!parse_fortran_real(intervals[k], dt) || !(dt > 0.0 && dt <= 1.0))
      t.fail(label(t, h, "INTERVALO DE MUESTREO, C1-C6 (s)").second,
             "expected the sampling interval of channel " + std::to_string(k + 1) + " in s");
    const std::size_t rows = columns[k].size();
    // The count must be whole, at least 1 and no more than the rows found. This keeps the
    // conversion to an index below exact and the end of the copied range inside the column.
    if (!parse_fortran_real(counts[k], count) || !(count >= 1.0) ||
        count > static_cast<double>(rows) || count != std::floor(count))
      t.fail(t.size(), "expected " + counts[k] + " rows (NUM. TOTAL DE MUESTRAS, channel " +
                           std::to_string(k + 1) + "), found " + std::to_string(rows));
    r.samples.assign(columns[k].begin(), columns[k].begin() + static_cast<std::ptrdiff_t>(count));
    // Surplus rows are no error, as channels may have different counts while sharing the rows.
    // With 1000 rows and a count of 990, the first 990 are kept and a note tells of the other 10.
    if (r.samples.size() < rows)
      r.notes.push_back(t.file() + ":" + std::to_string(first_row + r.samples.size()) + ": " +
                        std::to_string(rows - r.samples.size()) + " rows after the " + counts[k] +
                        " of NUM. TOTAL DE MUESTRAS; the first " + counts[k] + " are read");
    r.dt = dt;
    const auto dir = parse_compass(orientation[k]);
    if (!dir)
      t.fail(label(t, h, "ORIENTACION C1-C6 (rumbo;orientacion)").second,
             "expected the orientation of channel " + std::to_string(k + 1) +
                 " (V, N00E, N90E, S..E, ...), found \"" + orientation[k] + "\"");
    // Must come before channel_code, which is given the azimuth; a vertical channel leaves it
    // unset.
    if (!dir->vertical) r.azimuth = dir->azimuth;
    // The code depends on the sampling rate: an interval of 0.005 s means 200 samples per second.
    r.channel = channel_code(1.0 / dt, dir->vertical, r.azimuth);
    channels.push_back(std::move(r));
  }
  return pick_channel(file, std::move(channels), channel);
}

}  // namespace velmo
