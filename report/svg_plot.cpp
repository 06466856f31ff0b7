/*
 * Draws a Plot as SVG text. frame_of first settles the geometry: the axis ranges from the given
 * limits or the data, the rows of the legend, and a Mapper per axis from values to pixels. The
 * draw functions then append to one string, sharing only the constant Plot and Frame. SVG paints
 * in document order, so the order of calls in render_svg decides what covers what. Texts of the
 * plot pass through xml_escape before they enter the markup.
 */
#include "report/svg_plot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>

namespace velmo {

namespace {

constexpr int kLeft = 74;  // room for the y tick labels and the y axis title
constexpr int kRight = 18;
constexpr int kTop = 30;     // room for the title
constexpr int kBottom = 46;  // room for the x tick labels and the x axis title
constexpr int kLegendRow = 17;
constexpr double kLegendMark = 40;   // px of a legend entry's line and gap before its text
constexpr double kLegendChar = 6.5;  // px of a character of the legend's 11 px text

std::string num(double v) {  // a pixel coordinate
  return fmt::format("{:.1f}", v);
}

// The decimals that show a multiple of `step` exactly (step = 1, 2 or 5 × 10^k).
int decimals_for(double step) {
  // The small term guards against a log10 just below a whole number, which floor would take one
  // decade too low. A step of 0.05 has log10 about -1.3, so e = -2 and two decimals; a step of 20
  // has none.
  const int e = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  return std::max(0, -e);
}

std::string fixed(double v, int decimals) {
  std::string s = fmt::format("{:.{}f}", v, decimals);
  // A tiny negative value rounds to a text such as "-0.0"; the sign goes only when no digit other
  // than zero is left, so "-0.05" keeps it.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0"
  return s;
}

std::string log_label(double v) {
  // The rounded exponent chooses the form: 200000 (5.3, rounded to 5) is written in full, 500000
  // (5.7, rounded to 6) as "5e+05". In the full form the decimals follow the floor of the
  // logarithm, so 0.002 gets three.
  const int e = static_cast<int>(std::lround(std::log10(v)));
  if (e >= -4 && e <= 5)
    return fmt::format("{:.{}f}", v,
                       std::max(0, -static_cast<int>(std::floor(std::log10(v) + 1e-9))));
  return fmt::format("{:.0e}", v);
}

// Rounds range / target to 1, 2, 5 or 10 times a power of ten. A range of 23 with target 6 gives
// 3.83, hence a step of 5. The range must be positive, as its logarithm is taken.
double nice_step(double range, int target) {
  const double raw = range / target;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  return (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0) * p;
}

struct Range {
  double lo, hi;
};

// The extent of the data on one axis, over the points that can be shown and the marks; bands do
// not widen it. With nothing to show it returns lo = +inf and hi = -inf, which axis_range
// recognises by lo > hi.
Range data_range(const Plot& plot, bool x_axis) {
  const bool log = (x_axis ? plot.x_scale : plot.y_scale) == AxisScale::Log;
  double lo = INFINITY;
  double hi = -INFINITY;
  for (const PlotSeries& s : plot.series) {
    const std::vector<double>& v = x_axis ? s.x : s.y;
    const std::vector<double>& other = x_axis ? s.y : s.x;
    const bool other_log = (x_axis ? plot.y_scale : plot.x_scale) == AxisScale::Log;
    for (std::size_t i = 0; i < v.size() && i < other.size(); ++i) {
      if (!std::isfinite(v[i]) || (log && v[i] <= 0.0)) continue;
      // The other coordinate counts too: a point at x = 0 on a logarithmic x axis is not drawn, so
      // its y must not stretch the y axis.
      if (!std::isfinite(other[i]) || (other_log && other[i] <= 0.0)) continue;
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
  }
  for (const PlotMark& m : plot.marks) {
    const double v = x_axis ? m.x : m.y;
    if (!std::isfinite(v) || (log && v <= 0.0)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

// Chooses the ends of an axis. A limit of NaN in the plot means automatic; on a linear axis a
// given limit is returned unchanged and only the automatic ends are rounded outwards.
Range axis_range(const Plot& plot, bool x_axis) {
  const bool log = (x_axis ? plot.x_scale : plot.y_scale) == AxisScale::Log;
  double lo = x_axis ? plot.x_min : plot.y_min;
  double hi = x_axis ? plot.x_max : plot.y_max;
  const Range d = data_range(plot, x_axis);
  const bool have = d.lo <= d.hi;
  if (log) {
    // Automatic ends go out to whole decades: data from 0.03 to 4 give 0.01 to 10. The 1e-9 keeps
    // a value that is itself a power of ten from adding another decade.
    if (std::isnan(lo)) lo = have ? std::pow(10.0, std::floor(std::log10(d.lo) + 1e-9)) : 0.1;
    if (std::isnan(hi)) hi = have ? std::pow(10.0, std::ceil(std::log10(d.hi) - 1e-9)) : 10.0;
    // A single value of 10 gives 10 for both ends; the axis then runs from 10 to 100, since the
    // Mapper divides by the difference of the ends.
    if (!(hi > lo)) hi = lo * 10.0;
    return {lo, hi};
  }
  // Symmetry applies only when both limits are automatic. Data from -7.2 to 5 give m = 7.2, a step
  // of 2 and an axis from -8 to 8.
  if (!x_axis && plot.y_symmetric && std::isnan(lo) && std::isnan(hi)) {
    double m = have ? std::max(std::fabs(d.lo), std::fabs(d.hi)) : 0.0;
    if (!(m > 0.0)) m = 1.0;
    const double step = nice_step(2.0 * m, 6);
    m = std::ceil(m / step - 1e-9) * step;
    return {-m, m};
  }
  double dlo = have ? d.lo : 0.0;
  double dhi = have ? d.hi : 1.0;
  if (!std::isnan(lo)) dlo = lo;
  if (!std::isnan(hi)) dhi = hi;
  // Flat data have no extent to derive a step from, so they are padded by a tenth of their value,
  // or by 1 at zero: a constant 5 becomes 4.5 to 5.5, which the step of 0.2 widens to 4.4 to 5.6.
  if (!(dhi > dlo)) {
    const double pad = dlo == 0.0 ? 1.0 : std::fabs(dlo) * 0.1;
    dlo -= pad;
    dhi += pad;
  }
  const double step = nice_step(dhi - dlo, 6);
  if (std::isnan(lo)) lo = std::floor(dlo / step + 1e-9) * step;
  if (std::isnan(hi)) hi = std::ceil(dhi / step - 1e-9) * step;
  return {lo, hi};
}

// Maps a value linearly, or by its logarithm, from the range onto the pixels p0 to p1. p0 may be
// the larger: the y axis passes its bottom edge first, so that values grow upwards. On a
// logarithmic axis from 0.01 to 10 the value 0.1 lies a third of the way along.
class Mapper {
 public:
  Mapper(AxisScale scale, Range r, double p0, double p1)
      : log_(scale == AxisScale::Log), p0_(p0), p1_(p1) {
    lo_ = log_ ? std::log10(r.lo) : r.lo;
    hi_ = log_ ? std::log10(r.hi) : r.hi;
  }
  // To be asked before mapping: on a logarithmic axis zero and negative values have no position.
  bool valid(double v) const { return std::isfinite(v) && (!log_ || v > 0.0); }
  double operator()(double v) const {
    const double t = ((log_ ? std::log10(v) : v) - lo_) / (hi_ - lo_);
    // Values far beyond a fixed limit would give huge coordinates; they are held at 100000 px,
    // still far outside the picture.
    return std::clamp(p0_ + t * (p1_ - p0_), -1e5, 1e5);
  }

 private:
  bool log_;
  double p0_, p1_, lo_, hi_;
};

// Points of one series in pixels, split where a point cannot be shown, and
// thinned to the extremes of each pixel column when there are many.
std::vector<std::vector<std::pair<double, double>>> polylines(const PlotSeries& s, const Mapper& mx,
                                                              const Mapper& my, double x0,
                                                              double x1, int plot_width) {
  std::vector<std::vector<std::pair<double, double>>> out;
  const std::size_t n = std::min(s.x.size(), s.y.size());
  // Thinning starts above two points per pixel of width, the number that thinning itself keeps per
  // column; with a width of 608 that is from 1217 points on.
  const bool thin = n > static_cast<std::size_t>(2 * plot_width);
  std::vector<std::pair<double, double>> cur;
  long column = -1;
  std::pair<double, double> lo{}, hi{};
  std::size_t lo_i = 0, hi_i = 0;
  // Closes the open pixel column by adding its extremes in the order they occur in the series, so
  // that the line never runs backwards in index. A column whose extremes are one and the same
  // point adds it once.
  auto flush_column = [&] {
    if (column < 0) return;
    if (lo_i <= hi_i) {
      cur.push_back(lo);
      if (hi_i != lo_i) cur.push_back(hi);
    } else {
      cur.push_back(hi);
      cur.push_back(lo);
    }
    column = -1;
  };
  auto end_line = [&] {
    flush_column();
    // A run of a single point is kept too, since draw_series shows it as a dot. The moved-from
    // vector is cleared to give the next run a known, empty start.
    if (cur.size() >= 1) out.push_back(std::move(cur));
    cur.clear();
  };
  for (std::size_t i = 0; i < n; ++i) {
    // An unshowable point ends the line, so it leaves a gap instead of a segment joining its
    // neighbours.
    if (!mx.valid(s.x[i]) || !my.valid(s.y[i])) {
      end_line();
      continue;
    }
    // Points well outside the x range are dropped (the clip hides the rest).
    const double px = mx(s.x[i]);
    const double py = my(s.y[i]);
    // The allowance of two plot widths keeps near outside points, so a curve that leaves the area
    // is drawn right up to its edge.
    if (px < x0 - 2.0 * plot_width || px > x1 + 2.0 * plot_width) {
      end_line();
      continue;
    }
    if (!thin) {
      cur.emplace_back(px, py);
      continue;
    }
    const long c = static_cast<long>(std::floor(px));
    if (c != column) {
      flush_column();
      column = c;
      lo = hi = {px, py};
      lo_i = hi_i = i;
    } else {
      // The strict comparison keeps the first of equal extremes.
      if (py > lo.second) {  // pixel y grows downwards: "lo" is the smallest value
        lo = {px, py};
        lo_i = i;
      }
      if (py < hi.second) {
        hi = {px, py};
        hi_i = i;
      }
    }
  }
  end_line();
  return out;
}

// In UTF-8 the bytes 10xxxxxx continue a character, so counting the other bytes counts characters.
bool utf8_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// At most `max` characters of `text` (UTF-8), the last one "…" when cut.
std::size_t utf8_length(const std::string& text) {
  std::size_t chars = 0;
  for (const char c : text)
    if (!utf8_continuation(static_cast<unsigned char>(c))) ++chars;
  return chars;
}

std::string fit_text(const std::string& text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (utf8_continuation(static_cast<unsigned char>(text[i]))) continue;
    // The character number max has been reached. It is replaced by the ellipsis only if text
    // follows it: with max = 4, "abcdef" becomes "abc…" while "abcd" stays whole. With max = 0 the
    // text is returned uncut.
    if (++chars == max && max > 0) {
      std::size_t rest = i + 1;
      while (rest < text.size() && utf8_continuation(static_cast<unsigned char>(text[rest])))
        ++rest;
      if (rest < text.size()) return text.substr(0, i) + "…";
    }
  }
  return text;
}

}  // namespace

// Makes text fit for element content and for attributes in either kind of quotes. Bytes that
// cannot stand in the document become '?', so the result is well-formed UTF-8 even when the input
// is not.
std::string xml_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          // Control characters become '?' except the tab; this includes line breaks, so a title
          // stays on one line.
          out += (c < 0x20 && c != '\t') || c == 0x7F ? '?' : static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence of a character XML allows, or one '?'.
    int len = c >= 0xC2 && c <= 0xDF   ? 2
              : c >= 0xE0 && c <= 0xEF ? 3
              : c >= 0xF0 && c <= 0xF4 ? 4
                                       : 0;
    // The length is checked against the end of the text before any continuation byte is read.
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
    // The lead byte carries 5, 4 or 3 bits of the code point, and each continuation byte adds 6
    // more.
    std::uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      ok = utf8_continuation(d);
      cp = (cp << 6) | (d & 0x3F);
    }
    if (ok) {
      // The minimum for each length refuses overlong forms: E0 80 AF would decode to 0x2F, a plain
      // '/', which is below 0x800. Surrogates, U+FFFE, U+FFFF and the control characters from 0x80
      // to 0x9F are refused as well.
      const std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      ok = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE &&
           cp != 0xFFFF && !(cp >= 0x80 && cp <= 0x9F);
    }
    if (ok) {
      out.append(text, i, static_cast<std::size_t>(len));
      i += static_cast<std::size_t>(len);
    } else {
      // Only one byte is consumed, so a good character after a broken lead byte survives: E2
      // followed by "A" gives "?A".
      out += '?';
      ++i;
    }
  }
  return out;
}

// Ticks at the whole multiples of a nice step within [lo, hi]; none for an empty or reversed
// range. From -8 to 8 the step is 2 and the ticks run -8, -6, … 8.
std::vector<Tick> linear_ticks(double lo, double hi) {
  std::vector<Tick> ticks;
  if (!(hi > lo)) return ticks;
  const double step = nice_step(hi - lo, 6);
  const int decimals = decimals_for(step);
  const double first = std::ceil(lo / step - 1e-9);
  // Each value is computed as k times the step, not by repeated addition, so rounding errors do
  // not build up. The tolerances at both ends keep a tick that falls on the limit.
  for (double k = first;; k += 1.0) {
    const double v = k * step;
    if (v > hi + step * 1e-9) break;
    ticks.push_back({v, fixed(v, decimals)});
  }
  return ticks;
}

std::vector<Tick> log_ticks(double lo, double hi) {
  std::vector<Tick> ticks;
  if (!(lo > 0.0) || !(hi > lo)) return ticks;
  const int e0 = static_cast<int>(std::floor(std::log10(lo) + 1e-9));
  const int e1 = static_cast<int>(std::ceil(std::log10(hi) - 1e-9));
  // The ticks at 2 and 5 are labelled only on axes of up to three decades.
  const bool label_125 = std::log10(hi / lo) <= 3.0 + 1e-9;
  // Eight decades or fewer give (8 + 7) / 8 = 1, a label at each; twelve give 19 / 8 = 2, a label
  // at every second one.
  const int decade_step = std::max(1, (e1 - e0 + 7) / 8);  // at most about 8 labelled decades
  for (int e = e0; e <= e1; ++e) {
    const double base = std::pow(10.0, e);
    for (int m = 1; m <= 9; ++m) {
      const double v = m * base;
      if (v < lo * (1.0 - 1e-9) || v > hi * (1.0 + 1e-9)) continue;
      const bool labelled =
          (m == 1 && (e - e0) % decade_step == 0) || (label_125 && (m == 2 || m == 5));
      // Ticks without a label are kept with an empty text, by which draw_grid knows to draw them
      // paler and shorter.
      ticks.push_back({v, labelled ? log_label(v) : std::string()});
    }
  }
  return ticks;
}

namespace {

// The picture's geometry: the plot area [x0, x1] × [y0, y1] in pixels (y grows
// downwards), the axes' ranges and mappings, the legend's rows below the area.
struct Frame {
  // The size of the whole picture; h is the plot's height plus that of the legend.
  int w = 0, h = 0;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  int columns = 1, legend_rows = 0;
  Range rx{}, ry{};
  Mapper mx, my;
  // Ids are shared by a whole HTML page, so plots embedded in the same page need different plot
  // ids, or one would be clipped by another's rectangle.
  std::string clip;  // id of the clip path
};

// The legend's columns: as many as the plot asks for, fewer where the longest label
// would not fit its column (a label longer than the whole width is cut).
int legend_columns_of(const Plot& plot, double area_width) {
  std::size_t longest = 0;
  for (const PlotSeries& s : plot.series) longest = std::max(longest, utf8_length(s.label));
  // With an area 608 px wide and a longest label of 20 characters, a column needs 40 + 130 = 170
  // px and three fit.
  const int fitting = static_cast<int>(area_width / (kLegendMark + kLegendChar * static_cast<double>(longest)));
  return std::max(1, std::min(plot.legend_columns, fitting));
}

Frame frame_of(const Plot& plot) {
  int legend_entries = 0;
  for (const PlotSeries& s : plot.series)
    if (!s.label.empty()) ++legend_entries;
  const double x0 = kLeft, x1 = plot.width - kRight, y0 = kTop, y1 = plot.height - kBottom;
  const int columns = legend_columns_of(plot, x1 - x0);
  // Rounds up: five entries in three columns take (5 + 2) / 3 = 2 rows, which add 2 · 17 + 8 = 42
  // px. The legend lengthens the picture and leaves the plot area as it is.
  const int legend_rows = (legend_entries + columns - 1) / columns;
  const int legend_h = legend_rows > 0 ? legend_rows * kLegendRow + 8 : 0;
  const Range rx = axis_range(plot, true);
  const Range ry = axis_range(plot, false);
  // The values follow the order of Frame's fields, so a change there must be repeated in this
  // list. Mapper has no default constructor, hence the Frame is built in one go, after the ranges.
  return Frame{plot.width,
               plot.height + legend_h,
               x0,
               x1,
               y0,
               y1,
               columns,
               legend_rows,
               rx,
               ry,
               Mapper(plot.x_scale, rx, x0, x1),
               Mapper(plot.y_scale, ry, y1, y0),
               plot.id + "-clip"};
}

using Out = std::back_insert_iterator<std::string>;

// The svg element, its title, background, clip path and the plot's title.
void open_svg(Out o, const Plot& plot, const Frame& f, bool standalone) {
  // The XML declaration has to be the very first text of a file, and has no place in a drawing
  // embedded in HTML.
  if (standalone) fmt::format_to(o, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  const std::string title = xml_escape(plot.title);
  fmt::format_to(o,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" "
                 "viewBox=\"0 0 {0} {1}\" font-family=\"DejaVu Sans, Arial, sans-serif\" "
                 "font-size=\"12\" role=\"img\" aria-label=\"{2}\">\n<title>{2}</title>\n"
                 "<rect width=\"{0}\" height=\"{1}\" fill=\"#ffffff\"/>\n",
                 f.w, f.h, title);
  fmt::format_to(o,
                 "<defs><clipPath id=\"{}\"><rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/>"
                 "</clipPath></defs>\n",
                 xml_escape(f.clip), num(f.x0), num(f.y0), num(f.x1 - f.x0), num(f.y1 - f.y0));
  fmt::format_to(o, "<text x=\"{}\" y=\"18\" font-size=\"13\" font-weight=\"bold\">{}</text>\n",
                 num(f.x0), title);
}

// Shaded x intervals, under everything else, each label in the top right corner.
void draw_bands(Out o, const Plot& plot, const Frame& f) {
  for (const PlotBand& b : plot.bands) {
    // A band with an edge that has no position, such as 0 on a logarithmic axis, is skipped whole.
    if (!f.mx.valid(b.x0) || !f.mx.valid(b.x1)) continue;
    const double a = std::clamp(f.mx(b.x0), f.x0, f.x1), c = std::clamp(f.mx(b.x1), f.x0, f.x1);
    // After clamping, a band entirely outside the axis has no width left and is dropped together
    // with its label.
    if (c <= a) continue;
    fmt::format_to(o,
                   "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#f3e3b5\" "
                   "fill-opacity=\"0.6\"/>\n",
                   num(a), num(f.y0), num(c - a), num(f.y1 - f.y0));
    if (b.label.empty()) continue;
    fmt::format_to(o,
                   "<rect x=\"{}\" y=\"9\" width=\"12\" height=\"11\" fill=\"#f3e3b5\" "
                   "stroke=\"#c9a94a\" stroke-width=\"0.5\"/>\n"
                   "<text x=\"{}\" y=\"18\" text-anchor=\"end\" font-size=\"11\" "
                   "fill=\"#6b5000\">{}</text>\n",
                   num(f.x1 - 12), num(f.x1 - 17), xml_escape(b.label));
  }
}

// Grid lines, tick marks and tick labels of both axes.
void draw_grid(Out o, const Plot& plot, const Frame& f) {
  // Both tick lists come from the ranges that the mappers use, so the lines and labels agree with
  // the curves.
  const std::vector<Tick> xt =
      plot.x_scale == AxisScale::Log ? log_ticks(f.rx.lo, f.rx.hi) : linear_ticks(f.rx.lo, f.rx.hi);
  const std::vector<Tick> yt =
      plot.y_scale == AxisScale::Log ? log_ticks(f.ry.lo, f.ry.hi) : linear_ticks(f.ry.lo, f.ry.hi);
  const auto line = [&](double ax, double ay, double bx, double by, const char* stroke) {
    fmt::format_to(o, "<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\"/>\n", num(ax),
                   num(ay), num(bx), num(by), stroke);
  };
  const auto grid_colour = [](const Tick& t) { return t.label.empty() ? "#f0f0f0" : "#dddddd"; };
  const auto tick_length = [](const Tick& t) { return t.label.empty() ? 3 : 5; };
  fmt::format_to(o, "<g stroke-width=\"1\">\n");
  for (const Tick& t : xt) {
    const double px = f.mx(t.value);
    line(px, f.y0, px, f.y1, grid_colour(t));
    line(px, f.y1, px, f.y1 + tick_length(t), "#444444");
  }
  for (const Tick& t : yt) {
    const double py = f.my(t.value);
    line(f.x0, py, f.x1, py, grid_colour(t));
    line(f.x0 - tick_length(t), py, f.x0, py, "#444444");
  }
  fmt::format_to(o, "</g>\n<g fill=\"#222222\">\n");
  // The labels take a second pass because they form a group of their own, with a fill in place of
  // the stroke settings.
  for (const Tick& t : xt)
    if (!t.label.empty())
      fmt::format_to(o, "<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n",
                     num(f.mx(t.value)), num(f.y1 + 18), xml_escape(t.label));
  for (const Tick& t : yt)
    if (!t.label.empty())
      fmt::format_to(o, "<text x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n", num(f.x0 - 8),
                     num(f.my(t.value) + 4), xml_escape(t.label));
  fmt::format_to(o, "</g>\n");
}

// The axis titles, and the zero line of a linear y axis that crosses zero.
void draw_axis_titles(Out o, const Plot& plot, const Frame& f) {
  fmt::format_to(o,
                 "<text x=\"{}\" y=\"{}\" text-anchor=\"middle\" fill=\"#222222\">{}</text>\n"
                 "<text transform=\"translate(16,{}) rotate(-90)\" text-anchor=\"middle\" "
                 "fill=\"#222222\">{}</text>\n",
                 num((f.x0 + f.x1) / 2), num(f.y1 + 37), xml_escape(plot.x_label),
                 num((f.y0 + f.y1) / 2), xml_escape(plot.y_label));
  // Written before the series, so the curves lie on top of the zero line.
  if (plot.y_scale == AxisScale::Linear && f.ry.lo < 0.0 && f.ry.hi > 0.0)
    fmt::format_to(o,
                   "<line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\" stroke=\"#999999\" "
                   "stroke-width=\"1\"/>\n",
                   num(f.x0), num(f.my(0.0)), num(f.x1));
}

// The series, clipped to the plot area; false when nothing could be drawn.
bool draw_series(Out o, const Plot& plot, const Frame& f) {
  // Set as soon as a series yields a point with a position within reach of the x range; render_svg
  // writes the empty note when it stays false.
  bool drawn = false;
  fmt::format_to(o, "<g clip-path=\"url(#{})\" fill=\"none\" stroke-linejoin=\"round\">\n",
                 xml_escape(f.clip));
  for (const PlotSeries& s : plot.series) {
    const std::string colour = xml_escape(s.color);
    for (const auto& line : polylines(s, f.mx, f.my, f.x0, f.x1, static_cast<int>(f.x1 - f.x0))) {
      drawn = true;
      // A width of 0 asks for dots without a line.
      if (line.size() >= 2 && s.width > 0.0) {
        fmt::format_to(o, "<polyline stroke=\"{}\" stroke-width=\"{:g}\"", colour, s.width);
        if (!s.dash.empty()) fmt::format_to(o, " stroke-dasharray=\"{}\"", xml_escape(s.dash));
        fmt::format_to(o, " points=\"");
        for (std::size_t i = 0; i < line.size(); ++i)
          fmt::format_to(o, "{}{},{}", i ? " " : "", num(line[i].first), num(line[i].second));
        fmt::format_to(o, "\"/>\n");
      }
      // A lone point between gaps has no segment, so it gets a dot even when the series asks for
      // none. In a thinned series the dots mark only the extremes that were kept.
      if (s.dots || line.size() == 1)
        for (const auto& p : line)
          fmt::format_to(o, "<circle cx=\"{}\" cy=\"{}\" r=\"2.5\" fill=\"{}\" stroke=\"none\"/>\n",
                         num(p.first), num(p.second), colour);
    }
  }
  fmt::format_to(o, "</g>\n");
  return drawn;
}

void draw_empty_note(Out o, const Plot& plot, const Frame& f) {
  if (plot.empty_note.empty()) return;
  fmt::format_to(o, "<text x=\"{}\" y=\"{}\" text-anchor=\"middle\" fill=\"#888888\">{}</text>\n",
                 num((f.x0 + f.x1) / 2), num((f.y0 + f.y1) / 2), xml_escape(plot.empty_note));
}

// Labelled points: a red dot, its label beside it on the side with room.
// Each mark's dot, and its label beside it: on the side with room (right of the dot in
// the left part of the plot), above it, else below it or on the other side; a label that
// would cover another label or leave the picture is left out.
void draw_marks(Out o, const Plot& plot, const Frame& f) {
  struct Box {
    double x0, y0, x1, y1;
  };
  // The label boxes accepted so far. Marks are handled in their order in the plot, so where two
  // labels compete the earlier one keeps its place.
  std::vector<Box> placed;
  for (const PlotMark& m : plot.marks) {
    if (!f.mx.valid(m.x) || !f.my.valid(m.y)) continue;
    const double px = f.mx(m.x), py = f.my(m.y);
    if (px < f.x0 - 1 || px > f.x1 + 1) continue;
    fmt::format_to(o,
                   "<circle cx=\"{}\" cy=\"{}\" r=\"3.5\" fill=\"{}\" stroke=\"#ffffff\" "
                   "stroke-width=\"1\"/>\n",
                   num(px), num(py), kMarkColour);
    // The text width is estimated at 6.4 px a character, as no font is measured; characters are
    // counted, not bytes.
    const double w = 6.4 * static_cast<double>(utf8_length(m.text));
    const bool right = px > f.x0 + 0.62 * (f.x1 - f.x0);
    // The baseline is 6 px above the dot, or 14 px below it when the dot is within 16 px of the
    // top edge, and is then held inside the plot area.
    const double above = std::clamp(py + (py < f.y0 + 16 ? 14 : -6), f.y0 + 12, f.y1 - 4);
    const double below = py + 16;
    std::optional<std::pair<double, double>> at;  // the text's start, its baseline
    for (const auto& [left_side, y] : {std::pair{right, above}, std::pair{right, below},
                                        std::pair{!right, above}, std::pair{!right, below}}) {
      const double x0 = left_side ? px - 7 - w : px + 7;
      const Box b{x0, y - 10, x0 + w, y + 2};
      // Sideways the label may reach into the margins, up to 2 px from the picture's edge;
      // vertically it must stay in the plot area.
      if (b.x0 < 2 || b.x1 > f.w - 2 || b.y0 < f.y0 || b.y1 > f.y1) continue;
      if (std::any_of(placed.begin(), placed.end(), [&](const Box& p) {
            return b.x0 < p.x1 && p.x0 < b.x1 && b.y0 < p.y1 && p.y0 < b.y1;
          }))
        continue;
      placed.push_back(b);
      at = {x0, y};
      break;
    }
    // The dot has already been written, so only the label is lost.
    if (!at) continue;
    // The white outline is painted beneath the letters, which keeps them legible across curves and
    // grid lines.
    fmt::format_to(o,
                   "<text x=\"{}\" y=\"{}\" font-size=\"11\" fill=\"#b01c1c\" "
                   "stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\">{}</text>\n",
                   num(at->first), num(at->second), xml_escape(m.text));
  }
}

// Comes after the series, so the border covers the ends of curves cut off at the edge.
void draw_frame(Out o, const Frame& f) {
  fmt::format_to(o,
                 "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" "
                 "stroke=\"#444444\"/>\n",
                 num(f.x0), num(f.y0), num(f.x1 - f.x0), num(f.y1 - f.y0));
}

// The legend below the axis title: each labelled series' line or dot and label.
void draw_legend(Out o, const Plot& plot, const Frame& f) {
  if (f.legend_rows == 0) return;
  const double col_w = (f.x1 - f.x0) / f.columns;
  // Counts labelled series only, as frame_of does when it reserves the rows; if the two differed,
  // entries would fall outside the picture. With three columns the fifth entry (k = 4) goes to the
  // second column of the second row.
  int k = 0;
  for (const PlotSeries& s : plot.series) {
    if (s.label.empty()) continue;
    const double lx = f.x0 + (k % f.columns) * col_w;
    const double ly = plot.height + (k / f.columns) * kLegendRow + 4;
    const std::string colour = xml_escape(s.color);
    if (s.width > 0.0) {
      // The sample line is at least 2 px thick, so that the colour of a thin curve can still be
      // recognised.
      fmt::format_to(o,
                     "<line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\" stroke=\"{3}\" "
                     "stroke-width=\"{4:g}\"",
                     num(lx), num(ly), num(lx + 26), colour, std::max(2.0, s.width));
      if (!s.dash.empty()) fmt::format_to(o, " stroke-dasharray=\"{}\"", xml_escape(s.dash));
      fmt::format_to(o, "/>\n");
    }
    if (s.dots)
      fmt::format_to(o, "<circle cx=\"{}\" cy=\"{}\" r=\"3\" fill=\"{}\"/>\n", num(lx + 13),
                     num(ly), colour);
    // The label is cut to what its column holds: 200 px leave (200 - 40) / 6.5, or 24 characters.
    fmt::format_to(o, "<text x=\"{}\" y=\"{}\" font-size=\"11\">{}</text>\n", num(lx + 32),
                   num(ly + 4),
                   xml_escape(fit_text(
                       s.label, static_cast<std::size_t>((col_w - kLegendMark) / kLegendChar))));
    ++k;
  }
}

}  // namespace

std::string render_svg(const Plot& plot, bool standalone) {
  const Frame f = frame_of(plot);
  std::string svg;
  // The iterator appends to svg and is copied into each draw function, so all of them write to
  // this one string.
  const Out o(svg);
  open_svg(o, plot, f, standalone);
  draw_bands(o, plot, f);
  draw_grid(o, plot, f);
  draw_axis_titles(o, plot, f);
  // The note depends on the series alone: a plot with marks but no drawable series still gets it.
  if (!draw_series(o, plot, f)) draw_empty_note(o, plot, f);
  draw_marks(o, plot, f);
  draw_frame(o, f);
  draw_legend(o, plot, f);
  svg += "</svg>\n";
  return svg;
}

}  // namespace velmo
