// The check velmo run makes before it computes: read_scenario on a scenario file
// and its station table, then read_inputs on the files they name.
//
// The input is the scenario file, a NUL byte, then the station table (no NUL: no
// station table, the scenario may still name one). Both are written to a folder of
// this process as "scenario.toml" and "sites.csv", beside the records made here
// once: "record.at2" (a PEER AT2 record at 0.01 s), "fort.2" (its waveform record),
// "fort.1" (a spectrum record of 16385 equal values) and "amplification.csv" (a
// table), so that a scenario may name inputs that can be read.
// Checks: nothing but a list of problems comes out; every problem names a file and a
// line from 1, and is one line where no text of the input can hold a line break (a
// TOML escape or multi-line string, a quoted field of the station table); a scenario without problems has its title, medium,
// areas, sites and output directory, each area's counts in the I5 range, each site
// one or two components, and read_inputs gives every component its record and its
// amplification as text, in site order.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/import_record.h"
#include "scenario/scenario.h"
#include "scenario/scenario_inputs.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  FUZZ_CHECK(static_cast<bool>(out));
}

std::string at2_record() {
  std::string t =
      "PEER NGA STRONG MOTION DATABASE RECORD\nFuzz fixture, station FZ, 000\n"
      "ACCELERATION TIME HISTORY IN UNITS OF G\nNPTS=     20, DT=   0.0100 SEC\n";
  for (int i = 0; i < 20; ++i) {
    t += (i % 2 ? " -" : "  ") + std::to_string(i % 7 + 1) + ".0000000E-03";
    if (i % 5 == 4) t += '\n';
  }
  return t;
}

// The folder of the inputs, with its fixed records; removed at exit.
const fs::path& folder() {
  static const fs::path dir = [] {
    char name[] = "/tmp/velmo-scenario-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(name) != nullptr);
    const fs::path d(name);
    write_text(d / "record.at2", at2_record());
    velmo::ImportOptions at2;
    at2.format = "at2";
    write_text(d / "fort.2",
               velmo::waveform_record_text(velmo::import_record((d / "record.at2").string(), at2)));
    write_text(d / "fort.1", velmo::constant_amplification_text(1.25));
    write_text(d / "amplification.csv", "frequency_hz,amplification\n0,1\n0.5,1.2\n2,3\n50,2\n");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(folder(), ec);
    });
    return d;
  }();
  return dir;
}

bool may_hold_line_break(const std::string& toml, const std::string& csv) {
  return toml.find('\\') != std::string::npos || toml.find("\"\"\"") != std::string::npos ||
         toml.find("'''") != std::string::npos || csv.find('"') != std::string::npos;
}

void check_problem(const velmo::ScenarioProblem& p, bool line_breaks) {
  FUZZ_CHECK(!p.file.empty());
  FUZZ_CHECK(p.line >= 1);
  if (!line_breaks && p.text().find('\n') != std::string::npos)
    std::fprintf(stderr, "problem of more than one line: %s\n", p.text().c_str());
  FUZZ_CHECK(line_breaks || p.text().find('\n') == std::string::npos);
}

void check_complete(const velmo::Scenario& s) {
  FUZZ_CHECK(s.medium.density > 0.0 && s.medium.shear_velocity > 0.0 && s.medium.q0 > 0.0);
  FUZZ_CHECK(!s.areas.empty() && !s.sites.empty() && !s.output.directory.empty());
  for (const velmo::AreaValues& a : s.areas) {
    for (const std::int64_t n : {a.elements_along_strike, a.elements_along_dip, a.superposition})
      FUZZ_CHECK(n >= 1 && n <= 99999);
    FUZZ_CHECK(a.length >= 0.0 && a.width >= 0.0 && a.rupture_velocity > 0.0);
  }
  for (const velmo::SiteValues& site : s.sites) {
    FUZZ_CHECK(!site.name.empty());
    FUZZ_CHECK(site.components.size() == 1 || site.components.size() == 2);
  }
}

void check_inputs(const velmo::Scenario& s, const velmo::ScenarioInputs& inputs) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < s.sites.size(); ++i) {
    for (std::size_t c = 0; c < s.sites[i].components.size(); ++c, ++k) {
      FUZZ_CHECK(k < inputs.records.size());
      const velmo::RecordInputs& in = inputs.records[k];
      FUZZ_CHECK(in.site == static_cast<int>(i) && in.component == static_cast<int>(c));
      FUZZ_CHECK(!in.record_text.empty() && !in.amplification_text.empty());
    }
  }
  FUZZ_CHECK(k == inputs.records.size());
  FUZZ_CHECK(!inputs.files.empty() && inputs.files.front() == s.file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmo;
  const std::string text = fuzz::input_text(data, size);
  const std::size_t cut = text.find('\0');
  const fs::path scenario = folder() / "scenario.toml", sites = folder() / "sites.csv";
  const std::string toml = text.substr(0, cut);
  const std::string csv = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  write_text(scenario, toml);
  std::error_code ec;
  fs::remove(sites, ec);
  if (cut != std::string::npos) write_text(sites, csv);

  std::vector<ScenarioProblem> problems;
  const Scenario s = read_scenario(scenario.string(), problems);
  FUZZ_CHECK(s.file == scenario.string());
  const std::size_t scenario_problems = problems.size();
  const ScenarioInputs inputs = read_inputs(s, problems);
  for (const ScenarioProblem& p : problems) check_problem(p, may_hold_line_break(toml, csv));
  if (scenario_problems == 0) check_complete(s);
  if (problems.empty()) check_inputs(s, inputs);
  return 0;
}
