/*
 * Builds the heading in one pass over a string stream: the title, then a paragraph with the
 * optional source sentence, the site count, the file name and the arithmetic. Free text goes
 * through xml_escape, numbers through format_value or coordinate_text.
 */
#include "report/report_heading.h"

#include <filesystem>
#include <sstream>

#include "report/report_text.h"
#include "report/svg_plot.h"

namespace velmo {

namespace {

void write_source(std::ostream& o, const RunSource& s) {
  o << "Mw " << format_value(s.mw) << " from " << s.areas.size()
    << (s.areas.size() == 1 ? " area" : " areas");
  // The list is written for two or more areas: with a total of 6.1 it reads "Mw 6.100 from 2 areas
  // (area 1 Mw 6.000, area 2 Mw 5.500)".
  if (s.areas.size() > 1) {
    o << " (";
    for (std::size_t k = 0; k < s.areas.size(); ++k)
      o << (k == 0 ? "" : ", ") << "area " << k + 1 << " Mw " << format_value(s.areas[k].mw);
    o << ")";
  }
  o << "; hypocentre " << coordinate_text(s.hypocentre_longitude) << "° E, "
    << coordinate_text(s.hypocentre_latitude) << "° N, " << format_value(s.hypocentre_depth_km)
    << " km deep; Ztor " << format_value(s.ztor_km) << " km; rake "
    << (s.rake ? format_value(*s.rake) + "°" : std::string("unspecified")) << ". ";
}

}  // namespace

std::string report_heading_html(const RunJson* run, const std::string& records_file) {
  const std::string name = std::filesystem::path(records_file).filename().string();
  std::ostringstream o;
  if (run == nullptr) {
    o << "<h1>Records: " << xml_escape(name) << "</h1>\n";
    return o.str();
  }
  o << "<h1>Synthetic records"
    << (run->title.empty() ? "" : ": " + xml_escape(run->title)) << "</h1>\n<p class=\"meta\">";
  if (run->source) write_source(o, *run->source);
  // An arithmetic value other than "fast", even an empty one, is reported as exact.
  o << run->sites.size() << (run->sites.size() == 1 ? " site" : " sites") << "; records file "
    << xml_escape(name) << "; "
    << (run->arithmetic == "fast"
            ? "fast arithmetic (each record within 1e-9 of its peak of the exact one)"
            : "exact arithmetic")
    << ".</p>\n";
  return o.str();
}

}  // namespace velmo
