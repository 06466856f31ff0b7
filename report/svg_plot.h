// Hand-written SVG line plots with labelled axes.
//
// A plot has a linear or logarithmic x and y axis, any number of polylines, a
// shaded x interval, labelled points and a legend. The ranges come from the data
// unless given; linear axes get ticks at 1, 2 or 5 × 10^k, logarithmic axes at
// every decade (and at 2 and 5 within a decade when the axis spans at most three
// decades), with light grid lines. Series longer than twice the plot width are
// thinned to the smallest and largest value within each pixel column, which keeps
// every peak visible. Points that a logarithmic axis cannot show (≤ 0) break the
// line. The drawing is clipped to the plot area. The SVG is self-contained: no
// scripts, fonts, styles or images from elsewhere.
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace velmo {

enum class AxisScale { Linear, Log };

struct PlotSeries {
  std::vector<double> x;
  std::vector<double> y;
  std::string color = "#1f4e9c";
  double width = 1.3;  // stroke width, px
  std::string dash;    // stroke-dasharray; empty for a solid line
  std::string label;   // legend text; empty for none
  bool dots = false;   // a dot at every point as well
};

// The colour of a mark's dot (a series meant to read as the marks takes it too).
inline constexpr const char* kMarkColour = "#d62728";

struct PlotMark {  // a dot with its label; a label that would cover another is left out
  double x = 0.0;
  double y = 0.0;
  std::string text;
};

struct PlotBand {  // a shaded x interval across the plot area
  double x0 = 0.0;
  double x1 = 0.0;
  std::string label;
};

struct Plot {
  static constexpr double kAuto = std::numeric_limits<double>::quiet_NaN();
  std::string id;  // unique within a page: prefix of the SVG's internal ids
  std::string title;
  std::string x_label;  // with its unit, e.g. "time (s)"
  std::string y_label;
  AxisScale x_scale = AxisScale::Linear;
  AxisScale y_scale = AxisScale::Linear;
  double x_min = kAuto, x_max = kAuto, y_min = kAuto, y_max = kAuto;
  bool y_symmetric = false;  // an automatic linear y range centred on zero
  int width = 760;           // px, the whole picture
  int height = 220;          // px, without the legend
  int legend_columns = 3;
  std::vector<PlotSeries> series;
  std::vector<PlotMark> marks;
  std::vector<PlotBand> bands;
  std::string empty_note;  // written across the plot area when no series has data
};

// The SVG element; `standalone` adds the XML declaration for a file of its own.
std::string render_svg(const Plot& plot, bool standalone);

// Text with &, <, >, " and ' escaped; control characters and bytes that are not
// well-formed UTF-8 become '?'.
std::string xml_escape(const std::string& text);

// Tick positions and their labels (exposed for the tests).
struct Tick {
  double value;
  std::string label;  // empty for a minor tick
};
std::vector<Tick> linear_ticks(double lo, double hi);
std::vector<Tick> log_ticks(double lo, double hi);

}  // namespace velmo
