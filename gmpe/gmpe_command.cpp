// velmo gmpe: the median and sigma of a ground-motion model for one case or a file of
// cases, as CSV on standard output (nothing is written when an input is refused).
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "gmpe/cases_file.h"
#include "gmpe/commands.h"
#include "gmpe/models.h"
#include "gmpe/stated_range.h"
#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

using namespace gmpe;

constexpr char kDescription[] =
    "The median and sigma of an empirical ground-motion model, one CSV row per case and "
    "intensity measure on standard output. Columns: case (from 1; 1 without --input), model, "
    "imt (pga, pgv, psa), period_s (empty for pga and pgv), median (g for pga and psa, cm/s for "
    "pgv), sigma (total, natural log), unit, component (rotd50, geometric_mean, "
    "larger_horizontal). CASES.csv: a header line naming any of the columns mw, rjb, rrup, vs30, "
    "rake, depth, region, then one case per line; an absent column or an empty cell takes the "
    "option's value.";

constexpr char kExample[] = "velmo gmpe --model bssa14 --mw 6.5 --rjb 10 --vs30 400 --rake 90 --periods 0.2,1";

// An empty string means the option was not given. The numbers are optionals instead, because 0 is
// a real value for some of them (rjb, rake).
struct Options {
  std::string model, region, input, periods;
  CaseValues values;
};

// An input refused: `where` is the option ("--vs30") or FILE:LINE, `what` the rest.
struct Refusal {
  std::string text;
  bool usage;  // worded as a usage error (an option's value)
};

void add_options(CommandLine& cli, Options& o) {
  cli.text("--model", o.model, "NAME",
           "model (required): bssa14 (RotD50; Rjb, Vs30, rake, region), zhao2006 (geometric "
           "mean; Rrup, depth, rake, Vs30 for the site class; PGA and PSA 0.05-5 s), sm99 (larger "
           "horizontal; Rrup, depth, Vs30 400, 600 or 800 m/s; PGA and PGV)");
  cli.text("--region", o.region, "NAME",
           "region of the bssa14 anelastic term: global (also california), china-turkey, "
           "italy-japan; default global");
  cli.number("--mw", o.values.mw, "", "moment magnitude; no default");
  cli.number("--rjb", o.values.rjb, "km", "Joyner-Boore distance (bssa14); no default");
  cli.number("--rrup", o.values.rrup, "km", "rupture distance (zhao2006, sm99); no default");
  cli.number("--vs30", o.values.vs30, "m/s", "Vs30; no default");
  cli.number("--rake", o.values.rake, "deg", "rake, -180 to 180; default: unspecified mechanism");
  cli.number("--depth", o.values.depth, "km", "focal depth (zhao2006, sm99); no default");
  cli.text("--periods", o.periods, "S,...",
           "PSA periods in s, comma-separated, or all (the model's table); default 0.1,0.3,1,3");
  cli.text("--input", o.input, "CASES.csv",
           "file of cases (columns as the options), one output row per case and measure");
}

// The region name is resolved before any case is computed, so a bad --region is refused even when
// every row of the file names its own.
CaseValues option_values(const Options& o) {
  CaseValues v = o.values;
  if (!o.region.empty()) {
    v.region = region_named(o.region);
    if (!v.region)
      throw Refusal{
          "--region \"" + o.region + "\": not global, california, china-turkey or italy-japan",
          true};
  }
  return v;
}

