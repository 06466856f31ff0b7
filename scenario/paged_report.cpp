/*
 * Splits a long run's records into groups of whole sites, reports on each group and links the
 * groups from one overview page. pages_of() fixes the site, record and byte ranges; paged_report()
 * copies each byte range into a file of its own, runs the report on it and gathers its map
 * measures before removing it. The overview comes last, since its maps need the measures of all
 * pages. A page that fails ends the work there, with the reason left in j.report and on err.
 */
#include "scenario/paged_report.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>

#include "report/amplification_figures.h"
#include "report/ground_motion_maps.h"
#include "report/report_main.h"
#include "report/svg_plot.h"
#include "tool/atomic_file.h"
#include "tool/temporaries.h"

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Pages follow one another without gaps: the end of one is the begin of the next, and the byte at
// end belongs to the next page.
struct Page {
  std::size_t first_site = 0, sites = 0;  // into run.json's sites
  long begin = 0, end = 0;                // bytes of records.dat
  int first_record = 1;                   // in records.dat, from 1
  std::string name;                       // "sites-0026-0050"
};

std::string numbered(std::size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04zu", n);
  return buf;
}

// Whole sites, at most `per_page` records a page (a site of more makes a page alone).
std::vector<Page> pages_of(const RunJson& j, const std::vector<long>& ends, std::size_t per_page) {
  // With two components a site and 25 records a page, twelve sites make 24 records and a
  // thirteenth would make 26. The first page is thus sites-0001-0012, and the second has
  // first_record 25 and begins at ends[23].
  std::vector<Page> pages;
  std::size_t record = 0;
  for (std::size_t s = 0; s < j.sites.size();) {
    Page p;
    p.first_site = s;
    p.first_record = static_cast<int>(record) + 1;
    p.begin = record == 0 ? 0 : ends[record - 1];
    std::size_t records = 0;
    while (s < j.sites.size()) {
      const auto n = static_cast<std::size_t>(j.sites[s].components);
      // The test on p.sites lets the first site in whatever its size; without it, a site of more
      // than per_page records would leave the page empty and the outer loop would never advance.
      if (p.sites > 0 && records + n > per_page) break;
      records += n;
      ++p.sites;
      ++s;
    }
    record += records;
    // Needs an offset in ends for each record counted by the sites' components.
    p.end = ends[record - 1];
    // s already stands one past the page's last site, which is that site's number counted from 1.
    p.name = "sites-" + numbered(p.first_site + 1) + "-" + numbered(s);
    pages.push_back(p);
  }
  return pages;
}

// Bytes [begin, end) of `from` into `to`, a block at a time.
void copy_range(const fs::path& from, long begin, long end, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) throw std::runtime_error(to.string() + ": cannot be written");
  in.seekg(begin);
  std::vector<char> buf(1 << 20);
  for (long left = end - begin; left > 0;) {
    const long n = std::min<long>(left, static_cast<long>(buf.size()));
    // A short read means that the file ends before the offsets say, so it throws rather than leave
    // a cut record.
    if (!in.read(buf.data(), n)) throw std::runtime_error(from.string() + ": cannot be read");
    out.write(buf.data(), n);
    left -= n;
  }
  // Writes are buffered, so a full disk may show only at this flush.
  if (!out.flush()) throw std::runtime_error(to.string() + ": cannot be written");
}

std::string pga_figure(const RunJson& j) {
  Plot d;
  d.id = "pga-distance";
  d.title = "PGA against distance, every site";
  d.x_label = "distance (km)";
  d.y_label = "PGA (cm/s²)";
  d.x_scale = d.y_scale = AxisScale::Log;
  d.height = 320;
  PlotSeries dots;
  dots.dots = true;
  dots.width = 0;
  dots.label = "largest component's PGA";
  for (const RunSite& s : j.sites) {
    // Leaves out sites that cannot be placed on the logarithmic distance axis, a distance of 0
    // among them, and sites without a PGA.
    if (!s.pga_cm_s2 || !std::isfinite(s.distance_km) || s.distance_km <= 0) continue;
    dots.x.push_back(s.distance_km);
    dots.y.push_back(*s.pga_cm_s2);
  }
  d.series.push_back(dots);
  d.empty_note = "no site with a distance and a PGA";
  return render_svg(d, false);
}

