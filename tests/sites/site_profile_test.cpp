/*
 * Follows a site profile from its text form to amplification factors. Parsing is tested on good
 * text, on a round trip through site_profile_text, and on bad rows whose FormatError must name
 * file and line. The factors computed from a profile must then survive being written as a table
 * and imported again. Last, profiles generated from a Vs30 alone are checked against that Vs30 and
 * against each other.
 */
#include "sites/site_profile.h"

#include <gtest/gtest.h>

#include "formats/amplification_table.h"
#include "formats/import_record.h"
#include "sites/generic_profile.h"
#include "sites/profile_amplification.h"

namespace velmo {
namespace {

TEST(SiteProfileFile, ReadsLayersAndTheHalfSpace) {
  // The text mixes a comment line, a header, padded fields and a trailing blank line; the row with
  // an empty thickness becomes the half-space and not a third layer.
  const SiteProfile p = site_profile_from_text(
      "p.csv",
      "# a profile\nthickness_m,vs_m_s,density_g_cm3,damping\n10,200,1.8,0.02\n"
      "  5.5 , 350 , 1.9 , 0.01 \n,800,2.2,0\n\n");
  ASSERT_EQ(p.layers.size(), 2u);
  EXPECT_EQ(p.layers[1].thickness_m, 5.5);
  EXPECT_EQ(p.layers[1].vs_m_s, 350.0);
  EXPECT_EQ(p.half_space.vs_m_s, 800.0);
  EXPECT_EQ(p.half_space.density_g_cm3, 2.2);
  // Its own text reads back the same.
  const SiteProfile q = site_profile_from_text("q.csv", site_profile_text(p));
  EXPECT_EQ(q.layers.size(), 2u);
  EXPECT_EQ(q.layers[0].damping, 0.02);
  EXPECT_EQ(q.half_space.vs_m_s, 800.0);
}

TEST(SiteProfileFile, BadRowsAreRefusedWithFileAndLine) {
  const struct {
    const char* text;
    const char* where;
    const char* words;
  } cases[] = {
      {"10,200,1.8,0.02\n-5,300,1.9,0.01\n,800,2.2,0\n", "p.csv:2:", "thickness_m"},
      {"h,v,d,x\n10,0,1.8,0.02\n,800,2.2,0\n", "p.csv:2:", "vs_m_s"},
      {"10,200,1.8,1\n,800,2.2,0\n", "p.csv:1:", "damping"},
      {"10,200,1.8,-0.1\n,800,2.2,0\n", "p.csv:1:", "damping"},
      {"10,200,0,0.02\n,800,2.2,0\n", "p.csv:1:", "density"},
      {"10,200,1.8\n,800,2.2,0\n", "p.csv:1:", "4 values"},
      {"10,200,1.8,0.02\n", "p.csv:1:", "half-space"},
      {"10,200,1.8,0.02\n,800,2.2,0\n5,300,2,0\n", "p.csv:3:", "after the half-space"},
      {"10,2x0,1.8,0.02\n,800,2.2,0\n", "p.csv:1:", "vs_m_s"},
  };
  for (const auto& c : cases) {
    try {
      site_profile_from_text("p.csv", c.text);
      // Reached only if the parser did not throw, so accepting a bad row fails the test.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const FormatError& e) {
      const std::string what = e.what();
      // rfind with position 0 tests for a prefix: the message has to begin with the file and line.
      EXPECT_EQ(what.rfind(c.where, 0), 0u) << what;
      EXPECT_NE(what.find(c.words), std::string::npos) << what;
    }
  }
}

TEST(SiteProfileFile, TableOfTheFactorsImportsToTheSameValues) {
  const SiteProfile p = site_profile_from_text("p.csv", "15,180,1.7,0.03\n,700,2.1,0.01\n");
  const std::vector<double> a = profile_amplification(p, "sh");
  const std::vector<double> back = amplification_from_text("t.csv", amplification_table_text(a));
  ASSERT_EQ(back.size(), a.size());
  // Compared without a tolerance, so the table text must carry enough digits to restore each
  // double.
  for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(back[k], a[k]) << k;
}

TEST(GenericProfile, HasTheGivenVs30AndAmplifiesMoreWhenSofter) {
  EXPECT_NEAR(generic_rock_velocity(30.0), 850.0, 1.0);  // 2.206·0.03^0.272 km/s
  EXPECT_NEAR(generic_rock_velocity(190.0), 1801.0, 2.0);
  for (const double vs30 : {180.0, 400.0, 760.0, 1200.0}) {
    const SiteProfile p = generic_profile(vs30);
    EXPECT_NEAR(average_velocity(p, 30.0), vs30, vs30 * 1e-9);
    for (std::size_t i = 1; i < p.layers.size(); ++i) ASSERT_GT(p.layers[i].thickness_m, 0.0);
  }
  const auto at_5hz = [](double vs30) {
    ProfileAmplification a;
    a.vs30 = vs30;
    // The index is 5 Hz over the frequency step, cut to a whole number: 1638.4 becomes 1638, a
    // frequency of about 4.999 Hz.
    return profile_amplification(a)[static_cast<std::size_t>(5.0 / 0.0030517578807121044)];
  };
  EXPECT_GT(at_5hz(200.0), at_5hz(400.0));
  EXPECT_GT(at_5hz(400.0), at_5hz(1000.0));
  EXPECT_NE(generic_vs30_problem(100.0), "");
  EXPECT_EQ(generic_vs30_problem(150.0), "");
}

}  // namespace
}  // namespace velmo
