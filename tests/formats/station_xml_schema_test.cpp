// Every StationXML the project writes or ships, validated against the FDSN schema
// (../shared/schemas) with xmllint (Debian's libxml2-utils): the bundled example's
// stations.xml and exports of channels of every kind of orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "formats/export_records.h"
#include "formats/import_record.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

const std::filesystem::path kSchema = std::filesystem::path(VELMO_SOURCE_DIR) / ".." / "shared" /
                                      "schemas" / "fdsn-station-1.2.xsd";

// xmllint's verdict on FILE, with its messages.
std::pair<int, std::string> validated(const TempDir& dir, const std::string& file) {
  const std::string log = dir.file("xmllint.log");
  const std::string cmd = "xmllint --noout --schema '" + kSchema.string() + "' '" + file +
                          "' >'" + log + "' 2>&1";
  const int status = std::system(cmd.c_str());
  return {status, slurp(log)};
}

TEST(StationXmlSchema, EveryDocumentWrittenOrShippedValidates) {
  if (!std::filesystem::exists(kSchema)) GTEST_SKIP() << "no " << kSchema << " (../shared absent)";
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xmllint (Debian's libxml2-utils)";
  TempDir dir;
  std::vector<std::string> documents = {
      (std::filesystem::path(VELMO_SOURCE_DIR) / "examples" / "stations.xml").string()};

  // Four records: orientation unknown, from --channel codes, from a station's azimuth.
  std::string records;
  for (int k = 0; k < 4; ++k) {
    ImportedRecord r;
    r.title = "SITE " + std::to_string(k + 1);
    r.IHEAD = {k + 1, 2026, 12, 20, 1, 2, 3, 4, 100, 250};
    r.samples = {0.5, -1.0, 2.0, 0.25};
    records += waveform_record_text(r);
  }
  const std::string in = dir.write("records.dat", records);
  const struct {
    const char* name;
    std::string channel, stations;
  } exports[] = {
      {"unknown", "", ""},
      {"codes", "HNE,HNZ,HNN,HN1", ""},
      {"stations", "", "name,station,lon,lat,elevation,azimuth\nOMA_1,OMA1,140.9,41.5,12,30\n"
                       "OMA_1,OMA1,140.9,41.5,12,120\nB,,-71.6,-33.0,-5,\nC,,1,2,,0\n"},
  };
  for (const auto& e : exports) {
    ExportOptions o;
    o.formats = {"csv"};
    o.channel = e.channel;
    o.start = "2027-01-02T03:04:55.1237Z";
    if (!e.stations.empty()) o.stations = read_stations(dir.write(std::string(e.name) + ".csv", e.stations));
    export_records(in, dir.file(e.name), o);
    documents.push_back(dir.file(std::string(e.name) + "/stations.xml"));
  }
  for (const std::string& d : documents) {
    const auto [status, log] = validated(dir, d);
    EXPECT_EQ(status, 0) << d << ":\n" << log;
  }
  // The check can fail: a Station without its Site is refused.
  std::string broken = slurp(documents.back());
  const std::size_t site = broken.find("<Site>");
  broken.erase(site, broken.find("</Site>") + 7 - site);
  EXPECT_NE(validated(dir, dir.write("broken.xml", broken)).first, 0);
}

}  // namespace
}  // namespace velmo
