/*
 * Builds the text of version_text() from two kinds of source. Most library versions are macros of
 * the headers compiled in, while soxr and FFTW report a name and version string that after_dash()
 * cuts down.
 */
#include "version.h"

#include <fftw3.h>
#include <libmseed.h>
#include <soxr.h>

#include <CLI/Version.hpp>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <toml++/toml.h>

#include "build_info.h"

namespace velmo {

namespace {

std::string dotted(int major, int minor, int patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// soxr_version() reads "libsoxr-0.1.3", fftw_version "fftw-3.3.10-sse2-avx".
std::string after_dash(const char* text) {
  // Cuts at the first dash only, so "fftw-3.3.10-sse2-avx" gives "3.3.10-sse2-avx"; text without a
  // dash is kept whole.
  const std::string s = text;
  const auto dash = s.find('-');
  return dash == std::string::npos ? s : s.substr(dash + 1);
}

}  // namespace

std::string version_text() {
  std::string s = "velmo " VELMO_VERSION_TEXT " (commit " VELMO_GIT_COMMIT ", " VELMO_BUILD_TYPE " build)\n";
  s += "libraries: libmseed " LIBMSEED_VERSION;
  s += ", toml++ " + dotted(TOML_LIB_MAJOR, TOML_LIB_MINOR, TOML_LIB_PATCH);
  s += ", soxr " + after_dash(soxr_version());
  s += ", FFTW " + after_dash(fftw_version);
  // The macro packs the version into one number: 1140 gives 1140 / 1000 = 1, 114 % 100 = 14 and
  // 1140 % 10 = 0, so "1.14.0".
  s += ", pugixml " + dotted(PUGIXML_VERSION / 1000, PUGIXML_VERSION / 10 % 100, PUGIXML_VERSION % 10);
  s += ", nlohmann-json " + dotted(NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH);
  s += ", CLI11 " CLI11_VERSION "\n";
  return s;
}

}  // namespace velmo
