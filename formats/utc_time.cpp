/*
 * Converts between calendar dates, ISO 8601 texts and microseconds since 1970 in UTC.
 * utc_microseconds does the range checks for the day-of-year and text parsers, which pass their
 * fields on to it; calendar_time goes the other way and feeds both formatters. Days are counted
 * without leap seconds, and input that is no valid time gives nullopt.
 */
#include "formats/utc_time.h"

#include <chrono>
#include <cstdio>

#include "formats/text_lines.h"

namespace velmo {

namespace {

constexpr std::int64_t kSecond = 1000000;

}  // namespace

std::optional<std::int64_t> utc_microseconds(const CalendarTime& t) {
  using namespace std::chrono;
  // Second 60 is accepted for leap seconds and runs into the next minute: 23:59:60 equals 00:00:00
  // of the next day.
  if (t.year < 1 || t.year > 9999 || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
      t.second < 0 || t.second > 60 || t.microsecond < 0 || t.microsecond >= kSecond)
    return std::nullopt;
  const year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)},
                           day{static_cast<unsigned>(t.day)}};
  // ok() rejects days the month lacks, such as 29 February 2023; sys_days needs a valid date.
  if (t.month < 1 || t.month > 12 || t.day < 1 || !ymd.ok()) return std::nullopt;
  const std::int64_t days = sys_days(ymd).time_since_epoch().count();
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 * kSecond + t.second * kSecond + t.microsecond;
}

std::optional<std::int64_t> utc_microseconds_doy(int year, int doy, int hour, int minute,
                                                 int second, int microsecond) {
  using namespace std::chrono;
  const int length = std::chrono::year{year}.is_leap() ? 366 : 365;
  if (doy < 1 || doy > length) return std::nullopt;
  const auto first = utc_microseconds({year, 1, 1, hour, minute, second, microsecond});
  if (!first) return std::nullopt;
  // Day 60 is 1 January plus 59 days: 29 February in 2024, 1 March in 2023.
  return *first + static_cast<std::int64_t>(doy - 1) * 86400 * kSecond;
}

CalendarTime calendar_time(std::int64_t us) {
  using namespace std::chrono;
  std::int64_t secs = us / kSecond;
  std::int64_t micro = us % kSecond;
  // Division truncates towards zero, so times before 1970 leave negative remainders. For −1 µs,
  // micro becomes 999999 and secs −1; then rest becomes 86399 and days −1, which is
  // 1969-12-31T23:59:59.999999.
  if (micro < 0) {
    micro += kSecond;
    --secs;
  }
  std::int64_t days = secs / 86400;
  std::int64_t rest = secs % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  CalendarTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.microsecond = static_cast<int>(micro);
  return t;
}

// Counts from 1: 1 March 2024 is 60 days after 1 January and gives 61. The date must be valid; it
// is not checked here.
int day_of_year(const CalendarTime& t) {
  using namespace std::chrono;
  const sys_days first{year_month_day{year{t.year}, January, day{1}}};
  const sys_days now{year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                    day{static_cast<unsigned>(t.day)}}};
  return static_cast<int>((now - first).count()) + 1;
}

// Milliseconds are cut, not rounded: .999999 prints as .999 and never carries into the next
// second.
std::string iso8601(std::int64_t us) {
  const CalendarTime t = calendar_time(us);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond / 1000);
  return buf;
}

// Keeps every microsecond, so parse_iso8601 gets the same value back for years 1 to 9999.
std::string iso8601_us(std::int64_t us) {
  const CalendarTime t = calendar_time(us);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond);
  return buf;
}

std::int64_t rounded_us(std::int64_t us, std::int64_t step) {
  const std::int64_t half = step / 2;
  // Halves go away from zero: with step 1000, 1500 gives 2000 and −1500 gives −2000. STEP must be
  // positive.
  const std::int64_t q = us >= 0 ? (us + half) / step : -((-us + half) / step);
  return q * step;
}

std::optional<std::int64_t> parse_iso8601(std::string_view text) {
  text = trim(text);
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  // An offset such as +02:00 is not understood: its sign stands where only a '.' may follow the
  // seconds, and the text is refused.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  auto number = [&](std::size_t at, std::size_t len, int& out) {
    std::int64_t v = 0;
    // parse_int alone would let blanks and a '+' through, as in " 5" for a month.
    for (std::size_t i = at; i < at + len; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    if (!parse_int(text.substr(at, len), v)) return false;
    out = static_cast<int>(v);
    return true;
  };
  CalendarTime t;
  if (!number(0, 4, t.year) || !number(5, 2, t.month) || !number(8, 2, t.day) ||
      !number(11, 2, t.hour) || !number(14, 2, t.minute) || !number(17, 2, t.second))
    return std::nullopt;
  if (text.size() > 19) {
    // One to six digits may follow the point, which makes 26 characters at most.
    if (text[19] != '.' || text.size() == 20 || text.size() > 26) return std::nullopt;
    const std::string_view frac = text.substr(20);
    int micro = 0, digits = 0;
    for (char c : frac) {
      if (c < '0' || c > '9') return std::nullopt;
      micro = micro * 10 + (c - '0');
      ++digits;
    }
    // Scales to microseconds: ".25" gives 25 after two digits, then four more factors of ten make
    // 250000.
    for (; digits < 6; ++digits) micro *= 10;
    t.microsecond = micro;
  }
  return utc_microseconds(t);
}

}  // namespace velmo
