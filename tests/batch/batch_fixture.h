// Temporary directories and small scenario files for the batch tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool/tool_error.h"
#include "batch/process.h"

namespace velmo::test_support {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-batch-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string toml_path(const std::string& p) {
  return "'" + p + "'";  // a literal string: the test paths hold no quote
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command's main with its standard output and error captured.
struct CommandResult {
  int status;
  std::string out, err;
};
template <class F>
CommandResult run_quietly(F&& f) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = f();
  std::string out = ::testing::internal::GetCapturedStdout();
  return {status, std::move(out), ::testing::internal::GetCapturedStderr()};
}

// Runs the built velmo with `args`, its standard output and error captured.
inline ProcessResult velmo_command(std::vector<std::string> args) {
  args.insert(args.begin(), VELMO_BINARY);
  ProcessOptions o;
  o.capture = o.capture_error = true;
  return run_process(args, o);
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Whether GNU parallel can be started (the tests of its engine skip without it).
inline bool have_parallel() {
  try {
    ProcessOptions o;
    o.capture = o.capture_error = true;
    return run_process({"parallel", "--version"}, o).status == 0;
  } catch (...) {
    return false;
  }
}

// Expects f() to throw a ToolError whose message holds `message`.
template <class F>
void expect_batch_error(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << message << ": accepted";
  } catch (const ToolError& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
  }
}

// The medium of the test scenarios.
inline const std::string kTestMedium = R"([medium]
density = 2.7
shear_velocity = 3.5
q0 = 100.0
q_exponent = 0.7
)";

// A scenario of two areas with comments, relative paths and an output directory.
inline std::string two_area_scenario() {
  return R"(# Two areas of one fault.
title = "Two areas"
sites = "stations.csv"   # beside the scenario

)" + kTestMedium +
         R"(
[[area]]
start_longitude = 135.04   # HLON
start_latitude = 35.01
start_depth = 12.0
length = 16.0
width = 10.0
start_along_strike = 4.0
start_up_dip = 3.0
strike = 40.0
dip = 80.0
moment = 4.0e25
rupture_velocity = 2.8
rise_time = 1.0
start_time = 0.0
elements_along_strike = 8
elements_along_dip = 5
superposition = 5

[[area]]
start_longitude = 135.13
start_latitude = 35.09
start_depth = 10
length = 12.0
width = 8.0
start_along_strike = 2.0
start_up_dip = 2.0
strike = 40.0
dip = 30.0
moment = 3.0e25
rupture_velocity = 2.8
rise_time = 0.8
start_time = 2.5
elements_along_strike = 6
elements_along_dip = 4
superposition = 5

[[site]]
name = "Ünïcode"
longitude = 135.05
latitude = 35.02
record = { file = "obs/fort.2", index = 1 }
amplification = 1.0

[output]
directory = "results"
report = false
)";
}

}  // namespace velmo::test_support

namespace velmo::test_support {

// A small scenario that `velmo run` computes in a fraction of a second: one area
// of 2 × 2 elements, one or two sites with the bundled example's first record and
// amplification, no report; `broken` gives it a negative rupture velocity (a
// scenario error).
inline std::string tiny_scenario(int sites, bool broken = false) {
  const std::string examples = std::string(VELMO_SOURCE_DIR) + "/examples/";
  std::string s = R"(title = "Tiny"
)" + kTestMedium + R"(
[[area]]
start_longitude = 135.04
start_latitude = 35.01
start_depth = 12.0
length = 8.0
width = 6.0
start_along_strike = 4.0
start_up_dip = 3.0
strike = 40.0
dip = 80.0
moment = 4.0e25
)";
  s += broken ? "rupture_velocity = -1.0\n" : "rupture_velocity = 2.8\n";
  s += R"(rise_time = 1.0
start_time = 0.0
elements_along_strike = 2
elements_along_dip = 2
superposition = 2
)";
  const double lon[] = {135.05, 135.15}, lat[] = {35.02, 35.13};
  for (int i = 0; i < sites; ++i) {
    s += "\n[[site]]\nname = \"S" + std::to_string(i + 1) +
         "\"\nlongitude = " + std::to_string(lon[i]) + "\nlatitude = " + std::to_string(lat[i]) +
         "\nrecord = { file = " + toml_path(examples + "fort.2") +
         ", index = " + std::to_string(i + 1) +
         " }\namplification = { file = " + toml_path(examples + "fort.1") +
         ", index = " + std::to_string(i + 1) + " }\n";
  }
  return s + "\n[output]\nreport = false\n";
}

// Three one-site scenarios in `dir` (tiny_scenario(1) at rupture velocities 2.6, 2.8
// and 3.0 km/s, tiny-001 to tiny-003) by velmo vary; its result.
inline ProcessResult tiny_study(const TempDir& tmp, const std::string& dir) {
  write_file(tmp.path() / "tiny.toml", tiny_scenario(1));
  return velmo_command({"vary", tmp / "tiny.toml", "-o", dir, "--rupture-velocity", "2.6:3.0:3"});
}

}  // namespace velmo::test_support
