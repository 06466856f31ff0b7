/*
 * Turns the command line of velmo-report into a ReportOptions and refuses bad input with a
 * ToolError. parse_report_options walks the arguments once and hands values to the small parsers
 * above it, which check the whole text and its range. Defaults that depend on other arguments are
 * filled in after the walk, so options and OUTFILE may come in any order.
 */
#include "report/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "report/periods.h"

namespace velmo {

const char* const kReportUsage =
    "usage: velmo-report OUTFILE [--out DIR] [--sites LIST] [--damping PERCENT] [--pairs] "
    "[--periods models|nga-west2|PERIODS] [--ko-b B] [--observed FILE] [--stations CSV]";

namespace {

// Returns the record numbers sorted and without duplicates: "3, 1,3" gives 1, 3. An empty item, as
// after a trailing comma, is refused.
std::vector<int> parse_sites(const std::string& list) {
  std::vector<int> sites;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string token =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t a = token.find_first_not_of(' ');
    const std::size_t b = token.find_last_not_of(' ');
    const std::string t = a == std::string::npos ? "" : token.substr(a, b - a + 1);
    char* end = nullptr;
    errno = 0;
    const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    // The empty test comes first because `end` is still null then. The digit test also turns down
    // signs, which strtol would accept, as in "+3".
    if (t.empty() || *end != '\0' || errno != 0 || v < 1 || v > 1000000 ||
        t.find_first_not_of("0123456789") != std::string::npos)
      throw ToolError("--sites: '" + t + "' is not a record number (1 for the first)");
    sites.push_back(static_cast<int>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(sites.begin(), sites.end());
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  return sites;
}

// Takes percent with or without the sign and returns a fraction: "5%" and "5" both give 0.05. A
// lone "%" is empty once the sign is removed and is refused.
double parse_damping(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '%') t.pop_back();
  char* end = nullptr;
  errno = 0;
  const double v = t.empty() ? NAN : std::strtod(t.c_str(), &end);
  if (t.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0.0 || v >= 100.0)
    throw ToolError("--damping: '" + text +
                     "' is not a damping in percent of critical (0 to less than 100)");
  return v / 100.0;
}

double parse_ko_b(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 1.0 || v > 1000.0)
    throw ToolError("--ko-b: '" + text + "' is not a bandwidth coefficient (1 to 1000)");
  return v;
}

}  // namespace

ReportOptions parse_report_options(const std::vector<std::string>& args) {
  ReportOptions o;
  bool have_out = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // Help ends parsing at once, so the result may have no input and none of the defaults set
    // below; the caller has to test `help` first.
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      return o;
    }
    if (arg.rfind("--", 0) == 0) {
      std::string name = arg;
      std::string value;
      bool inline_value = false;
      // The split is at the first '=', so "--out=a=b" names the directory "a=b".
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inline_value = true;
      }
      if (name == "--pairs") {
        if (inline_value) throw ToolError("--pairs takes no value");
        o.pairs = true;
        continue;
      }
      // Checked before a value is fetched, so an unknown option at the end is reported as unknown
      // and not as lacking a value. A new option must be added here and to the chain below, whose
      // last branch takes whatever is left as --damping.
      if (name != "--out" && name != "--sites" && name != "--damping" && name != "--periods" &&
          name != "--ko-b" && name != "--observed" && name != "--stations")
        throw ToolError("unknown option '" + name + "'");
      if (!inline_value) {
        if (i + 1 >= args.size()) throw ToolError(name + " needs a value");
        // Advancing i consumes the next argument, so it is not read again as OUTFILE.
        value = args[++i];
      }
      if (name == "--out") {
        if (value.empty()) throw ToolError("--out: empty directory name");
        o.out = value;
        have_out = true;
      } else if (name == "--sites") {
        o.sites = parse_sites(value);
      } else if (name == "--periods") {
        try {
          o.periods = parse_periods(value);
        } catch (const std::invalid_argument& e) {
          throw ToolError("--periods: " + std::string(e.what()));
        }
      } else if (name == "--ko-b") {
        o.ko_b = parse_ko_b(value);
      } else if (name == "--observed" || name == "--stations") {
        if (value.empty()) throw ToolError(name + ": empty file name");
        (name == "--observed" ? o.observed : o.stations) = value;
      } else {
        o.damping = parse_damping(value);
      }
      continue;
    }
    if (!o.input.empty()) throw ToolError("more than one OUTFILE: '" + arg + "'");
    if (arg.empty()) throw ToolError("empty OUTFILE name");
    o.input = arg;
  }
  if (o.input.empty()) throw ToolError("no OUTFILE given");
  // Waits until the loop is over because OUTFILE may follow the options: "run.out" gives
  // "run.out.report".
  if (!have_out) o.out = o.input + ".report";
  if (o.periods.empty()) o.periods = parse_periods("models");
  return o;
}

}  // namespace velmo
