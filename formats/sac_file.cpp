/*
 * Reads and writes SAC files held whole in memory as strings of bytes. Reading settles the byte
 * order from NVHDR first, then checks the header and the exact file size before it decodes
 * samples. Writing sizes the string, marks the header as undefined, and only then overwrites what
 * is known, so the store helpers can skip absent values. Reader and writer share the word offsets
 * and the -12345 marker.
 */
#include "formats/sac_file.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "formats/readers.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

// A whole number this small is exact in a float, so the reader can compare against it with plain
// equality.
constexpr float kUndefined = -12345.0f;
constexpr std::int32_t kUndefinedInt = -12345;
constexpr std::int32_t kIunkn = 5, kImw = 55;  // IDEP unknown; IMAGTYP moment magnitude
constexpr std::int32_t kIb = 9, kIo = 11;       // IZTYPE: the first sample, the origin
constexpr double kEarthRadiusKm = 6371.0;

// Word w (1-based) of the header starts at byte 4·(w−1).
constexpr std::size_t word(int w) {
  // NVHDR, word 77, lies at byte 304. Word 110 ends at byte 440, where the text fields begin.
  return static_cast<std::size_t>(w - 1) * 4;
}
constexpr std::size_t kNvhdr = word(77), kNpts = word(80), kLeven = word(106);
// Unlike the constants above, these are byte offsets given directly, not word numbers.
constexpr std::size_t kKstnm = 440, kKhole = 464, kKuser0 = 576, kKcmpnm = 600, kKnetwk = 608;

std::uint32_t swapped(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// Copies the bytes because a position in a string need not be aligned for a 32-bit read. The
// caller must have checked that four bytes exist at this offset.
std::uint32_t load32(std::string_view s, std::size_t at, bool swap) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return swap ? swapped(v) : v;
}
// The swap is done on the integer bits, before they are taken as a float.
float load_float(std::string_view s, std::size_t at, bool swap) {
  return std::bit_cast<float>(load32(s, at, swap));
}
std::int32_t load_int(std::string_view s, std::size_t at, bool swap) {
  return static_cast<std::int32_t>(load32(s, at, swap));
}
// Text ends at the first NUL, and the second trim removes blanks that stood before it. The
// undefined marker comes back as an empty string, the reverse of what store_text() writes.
std::string load_text(std::string_view s, std::size_t at, std::size_t len) {
  std::string t(trim(s.substr(at, len)));
  const std::size_t nul = t.find('\0');
  if (nul != std::string::npos) t.resize(nul);
  t = std::string(trim(t));
  return t == "-12345" ? std::string() : t;
}

[[noreturn]] void fail(const std::string& file, std::size_t byte, const std::string& what) {
  throw FormatError(file + ":byte " + std::to_string(byte) + ": " + what);
}

// Overwrites four bytes in place, so the string must already have its full size. The swap on
// big-endian machines keeps the output little-endian everywhere.
void store32(std::string& s, std::size_t at, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = swapped(v);
  std::memcpy(s.data() + at, &v, 4);
}
void store_float(std::string& s, std::size_t at, float v) {
  store32(s, at, std::bit_cast<std::uint32_t>(v));
}
void store_int(std::string& s, std::size_t at, std::int32_t v) {
  store32(s, at, static_cast<std::uint32_t>(v));
}
// Text longer than the field is cut to len bytes and shorter text is padded with blanks. The
// replacement therefore has exactly the field's length and moves no later byte.
void store_text(std::string& s, std::size_t at, std::size_t len, const std::string& text) {
  std::string field = text.empty() ? std::string("-12345") : text.substr(0, len);
  field.resize(len, ' ');
  s.replace(at, len, field);
}

// An absent value writes nothing, which leaves the undefined marker that sac_file() put there
// beforehand.
void store_given(std::string& s, int w, const std::optional<double>& v) {
  if (v) store_float(s, word(w), static_cast<float>(*v));
}

// Great-circle distance (degrees), azimuth from the event and back azimuth from the
// station (degrees clockwise from north), on a sphere.
struct DistanceAzimuth {
  double gcarc = 0, az = 0, baz = 0;
};

