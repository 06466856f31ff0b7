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

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> f(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        f.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        f.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      f.emplace_back();
    } else {
      f.back() += c;
    }
  }
  return f;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(ReportDocument, SummaryCsvHasOneRowPerRecordInTheHeaderOrder) {
  SiteSummary a;
  a.number = 1;
  a.title = "SITE \"A\", north";
  a.pga = {123.456, 12.34};
  a.pgv = {9.5, 12.5};
  a.pgd = {1.25, 13.0};
  a.arias = 0.5;
  a.d5_95 = {10.0, 25.5};
  for (std::size_t i = 0; i < a.psa.size(); ++i) a.psa[i] = 100.0 + static_cast<double>(i);
  SiteSummary b;
  b.number = 3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  b.d5_95 = {nan, nan};  // an all-zero record
  const std::vector<std::string> l = lines_of(summary_csv({a, b}, 0.02));
  ASSERT_EQ(l.size(), 3u);
  const std::vector<std::string> head = csv_fields(l[0]);
  ASSERT_EQ(head.size(), 11u + kSummaryPeriods.size());
  EXPECT_EQ(head[0], "record");
  EXPECT_EQ(head[2], "pga_cm_s2");
  EXPECT_EQ(head[8], "arias_m_s");
  EXPECT_EQ(head[9], "d5_95_s");
  EXPECT_EQ(head[11], "psa_0.02s_cm_s2");
  EXPECT_EQ(head.back(), "psa_10s_cm_s2");
  const std::vector<std::string> r1 = csv_fields(l[1]);
  ASSERT_EQ(r1.size(), head.size());
  EXPECT_EQ(r1[1], "SITE \"A\", north");
  EXPECT_EQ(std::stod(r1[2]), 123.456);
  EXPECT_EQ(std::stod(r1[3]), 12.34);
  EXPECT_EQ(std::stod(r1[9]), 15.5);
  EXPECT_EQ(r1[10], "2");
  EXPECT_EQ(std::stod(r1.back()), 113.0);
  const std::vector<std::string> r2 = csv_fields(l[2]);
  ASSERT_EQ(r2.size(), head.size());
  EXPECT_EQ(r2[0], "3");
  EXPECT_EQ(r2[9], "");  // no duration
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
  ReportBuilder b("dir/out & <more>.txt", 0.05, 3);
  b.add(analyse_record(sine_record(1, "SITE <A> & \"B\" \xe9t\xe9", 100.0, 1.0), 0.05));
  WaveRecord zero;
  zero.number = 3;
  zero.dt = 0.01;
  zero.wave.assign(1000, 0.0);
  b.add(analyse_record(zero, 0.05));
  const std::vector<ReportFile> files = b.files();
  ASSERT_EQ(files.size(), 2u * 5u + 3u);
  EXPECT_EQ(files.back().name, "index.html");
  TempDir dir;
  for (const ReportFile& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir / ("f" + std::to_string(&f - files.data()));
    testing_fixture::write_file(path, f.content);
    if (f.name == "summary.csv") continue;
    std::string diag;
    EXPECT_TRUE(testing_fixture::well_formed(checker, path, diag)) << diag;
  }
  const std::string& html = files.back().content;
  std::size_t svgs = 0;
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1))
    ++svgs;
  EXPECT_EQ(svgs, 11u);
  for (const char* external : {"<script", "<link", "<img", "src=", "url(http", "href=\"http"})
    EXPECT_EQ(html.find(external), std::string::npos) << external;
  EXPECT_NE(html.find("SITE &lt;A&gt; &amp; &quot;B&quot; ?t?"), std::string::npos);
  EXPECT_NE(html.find("all samples are zero"), std::string::npos);
}

// The peak values a page shows are those of the summary.
TEST(ReportDocument, FiguresAndTablesShowThePeaks) {
  const SiteAnalysis site = analyse_record(sine_record(2, "S", 100.0, 1.0), 0.05);
  EXPECT_NEAR(site.summary.pga.value, 100.0, 1e-9);
  const TimeWindow w = motion_window(site);
  EXPECT_TRUE(w.whole);  // a stationary sine fills its record
  const std::string acc = render_svg(acceleration_plot(site, w), false);
  EXPECT_NE(acc.find("PGA 100.0 cm/s² at 0.25 s"), std::string::npos);
  EXPECT_NE(acc.find("acceleration (cm/s²)"), std::string::npos);
  EXPECT_NE(acc.find(">time (s)<"), std::string::npos);
  const std::string psa = render_svg(spectrum_plot(site, 0.05), false);
  EXPECT_NE(psa.find("period (s)"), std::string::npos);
  EXPECT_NE(psa.find(">0.02<"), std::string::npos);
  const std::string fas = render_svg(fourier_plot(site), false);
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
  for (std::size_t k = 2000; k < 3000; ++k)
    r.wave[k] = 50.0 * std::sin(2.0 * std::numbers::pi * 2.0 * static_cast<double>(k) * 0.01) *
                std::sin(std::numbers::pi * static_cast<double>(k - 2000) / 1000.0);
  const SiteAnalysis site = analyse_record(r, 0.05);
  const TimeWindow w = motion_window(site);
  EXPECT_FALSE(w.whole);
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
