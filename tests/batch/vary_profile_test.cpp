// velmo vary moves a soil profile's file name as it moves a record's, so that a
// variation written elsewhere still names the profile (amplification = { profile }).
#include <gtest/gtest.h>

#include <regex>

#include "batch/vary.h"
#include "tests/batch/batch_fixture.h"

namespace velmo {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// The scenario and the variation lie in different directories, so a profile name copied unchanged
// would point nowhere.
TEST(VaryProfile, AVariationNamesTheSameProfileFile) {
  TempDir tmp;
  std::string s = test_support::two_area_scenario();
  s.erase(s.find("sites = "), s.find('\n', s.find("sites = ")) - s.find("sites = "));  // [[site]]s only
  // The new table goes in front of [output] where there is one, otherwise at the end of the text.
  s.insert(s.find("\n[output]") == std::string::npos ? s.size() : s.find("\n[output]"),
           "\n[[site]]\nname = \"GRID1\"\nlongitude = 135.06\nlatitude = 35.03\n"
           "phase_from = { nearest = true }\namplification = { profile = \"soil/p.csv\" }\n");
  write_file(tmp.path() / "base" / "two.toml", s);
  // The profile has to exist on disk, because equivalent() below compares real files, not
  // spellings of a path.
  write_file(tmp.path() / "base" / "soil" / "p.csv", "20,200,1.8,0.05\n,800,2.2,0\n");
  const auto r = test_support::run_quietly([&] {
    return vary_main({tmp / "base/two.toml", "-o", tmp / "runs/vary", "--rise-time", "0.5:1.0:2"});
  });
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string varied = read_file(tmp.path() / "runs/vary/two-001.toml");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(varied, m, std::regex("profile = \"([^\"]*)\"")));
  // A relative name counts from the directory of the variation that holds it, not from the test's
  // working directory, so ../../base/soil/p.csv and an absolute path would both pass.
  const std::filesystem::path named = std::filesystem::path(m[1].str()).is_absolute()
                                          ? std::filesystem::path(m[1].str())
                                          : tmp.path() / "runs/vary" / m[1].str();
  EXPECT_TRUE(std::filesystem::equivalent(named, tmp.path() / "base/soil/p.csv")) << m[1];
}

}  // namespace
}  // namespace velmo