// atan2 yields -180 to 180 degrees; a bearing of -90 becomes 270.
double compass(double radians) {
  const double d = radians * 180.0 / std::numbers::pi;
  return d < 0.0 ? d + 360.0 : d;
}

// Uses the haversine form, which stays accurate for short distances. From an event at 0, 0 to a
// station at latitude 0, longitude 1, gcarc is 1, az 90 and baz 270.
DistanceAzimuth distance_azimuth(double evla, double evlo, double stla, double stlo) {
  const double r = std::numbers::pi / 180.0;
  const double p1 = evla * r, p2 = stla * r, dl = (stlo - evlo) * r;
  const double hav = std::sin((p2 - p1) / 2) * std::sin((p2 - p1) / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  DistanceAzimuth d;
  // Rounding can push the root just above 1 for nearly opposite points, where asin would give NaN.
  d.gcarc = 2.0 * std::asin(std::min(1.0, std::sqrt(hav))) / r;
  d.az = compass(std::atan2(std::sin(dl) * std::cos(p2),
                            std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)));
  d.baz = compass(std::atan2(-std::sin(dl) * std::cos(p1),
                             std::cos(p2) * std::sin(p1) - std::sin(p2) * std::cos(p1) * std::cos(dl)));
  return d;
}

// STLA..CMPINC, O, EVLA..MAG and IMAGTYP, DIST..GCARC and LCALDA: what is given of them.
void store_station_and_event(std::string& s, const SacWrite& h, std::int64_t reference_us) {
  store_given(s, 32, h.stla);
  store_given(s, 33, h.stlo);
  store_given(s, 34, h.stel);
  store_given(s, 58, h.cmpaz);
  store_given(s, 59, h.cmpinc);
  const SacEvent& e = h.event;
  if (e.origin_us) {
    // Subtracting as integers first keeps the microseconds exact. As the reference is the origin
    // rounded to the millisecond, O holds the remainder of that rounding.
    const double o = static_cast<double>(*e.origin_us - reference_us) / 1e6;  // s
    store_float(s, word(8), static_cast<float>(o));
  }
  store_given(s, 36, e.latitude);
  store_given(s, 37, e.longitude);
  store_given(s, 39, e.depth_km);
  store_given(s, 40, e.magnitude_mw);
  if (e.magnitude_mw) store_int(s, word(96), kImw);
  // All four coordinates are needed; with one missing, the distance and azimuth words stay
  // undefined.
  const bool both = h.stla && h.stlo && e.latitude && e.longitude;
  if (both) {
    const DistanceAzimuth d = distance_azimuth(*e.latitude, *e.longitude, *h.stla, *h.stlo);
    // One degree of arc comes to about 111.19 km.
    store_float(s, word(51), static_cast<float>(d.gcarc * std::numbers::pi / 180.0 * kEarthRadiusKm));
    store_float(s, word(52), static_cast<float>(d.az));
    store_float(s, word(53), static_cast<float>(d.baz));
    store_float(s, word(54), static_cast<float>(d.gcarc));
  }
  store_int(s, word(109), both ? 1 : 0);  // LCALDA: the values above agree with the coordinates
}

}  // namespace

// Tries this machine's order, then the reverse. The two cannot be confused, since 6 read backwards
// is 0x06000000. On failure swap is left as it was.
bool sac_byte_order(std::string_view content, bool& swap) {
  if (content.size() < kSacHeaderBytes) return false;
  for (const bool s : {false, true})
    if (load_int(content, kNvhdr, s) == 6) {
      swap = s;
      return true;
    }
  return false;
}

