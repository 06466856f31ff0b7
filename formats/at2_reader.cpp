// PEER NGA AT2: four header lines, then the values in g (any number a line).
#include <cctype>

#include "formats/readers.h"
#include "formats/text_lines.h"

namespace velmo {

namespace {

// Keeps the length, so a position found in the upper-case copy is valid in the original line. The
// cast is needed because toupper is undefined for negative char values.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The number after KEY ("KEY=  12", "KEY= 12", "KEY 12"), as text.
std::string_view value_after(std::string_view line, std::string_view upper_line,
                             std::string_view key) {
  // Tells whether a letter touches the key on either side, which makes it part of a longer word:
  // the DT inside WIDTH is passed over and the search goes on.
  auto letter = [&](std::size_t i) {
    return i < upper_line.size() && std::isalpha(static_cast<unsigned char>(upper_line[i]));
  };
  std::size_t at = upper_line.find(key);
  while (at != std::string_view::npos && ((at > 0 && letter(at - 1)) || letter(at + key.size())))
    at = upper_line.find(key, at + 1);
  if (at == std::string_view::npos) return {};
  std::size_t p = at + key.size();
  while (p < line.size() && (line[p] == ' ' || line[p] == '=' || line[p] == ':')) ++p;
  // The value ends at a blank, comma or tab, so "NPTS=  5600, DT= .005 SEC" gives "5600" for NPTS.
  // The result is a view into `line`.
  std::size_t e = p;
  while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t') ++e;
  return line.substr(p, e - p);
}

}  // namespace

RawRecord read_at2(const std::string& file, std::string_view content) {
  const TextLines t(file, content);
  RawRecord r;
  r.format = "at2";
  r.title = std::string(trim(t.line(2, "the event and station line")));
  const std::string units = upper(t.line(3, "the line \"... UNITS OF G\""));
  if (units.find("UNITS OF G") == std::string::npos)
    t.fail(3, "expected \"ACCELERATION TIME HISTORY IN UNITS OF G\"");
  r.unit = "g";
  const std::string_view line4 = t.line(4, "the line \"NPTS= N, DT= S SEC\"");
  const std::string up4 = upper(line4);
  std::int64_t npts = 0;
  double dt = 0;
  std::string_view n_text = value_after(line4, up4, "NPTS");
  std::string_view dt_text = value_after(line4, up4, "DT");
  if (!parse_int(n_text, npts) || npts < 0 || npts > 100000000 || !parse_double(dt_text, dt) ||
      !(dt > 0.0))
    t.fail(4, "expected \"NPTS= N, DT= S SEC\", found \"" + std::string(trim(line4)) + "\"");
  r.dt = dt;
  const auto count = static_cast<std::size_t>(npts);
  // Last line that held values, where a shortage is reported; blank lines at the end do not move
  // it.
  std::size_t last = 4;
  for (std::size_t n = 5; n <= t.size(); ++n) {
    const auto fields = split_fields(t.line(n, "values"));
    for (const std::string_view f : fields) {
      double v = 0;
      if (!parse_double(f, v)) t.fail(n, "expected a number, found \"" + std::string(f) + "\"");
      // Tested before the value is stored, so the message names the line of the first surplus
      // value and the samples never outgrow NPTS.
      if (r.samples.size() == count)
        t.fail(n, "expected " + std::to_string(count) + " values (NPTS), found more");
      r.samples.push_back(v);
    }
    if (!fields.empty()) last = n;
  }
  if (r.samples.size() != count)
    t.fail(last, "expected " + std::to_string(count) + " values (NPTS), found " +
                     std::to_string(r.samples.size()));
  return r;
}

}  // namespace velmo
