// velmo gmpe: the median and sigma of a ground-motion model for one case or a file of
// cases, as CSV on standard output (nothing is written when an input is refused).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmpe/cases_file.h"
#include "gmpe/commands.h"
#include "gmpe/models.h"

namespace velmo {

namespace {

using namespace gmpe;

constexpr char kDescription[] =
    "velmo gmpe: median and sigma of an empirical ground-motion model, one CSV row per case "
    "and intensity measure on standard output.";

constexpr char kFooter[] =
    "Output columns: case (the case's number, from 1; 1 without --input), model, imt (pga, pgv, "
    "psa), period_s (empty for pga and pgv), median (g for pga and psa, cm/s for pgv), sigma "
    "(total, natural log), unit, component (rotd50, geometric_mean, larger_horizontal: the "
    "horizontal component the model predicts).\n"
    "CASES.csv: a header line naming any of the columns mw, rjb, rrup, vs30, rake, depth, "
    "region, then one case per line; a column that is absent or a cell left empty takes the "
    "option's value.\n"
    "Example:\n"
    "  velmo gmpe --model bssa14 --mw 6.5 --rjb 10 --vs30 400 --rake 90 --periods 0.2,1";

struct Options {
  std::string model, region, mw, rjb, rrup, vs30, rake, depth, input;
  std::vector<std::string> periods;
};

// An input refused: `where` is the option ("--vs30") or FILE:LINE, `what` the rest.
struct Refusal {
  std::string text;
  bool usage;  // worded as a usage error (an option's value)
};

// Binds each option to a field of `o` by reference, so `o` must live until parsing is done. No
// option is marked as required; missing values are refused later, when they are used.
void add_options(CLI::App& app, Options& o) {
  app.add_option("--model", o.model,
                 "model (required): bssa14 (RotD50; Rjb, Vs30, rake, region), zhao2006 "
                 "(geometric mean; Rrup, depth, rake, Vs30 for the site class; PGA and PSA "
                 "0.05-5 s), sm99 (larger horizontal; Rrup, depth, Vs30 400, 600 or 800 m/s; PGA "
                 "and PGV)")
      ->type_name("NAME");
  app.add_option("--region", o.region,
                 "region of the bssa14 anelastic term: global (also california), china-turkey, "
                 "italy-japan; default global")
      ->type_name("NAME");
  app.add_option("--mw", o.mw, "moment magnitude; no default")->type_name("M");
  app.add_option("--rjb", o.rjb, "Joyner-Boore distance, km (bssa14); no default")->type_name("KM");
  app.add_option("--rrup", o.rrup, "rupture distance, km (zhao2006, sm99); no default")
      ->type_name("KM");
  app.add_option("--vs30", o.vs30, "Vs30, m/s; no default")->type_name("M/S");
  app.add_option("--rake", o.rake, "rake, deg, -180 to 180; default: unspecified mechanism")
      ->type_name("DEG");
  app.add_option("--depth", o.depth, "focal depth, km (zhao2006, sm99); no default")
      ->type_name("KM");
  app.add_option("--periods", o.periods,
                 "PSA periods, s, comma-separated, or all (the model's table); default "
                 "0.1,0.3,1,3")
      ->delimiter(',')
      ->type_name("S,...");
  app.add_option(
         "--input", o.input,
         "file of cases (columns as the options), one output row per case and measure; no default")
      ->type_name("CASES.csv");
}

// An empty text counts as a value not given, not as an error; case_of or check_case refuses it
// later if the model needs it.
std::optional<double> option_number(const std::string& name, const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::optional<double> x = number_from_text(text);
  if (!x) throw Refusal{"--" + name + " \"" + text + "\": not a number", true};
  return x;
}

CaseValues option_values(const Options& o) {
  CaseValues v;
  v.mw = option_number("mw", o.mw);
  v.rjb = option_number("rjb", o.rjb);
  v.rrup = option_number("rrup", o.rrup);
  v.vs30 = option_number("vs30", o.vs30);
  v.rake = option_number("rake", o.rake);
  v.depth = option_number("depth", o.depth);
  if (!o.region.empty()) {
    v.region = region_named(o.region);
    if (!v.region)
      throw Refusal{
          "--region \"" + o.region + "\": not global, california, china-turkey or italy-japan",
          true};
  }
  return v;
}

// Chooses the PSA periods for the run: four defaults, the whole table, or the list as typed, with
// its order and duplicates kept. A model without PSA gets an empty list and refuses an explicit
// --periods.
std::vector<double> periods_of(const Options& o, const ModelInfo& info) {
  if (o.periods.empty())
    return info.periods.empty() ? std::vector<double>{} : std::vector<double>{0.1, 0.3, 1.0, 3.0};
  if (info.periods.empty())
    throw Refusal{"--periods: " + std::string(info.name) + " has no PSA", true};
  // The word all counts only when it stands alone; in all,1 it reaches the loop below and is
  // refused as not being a number.
  if (o.periods.size() == 1 && o.periods[0] == "all")
    return {info.periods.begin(), info.periods.end()};
  std::vector<double> periods;
  for (const std::string& text : o.periods) {
    const std::optional<double> t = number_from_text(text);
    // Only the text and the sign are checked here; a period beyond the model's table is refused by
    // predict.
    if (!t || *t <= 0.0) throw Refusal{"--periods \"" + text + "\": not a period in s", true};
    periods.push_back(*t);
  }
  return periods;
}

// Where the value of input `name` of a case came from, for messages.
struct CaseOrigin {
  std::string where;      // FILE:LINE, or "" for the command line
  const CaseValues* row;  // the row's own values, or nullptr
};

// Maps the input name carried by an InputError to the field that holds it, or to nullptr for a
// name without a numeric field, such as period. The pointer refers into `v`, which must outlive
// it.
const std::optional<double>* value_slot(const CaseValues& v, const std::string& name) {
  if (name == "mw") return &v.mw;
  if (name == "rjb") return &v.rjb;
  if (name == "rrup") return &v.rrup;
  if (name == "vs30") return &v.vs30;
  if (name == "rake") return &v.rake;
  if (name == "depth") return &v.depth;
  return nullptr;
}

// Words a model's refusal by where the value came from. With sm99 and Vs30 500, a row that gives
// the value yields "FILE:3: vs30 500: ...", a row that leaves it to the option yields "FILE:3:
// --vs30 500: ...", and a run without a file yields "--vs30 500: ...", marked as a usage error.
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

// Case holds magnitude and Vs30 as plain numbers, so their absence must be caught before it is
// built. The other inputs stay optional because check_case knows which ones the model needs.
Case case_of(const CaseValues& v) {
  if (!v.mw) throw InputError("mw", "needed");
  if (!v.vs30) throw InputError("vs30", "needed");
  return {*v.mw, v.rjb, v.rrup, *v.vs30, v.rake, v.depth, v.region.value_or(Bssa14Region::Global)};
}

// A cell of the row wins over the option. Presence decides, not value, so a depth of 0 in the row
// still overrides --depth 20.
CaseValues merged(const CaseValues& row, const CaseValues& options) {
  auto pick = [](const auto& a, const auto& b) { return a ? a : b; };
  // The order must follow the fields of CaseValues: the first six share one type, so a swap would
  // compile and mix up inputs.
  return {pick(row.mw, options.mw),        pick(row.rjb, options.rjb),
          pick(row.rrup, options.rrup),    pick(row.vs30, options.vs30),
          pick(row.rake, options.rake),    pick(row.depth, options.depth),
          pick(row.region, options.region)};
}

// The CSV rows of one case.
std::string case_rows(int number, Model model, const CaseValues& values,
                      const std::vector<Measure>& measures, const CaseOrigin& origin) {
  const ModelInfo& info = model_info(model);
  std::string rows;
  try {
    const Case c = case_of(values);
    check_case(model, c);
    for (const Measure& m : measures) {
      Prediction p;
      try {
        p = predict(model, c, m);
      } catch (const InputError& e) {
        // The periods come from the command line and are shared by all cases, so their refusal
        // names --periods and no file line. Being a Refusal, it passes the outer InputError
        // handler, while other input errors are rethrown to that handler.
        if (e.input != "period") throw;
        throw Refusal{"--periods " + short_number(m.period) + ": " + e.what(), true};
      }
      char line[256];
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

std::string output_of(const Options& o) {
  const std::optional<Model> model = model_named(o.model);
  // Tested before the lookup result so that a missing name gets its own message; both tests must
  // precede the first use of *model.
  if (o.model.empty()) throw Refusal{"--model: needed (bssa14, zhao2006 or sm99)", true};
  if (!model) throw Refusal{"--model \"" + o.model + "\": not bssa14, zhao2006 or sm99", true};
  const std::vector<Measure> measures = model_measures(*model, periods_of(o, model_info(*model)));
  // Parsed even when a file is given, so a malformed option is refused although each row may
  // supply its own value.
  const CaseValues options = option_values(o);
  std::string out = "case,model,imt,period_s,median,sigma,unit,component\n";
  if (o.input.empty()) return out + case_rows(1, *model, options, measures, {"", nullptr});
  std::vector<CaseRow> rows;
  try {
    rows = read_cases_file(o.input);
  } catch (const CasesError& e) {
    throw Refusal{e.what(), false};
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // `origin` points into `rows`, which must not change while it is in use. Case numbers count
    // cases, not lines: the first case is number 1 although it stands below the header line.
    const CaseOrigin origin{o.input + ":" + std::to_string(rows[i].line), &rows[i].values};
    out += case_rows(static_cast<int>(i + 1), *model, merged(rows[i].values, options), measures,
                     origin);
  }
  return out;
}

}  // namespace

// Returns 0 on success, 1 when arguments or inputs are refused, 2 when standard output cannot be
// written. The table is built in full before any of it is printed, so a refusal in the last case
// leaves no partial output.
int gmpe_main(const std::vector<std::string>& args) {
  CLI::App app(kDescription, "velmo gmpe");
  app.footer(kFooter);
  app.allow_extras();
  Options o;
  add_options(app, o);
  try {
    // The parser takes the first element as the program's name and skips it. The pointers refer to
    // the strings of `args`, which outlive the parse.
    std::vector<const char*> argv{"velmo gmpe"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    app.parse(static_cast<int>(argv.size()), argv.data());
    if (!app.remaining().empty())
      throw CLI::ParseError("unexpected argument \"" + app.remaining().front() + "\"", 1);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler has to come first or --help would end as
    // an error.
    std::cout << app.help();
    return std::cout.flush() ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    std::cerr << "velmo gmpe: " << e.what() << "; see 'velmo gmpe --help'\n";
    return 1;
  }
  std::string out;
  try {
    out = output_of(o);
  } catch (const Refusal& r) {
    std::cerr << "velmo gmpe: " << r.text << (r.usage ? "; see 'velmo gmpe --help'" : "") << '\n';
    return 1;
  }
  std::cout << out;
  // Flushing here makes a failed write, such as one to a full disk, show up in the exit code.
  if (!std::cout.flush()) {
    std::cerr << "velmo gmpe: cannot write standard output\n";
    return 2;
  }
  return 0;
}

}  // namespace velmo
