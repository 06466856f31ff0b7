// run.json: what the writer writes the reader reads back; a bad or hostile file is
// one clear line, status 1.
#include "tool/run_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tool/tool_error.h"

namespace velmo {
namespace {

// Sends a RunJson through run_json_text and back through run_json_from_text, then gives each of
// the two what it must refuse. sample() builds the common starting value, with one site filled in
// and one whose optional fields are empty, so both forms make the round trip. The writer's
// refusals are made by spoiling one field of a fresh sample. The reader's are checked as whole
// messages, which name the file, the place in it and what was found there.
RunJson sample() {
  RunJson r;
  r.version = "0.1.0";
  r.status = RunStatusKind::Stopped;
  r.stop = RunStopInfo{2, "B", "h1", 3, "step too large", 2};
  r.title = "Two sites";
  r.scenario = {"/s/a.toml", "ab12"};
  r.inputs = {{"/s/rec.dat", ""}};
  r.threads = 4;
  r.legacy_not_fitting = "sites[1].longitude";
  RunSite a;
  a.name = "A";
  a.longitude = 140.25;
  a.latitude = 35.5;
  a.distance_km = 12.5;
  a.components = 2;
  a.record = 1;
  a.pga_cm_s2 = 101.5;
  a.component_records = {{"h1", 0.0, 1, 101.5}, {"h2", 90.0, 2, 88.0}};
  // A copy, so what is not changed below, such as the coordinates and distance_km, equals site
  // A's.
  RunSite b = a;
  b.name = "Zürich";
  b.components = 1;
  b.record.reset();
  b.pga_cm_s2.reset();
  // One entry, to agree with components = 1, with all four of its optional fields empty.
  b.component_records = {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  r.sites = {a, b};
  r.warnings = {"one"};
  r.exports = RunPart{std::nullopt, {"sac"}, "", "exports: no space"};
  return r;
}

TEST(RunJson, WhatIsWrittenReadsBack) {
  const RunJson r = sample();
  const std::string text = run_json_text(r);
  // Position 0 means the text begins this way, which fixes the order of the keys and the
  // indentation. sample() sets neither program nor command; the writer supplies both.
  EXPECT_EQ(text.find("{\n  \"program\": \"velmo\",\n  \"version\": \"0.1.0\",\n  \"command\": "
                      "\"run\",\n  \"status\": \"stopped\",\n  \"stop\": {"),
            0u);
  const RunJson back = run_json_from_text(text, "run.json");
  EXPECT_EQ(back.status, RunStatusKind::Stopped);
  // An ASSERT, because reading through an empty optional below would be undefined.
  ASSERT_TRUE(back.stop);
  EXPECT_EQ(back.stop->message, "step too large");
  EXPECT_EQ(back.stop->component, "h1");
  ASSERT_EQ(back.sites.size(), 2u);
  EXPECT_EQ(back.sites[1].name, "Zürich");
  EXPECT_EQ(back.sites[0].distance_km, 12.5);
  // An empty optional is unequal to any number, so this also checks that the azimuth is there.
  EXPECT_EQ(back.sites[0].component_records[1].azimuth, 90.0);
  // A reset field has to come back empty and not as 0.
  EXPECT_FALSE(back.sites[1].record);
  EXPECT_FALSE(back.sites[1].component_records[0].component);
  EXPECT_EQ(back.warnings, r.warnings);
  EXPECT_EQ(back.threads, 4);
}

TEST(RunJson, TheWriterRefusesWhatTheFileCannotHold) {
  RunJson r = sample();
  r.sites[0].name = "bad\xff";
  EXPECT_THROW(run_json_text(r), ToolError);
  // Starts afresh, or the bad name would still throw and hide whether NaN does; JSON has no way to
  // write NaN.
  r = sample();
  r.sites[0].distance_km = std::nan("");
  EXPECT_THROW(run_json_text(r), ToolError);
  EXPECT_EQ(utf8_problem("Zürich"), "");
  // Bytes are counted from 1: "ab" is good, so the third is the bad one.
  EXPECT_EQ(utf8_problem("ab\xff"), "byte 3");
  EXPECT_EQ(utf8_problem("\xc3"), "byte 1");           // cut short
  EXPECT_EQ(utf8_problem("\xc0\xaf"), "byte 1");       // overlong
  EXPECT_EQ(utf8_problem("\xed\xa0\x80"), "byte 1");   // a surrogate
}

TEST(RunJson, ABadOrHostileFileIsOneClearLine) {
  const struct {
    const char* text;
    // A std::string, so that EXPECT_EQ with what() compares text and not pointers.
    std::string message;
  } cases[] = {
      {R"({"status": "finished", "sites": [{"name": "A", "distance_km": null}]})",
       "run.json: sites[0].distance_km: a number was expected, found null"},
      {R"({"status": 3})", "run.json: status: a string was expected, found 3"},
      {R"({"status": "done"})",
       "run.json: status: \"finished\", \"finished with failed outputs\" or \"stopped\" was "
       "expected, found \"done\""},
      {R"({"sites": {"name": "A"}})", "run.json: sites: a list was expected, found {\"name\":\"A\"}"},
      {R"({"sites": [7]})", "run.json: sites[0]: an object was expected, found 7"},
      {R"({"sites": [{"components": 3}]})",
       "run.json: sites[0].components: 1 or 2 was expected, found 3"},
      {R"({"sites": [{"components": 1e99}]})",
       "run.json: sites[0].components: an integer was expected, found 1e+99"},
      {R"({"sites": [{"name": ["x"]}]})", "run.json: sites[0].name: a string was expected, found [\"x\"]"},
      {R"({"stop": {"message": null}})", "run.json: stop.message: a string was expected, found null"},
      {"{\"sites\": [\n  oops]}", "run.json:2: not valid JSON"},
      {"[1]", "run.json:1: not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      run_json_from_text(c.text, "run.json");
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kExitRefused);
    }
  }
  // Left out: the defaults (an older or partial file).
  const RunJson partial = run_json_from_text(R"({"sites": [{"name": "A"}]})", "run.json");
  // Tells a status left out of the file from one that was read.
  EXPECT_FALSE(partial.status_given);
  // A missing distance reads as NaN, while an explicit null is refused, as in the table's first
  // row.
  EXPECT_TRUE(std::isnan(partial.sites[0].distance_km));
  EXPECT_EQ(partial.sites[0].components, 1);
}

}  // namespace
}  // namespace velmo