// Empty parts are kept and blanks are not trimmed: "0.2, 1" gives "0.2" and " 1".
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(',', at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

// Without the option, a model with no PSA gets no periods and the others get the four defaults.
// With it, a model with no PSA refuses any text, "all" included. Order and repeats are kept as
// typed; whether a period lies within the model's table only shows later, in predict.
std::vector<double> periods_of(const Options& o, const ModelInfo& info) {
  if (o.periods.empty())
    return info.periods.empty() ? std::vector<double>{} : std::vector<double>{0.1, 0.3, 1.0, 3.0};
  if (info.periods.empty())
    throw Refusal{"--periods: " + std::string(info.name) + " has no PSA", true};
  if (o.periods == "all") return {info.periods.begin(), info.periods.end()};
  std::vector<double> periods;
  for (const std::string& text : split_list(o.periods)) {
    double t = 0.0;
    try {
      // A part with nothing but blanks goes to parse_number unchanged, since substr would throw
      // out_of_range for a start of npos.
      const std::size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
      t = parse_number(from == std::string::npos ? text : text.substr(from, to - from + 1),
                       "--periods", "s");
    } catch (const ToolError& e) {
      throw Refusal{e.what(), true};
    }
    if (t <= 0.0) throw Refusal{"--periods \"" + text + "\": not a period in s", true};
    periods.push_back(t);
  }
  return periods;
}

// Where the value of input `name` of a case came from, for messages.
struct CaseOrigin {
  std::string where;      // FILE:LINE, or "" for the command line
  const CaseValues* row;  // the row's own values, or nullptr
};

// The pointer leads into v, so v must outlive it. A null result means the name is not one of the
// numeric inputs; a non-null one may still point to an empty optional.
const std::optional<double>* value_slot(const CaseValues& v, const std::string& name) {
  if (name == "mw") return &v.mw;
  if (name == "rjb") return &v.rjb;
  if (name == "rrup") return &v.rrup;
  if (name == "vs30") return &v.vs30;
  if (name == "rake") return &v.rake;
  if (name == "depth") return &v.depth;
  return nullptr;
}

Refusal refusal_of(const InputError& e, const CaseValues& merged, const CaseOrigin& origin) {
  const std::optional<double>* value = value_slot(merged, e.input);
  const std::string shown =
      value && value->has_value() ? " " + short_number(**value) : std::string();
  const std::optional<double>* own = origin.row ? value_slot(*origin.row, e.input) : nullptr;
  if (own && own->has_value())
    return {origin.where + ": " + e.input + shown + ": " + e.what(), false};
  const std::string text = "--" + e.input + shown + ": " + e.what();
  return {origin.where.empty() ? text : origin.where + ": " + text, origin.where.empty()};
}

// Mw and Vs30 are plain numbers in Case, so their absence has to be caught before they are
// dereferenced. The distances, rake and depth stay optional, because which of them is needed
// depends on the model; check_case decides that.
Case case_of(const CaseValues& v) {
  if (!v.mw) throw InputError("mw", "needed");
  if (!v.vs30) throw InputError("vs30", "needed");
  return {*v.mw, v.rjb, v.rrup, *v.vs30, v.rake, v.depth, v.region.value_or(Bssa14Region::Global)};
}

CaseValues merged(const CaseValues& row, const CaseValues& options) {
  // The test is for presence, not for a nonzero value: a rake of 0 in the row wins over --rake 90,
  // while an empty cell takes the 90.
  auto pick = [](const auto& a, const auto& b) { return a ? a : b; };
  return {pick(row.mw, options.mw),        pick(row.rjb, options.rjb),
          pick(row.rrup, options.rrup),    pick(row.vs30, options.vs30),
          pick(row.rake, options.rake),    pick(row.depth, options.depth),
          pick(row.region, options.region)};
}

// The warnings of a command: a case outside the model's stated range, once per reason.
struct RangeWarnings {
  // Keyed by reason and shared by all cases of a run, so a hundred rows above the Mw limit give
  // one line, which names the first of them.
  std::set<std::string> told;
  std::vector<std::string> lines;
  void add(Model model, const Case& c, const CaseOrigin& origin) {
    for (const RangeNote& note : outside_stated_range(model, c)) {
      if (!told.insert(note.reason).second) continue;
      lines.push_back((origin.where.empty() ? "" : origin.where + ": ") +
                      model_info(model).name + ": " + note.text +
                      "; computed as given (told once)");
    }
  }
};

// The CSV rows of one case.
std::string case_rows(int number, Model model, const CaseValues& values,
                      const std::vector<Measure>& measures, const CaseOrigin& origin,
                      RangeWarnings& warnings) {
  const ModelInfo& info = model_info(model);
  std::string rows;
  try {
    const Case c = case_of(values);
    // The check runs before the range warnings, so a case the model refuses adds none.
    check_case(model, c);
    warnings.add(model, c, origin);
    for (const Measure& m : measures) {
      Prediction p;
      try {
        p = predict(model, c, m);
      } catch (const InputError& e) {
        // A refused period comes from --periods and not from the case, so it is reworded here,
        // where m is known, and is a usage error even with an input file. Other input errors are
        // rethrown to the outer handler, which names the case's own value.
        if (e.input != "period") throw;
        throw Refusal{"--periods " + short_number(m.period) + ": " + e.what(), true};
      }
      char line[256];
      // The fields must keep the order of the header line in output_of. The temporary string
      // behind c_str() lives until the end of this full expression, so the pointer is valid during
      // the call.
      std::snprintf(line, sizeof line, "%d,%s,%s,%s,%.6g,%.6g,%s,%s\n", number, info.name,
                    imt_name(m.imt), m.imt == Imt::Psa ? short_number(m.period).c_str() : "",
                    p.median(), p.sigma, imt_unit(m.imt), component_name(info.component));
      rows += line;
    }
  } catch (const InputError& e) {
    throw refusal_of(e, values, origin);
  }
  return rows;
}

// Options are checked before the file is opened, so their errors are reported first. The whole
// text is built in memory, which lets a refusal in the last row leave standard output empty.
std::string output_of(const Options& o, RangeWarnings& warnings) {
  const std::optional<Model> model = model_named(o.model);
  if (o.model.empty()) throw Refusal{"--model: needed (bssa14, zhao2006 or sm99)", true};
  if (!model) throw Refusal{"--model \"" + o.model + "\": not bssa14, zhao2006 or sm99", true};
  const std::vector<Measure> measures = model_measures(*model, periods_of(o, model_info(*model)));
  const CaseValues options = option_values(o);
  std::string out = "case,model,imt,period_s,median,sigma,unit,component\n";
  if (o.input.empty()) return out + case_rows(1, *model, options, measures, {"", nullptr}, warnings);
  std::vector<CaseRow> rows;
  try {
    rows = read_cases_file(o.input);
  } catch (const CasesError& e) {
    throw Refusal{e.what(), false};
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CaseOrigin origin{o.input + ":" + std::to_string(rows[i].line), &rows[i].values};
    out += case_rows(static_cast<int>(i + 1), *model, merged(rows[i].values, options), measures,
                     origin, warnings);
  }
  return out;
}

}  // namespace

// Returns 0 on success or when parse has already ended the run, 1 for a refused input and 2 when
// the output cannot be written. Only Refusal is caught here; other exceptions pass to the caller.
int gmpe_main(const std::vector<std::string>& args) {
  CommandLine cli("velmo gmpe", kDescription, kExample);
  Options o;
  add_options(cli, o);
  if (cli.parse(args)) return 0;
  std::string out;
  RangeWarnings warnings;
  try {
    out = output_of(o, warnings);
  } catch (const Refusal& r) {
    std::cerr << "velmo gmpe: " << r.text << (r.usage ? "; see 'velmo gmpe --help'" : "") << '\n';
    return 1;
  }
  // Warnings go to standard error, so the CSV can be piped; a refused run prints its refusal
  // alone.
  for (const std::string& w : warnings.lines) std::cerr << "velmo gmpe: warning: " << w << '\n';
  std::cout << out;
  // Output is buffered, so a failed write, such as on a full disk, may only show at the flush;
  // without it the command could return 0 for lost rows.
  if (!std::cout.flush()) {
    std::cerr << "velmo gmpe: cannot write standard output\n";
    return 2;
  }
  return 0;
}

}  // namespace velmo