RawRecord read_sac(const std::string& file, std::string_view content) {
  bool swap = false;
  // Tested apart from the byte order so that a short file is reported as short, not as one with a
  // wrong NVHDR.
  if (content.size() < kSacHeaderBytes)
    fail(file, content.size(), "expected a 632-byte SAC header, file ends");
  if (!sac_byte_order(content, swap)) fail(file, kNvhdr, "expected NVHDR 6 (in either byte order)");
  RawRecord r;
  r.format = "sac";
  const std::int32_t npts = load_int(content, kNpts, swap);
  // Must come before the conversion to an unsigned size below, which would turn a negative count
  // into a huge one.
  if (npts < 0) fail(file, kNpts, "expected NPTS >= 0, found " + std::to_string(npts));
  if (load_int(content, kLeven, swap) != 1) fail(file, kLeven, "expected LEVEN 1 (evenly sampled)");
  const float delta = load_float(content, word(1), swap);
  // Written as a negation so that NaN is refused as well.
  if (!(delta > 0.0f) || !std::isfinite(delta))
    fail(file, word(1), "expected a positive DELTA, found " + std::to_string(delta));
  // The float's shortest decimal form: DELTA 0.01 stored as a float reads as 0.01.
  char text[32];
  // Converting the float straight to double would give about 0.00999999978 instead of 0.01.
  const auto end = std::to_chars(text, text + sizeof text, delta).ptr;
  std::from_chars(text, end, r.dt);
  const std::size_t need = kSacHeaderBytes + 4 * static_cast<std::size_t>(npts);
  // The size must match exactly: 100 samples need 1032 bytes. Checking before the resize keeps a
  // corrupt NPTS from causing a huge allocation or reads past the end.
  if (content.size() != need)
    fail(file, std::min(content.size(), need),
         "expected " + std::to_string(npts) + " samples (NPTS), file has " +
             std::to_string((content.size() - kSacHeaderBytes) / 4) +
             (content.size() < need ? " (truncated)" : " and more bytes"));
  r.samples.resize(static_cast<std::size_t>(npts));
  for (std::size_t k = 0; k < r.samples.size(); ++k) {
    const float v = load_float(content, kSacHeaderBytes + 4 * k, swap);
    if (!std::isfinite(v))
      fail(file, kSacHeaderBytes + 4 * k, "expected a finite sample " + std::to_string(k + 1));
    r.samples[k] = static_cast<double>(v);
  }
  // Leaves the target unset when the word is undefined or not finite, so a missing coordinate is
  // never taken for a real one.
  const auto coord = [&](int w, std::optional<double>& out) {
    const float v = load_float(content, word(w), swap);
    if (v != kUndefined && std::isfinite(v)) out = static_cast<double>(v);
  };
  coord(32, r.latitude);
  coord(33, r.longitude);
  coord(34, r.elevation);
  // A horizontal's azimuth: CMPAZ where CMPINC says horizontal (90) or nothing.
  std::optional<double> cmpaz, cmpinc;
  coord(58, cmpaz);
  coord(59, cmpinc);
  // A vertical component, with CMPINC 0 or 180, gets no azimuth even if CMPAZ is filled in.
  if (cmpaz && (!cmpinc || *cmpinc == 90.0)) r.azimuth = cmpaz;
  r.station = load_text(content, kKstnm, 8);
  r.location = load_text(content, kKhole, 8);
  r.channel = load_text(content, kKcmpnm, 8);
  r.network = load_text(content, kKnetwk, 8);
  const std::string unit = load_text(content, kKuser0, 8);
  // Another text in KUSER0 is ignored, since the field is free for other uses; the match is exact,
  // case included.
  if (unit == "cm/s2" || unit == "m/s2" || unit == "g" || unit == "gal") r.unit = unit;
  // The first sample: reference time + B.
  const std::int32_t year = load_int(content, word(71), swap);
  if (year != kUndefinedInt) {
    // The range is checked here because the value is scaled to microseconds before the call. An
    // undefined NZMSEC is refused too once a year is given.
    const std::int32_t msec = load_int(content, word(76), swap);
    const auto ref = msec < 0 || msec > 999
                         ? std::nullopt
                         : utc_microseconds_doy(year, load_int(content, word(72), swap),
                                                load_int(content, word(73), swap),
                                                load_int(content, word(74), swap),
                                                load_int(content, word(75), swap), msec * 1000);
    if (!ref) fail(file, word(71), "expected a reference time NZYEAR..NZMSEC");
    const float b = load_float(content, word(6), swap);
    r.start_us = *ref;
    // The bound keeps the product within 1e15 microseconds, well inside 64 bits. A B beyond it, or
    // undefined, leaves the start at the reference time.
    if (b != kUndefined && std::isfinite(b) && std::fabs(b) < 1e9)
      *r.start_us += std::llround(static_cast<double>(b) * 1e6);
  }
  return r;
}

