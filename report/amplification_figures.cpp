/*
 * Turns the run's amplification factors into one report section. Records refer to a factor by its
 * index, so for each factor the records carrying that index are gathered first, and a factor
 * without any is passed over. The rest each become a log-log plot that goes both into the
 * section's HTML and into a file of its own.
 */
#include "report/amplification_figures.h"

#include <cstdio>

#include "report/svg_plot.h"

namespace velmo {

namespace {

constexpr std::size_t kNamesShown = 12;

// "S1, S2 h1 and 3 more": the records using factor `k`.
std::string users_of(const RunJson& run, int k, std::size_t& count) {
  std::vector<std::string> names;
  for (const RunSite& s : run.sites)
    for (const RunComponent& c : s.component_records)
      if (c.amplification == k) names.push_back(s.name + (c.component ? " " + *c.component : ""));
  // The count is taken before the list is cut, so the caller can tell "15 records" while the text
  // names 12 and ends in " and 3 more".
  count = names.size();
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i)
    text += (i ? ", " : "") + names[i];
  if (names.size() > kNamesShown) text += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return text;
}

}  // namespace

std::optional<ReportPart> amplification_part(const RunJson& run) {
  if (run.amplifications.empty()) return std::nullopt;
  ReportPart part;
  part.html = "<h2 id=\"amplification\">Site amplification</h2>\n<p class=\"meta\">The amplification "
              "factor each site's record is multiplied by (its spectrum on the synthesis's grid, "
              "shown 1/24 octave apart), one figure per distinct factor with the sites that use it.</p>\n";
  for (std::size_t k = 0; k < run.amplifications.size(); ++k) {
    const RunAmplification& a = run.amplifications[k];
    std::size_t count = 0;
    const std::string users = users_of(run, static_cast<int>(k), count);
    // File names follow the factor's index, not the figures drawn: if the second of three factors
    // is unused, the files are 01 and 03.
    if (count == 0) continue;
    char file[48];
    std::snprintf(file, sizeof file, "figures/amplification_%02zu.svg", k + 1);
    Plot p;
    p.id = "amplification-" + std::to_string(k + 1);
    p.title = a.title.empty() ? "Amplification" : a.title;
    p.x_label = "frequency (Hz)";
    p.y_label = "amplification";
    p.x_scale = AxisScale::Log;
    p.y_scale = AxisScale::Log;
    p.height = 240;
    PlotSeries line;
    line.x = a.frequency_hz;
    line.y = a.factor;
    line.label = count == 1 ? users : std::to_string(count) + " records";
    p.series.push_back(line);
    p.empty_note = "no factor above 0";
    const std::string svg = render_svg(p, true);
    // The page takes the text from "<svg" on, while the file below keeps all of it.
    part.html += "<figure>" + svg.substr(svg.find("<svg")) + "<figcaption>" + xml_escape(users) +
                 "</figcaption></figure>\n";
    part.files.push_back({file, svg});
  }
  return part;
}

}  // namespace velmo
