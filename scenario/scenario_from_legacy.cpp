#include "scenario/scenario_from_legacy.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "cli/command_line.h"
#include "core/console.h"
#include "core/stop.h"
#include "records/fields.h"
#include "records/site_table.h"
#include "records/spectrum_record.h"
#include "records/waveform_record.h"
#include "run/parameter_file.h"
#include "run/synthesis.h"
#include "scenario/fixed_columns.h"
#include "tool/atomic_file.h"
#include "tool/command_main.h"
#include "tool/input_file.h"
#include "tool/interruption.h"
#include "tool/output_lock.h"
#include "tool/same_file.h"
#include "tool/tool_error.h"
#include "tool/toml_text.h"
#include "scenario/scenario.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// A file's text; a missing file reads as empty, as the console program creates it.
std::string text_of(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return {};
  return read_input_file(p.string(), kLargestTextInput, "a legacy file");
}

// A TOML float that reads back to the same double.
std::string toml_real(double v) {
  std::string t = shortest_real(v);
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  return t;
}

std::string relative_path(const fs::path& file, const fs::path& from_dir) {
  const fs::path abs = fs::absolute(file).lexically_normal();
  const fs::path rel = abs.lexically_relative(fs::absolute(from_dir).lexically_normal());
  return rel.empty() ? abs.string() : rel.generic_string();
}

// The streams the console program has when run in DIR.
struct LegacyStreams {
  Stream nin, fort1{1, "fort.1"}, fort2{2, "fort.2"}, fort3{3, "fort.3"}, fort4{4, "fort.4"};
  LegacyStreams(const std::string& parameter_file, const fs::path& d) : nin(101, parameter_file) {
    nin.attach_text(text_of(parameter_file));
    fort1.attach_text(text_of(d / "fort.1"));
    fort2.attach_text(text_of(d / "fort.2"));
    fort3.attach_text(text_of(d / "fort.3"));
    fort4.attach_text(text_of(d / "fort.4"));
  }
};

// fort.3, with the console program's surface check.
SiteTable surface_sites(Stream& fort3) {
  SiteTable sites;
  read_site_table(fort3, sites.NSITE, sites.SLON, sites.SLAT, sites.SDEP);
  for (std::int32_t i = 0; i < sites.NSITE; ++i) {
    if (sites.SDEP[i] != 0.0) stop_run("Site has to be on surface in this program");
  }
  return sites;
}

// An area's values as a scenario holds them (M0 the area's moment as given).
AreaValues area_values(const Area& a) {
  AreaValues v;
  v.start_longitude = a.HLON;
  v.start_latitude = a.HLAT;
  v.start_depth = a.HDEP;
  v.length = a.FLEN;
  v.width = a.FWID;
  v.start_along_strike = a.HX;
  v.start_up_dip = a.HY;
  v.strike = a.STRIKE;
  v.dip = a.DIP;
  v.moment = a.M0;
  v.rupture_velocity = a.VR;
  v.rise_time = a.TAU;
  v.start_time = a.TSHIFT;
  v.elements_along_strike = a.NL;
  v.elements_along_dip = a.NW;
  v.superposition = a.NSUP;
  return v;
}

// The [medium] and [[area]] tables: the console program's pass over the parameter file
// (its reads and checks), then the values as the file gives them.
std::string areas_toml(Stream& nin) {
  {
    ParameterPass pass(nin);
    Area area;
    while (pass.next(area)) {
    }
  }
  const ParameterValues given = read_parameter_values(nin);
  const MediumValues md{given.medium.RHO, given.medium.BETA, given.medium.Q0, given.medium.QN};
  std::ostringstream out;
  out << "\n[medium]\n";
  for (const RealKey& k : kMediumKeys) out << k.key << " = " << toml_real(md.*k.medium) << "\n";
  for (const Area& area : given.areas) {
    const AreaValues a = area_values(area);
    out << "\n[[area]]\n";
    for (const RealKey& k : kAreaKeys) {
      out << k.key << " = ";
      if (k.check == Check::Count) {
        out << a.*k.count << "\n";
      } else {
        out << toml_real(a.*k.area) << "\n";
      }
    }
  }
  return out.str();
}

// The [[site]] table of site I (1-based) from its fort.4 line and the site table.
std::string site_toml(const SiteTable& sites, std::int32_t i, const SiteParameters& p,
                      const std::string& fort1_path, const std::string& fort2_path) {
  std::ostringstream toml;
  char name[16];
  std::snprintf(name, sizeof name, "site%02d", i);
  toml << "\n[[site]]\nname = \"" << name << "\"\n";
  toml << "longitude = " << toml_real(sites.SLON[i - 1]) << "\n";
  toml << "latitude = " << toml_real(sites.SLAT[i - 1]) << "\n";
  toml << "level_factor = " << toml_real(p.SFAC) << "\n";
  if (p.TNL > 0.0) {
    toml << "nonlinear = { onset = " << toml_real(p.TNL) << ", time_scale = " << toml_real(p.FRATIO)
         << ", damping = " << toml_real(p.DAMP) << " }\n";
  }
  toml << "record = { file = " << toml_string(fort2_path) << ", index = " << i << " }\n";
  toml << "amplification = { file = " << toml_string(fort1_path) << ", index = " << i << " }\n";
  return toml.str();
}

