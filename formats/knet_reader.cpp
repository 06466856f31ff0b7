// K-NET / KiK-net ASCII: 17 labelled header lines, then integer counts.
#include <array>
#include <cmath>
#include <cstdio>

#include "formats/readers.h"
#include "formats/text_lines.h"
#include "formats/utc_time.h"

namespace velmo {

namespace {

constexpr std::array<const char*, 17> kLabels = {"Origin Time",
                                                 "Lat.",
                                                 "Long.",
                                                 "Depth. (km)",
                                                 "Mag.",
                                                 "Station Code",
                                                 "Station Lat.",
                                                 "Station Long.",
                                                 "Station Height(m)",
                                                 "Record Time",
                                                 "Sampling Freq(Hz)",
                                                 "Duration Time(s)",
                                                 "Dir.",
                                                 "Scale Factor",
                                                 "Max. Acc. (gal)",
                                                 "Last Correction",
                                                 "Memo."};
constexpr std::size_t kHeaderLines = kLabels.size();
// Japan Standard Time is nine hours ahead of UTC, without daylight saving time.
constexpr std::int64_t kJstOffsetUs = 9LL * 3600 * 1000000;
// Taken off the Record Time field, so the first sample is placed 15 s before the time the header
// gives.
constexpr std::int64_t kRecorderDelayUs = 15LL * 1000000;

// Parses one header value or fails with its line number, counted from 1, and the wording in what.
double number(const TextLines& t, std::size_t n, std::string_view text, const char* what) {
  double v = 0;
  if (!parse_double(text, v))
    t.fail(n, std::string("expected ") + what + ", found \"" + std::string(trim(text)) + "\"");
  return v;
}

// "2018/01/24 19:51:43" (Japan Standard Time) as UTC microseconds.
std::int64_t jst_time(const TextLines& t, std::size_t n, std::string_view text) {
  text = trim(text);
  CalendarTime c;
  char tail = 0;
  const std::string s(text);
  // The final %c is there to catch leftovers: a clean time converts six items, while "2018/01/24
  // 19:51:43x" converts seven and is refused. Trailing blanks have to be trimmed first, or they
  // would count as a leftover.
  if (std::sscanf(s.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &c.year, &c.month, &c.day, &c.hour,
                  &c.minute, &c.second, &tail) != 6)
    t.fail(n, "expected a time YYYY/MM/DD HH:MM:SS, found \"" + s + "\"");
  // The fields are first converted as if they were UTC, which also rejects impossible dates, and
  // the offset is taken off afterwards: 19:51:43 becomes 10:51:43 UTC.
  const auto us = utc_microseconds(c);
  if (!us) t.fail(n, "expected a valid time, found \"" + s + "\"");
  return *us - kJstOffsetUs;
}

}  // namespace

// Checks the labels of the whole header before using any value, then reads the fields, the counts
// and finally scales them. The counts are compared with the header's duration, so a truncated file
// is refused instead of giving a short record.
RawRecord read_knet(const std::string& file, std::string_view content) {
  const TextLines t(file, content);
  std::array<std::string_view, kHeaderLines> value;
  for (std::size_t i = 0; i < kHeaderLines; ++i) {
    const std::string_view line =
        t.line(i + 1, std::string("the header line \"") + kLabels[i] + "\"");
    // The label fills columns 1 to 18 and the value starts in column 19. A shorter line is still
    // compared, and yields an empty value.
    if (trim(line.substr(0, std::min<std::size_t>(18, line.size()))) != kLabels[i])
      t.fail(i + 1, std::string("expected the label \"") + kLabels[i] + "\" in columns 1-18");
    value[i] = line.size() > 18 ? line.substr(18) : std::string_view();
  }
  RawRecord r;
  r.format = "knet";
  r.station = std::string(trim(value[5]));
  r.latitude = number(t, 7, value[6], "a latitude");
  r.longitude = number(t, 8, value[7], "a longitude");
  r.elevation = number(t, 9, value[8], "a height in m");
  r.start_us = jst_time(t, 10, value[9]) - kRecorderDelayUs;

  std::string_view freq = trim(value[10]);
  // "100Hz" becomes 100 and an interval of 0.01 s; a number without the suffix is taken as well.
  if (freq.ends_with("Hz")) freq.remove_suffix(2);
  const double rate = number(t, 11, freq, "a sampling frequency such as 100Hz");
  if (!(rate > 0.0 && rate <= 1e6)) t.fail(11, "expected a sampling frequency of 0 to 1e6 Hz");
  r.dt = 1.0 / rate;
  const double duration = number(t, 12, value[11], "a duration in s");
  // The bound on the product keeps the expected sample count, computed further down, well within
  // the range of the integer it is printed as.
  if (!(duration >= 0.0 && duration * rate < 1e9))
    t.fail(12, "expected a duration of at most 1e9 samples");

  const std::string dir(trim(value[12]));
  static constexpr std::array<const char*, 6> kKik = {"NS1", "EW1", "UD1", "NS2", "EW2", "UD2"};
  if (dir == "N-S" || dir == "E-W" || dir == "U-D") {
    r.network = "K-NET";
    // Leaves out the hyphen, so "N-S" gives "NS".
    r.channel = dir.substr(0, 1) + dir.substr(2, 1);
  } else if (dir.size() == 1 && dir[0] >= '1' && dir[0] <= '6') {
    r.network = "KiK-net";
    // The digit is an index counted from 1: "4" selects entry 3, "NS2".
    r.channel = kKik[static_cast<std::size_t>(dir[0] - '1')];
  } else {
    t.fail(13, "expected a direction N-S, E-W, U-D or 1-6, found \"" + dir + "\"");
  }

  // "3920(gal)/6182761"
  const std::string_view scale = trim(value[13]);
  // In the example the bracket is at 4 and the slash at 9, so the five characters between must be
  // "(gal)", with 3920 before them and 6182761 after the slash. A zero divisor is refused because
  // it would make the scale infinite.
  const std::size_t open = scale.find('('), slash = scale.find('/');
  double num = 0, den = 0;
  if (open == std::string_view::npos || slash == std::string_view::npos || slash < open ||
      scale.substr(open, slash - open) != "(gal)" || !parse_double(scale.substr(0, open), num) ||
      !parse_double(scale.substr(slash + 1), den) || den == 0.0)
    t.fail(14, "expected a scale factor such as 3920(gal)/6182761, found \"" + std::string(scale) +
                   "\"");
  r.scale = num / den;
  r.unit = "gal";

  std::vector<double> counts;
  const std::size_t first = kHeaderLines + 1;
  // Starts one below the first data line, which means that no data line has been seen yet.
  std::size_t last_data = first - 1;
  for (std::size_t n = first; n <= t.size(); ++n) {
    const auto fields = split_fields(t.line(n, "data"));
    if (fields.empty()) continue;
    // A short line is an error once another data line follows it, so the test looks back: after
    // lines of 8 and 5 values the count is 13, and a third line makes the second one fail. Blank
    // lines are skipped before this test.
    if (last_data >= first && counts.size() % 8 != 0)
      t.fail(last_data, "expected 8 values on this line (only the last line may hold fewer)");
    if (fields.size() > 8) t.fail(n, "expected at most 8 values on a line");
    for (const std::string_view f : fields) {
      std::int64_t v = 0;
      if (!parse_int(f, v))
        t.fail(n, "expected an integer count, found \"" + std::string(f) + "\"");
      counts.push_back(static_cast<double>(v));
    }
    last_data = n;
  }
  // 300 s at 100 Hz expects 30000 samples. Rounding absorbs the error of the product, and the
  // comparison is then exact.
  const double expected = std::round(duration * rate);
  if (static_cast<double>(counts.size()) != expected)
    t.fail(last_data >= first ? last_data : t.size(),
           "expected " + std::to_string(static_cast<long long>(expected)) +
               " samples (duration x sampling frequency), found " + std::to_string(counts.size()));

  // gal = count x scale; the mean of the whole record is removed.
  double sum = 0.0;
  for (double& c : counts) {
    c *= r.scale;
    sum += c;
  }
  // With no counts this is 0/0, but the loop below then has nothing to change, and read_source
  // refuses the empty record.
  const double mean = sum / static_cast<double>(counts.size());
  for (double& c : counts) c -= mean;
  r.samples = std::move(counts);
  return r;
}

}  // namespace velmo
