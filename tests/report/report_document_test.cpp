/*
 * Checks what a report is made of without running the program: the summary CSV, the rendered
 * figures, the HTML page and the choice of the plotted time window. Synthetic records go through
 * analyse_record and, for two components, analyse_pair; the results are handed to ReportBuilder or
 * straight to the plot functions. Because the inputs are sines, bursts and zeros, the expected
 * peaks and times follow from arithmetic. The XML check depends on an external tool and is skipped
 * when there is none.
 */
#include "report/report_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/report/report_fixture.h"

namespace velmo {
namespace {

using testing_fixture::TempDir;

using testing_fixture::csv_fields;

// The final line end yields no extra entry, so a CSV of a header and two rows gives 3 lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The value of column `name` in `row` under `head`.
std::string column(const std::vector<std::string>& head, const std::vector<std::string>& row,
                   const std::string& name) {
  // Stops at the shorter of the two, so a short row ends in the failure below instead of a read
  // past its end.
  for (std::size_t i = 0; i < head.size() && i < row.size(); ++i)
    if (head[i] == name) return row[i];
  ADD_FAILURE() << "no column " << name;
  return "";
}

TEST(ReportDocument, SummaryCsvHasOneRowPerRecordInTheHeaderOrder) {
  const std::vector<double> periods = {0.02, 0.05, 10.0};
  SiteSummary a;
  a.number = 1;
  a.title = "SITE \"A\", north";
  a.dt = 0.01;
  // At 0.01 s a period of 0.02 s spans 2 samples and 0.05 s spans 5. The record lasts 2000 * 0.01
  // = 20 s, a third of which is 6.7 s, so 0.02 and 10 are unresolved here.
  a.samples = 2000;  // 20 s: 10 s is longer than a third of the record
  a.pga = {123.456, 12.34};
  a.pgv = {9.5, 12.5};
  a.pgd = {1.25, 13.0};
  a.arias = 0.5;
  a.d5_95 = {10.0, 25.5};
  a.psa = {100.0, 101.0, 113.0};
  SiteSummary b;
  b.number = 3;
  b.dt = 0.01;
  // This record lasts 327.68 s, a third of which is about 109 s, so 10 s is resolved and only 0.02
  // s stays unresolved.
  b.samples = 32768;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN times must come out as an empty d5_95_s field, not as the text "nan".
  b.d5_95 = {nan, nan};  // an all-zero record
  b.psa = {0.0, 0.0, 0.0};
  SiteInfo place;
  place.name = "ABC";
  place.longitude = 140.5;
  place.latitude = 35.25;
  place.distance_km = 12.5;
  const std::vector<std::string> l = lines_of(
      summary_csv({record_row(a, 1, place, ""), record_row(b, 2, SiteInfo{}, "")}, periods, 0.02));
  ASSERT_EQ(l.size(), 3u);
  const std::vector<std::string> head = csv_fields(l[0]);
  EXPECT_EQ(l[0],
            "record,site,site_name,longitude,latitude,distance_km,component,measure,title,"
            "pga_cm_s2,pga_time_s,pgv_cm_s,pgv_time_s,pgd_cm,pgd_time_s,arias_m_s,d5_95_s,"
            "damping_pct,psa_0.02s_cm_s2,psa_0.05s_cm_s2,psa_10s_cm_s2,unresolved_periods_s");
  const std::vector<std::string> r1 = csv_fields(l[1]);
  ASSERT_EQ(r1.size(), head.size());
  EXPECT_EQ(column(head, r1, "title"), "SITE \"A\", north");
  EXPECT_EQ(column(head, r1, "site_name"), "ABC");
  EXPECT_EQ(column(head, r1, "longitude"), "140.5");
  EXPECT_EQ(column(head, r1, "distance_km"), "12.5");
  EXPECT_EQ(column(head, r1, "measure"), "record");
  EXPECT_EQ(std::stod(column(head, r1, "pga_cm_s2")), 123.456);
  EXPECT_EQ(std::stod(column(head, r1, "pga_time_s")), 12.34);
  // The duration is the difference of the two times, 25.5 - 10 = 15.5 s.
  EXPECT_EQ(std::stod(column(head, r1, "d5_95_s")), 15.5);
  EXPECT_EQ(column(head, r1, "damping_pct"), "2");
  EXPECT_EQ(std::stod(column(head, r1, "psa_10s_cm_s2")), 113.0);
  EXPECT_EQ(column(head, r1, "unresolved_periods_s"), "0.02 10");  // 2 samples; 10 > 20 s / 3
  const std::vector<std::string> r2 = csv_fields(l[2]);
  ASSERT_EQ(r2.size(), head.size());
  EXPECT_EQ(r2[0], "3");
  // The site column comes from record_row's second argument, not from the record number, which is
  // 3 here.
  EXPECT_EQ(column(head, r2, "site"), "2");
  EXPECT_EQ(column(head, r2, "d5_95_s"), "");    // no duration
  EXPECT_EQ(column(head, r2, "longitude"), "");  // unknown
  EXPECT_EQ(column(head, r2, "unresolved_periods_s"), "0.02");
}

AnalysisSetup setup_for(double damping = 0.05) {
  return analysis_setup(parse_periods("models"), damping, 20.0, 50.0);
}

WaveRecord sine_record(int number, const std::string& title, double amplitude, double period) {
  WaveRecord r;
  r.number = number;
  r.title = title;
  r.dt = 0.01;
  r.wave = testing_fixture::sine_wave(amplitude, period, 0.01, 6000);
  return r;
}

// Every file of a report parses as XML (index.html included) and the page
// embeds every figure and refers to nothing outside the report.
TEST(ReportDocument, FilesAreWellFormedAndSelfContained) {
  const std::string checker = testing_fixture::xml_checker();
  if (checker.empty()) GTEST_SKIP() << "neither xmllint nor python3 is installed";
  const AnalysisSetup setup = setup_for();
  // Both file names hold characters that XML reserves, as do the title and the site name below, so
  // a missing escape breaks the well-formedness check or the text searches.
  ReportBuilder b("dir/out & <more>.txt", setup, 3, "obs & <x>.dat");
  const SiteAnalysis one[] = {
      analyse_record(sine_record(1, "SITE <A> & \"B\" \xe9t\xe9", 100.0, 1.0), setup)};
  // An all-zero record has no peaks or duration to show, yet it must still yield its figures, and
  // it also serves as one half of the pair.
  WaveRecord zero;
  zero.number = 2;
  zero.dt = 0.01;
  zero.wave.assign(1000, 0.0);
  const SiteAnalysis two[] = {analyse_record(zero, setup),
                              analyse_record(sine_record(3, "B", 50.0, 0.5), setup)};
  const PairAnalysis pair = analyse_pair(two[0], two[1], setup);
  ObservedFit fit;
  fit.records = "1";
  // The builder decides which periods residuals are given for, so both psa vectors are sized from
  // its list, one entry a period.
  fit.observed.psa.assign(b.residual_periods().size(), 1.0);
  fit.residuals.psa.assign(b.residual_periods().size(), 0.5);
  SiteInfo place;
  place.name = "<P&Q>";
  place.distance_km = 3.0;
  b.add_site(1, place, one, nullptr, &fit);
  SiteInfo paired;
  paired.components = 2;
  b.add_site(2, paired, two, &pair, &fit);
  const std::vector<ReportFile> files = b.files();
  // 5 figures a record, 2 for the pair, 3 for all sites, 3 CSV files, the page.
  ASSERT_EQ(files.size(), 3u * 5u + 2u + 3u + 4u);
  EXPECT_EQ(files.back().name, "index.html");
  TempDir dir;
  for (const ReportFile& f : files) {
    SCOPED_TRACE(f.name);
    // Files are stored under their position in the list, since write_file creates no directories
    // and the report's own names may contain one.
    const std::string path = dir / ("f" + std::to_string(&f - files.data()));
    testing_fixture::write_file(path, f.content);
    if (f.name.ends_with(".csv")) continue;
    std::string diag;
    EXPECT_TRUE(testing_fixture::well_formed(checker, path, diag)) << diag;
  }
  // This relies on the page being the last file, as checked above.
  const std::string& html = files.back().content;
  std::size_t svgs = 0;
  // Each search starts one character after the previous hit, so every opening tag is counted once:
  // 15 for the records, 2 for the pair and 3 for all sites.
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1))
    ++svgs;
  EXPECT_EQ(svgs, 3u * 5u + 2u + 3u);
  for (const char* external : {"<script", "<link", "<img", "src=", "url(http", "href=\"http"})
    EXPECT_EQ(html.find(external), std::string::npos) << external;
  // The title's two \xe9 bytes are not valid UTF-8 where they stand; the page shows a question
  // mark for each.
  EXPECT_NE(html.find("SITE &lt;A&gt; &amp; &quot;B&quot; ?t?"), std::string::npos);
  EXPECT_NE(html.find("all samples are zero"), std::string::npos);
}

