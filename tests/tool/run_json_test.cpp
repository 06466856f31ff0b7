// run.json: what the writer writes the reader reads back; a bad or hostile file is
// one clear line, status 1.
#include "tool/run_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tool/scratch.h"
#include "tool/tool_error.h"

namespace velmo {
namespace {

// Each call builds a new value, so a test can change its copy without touching the others. Site A
// has its optional values set. Site B starts as a copy of A and then loses most of them, so one
// sample takes both the set and the empty case through writer and reader. The name "Zürich" adds
// text beyond ASCII.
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
  // The last field is the amplification, and h1 has 0 there while h2 has none. A reader that took
  // 0 for "not set", or an empty value for 0, would fail the checks on it in the read-back test.
  a.component_records = {{"h1", 0.0, 1, 101.5, 0}, {"h2", 90.0, 2, 88.0, std::nullopt}};
  a.phase_from = "C";
  a.phase_from_km = 3.25;
  RunSite b = a;
  b.name = "Zürich";
  b.components = 1;
  b.record.reset();
  b.pga_cm_s2.reset();
  b.component_records = {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  b.phase_from.reset();
  r.sites = {a, b};
  r.warnings = {"one"};
  r.amplifications = {{"PROFILE p.csv", {0.1, 1.0}, {1.0, 3.5}}};
  // An area size keeps the number as given beside its moment in dyne·cm. For "mw" that is
  // 10^(1.5·6.5 + 16.1) = 10^25.85 ≈ 7.0795e25; for "moment" the two are the same number.
  r.area_sizes = {{"mw", 6.5, 7.079457843841373e25}, {"moment", 3e25, 3e25}};
  r.exports = RunPart{std::nullopt, {"sac"}, "", "exports: no space"};
  return r;
}

TEST(RunJson, WhatIsWrittenReadsBack) {
  const RunJson r = sample();
  const std::string text = run_json_text(r);
  // Found at position 0 means that the text begins with this. It fixes the order of the first
  // keys, the two-space indent and the status word, so a change to any of them in the writer fails
  // here.
  EXPECT_EQ(text.find("{\n  \"program\": \"velmo\",\n  \"version\": \"0.1.0\",\n  \"command\": "
                      "\"run\",\n  \"status\": \"stopped\",\n  \"stop\": {"),
            0u);
  const RunJson back = run_json_from_text(text, "run.json");
  EXPECT_EQ(back.status, RunStatusKind::Stopped);
  // ASSERT, not EXPECT: the next lines dereference the optional, and the size checks further down
  // guard indexing in the same way.
  ASSERT_TRUE(back.stop);
  EXPECT_EQ(back.stop->message, "step too large");
  EXPECT_EQ(back.stop->component, "h1");
  ASSERT_EQ(back.sites.size(), 2u);
  EXPECT_EQ(back.sites[1].name, "Zürich");
  EXPECT_EQ(back.sites[0].distance_km, 12.5);
  EXPECT_EQ(back.sites[0].component_records[1].azimuth, 90.0);
  EXPECT_FALSE(back.sites[1].record);
  EXPECT_FALSE(back.sites[1].component_records[0].component);
  EXPECT_EQ(back.warnings, r.warnings);
  EXPECT_EQ(back.threads, 4);
  ASSERT_EQ(back.area_sizes.size(), 2u);
  EXPECT_EQ(back.area_sizes[0].key, "mw");
  EXPECT_EQ(back.area_sizes[0].given, 6.5);
  // Exact equality, with no tolerance: the writer has to print enough digits for the same double
  // to come back.
  EXPECT_EQ(back.area_sizes[0].moment_dyne_cm, 7.079457843841373e25);
  // A site's donor and the sampled amplification factors.
  EXPECT_EQ(back.sites[0].phase_from, "C");
  EXPECT_EQ(back.sites[0].phase_from_km, 3.25);
  EXPECT_FALSE(back.sites[1].phase_from);
  EXPECT_EQ(back.sites[0].component_records[0].amplification, 0);
  EXPECT_FALSE(back.sites[0].component_records[1].amplification);
  ASSERT_EQ(back.amplifications.size(), 1u);
  EXPECT_EQ(back.amplifications[0].title, "PROFILE p.csv");
  EXPECT_EQ(back.amplifications[0].factor, (std::vector<double>{1.0, 3.5}));
}

TEST(RunJson, TheWriterRefusesWhatTheFileCannotHold) {
  RunJson r = sample();
  r.sites[0].name = "bad\xff";
  EXPECT_THROW(run_json_text(r), ToolError);
  // Starts from a fresh sample, so that the bad name set above cannot be what causes the next
  // throw.
  r = sample();
  // JSON has no NaN. A distance left out of a file reads back as NaN, so such a site cannot be
  // written again until its distance is set.
  r.sites[0].distance_km = std::nan("");
  EXPECT_THROW(run_json_text(r), ToolError);
  // An Mw is never written as null (of a zero moment): the readers take a number there.
  r = sample();
  r.source = RunSource{};
  // The logarithm of a zero moment is minus infinity, which is how an Mw can come to this value.
  r.source->mw = -INFINITY;
  EXPECT_THROW(run_json_text(r), ToolError);
  // The source's own Mw is finite again, so it is not the reason for the throw expected below; the
  // area's NaN is checked by itself.
  r.source->mw = 6.0;
  r.source->areas.push_back(RunArea{});
  r.source->areas.back().mw = std::nan("");
  EXPECT_THROW(run_json_text(r), ToolError);
  EXPECT_EQ(utf8_problem("Zürich"), "");
  // The position counts from 1 and names the byte where the bad sequence starts: "a" is 1, "b" is
  // 2, \xff is 3. A valid text gives an empty string.
  EXPECT_EQ(utf8_problem("ab\xff"), "byte 3");
  EXPECT_EQ(utf8_problem("\xc3"), "byte 1");           // cut short
  // These two bytes would decode to U+002F, "/", which has a one-byte form.
  EXPECT_EQ(utf8_problem("\xc0\xaf"), "byte 1");       // overlong
  // These three bytes would decode to U+D800.
  EXPECT_EQ(utf8_problem("\xed\xa0\x80"), "byte 1");   // a surrogate
}

TEST(RunJson, ABadOrHostileFileIsOneClearLine) {
  // A wrong value is named by its path, with list indexes from 0. A syntax error is named by its
  // line instead: "oops" stands after one line break, hence "run.json:2". Short values are quoted
  // as found, but a list holding another list is only called "a list", so its depth does not
  // matter to the message.
  const struct {
    std::string text;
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
      {R"({"threads": 1e999999})", "run.json: not valid JSON (a number out of range)"},
      {R"({"title": [[1], 2]})", "run.json: title: a string was expected, found a list"},
      {R"({"record_headers": {"records": [{"vertical": 1}]}})",
       "run.json: record_headers.records[0].vertical: true or false was expected, found 1"},
      {R"({"record_headers": {"event": {"mw": "6"}}})",
       "run.json: record_headers.event.mw: a number was expected, found \"6\""},
      // Nested deep enough to exhaust the stack of a recursive dump.
      {"{\"title\": " + std::string(200000, '[') + std::string(200000, ']') + "}",
       "run.json: title: a string was expected, found a list"},
  };
  for (const auto& c : cases) {
    // Cut to 80 characters because the last case is over 400,000 long and would flood a failure's
    // output.
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      run_json_from_text(c.text, "run.json");
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      // The whole message is compared, so any rewording in the reader has to be made here too.
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kExitRefused);
    }
  }
  // A run.json that is no regular file (here a directory) is refused input, status 1.
  tool_test::Scratch dir;
  std::filesystem::create_directory(dir / "run.json");
  try {
    read_run_json_file((dir / "run.json").string());
    ADD_FAILURE() << "a directory read";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.what(), (dir / "run.json").string() + ": cannot read (Is a directory)");
    EXPECT_EQ(e.status(), kExitRefused);
  }
  // Left out: the defaults (an older or partial file).
  const RunJson partial = run_json_from_text(R"({"sites": [{"name": "A"}]})", "run.json");
  // Tells a status that was left at its default from one that the file really gave.
  EXPECT_FALSE(partial.status_given);
  // A missing distance is accepted and becomes NaN, which no real distance equals, whereas an
  // explicit null is refused in the first case above.
  EXPECT_TRUE(std::isnan(partial.sites[0].distance_km));
  EXPECT_EQ(partial.sites[0].components, 1);
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(RunJson, SourceAndSiteMetricsReadBack) {
  RunJson r = sample();
  RunSource src;
  src.mw = 6.25;
  src.hypocentre_longitude = 140.5;
  src.hypocentre_latitude = 35.25;
  src.hypocentre_depth_km = 12.0;
  src.ztor_km = 2.5;
  src.rake = 90.0;
  RunArea a;
  a.mw = 6.0;
  a.corners = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  a.top_edge[0] = {0, 5};
  a.top_edge[1] = {10, 5};
  src.areas = {a, a};
  // Set after the copy, so only the second area has a rake. The first must read back empty and not
  // take over the source's 90.
  src.areas[1].rake = -90.0;
  r.source = src;
  r.gmpe = {"bssa14", "sm99"};
  r.sites[0].rrup_km = 10.5;
  // Zero is a real distance here and must come back as 0, not as absent.
  r.sites[0].rjb_km = 0.0;
  r.sites[0].rx_km = -3.25;
  r.sites[0].ry0_km = 1.5;
  r.sites[0].rhypo_km = 15.0;
  r.sites[0].repi_km = 9.0;
  r.sites[0].vs30 = 760.0;
  r.sites[0].east_km = -4.0;
  r.sites[0].north_km = 2.0;
  const RunJson back = run_json_from_text(run_json_text(r), "run.json");
  ASSERT_TRUE(back.source);
  EXPECT_EQ(back.source->mw, 6.25);
  EXPECT_EQ(back.source->hypocentre_latitude, 35.25);
  EXPECT_EQ(back.source->hypocentre_depth_km, 12.0);
  EXPECT_EQ(back.source->ztor_km, 2.5);
  EXPECT_EQ(back.source->rake, 90.0);
  ASSERT_EQ(back.source->areas.size(), 2u);
  EXPECT_FALSE(back.source->areas[0].rake);
  EXPECT_EQ(back.source->areas[1].rake, -90.0);
  ASSERT_EQ(back.source->areas[1].corners.size(), 4u);
  EXPECT_EQ(back.source->areas[1].corners[2].east_km, 10.0);
  EXPECT_EQ(back.source->areas[1].corners[2].north_km, 5.0);
  EXPECT_EQ(back.source->areas[1].top_edge[1].east_km, 10.0);
  EXPECT_EQ(back.gmpe, r.gmpe);
  const RunSite& s = back.sites[0];
  EXPECT_EQ(s.rrup_km, 10.5);
  EXPECT_EQ(s.rjb_km, 0.0);
  EXPECT_EQ(s.rx_km, -3.25);
  EXPECT_EQ(s.ry0_km, 1.5);
  EXPECT_EQ(s.rhypo_km, 15.0);
  EXPECT_EQ(s.repi_km, 9.0);
  EXPECT_EQ(s.vs30, 760.0);
  EXPECT_EQ(s.east_km, -4.0);
  EXPECT_EQ(s.north_km, 2.0);
  // Site B was copied from A inside sample(), before these metrics were set on A, so it has none
  // of them.
  EXPECT_FALSE(back.sites[1].vs30);  // written as null
  EXPECT_FALSE(back.sites[1].rrup_km);
  // An older file without them reads as absent; a wrong kind is refused.
  EXPECT_FALSE(run_json_from_text("{\"sites\": [{\"name\": \"A\"}]}", "r.json").source);
  // The corner has one coordinate where an east and north pair is needed.
  EXPECT_THROW(run_json_from_text("{\"source\": {\"areas\": [{\"corners_km\": [[1]]}]}}", "r.json"),
               ToolError);
  // A number in quotes is refused, not converted.
  EXPECT_THROW(run_json_from_text("{\"sites\": [{\"vs30\": \"760\"}]}", "r.json"), ToolError);
}