std::string overview(const RunJson& j, const std::vector<Page>& pages, const std::string& maps) {
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>"
    << xml_escape(j.title) << "</title><style>body{font-family:sans-serif;margin:1.5em}"
       "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 6px}"
       "</style></head><body>\n<h1>" << xml_escape(j.title) << "</h1>\n<p>"
    << j.sites.size() << " sites on " << pages.size()
    << " pages. Within a page its records are numbered from 1.</p>\n"
    << pga_figure(j) << "\n" << maps << "<table><tr><th>page</th><th>sites</th><th>first record in "
       "records.dat</th></tr>\n";
  // The links are relative to the overview, so they still hold after the run's directory is
  // renamed.
  for (const Page& p : pages) {
    o << "<tr><td><a href=\"" << p.name << "/index.html\">" << p.name << "</a></td><td>"
      << xml_escape(j.sites[p.first_site].name) << " … "
      << xml_escape(j.sites[p.first_site + p.sites - 1].name) << "</td><td>" << p.first_record
      << "</td></tr>\n";
  }
  o << "</table>\n</body></html>\n";
  return o.str();
}

}  // namespace

int paged_report(const fs::path& dir, const fs::path& final_dir,
                  const std::vector<long>& record_ends, RunJson& j, std::ostream& err,
                  std::size_t records_per_page) {
  const fs::path report = dir / "report";
  fs::create_directories(report);
  const std::vector<Page> pages = pages_of(j, record_ends, records_per_page);
  MapLayer every_site;  // the overview's maps, a page's sites at a time
  for (const Page& p : pages) {
    const fs::path part = dir / ("records-" + p.name + ".dat");
    std::ostringstream out, why;
    int status = 2;
    try {
      copy_range(dir / "records.dat", p.begin, p.end, part);
      // The report reads the temporary part but is given this name to show: the final records.dat
      // and the record at which the page starts.
      const std::string named = (final_dir / "records.dat").string() + ", from record " +
                                std::to_string(p.first_record);
      status = run_velmo_report({part.string(), "--out", (report / p.name).string()}, named, out,
                                why);
      if (status == 0) {
        // The page's slice of j.sites matches the records in the part file; the measures must be
        // taken now, while that file exists.
        const std::span<const RunSite> sites(j.sites.data() + p.first_site, p.sites);
        for (SiteMapMeasures& m : record_file_map_measures(part.string(), sites))
          every_site.sites.push_back(std::move(m));
      }
    } catch (const std::exception& e) {
      why << e.what() << '\n';
      status = 2;
    }
    std::error_code ec;
    // Runs after success and failure alike, before the status is looked at, so a failed page
    // leaves no copy behind. An error in removing it is ignored.
    fs::remove(part, ec);
    if (status != 0) {
      std::string text = final_names(why.str());
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // Pages already made stay on disk, but no index.html is written for them.
      j.report = RunPart{std::nullopt, {}, "", p.name + ": " + text};
      err << text << '\n';
      return status;
    }
  }
  std::string maps_html;
  if (const std::optional<ReportPart> maps =
          ground_motion_maps_part({every_site}, j.source ? &*j.source : nullptr)) {
    fs::create_directories(report / "figures");
    for (const ReportFile& f : maps->files) write_file_atomically((report / f.name).string(), f.content);
    maps_html = maps->html;
  }
  if (const std::optional<ReportPart> amplification = amplification_part(j)) {
    fs::create_directories(report / "figures");
    for (const ReportFile& f : amplification->files)
      write_file_atomically((report / f.name).string(), f.content);
    maps_html += amplification->html;
  }
  // Written after the pages and figures it refers to, so an overview in place has them all.
  write_file_atomically((report / "index.html").string(), overview(j, pages, maps_html));
  j.report = RunPart{std::string("report"), {}, "report/index.html", ""};
  return 0;
}

}  // namespace velmo
