/*
 * Feeds read_site_table text held in memory and checks the count, the coordinates, the number of
 * lines consumed and the way the read ends. Each test goes through run_site, which reads on a
 * fresh Stream with the console redirected and turns a RunStop into fields of SiteRun, so that a
 * normal return, a checked stop and a fatal error are compared in the same way.
 */
#include "records/site_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/console.h"
#include "core/stop.h"

namespace velmo {
namespace {

struct SiteRun {
  int status = -1;  // -1: read_site_table returned; otherwise the stop's status
  std::string message;
  std::string console;
  std::int32_t NSITE = -99;
  SiteArray SLON{}, SLAT{}, SDEP{};
  std::size_t lines = 0;  // lines of fort.3 read
};

SiteRun run_site(const std::string& fort3) {
  SiteRun r;
  r.SLON.fill(-5.0);  // elements past NSITE keep what they held
  Stream unit3(3, "fort.3");
  unit3.attach_text(fort3);
  std::ostringstream out;
  try {
    // The redirect lives only inside the try block, so it has ended before out is read, also when
    // a RunStop unwinds.
    const ConsoleRedirect redirect(out);
    read_site_table(unit3, r.NSITE, r.SLON, r.SLAT, r.SDEP);
  } catch (const RunStop& stop) {
    r.status = stop.status;
    r.message = stop.message;
  }
  r.console = out.str();
  r.lines = unit3.line_number();
  return r;
}

// Three 8-column fields per line. Site 62, for example, is 182.000, 30.620, 0.000.
std::string sites(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%8.3f%8.3f%8.3f\n", 120.0 + i, 30.0 + i / 100.0, 0.0);
    t += line;
  }
  return t;
}

TEST(Site, ReadsTheTable) {
  // Only the first five columns hold the count, so 99 is ignored. In the third line the first two
  // fields touch: "  120502" has no point and takes three implied decimals, giving 120.502, and
  // "120.5025" follows.
  const SiteRun r = run_site("    3   99\n 120.500  30.250   0.000\n  120502120.5025   1.000\n" +
                             std::string("\n") + " 999.000 999.000 999.000\n");
  ASSERT_EQ(r.status, -1) << r.message;
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.NSITE, 3);
  EXPECT_EQ(r.lines, 4u);  // the fifth line is never read
  EXPECT_EQ(r.SLON[0], 120.5);
  EXPECT_EQ(r.SLAT[0], 30.25);
  EXPECT_EQ(r.SDEP[0], 0.0);
  EXPECT_EQ(r.SLON[1], 120.502);
  EXPECT_EQ(r.SLAT[1], 120.5025);
  EXPECT_EQ(r.SDEP[1], 1.0);  // read_site_table reads it; the surface check is the driver's
  EXPECT_EQ(r.SLON[2], 0.0);  // a blank line is a site at 0, 0, 0
  EXPECT_EQ(r.SLAT[2], 0.0);
  EXPECT_EQ(r.SDEP[2], 0.0);
  EXPECT_EQ(r.SLON[3], -5.0);
}

TEST(Site, MissingColumnsAreBlanks) {
  const SiteRun r = run_site("    1\r\n 120.500  30.250\r\n");
  ASSERT_EQ(r.status, -1) << r.message;
  EXPECT_EQ(r.SLON[0], 120.5);
  EXPECT_EQ(r.SLAT[0], 30.25);
  EXPECT_EQ(r.SDEP[0], 0.0);
}

TEST(Site, NoSites) {
  // A count of zero or less ends the read after the first line, though two site lines follow.
  for (const char* first : {"    0\n", "   -1\n"}) {
    const SiteRun r = run_site(std::string(first) + sites(2));
    EXPECT_EQ(r.status, -1) << r.message;
    EXPECT_EQ(r.lines, 1u);
    EXPECT_EQ(r.SLON[0], -5.0);
  }
}

TEST(Site, SixtyTwoSitesAreAccepted) {
  const SiteRun r = run_site("   62\n" + sites(62));
  ASSERT_EQ(r.status, -1) << r.message;
  EXPECT_EQ(r.NSITE, 62);
  EXPECT_EQ(r.SLON[61], 182.0);
  EXPECT_EQ(r.SLAT[61], 30.62);
}

TEST(Site, CheckedStops) {
  struct Case {
    std::string fort3;
    const char* text;
    // With 3 sites announced and 2 present, the count line and two site lines make 3; the attempt
    // past the end adds none.
    std::size_t lines;
  } cases[] = {
      {"   63\n" + sites(63), "too many sites", 1},  // before any site line is read
      {"    3\n" + sites(2), "error in fort.3", 3},
      {"    1", "error in fort.3", 1},
  };
  for (const Case& c : cases) {
    const SiteRun r = run_site(c.fort3);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, c.text);
    // A checked stop has status 0 and echoes its message after one blank, whereas a fatal error
    // leaves the console empty.
    EXPECT_EQ(r.console, " " + std::string(c.text) + "\n");
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(Site, UnreadableTableIsAFatalError) {
  // An empty text fails before there is a count and is fatal, unlike a text that ends after its
  // count. The columns in a diagnostic are those of the whole field, blanks included: "   north"
  // is columns 9-16.
  struct Case {
    std::string fort3;
    const char* diagnostic;
  } cases[] = {
      {"", "end of file during read: unit 3, file \"fort.3\""},
      {"  3.0\n",
       "input conversion error: unit 3, file \"fort.3\", line 1, columns 1-5, field \"3.0\""},
      {"    2\n 120.500  30.250   0.000\n 120.500   north   0.000\n",
       "input conversion error: unit 3, file \"fort.3\", line 3, columns 9-16, field \"north\""},
  };
  for (const Case& c : cases) {
    const SiteRun r = run_site(c.fort3);
    EXPECT_EQ(r.status, kFatalStatus);
    EXPECT_EQ(r.message, c.diagnostic);
    EXPECT_EQ(r.console, "");
  }
}

}  // namespace
}  // namespace velmo
