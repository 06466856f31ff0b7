#include "report/svg_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/report/report_fixture.h"

namespace velmo {
namespace {

using testing_fixture::TempDir;

std::vector<std::string> labels(const std::vector<Tick>& ticks) {
  std::vector<std::string> out;
  for (const Tick& t : ticks)
    if (!t.label.empty()) out.push_back(t.label);
  return out;
}

TEST(SvgPlot, TickLabels) {
  using V = std::vector<std::string>;
  EXPECT_EQ(labels(linear_ticks(-150.0, 150.0)),
            (V{"-150", "-100", "-50", "0", "50", "100", "150"}));
  EXPECT_EQ(labels(linear_ticks(0.0, 0.7)),
            (V{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}));
  EXPECT_EQ(labels(linear_ticks(22.77, 76.6)), (V{"30", "40", "50", "60", "70"}));
  // Up to three decades: 1, 2 and 5 of each decade; more: the decades only.
  EXPECT_EQ(labels(log_ticks(0.02, 10.0)),
            (V{"0.02", "0.05", "0.1", "0.2", "0.5", "1", "2", "5", "10"}));
  EXPECT_EQ(labels(log_ticks(0.01, 50.0)), (V{"0.01", "0.1", "1", "10"}));
  const std::vector<Tick> t = log_ticks(0.01, 50.0);
  EXPECT_EQ(t.back().value, 50.0);    // minor ticks run to the end of the axis
  EXPECT_EQ(t.size(), 4u * 9u - 4u);  // 0.01..0.09, ..., 10..50
}

// Every point the SVG draws, as (x, y) pixel pairs, one vector per polyline.
std::vector<std::vector<std::pair<double, double>>> polylines(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> out;
  for (std::size_t at = svg.find("<polyline"); at != std::string::npos;
       at = svg.find("<polyline", at + 1)) {
    const std::size_t from = svg.find("points=\"", at) + 8;
    const std::size_t to = svg.find('"', from);
    std::istringstream pts(svg.substr(from, to - from));
    out.emplace_back();
    double x, y;
    char comma;
    while (pts >> x >> comma >> y) out.back().emplace_back(x, y);
  }
  return out;
}

// A long record is thinned to the extremes of each pixel column: a single-sample
// spike still reaches the top of the plot area (y = 30 px at y_max).
TEST(SvgPlot, ThinningKeepsEverySpike) {
  Plot p;
  p.id = "t";
  p.y_min = -10.0;
  p.y_max = 10.0;
  PlotSeries s;
  for (int k = 0; k < 32768; ++k) {
    s.x.push_back(k * 0.01);
    s.y.push_back(k == 20001 ? 10.0 : std::sin(k * 0.05));
  }
  p.series.push_back(s);
  const auto lines = polylines(render_svg(p, true));
  ASSERT_EQ(lines.size(), 1u);
  const int plot_width = p.width - 74 - 18;
  EXPECT_LE(lines[0].size(), static_cast<std::size_t>(2 * plot_width + 2));
  double top = 1e9;
  for (const auto& pt : lines[0]) top = std::min(top, pt.second);
  EXPECT_EQ(top, 30.0);
}

TEST(SvgPlot, LogAxisBreaksTheLineAtValuesItCannotShow) {
  Plot p;
  p.id = "t";
  p.x_scale = AxisScale::Log;
  p.y_scale = AxisScale::Log;
  PlotSeries s;
  s.x = {0.1, 1.0, 2.0, 5.0, 10.0, 20.0};
  s.y = {1.0, 10.0, 0.0, 100.0, 1000.0, -1.0};
  p.series.push_back(s);
  const auto lines = polylines(render_svg(p, true));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 2u);
  EXPECT_EQ(lines[1].size(), 2u);
}

// Titles from files may hold markup characters, control characters and bytes
// that are not UTF-8: the picture stays well-formed XML.
TEST(SvgPlot, WellFormedWhateverTheText) {
  const std::string checker = testing_fixture::xml_checker();
  if (checker.empty()) GTEST_SKIP() << "neither xmllint nor python3 is installed";
  TempDir dir;
  std::string diag;
  testing_fixture::write_file(dir / "broken.svg", "<svg><g></svg>");
  ASSERT_FALSE(testing_fixture::well_formed(checker, dir / "broken.svg", diag))
      << "the checker accepts broken XML";

  Plot p;
  p.id = "a&b\"";
  p.title = "Site <1> & \"two\" 'three' \x01\xff\xfe\xc3 ζ cm/s² –";
  p.x_label = "time (s)";
  p.y_label = "acceleration (cm/s²)";
  p.marks.push_back({1.0, 2.0, "PGA <&>"});
  p.bands.push_back({0.5, 1.5, "5–95 % & more"});
  PlotSeries s;
  s.x = {0.0, 1.0, 2.0};
  s.y = {0.0, 2.0, -1.0};
  s.label = "record \"1\" <x>";
  s.dash = "7 3";
  p.series.push_back(s);
  for (bool standalone : {true, false}) {
    const std::string svg = render_svg(p, standalone);
    testing_fixture::write_file(dir / "plot.svg", svg);
    EXPECT_TRUE(testing_fixture::well_formed(checker, dir / "plot.svg", diag)) << diag << svg;
    EXPECT_NE(svg.find("Site &lt;1&gt; &amp; &quot;two&quot; &#39;three&#39; ?"),
              std::string::npos);
    EXPECT_NE(svg.find("ζ cm/s² –"), std::string::npos);
    EXPECT_EQ(svg.find("\xff"), std::string::npos);
  }
  // An empty plot still has its axes and its note.
  Plot empty;
  empty.id = "e";
  empty.x_scale = AxisScale::Log;
  empty.y_scale = AxisScale::Log;
  empty.empty_note = "all samples are zero";
  const std::string svg = render_svg(empty, true);
  testing_fixture::write_file(dir / "empty.svg", svg);
  EXPECT_TRUE(testing_fixture::well_formed(checker, dir / "empty.svg", diag)) << diag;
  EXPECT_NE(svg.find("all samples are zero"), std::string::npos);
}

// Marks close together: every dot is drawn, and a label is drawn only where it covers
// no other (each label's extent taken as 6.4 px a character, 12 px high).
TEST(SvgPlot, MarkLabelsDoNotCoverEachOther) {
  Plot p;
  p.id = "marks";
  PlotSeries line;
  line.x = line.y = {1, 10};
  p.series.push_back(line);
  for (int k = 0; k < 6; ++k) p.marks.push_back({5.0 + 0.05 * k, 5.0, "SITE0" + std::to_string(k)});
  const std::string svg = render_svg(p, false);
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  const std::string tag = "<text x=\"";
  for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) {
    const std::size_t end = svg.find("</text>", at);
    const std::size_t name = svg.find(">SITE0", at);
    if (name == std::string::npos || name > end) continue;
    const double x = std::stod(svg.substr(at + tag.size()));
    const double y = std::stod(svg.substr(svg.find("y=\"", at) + 3));
    boxes.push_back({x, y - 10, x + 6.4 * 6, y + 2});
  }
  EXPECT_GE(boxes.size(), 2u);
  EXPECT_LT(boxes.size(), 6u);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i].x0 < boxes[j].x1 && boxes[j].x0 < boxes[i].x1 &&
                   boxes[i].y0 < boxes[j].y1 && boxes[j].y0 < boxes[i].y1)
          << i << " " << j;
  std::size_t dots = 0;
  for (std::size_t at = svg.find("r=\"3.5\""); at != std::string::npos; at = svg.find("r=\"3.5\"", at + 1))
    ++dots;
  EXPECT_EQ(dots, 6u);
}

}  // namespace
}  // namespace velmo