// The peak values a page shows are those of the summary.
TEST(ReportDocument, FiguresAndTablesShowThePeaks) {
  const AnalysisSetup setup = setup_for();
  const SiteAnalysis site = analyse_record(sine_record(2, "S", 100.0, 1.0), setup);
  // With 100 samples a cycle, sample 25 falls on the first crest at 0.25 s, so the sampled peak
  // equals the amplitude. Later crests are as high, but the figure must name the first.
  EXPECT_NEAR(site.summary.pga.value, 100.0, 1e-9);
  const TimeWindow w = motion_window(site);
  EXPECT_TRUE(w.whole);  // a stationary sine fills its record
  const std::string acc = render_svg(acceleration_plot(site, w), false);
  EXPECT_NE(acc.find("PGA 100.0 cm/s² at 0.25 s"), std::string::npos);
  EXPECT_NE(acc.find("acceleration (cm/s²)"), std::string::npos);
  EXPECT_NE(acc.find(">time (s)<"), std::string::npos);
  const std::string psa =
      render_svg(spectrum_plot(site, setup.table, 0.05, nullptr, setup.table), false);
  EXPECT_NE(psa.find("period (s)"), std::string::npos);
  EXPECT_NE(psa.find(">0.02<"), std::string::npos);
  const std::string fas = render_svg(fourier_plot(site, 20.0), false);
  EXPECT_NE(fas.find("Konno–Ohmachi, b = 20"), std::string::npos);
  EXPECT_NE(fas.find("frequency (Hz)"), std::string::npos);
  EXPECT_NE(fas.find("Fourier amplitude (cm/s)"), std::string::npos);
}

