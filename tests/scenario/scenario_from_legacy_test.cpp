// scenario-from-legacy on damaged legacy files: the console program's diagnostic.
#include "scenario/scenario_from_legacy.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/console.h"
#include "core/stop.h"
#include "tests/scenario/legacy_set.h"

namespace velmo {
namespace {

using test_support::LegacySet;
using test_support::ScratchDir;

// The line after the n-th line end of `text` starts at the returned offset.
std::size_t line_start(const std::string& text, int line) {
  std::size_t pos = 0;
  for (int l = 1; l < line; ++l) pos = text.find('\n', pos) + 1;
  return pos;
}

struct Damage {
  const char* name;
  std::function<void(LegacySet&)> apply;
};

class DamagedLegacyFile : public ::testing::TestWithParam<Damage> {};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

TEST_P(DamagedLegacyFile, IsAnsweredWithTheConsoleProgramsMessage) {
  LegacySet set = test_support::random_legacy_set(7);
  GetParam().apply(set);
  ScratchDir console;
  set.write(console);
  const auto c = test_support::run_velmo_binary(console, "scenario.par\nout.dat\n");
  // The console program's message: a fatal diagnostic on standard error, or a checked
  // stop's line on standard output after the prompts.
  std::string want;
  if (c.status != 0) {
    ASSERT_EQ(c.err.rfind("velmo: ", 0), 0u) << c.err;
    want = c.err.substr(7, c.err.size() - 8);
  } else {
    const auto last = c.out.rfind("\n ", c.out.size() - 2);
    want = c.out.substr(last + 2, c.out.size() - last - 3);
  }

  ScratchDir dir;
  set.write(dir);
  std::ostringstream console_lines;
  std::string got = "(no stop)";
  try {
    const ConsoleRedirect redirect(console_lines);
    scenario_from_legacy(dir.path("scenario.par").string(), dir.work().string(),
                         dir.work().string());
  } catch (const RunStop& stop) {
    got = stop.message;
  }
  // The parameter file is named as given, here with its directory.
  const std::string typed = "\"scenario.par\"";
  if (auto at = want.find(typed); at != std::string::npos) {
    want.replace(at, typed.size(), "\"" + dir.path("scenario.par").string() + "\"");
  }
  EXPECT_EQ(got, want);
}

std::vector<Damage> damages() {
  return {
      {"FieldThatIsNotANumber",
       [](LegacySet& s) { s.par.replace(line_start(s.par, 2) + 8, 8, "   35.x0"); }},
      {"ParameterFileEndsInsideAnArea",
       [](LegacySet& s) { s.par.erase(s.par.rfind('\n', s.par.size() - 2) + 1); }},
      {"AreaFailsItsCheck",
       [](LegacySet& s) { s.par.replace(line_start(s.par, 3) + 8, 8, "  -2.800"); }},
      {"TooManySites", [](LegacySet& s) { s.fort3.replace(0, 5, "   63"); }},
      {"SiteBelowTheSurface",
       [](LegacySet& s) { s.fort3.replace(line_start(s.fort3, 2) + 16, 8, "   0.500"); }},
      {"Fort4Ends", [](LegacySet& s) { s.fort4.clear(); }},
      {"Fort1WithoutARecordForTheSite", [](LegacySet& s) { s.fort1.clear(); }},
      {"SampleThatIsNotANumber",
       [](LegacySet& s) { s.fort2.replace(line_start(s.fort2, 10), 15, "       1.2.3   "); }},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLegacyFile, ::testing::ValuesIn(damages()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