// Site I's reads, in the console program's order: its fort.4 line, fort.1 record and
// fort.2 record. A file without a record for the site: the console program stops at the
// first site with these messages (and at a later one would reuse what its readers left);
// a scenario names a record of its own for every site.
SiteParameters read_site_records(LegacyStreams& in, HalfSpectrum& amp) {
  SiteParameters p;
  read_site_parameters(in.fort4, p);
  Title title{};
  double df = 0.0;
  std::int32_t nf = 0, status = 0;
  read_spectrum_record(in.fort1, title, df, nf, amp, status);
  const std::int32_t status2 = read_waveform_record(in.fort2).ISTAT;
  if (status != 0) stop_run("error in fort.1");
  if (status2 != 0) stop_run("error in fort.2");
  return p;
}

}  // namespace

std::string scenario_from_legacy(const std::string& parameter_file, const std::string& dir,
                                 const std::string& scenario_dir) {
  const fs::path d(dir);
  LegacyStreams in(parameter_file, d);
  const SiteTable sites = surface_sites(in.fort3);

  std::ostringstream head;
  head << "# Written by velmo scenario-from-legacy from " << toml_string(parameter_file)
       << " and fort.1-fort.4 of " << toml_string(dir) << ".\n";
  head << "title = " << toml_string("from " + fs::path(parameter_file).filename().string()) << "\n";

  // The console program makes its first pass over the areas after the first site's reads.
  std::string areas;
  if (sites.NSITE <= 0) areas = areas_toml(in.nin);
  const std::string fort1_path = relative_path(d / "fort.1", scenario_dir);
  const std::string fort2_path = relative_path(d / "fort.2", scenario_dir);
  auto amp = std::make_unique<HalfSpectrum>();
  std::string site_tables;
  for (std::int32_t i = 1; i <= sites.NSITE; ++i) {
    const SiteParameters p = read_site_records(in, *amp);
    if (i == 1) areas = areas_toml(in.nin);
    site_tables += site_toml(sites, i, p, fort1_path, fort2_path);
  }
  return head.str() + areas + site_tables;
}

namespace {

// The output may not be one of the files it is made from, nor, without --force, any
// existing file.
void check_output(const std::string& output, const std::vector<std::string>& inputs, bool force) {
  if (output.empty()) usage_error("velmo scenario-from-legacy", "--out: empty file name");
  for (const std::string& in : inputs)
    if (same_file(in, output))
      throw ToolError(output + ": the output may not be one of the inputs (" + in +
                      "); nothing written");
  refuse_existing_output(output, force);
}

}  // namespace

int scenario_from_legacy_main(const std::vector<std::string>& args) {
  return command_main("velmo scenario-from-legacy", [&] {
    std::string parameter_file, dir, output;
    bool force = false;
    CommandLine cli("velmo scenario-from-legacy",
                    "Writes a scenario file from the console program's parameter file and the "
                    "fort.1-fort.4 files beside it, checked as the console program checks them.",
                    "velmo scenario-from-legacy examples/scenario.par -o quake.toml");
    cli.positional("PARAMETER_FILE", parameter_file, "the console program's parameter file");
    cli.text("--dir", dir, "DIR", "where fort.1-fort.4 are; default: the parameter file's folder");
    cli.text("-o,--out", output, "SCENARIO.toml", "the scenario file to write", true);
    cli.flag("--force", force, "replace an existing SCENARIO.toml");
    if (cli.parse(args)) return 0;
    if (dir.empty()) dir = fs::path(parameter_file).parent_path().string();
    if (dir.empty()) dir = ".";
    if (const std::string why = input_file_problem(parameter_file); !why.empty())
      throw ToolError(parameter_file + ": cannot be read (" + why + ")");
    std::vector<std::string> inputs = {parameter_file};
    for (const char* f : {"fort.1", "fort.2", "fort.3", "fort.4"})
      inputs.push_back((fs::path(dir) / f).string());
    check_output(output, inputs, force);
    std::ostringstream console_lines;
    std::string toml;
    try {
      const ConsoleRedirect redirect(console_lines);
      fs::path out_dir = fs::path(output).parent_path();
      if (out_dir.empty()) out_dir = ".";
      toml = scenario_from_legacy(parameter_file, dir, out_dir.string());
    } catch (const RunStop& stop) {
      throw ToolError(stop.message);
    }
    stop_if_interrupted();
    const OutputLock lock(output);
    check_output(output, inputs, force);  // again, now that no other velmo writes it
    write_file_atomically(output, toml);
    std::cout << output << '\n';
    return 0;
  });
}

}  // namespace velmo