// The headers of the run's records (for exports of records.dat) and the run's times.
TEST(RunJson, RecordHeadersReadBack) {
  RunJson r = sample();
  r.start_utc = "2027-01-05T04:33:21Z";
  RunRecordHeaders h;
  h.origin_utc = "2026-12-20T12:00:55.123700Z";
  // Ten seconds before the origin time, so a mix-up of the two times would show.
  h.first_sample_utc = "2026-12-20T12:00:45.123700Z";
  h.event_longitude = 135.0;
  h.event_latitude = 35.0;
  h.event_depth_km = 8.0;
  h.mw = 5.47;
  // Across the three records, elevation is set only in the second, azimuth only in the third, and
  // vertical is true only in the second. A value that slipped into a neighbouring field or record
  // would fail the loop below.
  h.records = {{"ONE", "ON1", "", 135.03, 35.02, std::nullopt, std::nullopt, false},
               {"Z", "", "HNZ", -71.5, -33.0, 12.0, std::nullopt, true},
               {"PAIR", "", "", 135.06, 34.98, std::nullopt, 90.0, false}};
  r.record_headers = h;
  const RunJson back = run_json_from_text(run_json_text(r), "run.json");
  EXPECT_EQ(back.start_utc, r.start_utc);
  ASSERT_TRUE(back.record_headers);
  const RunRecordHeaders& b = *back.record_headers;
  EXPECT_EQ(b.origin_utc, h.origin_utc);
  EXPECT_EQ(b.first_sample_utc, h.first_sample_utc);
  EXPECT_EQ(b.event_depth_km, 8.0);
  EXPECT_EQ(b.mw, 5.47);
  ASSERT_EQ(b.records.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(b.records[k].name, h.records[k].name);
    EXPECT_EQ(b.records[k].station, h.records[k].station);
    EXPECT_EQ(b.records[k].channel, h.records[k].channel);
    EXPECT_EQ(b.records[k].longitude, h.records[k].longitude);
    EXPECT_EQ(b.records[k].elevation, h.records[k].elevation);
    EXPECT_EQ(b.records[k].azimuth, h.records[k].azimuth);
    EXPECT_EQ(b.records[k].vertical, h.records[k].vertical);
  }
  // A run without headers must read back without them, not with an object of default values.
  EXPECT_FALSE(run_json_from_text(run_json_text(sample()), "run.json").record_headers);
}

}  // namespace
}  // namespace velmo
