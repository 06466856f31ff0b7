#include "report/options.h"

#include <algorithm>

#include "cli/command_line.h"
#include "report/model_comparison.h"
#include "report/periods.h"
#include "tool/number_text.h"

namespace velmo {

namespace {

std::vector<int> parse_sites(const std::string& list) {
  std::vector<int> sites;
  for (const std::string& item : comma_items(list))
    sites.push_back(static_cast<int>(parse_integer(item, "--sites", 1, 1000000)));
  std::sort(sites.begin(), sites.end());
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  return sites;
}

// What the command line gave, as it declared it.
struct Given {
  std::string sites, periods = "models", gmpe, region = "global";
  double damping_percent = kDefaultDamping * 100.0;
};

void declare(CommandLine& cli, ReportOptions& o, Given& g) {
  cli.positional("OUTFILE", o.input, "a waveform-record file (velmo's output; any number of records)");
  cli.text("-o,--out", o.out, "DIR", "the report directory (default: OUTFILE with .report appended)");
  cli.text("--sites", g.sites, "LIST",
           "record numbers separated by commas, 1 for the first (default: all)");
  cli.number("--damping", g.damping_percent, "%",
             "damping of the response spectra, in percent of critical, 0 to less than 100");
  cli.flag("--pairs", o.pairs,
           "every two consecutive records are the two horizontal components of one site");
  cli.text("--periods", g.periods, "models|nga-west2|LIST",
           "the PSA periods of the tables: a named set or periods in s separated by commas");
  cli.number("--ko-b", o.ko_b, "", "bandwidth coefficient of the Konno-Ohmachi smoothing, 1 to 1000");
  cli.text("--observed", o.observed, "FILE",
           "observed records, one per record of OUTFILE, to fit the synthetics to");
  cli.text("--stations", o.stations, "CSV", "the sites' names and places (name,longitude,latitude)");
  cli.text("--gmpe", g.gmpe, "MODELS",
           "ground-motion models to draw beside the synthetic values, separated by commas: "
           "bssa14, zhao2006, sm99 (needs the run's run.json beside OUTFILE)");
  cli.text("--region", g.region, "REGION", "BSSA14's region: global, china-turkey, italy-japan");
}

// The values the command line gave, checked; the defaults for the others.
void complete(const CommandLine& cli, ReportOptions& o, const Given& g) {
  if (o.input.empty()) throw ToolError("empty OUTFILE name");
  if (cli.given("--out") && o.out.empty()) throw ToolError("--out: empty directory name");
  if (!cli.given("--out")) o.out = o.input + ".report";
  if (cli.given("--observed") && o.observed.empty()) throw ToolError("--observed: empty file name");
  if (cli.given("--stations") && o.stations.empty()) throw ToolError("--stations: empty file name");
  if (cli.given("--sites")) o.sites = parse_sites(g.sites);
  if (!(g.damping_percent >= 0.0 && g.damping_percent < 100.0))
    throw ToolError(out_of_range("--damping", g.damping_percent, "from 0 to less than 100", "%"));
  o.damping = g.damping_percent / 100.0;
  o.periods = parse_periods(g.periods);
  if (!(o.ko_b >= 1.0 && o.ko_b <= 1000.0))
    throw ToolError(out_of_range("--ko-b", o.ko_b, "from 1 to 1000", ""));
  if (cli.given("--gmpe")) parse_model_option("--gmpe", g.gmpe, o);
  if (cli.given("--region")) parse_model_option("--region", g.region, o);
}

}  // namespace

ReportOptions parse_report_options(const std::vector<std::string>& args, const std::string& program,
                                   std::ostream& out) {
  CommandLine cli(program,
                  "Peak values, durations, Fourier and response spectra of the records of a "
                  "waveform-record file, with plots, as a report to open in a browser "
                  "(DIR/index.html) and CSV tables.",
                  program + " quake/records.dat --observed observed.dat --out quake/report");
  ReportOptions o;
  Given g;
  declare(cli, o, g);
  if (cli.parse(args, out)) {
    o.help = true;
    return o;
  }
  try {
    complete(cli, o, g);
  } catch (const ToolError& e) {
    usage_error(program, e.what());
  }
  return o;
}

}  // namespace velmo