// A burst in a long quiet record: the waveform plots show the burst, not the
// whole record, and keep all three peaks inside.
TEST(ReportDocument, WaveformWindowFollowsTheMotion) {
  WaveRecord r;
  r.number = 1;
  r.dt = 0.01;
  r.wave.assign(32768, 0.0);
  // Samples 2000 to 2999 cover 20 to 30 s: a 2 Hz sine under a half-sine envelope that is largest
  // at 25 s. All other samples stay zero.
  for (std::size_t k = 2000; k < 3000; ++k)
    r.wave[k] = 50.0 * std::sin(2.0 * std::numbers::pi * 2.0 * static_cast<double>(k) * 0.01) *
                std::sin(std::numbers::pi * static_cast<double>(k - 2000) / 1000.0);
  const SiteAnalysis site = analyse_record(r, setup_for());
  const TimeWindow w = motion_window(site);
  EXPECT_FALSE(w.whole);
  // The envelope is weak near its ends, so the window may cut up to a second there. Its length
  // must stay under 0.3 * 327.67, about 98 s, to count as following the burst.
  EXPECT_LT(w.t0, 21.0);
  EXPECT_GT(w.t1, 29.0);
  EXPECT_LT(w.t1 - w.t0, 0.3 * 327.67);
  for (double t : {site.summary.pga.time, site.summary.pgv.time, site.summary.pgd.time}) {
    EXPECT_GE(t, w.t0);
    EXPECT_LE(t, w.t1);
  }
}

}  // namespace
}  // namespace velmo
