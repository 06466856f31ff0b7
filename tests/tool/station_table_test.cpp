// The one station table: forgiving names, delimiters and unknown columns; a
// missing column reported once; tables without a header read by position.
#include "tool/station_table.h"

#include <gtest/gtest.h>

#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

const StationColumns kColumns{{"name", "longitude", "latitude", "elevation", "distance_km"},
                              {"name", "longitude", "latitude"},
                              {"name", "longitude", "latitude", "distance_km"}};

TEST(StationTable, ForgivingTablesReadAlike) {
  const struct {
    const char* name;
    const char* text;
    std::size_t warnings;
  } cases[] = {
      {"plain", "name,longitude,latitude\nA,140.5,35\n", 0},
      {"aliases and case", "Name,Lon,Lat\nA,140.5,35\n", 0},
      {"station and code", "STATION;LONGITUDE;LATITUDE\nA;140.5;35\n", 0},
      {"tab", "code\tlon\tlat\nA\t140.5\t35\n", 0},
      {"an unknown column", "name,lon,lat,vs30\nA,140.5,35,760\n", 1},
      {"without header", "A,140.5,35\n", 0},
      {"a spreadsheet's byte-order mark, CR LF", "\xEF\xBB\xBFName;Lon;Lat\r\nA;140.5;35\r\n", 0},
      {"a byte-order mark without header", "\xEF\xBB\xBF" "A,140.5,35\n", 0},
      {"quoted and commented", "# sites\n\"name\",\"lon\",\"lat\"\n\"A\", 140.5 ,35\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StationTable t = read_station_table("st.csv", c.text, kColumns);
    EXPECT_TRUE(t.problems.empty()) << t.problems.at(0).text();
    EXPECT_EQ(t.warnings.size(), c.warnings);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(*t.rows[0].get("name"), "A");
    EXPECT_EQ(*t.rows[0].get("longitude"), "140.5");
    EXPECT_EQ(*t.rows[0].get("latitude"), "35");
  }
  const StationTable t = read_station_table("st.csv", "name,lon,lat,vs30\nA,1,2,3\nB,1,2,3\n", kColumns);
  EXPECT_EQ(t.warnings, (std::vector<std::string>{"st.csv:1: vs30: unknown column, kept but not read"}));
  EXPECT_EQ(*t.rows[1].get("vs30"), "3");
}

// `station` and `code` name the site for a tool that reads no station code, and are the
// station code's own column for one that does.
TEST(StationTable, StationIsItsOwnColumnWhereAToolReadsIt) {
  const std::string text = "Name;STATION;Lon\nAOM001;AOM01;140.9\n";
  const StationTable plain = read_station_table("st.csv", "Station,lon\nAOM01,140.9\n", kColumns);
  ASSERT_EQ(plain.rows.size(), 1u);
  EXPECT_EQ(*plain.rows[0].get("name"), "AOM01");
  const StationColumns codes{{"name", "station", "longitude"}, {"name"}, {}};
  const StationTable t = read_station_table("st.csv", text, codes);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.delimiter, ';');
  EXPECT_EQ(*t.rows[0].get("name"), "AOM001");
  EXPECT_EQ(*t.rows[0].get("station"), "AOM01");
  EXPECT_TRUE(t.warnings.empty());
}

TEST(StationTable, AMissingColumnIsReportedOnceAndTooManyFieldsPerRow) {
  const StationTable t =
      read_station_table("st.csv", "name,lat\nA,1\nB,2\nC,3,4,5,6\nD\n", kColumns);
  ASSERT_EQ(t.problems.size(), 3u);
  EXPECT_EQ(t.problems[0].text(), "st.csv:1: longitude: missing column");
  EXPECT_EQ(t.problems[1].text(), "st.csv:4: expected 2 fields, got 5");
  EXPECT_EQ(t.problems[2].text(), "st.csv:5: expected 2 fields, got 1");
  EXPECT_EQ(t.rows.size(), 2u);
  // Beyond the header, the positional columns name the fields.
  const StationTable extra = read_station_table("st.csv", "name,lon,lat\nN1,140,35,7.5\n", kColumns);
  EXPECT_EQ(*extra.rows[0].get("distance_km"), "7.5");
}

TEST(StationTable, AnotherDelimiterIsRefusedNamingIt) {
  try {
    read_station_table("st.csv", "name|lon|lat\nA|1|2\n", kColumns);
    ADD_FAILURE() << "accepted";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()),
              "st.csv: the columns seem separated by '|'; a station table is separated by "
              "commas, semicolons or tabs");
  }
}

// A quoted field may hold a line break or another control character; a message that
// shows it stays one line, and rows after it keep the line they start on.
TEST(StationTable, ValuesInMessagesAreShownOnOneLine) {
  const StationTable t = read_station_table(
      "st.csv", "name,lon,lat,\"vs\n30\",\"t\tab\x01\x7f\"\nA,1,2,3,4\nB,1,2,3,4,5\n", kColumns);
  EXPECT_EQ(t.warnings, (std::vector<std::string>{
                            "st.csv:1: vs\\n30: unknown column, kept but not read",
                            "st.csv:1: t\\tab\\x01\\x7F: unknown column, kept but not read"}));
  ASSERT_EQ(t.problems.size(), 1u);
  EXPECT_EQ(t.problems[0].text(), "st.csv:4: expected 5 fields, got 6");
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0].origin.line, 3);
  // The numbers of a row are read by the tools as one, quoting the value the same way.
  try {
    parse_number("1\r\n2", t.rows[0].origin.text() + ": longitude", "deg");
    ADD_FAILURE() << "a number with a line break accepted";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()), "st.csv:3: longitude: \"1\\r\\n2\" is not a number (deg)");
  }
}

}  // namespace
}  // namespace velmo