std::string sac_file(const SacWrite& h, const std::vector<double>& samples) {
  std::string s(kSacHeaderBytes + 4 * samples.size(), '\0');
  // These loops must run before the other header stores, which they would otherwise erase.
  for (int w = 1; w <= 70; ++w) store_float(s, word(w), kUndefined);
  for (int w = 71; w <= 110; ++w) store_int(s, word(w), kUndefinedInt);
  for (std::size_t at = 440; at < kSacHeaderBytes; at += 8) store_text(s, at, 8, "");
  // KEVNM is 16 bytes long, so the loop above put a second marker in its latter half; this
  // rewrites it as one field.
  store_text(s, 448, 16, "");  // KEVNM
  float lo = 0.0f, hi = 0.0f;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    // The extremes are taken after narrowing to float, so DEPMIN and DEPMAX equal values actually
    // stored. Without samples both are 0.
    const auto v = static_cast<float>(samples[k]);
    lo = k == 0 ? v : std::min(lo, v);
    hi = k == 0 ? v : std::max(hi, v);
    store_float(s, kSacHeaderBytes + 4 * k, v);
  }
  double sum = 0.0;
  for (const double v : samples) sum += v;
  // The reference time: the origin where it is known, else the first sample; to the
  // millisecond (NZMSEC), B holding the first sample's offset from it.
  const std::int64_t reference = rounded_us(h.event.origin_us.value_or(h.start_us), 1000);
  // Taken from the rounded reference, so that reference plus B still gives the first sample's
  // time, within float precision.
  const double b = static_cast<double>(h.start_us - reference) / 1e6;
  store_float(s, word(1), static_cast<float>(h.delta));
  store_float(s, word(2), lo);
  store_float(s, word(3), hi);
  // An empty record keeps DEPMEN undefined, avoiding a division by zero.
  if (!samples.empty()) store_float(s, word(57), static_cast<float>(sum / static_cast<double>(samples.size())));
  store_float(s, word(6), static_cast<float>(b));
  // Guards the unsigned size - 1 against wrapping for an empty record, where E equals B. With B
  // -10 and 1001 samples at 0.01 s, E is 0.
  store_float(
      s, word(7),
      static_cast<float>(b + h.delta * static_cast<double>(samples.empty() ? 0 : samples.size() - 1)));
  store_station_and_event(s, h, reference);
  const CalendarTime t = calendar_time(reference);
  store_int(s, word(71), t.year);
  store_int(s, word(72), day_of_year(t));
  store_int(s, word(73), t.hour);
  store_int(s, word(74), t.minute);
  store_int(s, word(75), t.second);
  // The reference is a whole number of milliseconds, so this division loses nothing.
  store_int(s, word(76), t.microsecond / 1000);
  store_int(s, word(88), h.event.origin_us ? kIo : kIb);  // IZTYPE
  store_int(s, kNvhdr, 6);
  store_int(s, kNpts, static_cast<std::int32_t>(samples.size()));
  store_int(s, word(86), 1);   // IFTYPE: time series
  store_int(s, word(87), kIunkn);  // IDEP: the unit is KUSER0's
  store_int(s, word(106), 1);  // LEVEN
  store_int(s, word(107), 1);  // LPSPOL: the components' polarity is positive
  store_int(s, word(108), 1);  // LOVROK: the file may be overwritten
  store_text(s, kKstnm, 8, h.station);
  store_text(s, kKhole, 8, h.location);
  store_text(s, kKuser0, 8, h.unit);
  store_text(s, kKcmpnm, 8, h.channel);
  store_text(s, kKnetwk, 8, h.network);
  return s;
}

}  // namespace velmo
