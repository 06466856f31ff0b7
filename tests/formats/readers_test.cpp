// Every reader over its table of cases: the normal file, CR LF line ends, a
// missing header line, a value that is not a number, a truncated data block, a
// wrong count, the other byte order (SAC), several channels (miniSEED, COSMOS).
#include "formats/readers.h"

#include <gtest/gtest.h>

#include <functional>

#include "formats/import_record.h"
#include "formats/text_lines.h"
#include "tests/formats/format_fixtures.h"

namespace velmo {
namespace {

using namespace velmo::test;

// One row of the table, used in two ways. An empty `fragment` means the read must succeed and
// return `samples`; otherwise the reader must throw and `samples` is ignored. `where` may be empty
// even for a refusal, as when a file holds several channels and no single line or byte is at
// fault.
struct Case {
  std::string name;
  std::string format;   // reader to call
  std::string content;  // the file
  std::string channel;  // --channel
  // Success: the samples the reader must return (after its own scaling).
  std::vector<double> samples;
  // Failure: the message after "FILE:" (its line or byte and a fragment of the text).
  std::string where, fragment;
};

// A file the reader must refuse with `fragment` after "FILE:" and `where`.
Case refused(std::string name, std::string format, std::string content, std::string where,
             std::string fragment) {
  // Channel and samples stay empty, so a refusal that depends on a requested channel, such as
  // mseed_no_such_channel, has to be written out in full.
  return {std::move(name),  std::move(format),  std::move(content), "", {},
          std::move(where), std::move(fragment)};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes rather than by its name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Picks the reader by the case's format and passes a made-up file name, "in.knet" for example,
// which ReadOrRefuse expects at the start of each error message. A format not named here falls
// through to read_velmo, so a misspelt one still calls a reader.
RawRecord read(const Case& c) {
  const std::string file = "in." + c.format;
  if (c.format == "knet") return read_knet(file, c.content);
  if (c.format == "cosmos") return read_cosmos(file, c.content, c.channel);
  if (c.format == "at2") return read_at2(file, c.content);
  if (c.format == "esm") return read_esm(file, c.content);
  if (c.format == "sac") return read_sac(file, c.content);
  if (c.format == "mseed") return read_mseed(file, c.content, c.channel);
  if (c.format == "columns") return read_columns(file, c.content, 0.02);
  return read_velmo(file, c.content, 1);
}

// Repeats the K-NET scaling independently of the reader: counts times 3920/6182761, then less
// their mean. The sum must be complete before the second loop changes any value. Constant counts
// therefore come out as zeros, apart from rounding.
std::vector<double> knet_gal(const std::vector<long>& counts) {
  std::vector<double> g;
  double sum = 0;
  for (long c : counts) {
    g.push_back(static_cast<double>(c) * (3920.0 / 6182761.0));
    sum += g.back();
  }
  for (double& x : g) x -= sum / static_cast<double>(g.size());
  return g;
}

// SAC bytes with fixed header values, which HeaderFields checks again after a byte swap; a change
// here must be made there too.
std::string sac_of(const std::vector<double>& v) {
  SacWrite h;
  h.delta = 0.005;
  h.start_us = 1588748889500000;
  h.station = "TST";
  h.network = "XX";
  h.channel = "HNE";
  h.unit = "cm/s2";
  return sac_file(h, v);
}

// One miniSEED channel XX.TST.00 at 200 Hz. Calls joined end to end make a file of several
// channels, or, with another `start`, a gap within one channel.
std::string mseed_of(const std::vector<double>& v, const std::string& channel,
                     std::int64_t start = 1588748889500000) {
  return mseed_file({"XX", "TST", "00", channel, start, 200.0}, v);
}

// Builds the table. Most refusals start from the good file of their format and alter one line or a
// few bytes, so the expected line numbers and byte offsets follow from the fixture's layout and
// the sample count. Changing either shifts them.
std::vector<Case> cases() {
  std::vector<Case> t;
  // K-NET: 20 counts at 10 Hz, 2 s.
  std::vector<long> counts;
  for (long k = 0; k < 20; ++k) counts.push_back(13000 + 7 * (k % 5) - 3 * (k % 3));
  const std::string k = knet(counts, 10);
  t.push_back({"knet_normal", "knet", k, "", knet_gal(counts), "", ""});
  t.push_back({"knet_crlf", "knet", crlf(k), "", knet_gal(counts), "", ""});
  t.push_back(refused("knet_missing_header_line", "knet", without_line(k, 11),
                      "11:", "\"Sampling Freq(Hz)\""));
  t.push_back(refused("knet_not_a_number", "knet", with_line(k, 19, "    13000    1300x"),
                      "19:", "integer count, found \"1300x\""));
  t.push_back(refused("knet_truncated_block", "knet", without_line(k, 19),
                      "19:", "expected 20 samples (duration x sampling frequency), found 12"));
  t.push_back(refused("knet_short_line", "knet", with_line(k, 18, "    13000"),
                      "18:", "expected 8 values on this line"));
  t.push_back(
      refused("knet_wrong_count", "knet", knet(counts, 10, 3), "20:", "expected 30 samples"));

  // COSMOS: 12 values at 10 ms; the data header's count tells how many to read.
  const std::vector<double> cv = ramp(12, 3.0);
  const std::string c = cosmos(cv);
  t.push_back({"cosmos_normal", "cosmos", c, "", cv, "", ""});
  t.push_back({"cosmos_crlf", "cosmos", crlf(c), "", cv, "", ""});
  t.push_back(refused("cosmos_missing_header_line", "cosmos", without_line(c, 14),
                      "14:", "Integer-header values follow"));
  t.push_back(refused("cosmos_not_a_number", "cosmos", with_line(c, 49, "   1.00000   abc"),
                      "49:", "columns 11-20, found \"abc\""));
  t.push_back(refused("cosmos_truncated_block", "cosmos", without_line(c, 50),
                      "50:", "data value 9 of 12 in columns 1-10, found \"End-of-dat\""));
  auto count_line = [](int n) {
    return "      " + std::to_string(n) +
           " acceleration pts, approx 0 secs, units=cm/sec2(04),Format=(8F10.5)";
  };
  t.push_back(refused("cosmos_count_too_small", "cosmos", with_line(c, 48, count_line(11)),
                      "50:", "holds more values"));
  t.push_back(refused("cosmos_count_too_large", "cosmos", with_line(c, 48, count_line(13)),
                      "50:", "data value 13 of 13 in columns 41-50"));
  // A V2 file with acceleration and velocity blocks: the acceleration is taken.
  t.push_back({"cosmos_v2_blocks", "cosmos", c + cosmos(ramp(12, 9.0), 10.0, "velocity", 5), "", cv,
               "", ""});
  // Two acceleration blocks, unlike the velocity block above, leave a real choice: without a
  // channel the file is refused, and "2" selects the second block.
  const std::string two = c + cosmos(ramp(12, 5.0));
  t.push_back(refused("cosmos_several_channels", "cosmos", two, "",
                      "acceleration channels (1-2); pick one"));
  t.push_back({"cosmos_channel_picked", "cosmos", two, "2", ramp(12, 5.0), "", ""});

  // AT2: 7 values, 5 a line.
  const std::vector<double> gv = {1e-3, -2e-3, 3.5e-3, 0.0, 1.25e-2, -4e-4, 7e-5};
  const std::string a = at2(gv);
  t.push_back({"at2_normal", "at2", a, "", gv, "", ""});
  t.push_back({"at2_crlf", "at2", crlf(a), "", gv, "", ""});
  t.push_back(
      {"at2_other_order", "at2", with_line(a, 4, "DT= 0.0050 SEC NPTS= 7"), "", gv, "", ""});
  t.push_back(refused("at2_missing_header_line", "at2", without_line(a, 3), "3:", "UNITS OF G"));
  t.push_back(refused("at2_not_a_number", "at2", with_line(a, 6, "  1.0E-03  x.5E-03"),
                      "6:", "found \"x.5E-03\""));
  t.push_back(refused("at2_truncated_block", "at2", without_line(a, 6),
                      "5:", "expected 7 values (NPTS), found 5"));
  t.push_back(refused("at2_wrong_count", "at2", with_line(a, 4, "NPTS=      6, DT=   0.0050 SEC"),
                      "6:", "found more"));

  // ESM: 64 header lines, one value a line.
  const std::vector<double> ev = ramp(9, 2.0);
  const std::string e = esm(ev);
  t.push_back({"esm_normal", "esm", e, "", ev, "", ""});
  t.push_back({"esm_crlf", "esm", crlf(e), "", ev, "", ""});
  t.push_back(refused("esm_missing_header_line", "esm", without_line(e, 10),
                      "64:", "expected a header line"));
  t.push_back(refused("esm_not_a_number", "esm", with_line(e, 67, "1.0E+0O"),
                      "67:", "expected one number"));
  t.push_back(refused("esm_truncated_block", "esm", without_line(without_line(e, 73), 72),
                      "71:", "expected 9 values (NDATA), found 7"));
  t.push_back(refused("esm_wrong_count", "esm", with_line(e, 11, "NDATA: 10"),
                      "73:", "expected 10 values"));

  // SAC: float32 samples.
  const std::vector<double> sv = ramp(10, 4.0);
  // 632 header bytes and ten 4-byte samples make 672 bytes. Cutting 6 leaves 666, and four added
  // bytes begin at 672, which are the offsets the messages must name.
  const std::string s = sac_of(sv);
  t.push_back({"sac_normal", "sac", s, "", sv, "", ""});
  t.push_back({"sac_other_byte_order", "sac", byte_swapped_sac(s), "", sv, "", ""});
  t.push_back(
      refused("sac_missing_header", "sac", s.substr(0, 600), "byte 600:", "632-byte SAC header"));
  {
    std::string bad = s;
    // A 7 in the first byte of this integer keeps it from being 6 in either byte order, so the
    // reader cannot accept the header by swapping.
    bad[304] = 7;  // NVHDR
    t.push_back(refused("sac_not_a_header", "sac", bad, "byte 304:", "NVHDR 6"));
  }
  t.push_back(
      refused("sac_truncated_block", "sac", s.substr(0, s.size() - 6), "byte 666:", "(truncated)"));
  t.push_back(
      refused("sac_wrong_count", "sac", s + std::string(4, '\0'), "byte 672:", "and more bytes"));

  // miniSEED: FLOAT64 samples over several 4096-byte records.
  const std::vector<double> mv = ramp(1500, 0.001);
  // A record holds at most 505 FLOAT64 samples, so 1500 fill three records as 505 + 505 + 490, and
  // the file is 12288 bytes long. Record 2 starts at byte 4096.
  const std::string m = mseed_of(mv, "HNE");
  t.push_back({"mseed_normal", "mseed", m, "", mv, "", ""});
  t.push_back(refused("mseed_truncated_block", "mseed", m.substr(0, 4096 + 100),
                      "byte 4096:", "(truncated)"));
  {
    std::string bad = m;
    bad.replace(4096 + 6, 2, "xx");  // quality indicator and reserved byte of record 2
    t.push_back(refused("mseed_damaged_record", "mseed", bad, "byte 4096:", "miniSEED record"));
  }
  {
    std::string bad = m;
    // The count is big-endian: 0xfceb is 64747. A reader trusting it would run far beyond the
    // 4096-byte record.
    bad[30] = '\xfc';  // the fixed header's sample count: 64747 FLOAT64 in 4096 bytes
    bad[31] = '\xeb';
    t.push_back(refused("mseed_claims_too_many_samples", "mseed", bad, "byte 0:",
                        "expected at most 505 samples in the record, header says 64747"));
  }
  // The first 1500 samples at 200 Hz last 7.5 s, but the next record of the same channel starts 60
  // s after the first. The message must name that record's offset, 12288.
  const std::string gap = m + mseed_of(ramp(10), "HNE", 1588748889500000 + 60000000);
  t.push_back(refused("mseed_gap", "mseed", gap, "byte 12288:", "a gap or overlap"));
  const std::string several = m + mseed_of(ramp(40), "HNN") + mseed_of(ramp(40), "HNZ");
  t.push_back(refused("mseed_several_channels", "mseed", several, "",
                      "several channels (XX.TST.00.HNE, XX.TST.00.HNN, XX.TST.00.HNZ); pick one"));
  t.push_back({"mseed_channel_picked", "mseed", several, "HNN", ramp(40), "", ""});
  // Written out because the request for HN1 is what causes the refusal.
  t.push_back({"mseed_no_such_channel", "mseed", several, "HN1", {}, "", "no channel \"HN1\""});

  // Columns (dt 0.02 given to the reader).
  t.push_back({"columns_one",
               "columns",
               "# a comment\naccel\n1.5\n-2\n3e-1\n",
               "",
               {1.5, -2, 0.3},
               "",
               ""});
  // With two columns the samples come from the second; the first holds times at the 0.02 s step
  // that read() passes.
  t.push_back({"columns_two_crlf",
               "columns",
               crlf("t,a\n0,1.5\n0.02,-2\n0.04,0.3\n"),
               "",
               {1.5, -2, 0.3},
               "",
               ""});
  // Text is refused here because numbers have already begun; the title "accel" in columns_one
  // comes before the first value.
  t.push_back(refused("columns_not_a_number", "columns", "1.5\n2.5\nx\n", "3:", "one number"));
  t.push_back(refused("columns_ragged", "columns", "0 1\n0.02 2\n0.04\n", "3:", "2 column(s)"));
  return t;
}

// Carries one Case to each run of ReadOrRefuse.
class Readers : public ::testing::TestWithParam<Case> {};

TEST_P(Readers, ReadOrRefuse) {
  const Case& c = GetParam();
  if (c.fragment.empty()) {
    const RawRecord r = read(c);
    // Stops the test on a length mismatch, so the loop below cannot index past the shorter vector.
    ASSERT_EQ(r.samples.size(), c.samples.size());
    for (std::size_t k = 0; k < c.samples.size(); ++k) {
      // SAC stores float32, so the expected value is narrowed the same way before an exact
      // comparison. K-NET gets a tolerance because removing the mean may round differently; the
      // other formats must match exactly.
      if (c.format == "sac")
        EXPECT_EQ(r.samples[k], static_cast<double>(static_cast<float>(c.samples[k])));
      else if (c.format == "knet")
        EXPECT_NEAR(r.samples[k], c.samples[k], 1e-12);
      else
        EXPECT_EQ(r.samples[k], c.samples[k]) << "sample " << k;
    }
    return;
  }
  try {
    read(c);
    // Reached only if the reader threw nothing. An exception other than FormatError is not caught
    // below and also fails the test.
    FAIL() << "accepted";
  } catch (const FormatError& e) {
    const std::string what = e.what();
    // The position must follow the file name directly, as in "in.knet:19:", while the fragment may
    // stand anywhere. The whole message must fit on one line.
    EXPECT_TRUE(what.starts_with("in." + c.format + ":" + c.where)) << what;
    EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
  }
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores, so
// case names must keep to that. The prefix gives the suite the name Table/Readers, apart from the
// plain Readers tests below.
INSTANTIATE_TEST_SUITE_P(Table, Readers, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// The header fields each reader takes from its file.
TEST(Readers, HeaderFields) {
  std::vector<long> counts(20, 100);
  const RawRecord k = read_knet("k", knet(counts, 10, 2, "4"));
  EXPECT_EQ(k.channel, "NS2");  // KiK-net surface N-S
  EXPECT_EQ(k.network, "KiK-net");
  EXPECT_EQ(k.station, "TST001");
  EXPECT_DOUBLE_EQ(*k.latitude, 41.5267);
  EXPECT_DOUBLE_EQ(*k.longitude, 140.9244);
  EXPECT_DOUBLE_EQ(*k.elevation, 39.0);
  EXPECT_DOUBLE_EQ(k.dt, 0.1);
  // 19:51:43 JST less 9 h and the recorder's 15 s.
  EXPECT_EQ(*k.start_us, 1516791088LL * 1000000);

  const RawRecord c = read_cosmos("c", cosmos(ramp(4)), "");
  EXPECT_EQ(c.unit, "cm/s2");
  EXPECT_DOUBLE_EQ(c.dt, 0.01);
  EXPECT_DOUBLE_EQ(*c.latitude, 34.5);
  EXPECT_DOUBLE_EQ(*c.longitude, -118.25);
  EXPECT_EQ(*c.start_us, 1588748889500000);  // 2020-05-06 07:08:09.5 (day 127)

  // The unit is given as "m/s^2" and must come back in the spelling "m/s2".
  const RawRecord e = read_esm("e", esm(ramp(3), 0.005, "m/s^2"));
  EXPECT_EQ(e.unit, "m/s2");
  EXPECT_EQ(e.network + "." + e.station + "." + e.location + "." + e.channel, "IT.TST.00.HNE");
  EXPECT_EQ(*e.start_us, 1564330159870000);  // 2019-07-28 16:09:19.870

  const RawRecord s = read_sac("s", byte_swapped_sac(sac_of(ramp(3))));
  EXPECT_EQ(s.station, "TST");
  EXPECT_EQ(s.channel, "HNE");
  EXPECT_EQ(s.unit, "cm/s2");
  EXPECT_EQ(*s.start_us, 1588748889500000);
  // The step was stored as a float32, so it is compared at that precision and not as a double.
  EXPECT_FLOAT_EQ(static_cast<float>(s.dt), 0.005f);

  const RawRecord m = read_mseed("m", mseed_of(ramp(3), "HNE"), "");
  EXPECT_EQ(m.unit, "");  // float samples carry no unit
  EXPECT_EQ(*m.start_us, 1588748889500000);
  EXPECT_DOUBLE_EQ(m.dt, 0.005);
  // Integer samples, chosen by the last field, are reported as "counts", unlike the float samples
  // above.
  const RawRecord mi =
      read_mseed("m", mseed_file({"XX", "TST", "", "HNZ", 0, 100.0, true}, {1, -2, 3}), "");
  EXPECT_EQ(mi.unit, "counts");
  EXPECT_EQ(mi.samples, (std::vector<double>{1, -2, 3}));
}

// Detection from the content, whatever the file is called.
TEST(Readers, DetectFormat) {
  std::vector<long> counts(20, 100);
  EXPECT_EQ(detect_format(knet(counts, 10)), "knet");
  EXPECT_EQ(detect_format(cosmos(ramp(4))), "cosmos");
  EXPECT_EQ(detect_format(crlf(at2(ramp(4)))), "at2");
  EXPECT_EQ(detect_format(esm(ramp(4))), "esm");
  EXPECT_EQ(detect_format(sac_of(ramp(4))), "sac");
  EXPECT_EQ(detect_format(byte_swapped_sac(sac_of(ramp(4)))), "sac");
  EXPECT_EQ(detect_format(mseed_of(ramp(4), "HNE")), "mseed");
  EXPECT_EQ(detect_format("0.0 1.0\n0.01 2.0\n"), "columns");
  // Text without numbers belongs to no format, and the answer is an empty string rather than an
  // exception.
  EXPECT_EQ(detect_format("hello\nworld\n"), "");
  EXPECT_EQ(detect_format(""), "");
}

}  // namespace
}  // namespace velmo
