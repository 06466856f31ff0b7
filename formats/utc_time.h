// Times of first samples: microseconds since 1970-01-01T00:00:00 UTC (no leap
// seconds), and their calendar fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct CalendarTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int microsecond = 0;
};

// Microseconds of a calendar time; nullopt when a field is out of its range.
std::optional<std::int64_t> utc_microseconds(const CalendarTime& t);
// The same from a day of the year (1 = 1 January).
std::optional<std::int64_t> utc_microseconds_doy(int year, int doy, int hour, int minute,
                                                 int second, int microsecond);
CalendarTime calendar_time(std::int64_t us);
int day_of_year(const CalendarTime& t);
// "2001-02-28T18:54:25.000Z" (milliseconds, the microseconds cut).
std::string iso8601(std::int64_t us);
// "2001-02-28T18:54:25.123700Z" (microseconds).
std::string iso8601_us(std::int64_t us);
// US rounded to the nearest multiple of STEP microseconds (halves away from zero).
std::int64_t rounded_us(std::int64_t us, std::int64_t step);
// Reads YYYY-MM-DDTHH:MM:SS[.fff…][Z] (a blank may stand for the T).
std::optional<std::int64_t> parse_iso8601(std::string_view text);

}  // namespace velmo
