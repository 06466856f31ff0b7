// SEED codes: each rule over a table of codes, the refusal naming the rule and never
// a cut code; channel codes from orientations; an identifier clash naming both records.
#include "formats/seed_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/import_record.h"

namespace velmo {
namespace {

// The length is judged before the characters: AOM001_h is refused for its 8 characters, not for
// its underscore. Only a code of permitted length gets the message that shows its first bad
// character.
TEST(SeedCodes, EachRuleOverATableOfCodes) {
  struct Case {
    // The kind of code picks the permitted length and also opens the message.
    const char* what;
    std::string code;
    std::string problem;  // "" when the code keeps the rules
  };
  // An empty location keeps the rules while an empty network breaks them, so emptiness can't be
  // refused for all kinds alike. Lengths count characters, not bytes: the six-character Japanese
  // code is 18 bytes of UTF-8 and is reported as 6.
  const std::vector<Case> cases = {
      {"network", "XX", ""},
      {"network", "B", ""},
      {"network", "", "network code \"\": expected 1 to 2 letters or digits, found 0 characters"},
      {"network", "XYZ",
       "network code \"XYZ\": expected 1 to 2 letters or digits, found 3 characters"},
      {"station", "AOM01", ""},
      {"station", "S1", ""},
      {"station", "AOM001",
       "station code \"AOM001\": expected 1 to 5 letters or digits, found 6 characters"},
      {"station", "AOM001_h",
       "station code \"AOM001_h\": expected 1 to 5 letters or digits, found 8 characters"},
      {"station", "AB_1", "station code \"AB_1\": expected 1 to 5 letters or digits, found \"_\""},
      {"station", "AB 1", "station code \"AB 1\": expected 1 to 5 letters or digits, found \" \""},
      // Characters are counted and shown whole (UTF-8); bytes that are no UTF-8 escaped.
      {"station", "\xC3\x9C",
       "station code \"\xC3\x9C\": expected 1 to 5 letters or digits, found \"\xC3\x9C\""},
      {"station", "東京", "station code \"東京\": expected 1 to 5 letters or digits, found \"東\""},
      {"station", "東京都千代田",
       "station code \"東京都千代田\": expected 1 to 5 letters or digits, found 6 characters"},
      {"station", "A\xC3",
       "station code \"A\\xC3\": expected 1 to 5 letters or digits, found \"\\xC3\""},
      {"location", "", ""},
      {"location", "00", ""},
      {"location", "--", "location code \"--\": expected 0 to 2 letters or digits, found \"-\""},
      {"location", "001",
       "location code \"001\": expected 0 to 2 letters or digits, found 3 characters"},
      {"channel", "HNE", ""},
      {"channel", "HN", "channel code \"HN\": expected 3 letters or digits, found 2 characters"},
      {"channel", "HNXY",
       "channel code \"HNXY\": expected 3 letters or digits, found 4 characters"},
      {"channel", "HN?", "channel code \"HN?\": expected 3 letters or digits, found \"?\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.code);
    EXPECT_EQ(seed_code_problem(c.what, c.code), c.problem);
  }
}

TEST(SeedCodes, AnIdentifierIsRefusedWithItsFirstBrokenRuleAndKeptWhole) {
  EXPECT_NO_THROW(check_seed_id({"XX", "S001", "", "HNE"}));
  try {
    // The parts are network, station, location and channel. HNX passes as a channel code, so the
    // station alone is at fault; the message opens with the whole identifier, uncut, to show which
    // record is meant.
    check_seed_id({"XX", "AOM001_h1", "", "HNX"});
    // Without this line the test would pass when nothing is thrown.
    FAIL() << "a station code of 9 characters was taken";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(),
                 "XX.AOM001_h1..HNX: station code \"AOM001_h1\": expected 1 to 5 letters or "
                 "digits, found 9 characters");
  }
  EXPECT_THROW(check_seed_id({"XX", "S001", "", "HN"}), FormatError);
  EXPECT_THROW(check_seed_id({"", "S001", "", "HNE"}), FormatError);
}

// A vertical component is HNZ whatever its azimuth. Azimuths are taken modulo 360, so -270 is 90
// and gives HNE. N and E need exactly 0 and 90: 0.5 already gives HN1, and 180 and 270 give HN1
// and HN2. Otherwise the nearer axis decides, 1 for north-south and 2 for east-west: 330 lies 30
// degrees from north and gives HN1, 120 lies 30 from east and gives HN2, and the tie at 45 goes to
// HN1.
TEST(SeedCodes, ChannelCodeFromTheOrientation) {
  struct Case {
    ComponentOrientation c;
    const char* code;
  };
  const std::vector<Case> cases = {
      {{true, 0.0}, "HNZ"},    {{true, 90.0}, "HNZ"},   {{false, 0.0}, "HNN"},
      {{false, 360.0}, "HNN"}, {{false, 90.0}, "HNE"},  {{false, -270.0}, "HNE"},
      {{false, 30.0}, "HN1"},  {{false, 180.0}, "HN1"}, {{false, 330.0}, "HN1"},
      {{false, 45.0}, "HN1"},  {{false, 60.0}, "HN2"},  {{false, 270.0}, "HN2"},
      {{false, 120.0}, "HN2"}, {{false, 0.5}, "HN1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c.azimuth);
    EXPECT_EQ(channel_code(c.c), c.code);
  }
}

// Codes come back in the order of the components. When both would get the same number, the one
// nearer the shared axis keeps it: 20 and 40 are both nearer north, 20 is closest and stays HN1,
// 40 becomes HN2. For 80 and 50 the axis is east, so 80 keeps HN2 and 50 gets HN1.
TEST(SeedCodes, TwoHorizontalsOfASiteGetDistinctCodes) {
  struct Case {
    std::vector<ComponentOrientation> components;
    std::vector<std::string> codes;
  };
  const std::vector<Case> cases = {
      {{{false, 0.0}, {false, 90.0}}, {"HNN", "HNE"}},
      {{{false, 10.0}, {false, 100.0}}, {"HN1", "HN2"}},
      {{{false, 100.0}, {false, 10.0}}, {"HN2", "HN1"}},
      {{{false, 20.0}, {false, 40.0}}, {"HN1", "HN2"}},   // both nearer north–south
      {{{false, 80.0}, {false, 50.0}}, {"HN2", "HN1"}},   // both nearer east–west
      {{{false, 45.0}, {false, 135.0}}, {"HN1", "HN2"}},  // equally near: the first is 1
      {{{false, 0.0}, {true, 0.0}}, {"HNN", "HNZ"}},
      {{{false, 30.0}}, {"HN1"}},
  };
  for (const Case& c : cases) {
    // front() needs at least one component, so an empty list can't be added to this table.
    SCOPED_TRACE(c.components.front().azimuth);
    EXPECT_EQ(site_channel_codes(c.components), c.codes);
  }
}

// Records are numbered from 1 in the message, so the equal entries at indexes 1 and 3 are records
// 2 and 4.
TEST(SeedCodes, EqualIdentifiersAreRefusedNamingBothRecords) {
  const std::vector<std::string> ids = {"XX.S001..HNN", "XX.S001..HNE", "XX.S002..HNN",
                                        "XX.S001..HNE"};
  try {
    check_distinct_ids(ids);
    FAIL() << "a clash was taken";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(),
                 "record 2 and record 4 would both be XX.S001..HNE; give them distinct station, "
                 "location or channel codes");
  }
  // Names given beside the identifiers stand in for the record numbers, matched by position.
  const std::vector<std::string> names = {"site S001 h1", "site S001 h2", "site S002 h1",
                                          "site S003 h2"};
  try {
    check_distinct_ids(ids, names);
    FAIL() << "a clash was taken";
  } catch (const FormatError& e) {
    // rfind with position 0 finds the text only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(std::string(e.what()).rfind("site S001 h2 and site S003 h2 would both be", 0), 0u)
        << e.what();
  }
  // The first three differ in channel or in station alone, and either is enough.
  const std::vector<std::string> distinct(ids.begin(), ids.begin() + 3);
  EXPECT_NO_THROW(check_distinct_ids(distinct));
  EXPECT_NO_THROW(check_distinct_ids({}));
}

}  // namespace
}  // namespace velmo
