// velmo sites grid: a station table of grid points, ready for a scenario's `sites`.
#include <iostream>
#include <limits>
#include <optional>

#include "cli/command_line.h"
#include "sites/commands.h"
#include "sites/generic_profile.h"
#include "sites/profile_amplification.h"
#include "sites/site_grid.h"
#include "tool/atomic_file.h"
#include "tool/csv_rows.h"
#include "tool/interruption.h"
#include "tool/number_text.h"
#include "tool/output_lock.h"
#include "tool/place_distance.h"
#include "tool/station_table.h"
#include "tool/same_file.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// The options as typed. An empty string or an empty optional means the option was not given, which
// the checks in grid_main and the columns in grid_table rely on.
struct GridLine {
  std::string bbox, around, vs30, among, method = "sh", out;
  double spacing = 0.0;
  std::optional<double> radius, max_km;
};

// "A,B,..." as `count` numbers, or a usage error naming `option`.
std::vector<double> numbers_of(const std::string& program, const std::string& option,
                               const std::string& text, std::size_t count, const std::string& form) {
  // The count is settled here, so grid_main can index the result up to count - 1 without looking
  // again.
  const std::vector<std::string> items = comma_items(text);
  if (items.size() != count) usage_error(program, option + ": expected " + form);
  std::vector<double> out;
  try {
    // A bad number arrives as a ToolError and is reported as a usage error instead, because the
    // text came from the command line and not from a file.
    for (const std::string& item : items) out.push_back(parse_number(item, option, "degrees"));
  } catch (const ToolError& e) {
    usage_error(program, e.what());
  }
  return out;
}

// A place and its Vs30, from --vs30 FILE.
struct Vs30Point {
  double longitude, latitude, vs30;
};

// Reads the whole table or throws: the first problem found, a missing cell, a bad number or an
// unusable Vs30 stops it with the file and, for a cell, the line and column. No row is skipped, so
// a grid is never made from part of a table.
std::vector<Vs30Point> read_vs30_points(const std::string& file) {
  static const StationColumns kColumns{{"longitude", "latitude", "vs30"},
                                       {"longitude", "latitude", "vs30"},
                                       {"longitude", "latitude", "vs30"}};
  const StationTable t = read_station_table_file(file, kColumns);
  if (!t.problems.empty()) throw ToolError(t.problems.front().text());
  std::vector<Vs30Point> points;
  for (const StationRow& row : t.rows) {
    Vs30Point p{};
    // The pointers stand in the same order as the names in kColumns.known, because one index c
    // picks both; the unit in the message depends on vs30 being the third.
    double* values[] = {&p.longitude, &p.latitude, &p.vs30};
    for (std::size_t c = 0; c < 3; ++c) {
      const char* column = kColumns.known[c].c_str();
      const std::string* cell = row.get(column);
      const std::string where = file + ":" + std::to_string(row.origin.line) + ": " + column;
      if (!cell) throw ToolError(where + ": missing");
      try {
        *values[c] = parse_number(*cell, where, c == 2 ? "m/s" : "degrees");
      } catch (const ToolError& e) {
        throw ToolError(e.what());
      }
    }
    const std::string where = file + ":" + std::to_string(row.origin.line) + ": vs30: ";
    // Each row is tested here, even one that no grid point will turn out to be nearest to, so
    // nearest_vs30 can hand out its values unchecked.
    if (const std::string why = generic_vs30_problem(p.vs30); !why.empty())
      throw ToolError(where + why);
    points.push_back(p);
  }
  // An empty list must not get through: nearest_vs30 reads points.front(), and grid_table takes an
  // empty list to mean that no Vs30 was given.
  if (points.empty()) throw ToolError(file + ": no row of longitude,latitude,vs30");
  return points;
}

// A plain scan over the rows for each grid point, so the time grows with grid points times rows.
// The list must not be empty.
double nearest_vs30(const std::vector<Vs30Point>& points, double lon, double lat) {
  double best = std::numeric_limits<double>::infinity(), vs30 = points.front().vs30;
  for (const Vs30Point& p : points) {
    const double d = surface_km_apart(lon, lat, p.longitude, p.latitude);
    // The strict comparison lets the earlier row win when two are equally far.
    if (d < best) best = d, vs30 = p.vs30;
  }
  return vs30;
}

// Builds the full table in memory. With a Vs30 of 400 and method sh, a row has 400 under vs30 and
// amplification_vs30, sh as its method and an empty amplification; without a Vs30, amplification
// is 1 and those three cells are empty.
std::string grid_table(const std::vector<GridPoint>& points, const GridLine& l,
                       const std::optional<double>& vs30,
                       const std::vector<Vs30Point>& vs30_points) {
  const bool with_vs30 = vs30 || !vs30_points.empty();
  std::string among;
  // The names become one cell separated by blanks, "A,B" turning into "A B". This is why grid_main
  // refuses names that contain a blank.
  if (!l.among.empty())
    for (const std::string& name : comma_items(l.among)) among += (among.empty() ? "" : " ") + name;
  std::string out = csv_row_text({"name", "station", "longitude", "latitude", "vs30", "phase_from",
                                  "phase_from_max_km", "phase_from_among", "amplification",
                                  "amplification_vs30", "amplification_method"},
                                 ',') +
                    "\n";
  for (const GridPoint& p : points) {
    std::string v;
    // A single value serves all points; the search for the nearest row runs only when a table was
    // given.
    if (with_vs30) v = shortest_text(vs30 ? *vs30 : nearest_vs30(vs30_points, p.longitude, p.latitude));
    out += csv_row_text({p.name, p.station, shortest_text(p.longitude), shortest_text(p.latitude),
                         v, "nearest", l.max_km ? shortest_text(*l.max_km) : "", among,
                         with_vs30 ? "" : "1", v, with_vs30 ? l.method : ""},
                        ',') +
           "\n";
  }
  return out;
}

// Works in a fixed order: parse the options, check how they combine, refuse an unusable output,
// read the Vs30, make the grid and its table, and only then lock and write. A mistake in the input
// therefore ends the run with the output file untouched.
int grid_main(const std::vector<std::string>& args) {
  GridLine l;
  CommandLine cli("velmo sites grid",
                  "Writes a station table of grid points (G0001, ...) over a box or within a "
                  "radius, each taking its phase from the nearest site with a record "
                  "(phase_from = nearest) and its amplification from a Vs30 (the generic "
                  "profile) or 1, for a scenario's sites.",
                  "velmo sites grid --bbox 139.6,35.5,139.9,35.8 --spacing 1 --vs30 400 -o grid.csv");
  cli.text("--bbox", l.bbox, "LON1,LAT1,LON2,LAT2", "the box: south-west and north-east corners (degrees)");
  cli.text("--around", l.around, "LON,LAT", "the centre of a round grid (degrees), with --radius");
  cli.number("--radius", l.radius, "km", "the round grid's radius");
  cli.number("--spacing", l.spacing, "km", "the distance between neighbouring points", true);
  cli.text("--vs30", l.vs30, "VALUE|FILE.csv",
           "every point's Vs30 (m/s), or a table longitude,latitude,vs30 whose nearest row each "
           "point takes; the amplification is then that of the Vs30's generic profile "
           "(without: amplification 1, no vs30)");
  cli.choice("--method", l.method, kAmplificationMethods, "how the Vs30's amplification is made");
  cli.number("--max-km", l.max_km, "km",
             "the farthest the site a point takes its phase from may be (default: no limit)");
  cli.text("--among", l.among, "NAMES", "the sites a point may take its phase from, separated by commas (default: any with a record)");
  cli.text("-o,--out", l.out, "FILE", "the station table to write", true);
  bool force = false;
  cli.flag("--force", force, "replace an existing FILE");
  // A value here means that parsing already settled the run, and it is the exit status to return.
  if (const auto done = cli.parse(args)) return *done;
  const std::string program = "velmo sites grid";
  // The two are equal when both are missing or both are given, and either case is refused.
  if (l.bbox.empty() == l.around.empty()) usage_error(program, "give --bbox or --around, one of them");
  if (!l.around.empty() && !l.radius) usage_error(program, "--around needs --radius");
  if (l.around.empty() && l.radius) usage_error(program, "--radius goes with --around");
  if (l.max_km && !(*l.max_km > 0.0)) usage_error(program, "--max-km: expected a distance above 0 km");
  for (const std::string& name : l.among.empty() ? std::vector<std::string>{} : comma_items(l.among))
    if (name.empty() || name.find(' ') != std::string::npos)
      usage_error(program, "--among: expected site names without blanks, separated by commas");
  if (l.out.empty()) usage_error(program, "--out: empty file name");
  // Tested apart from refuse_existing_output, which is told of --force: replacing an old output
  // may be wanted, but here it would destroy the input table.
  if (!l.vs30.empty() && same_file(l.out, l.vs30))
    throw ToolError(l.out + ": the output may not be the Vs30 table it is made from; nothing written");
  // Comes before the table is read and the grid is made, so a refusal costs no work.
  refuse_existing_output(l.out, force);
  std::optional<double> vs30;
  std::vector<Vs30Point> vs30_points;
  if (!l.vs30.empty()) {
    double v = 0.0;
    try {
      // The text is tried as a number first, and vs30 is set only if that succeeds. A failure is
      // no error yet: it means the text names a file, and from then on exactly one of vs30 and
      // vs30_points is filled.
      v = parse_number(l.vs30, "--vs30", "m/s");
      vs30 = v;
    } catch (const ToolError&) {
      vs30_points = read_vs30_points(l.vs30);  // not a number: a file
    }
    // Only the single value needs this test, as read_vs30_points has already applied it to the
    // rows of a table.
    if (vs30)
      if (const std::string why = generic_vs30_problem(*vs30); !why.empty())
        usage_error(program, "--vs30: " + why);
  }
  // Two numbers for a centre or four for a box; the same test of l.bbox picks the matching grid
  // function below, so the indices fit.
  const std::vector<double> where =
      l.bbox.empty() ? numbers_of(program, "--around", l.around, 2, "LON,LAT")
                     : numbers_of(program, "--bbox", l.bbox, 4, "LON1,LAT1,LON2,LAT2");
  std::vector<GridPoint> points;
  try {
    points = l.bbox.empty() ? radius_grid(where[0], where[1], *l.radius, l.spacing)
                            : box_grid({where[0], where[1], where[2], where[3]}, l.spacing);
  } catch (const ToolError& e) {
    // The grid functions name the options --spacing, --bbox, --around and --radius in most of
    // their messages, so their refusals read as usage errors.
    usage_error(program, e.what());
  }
  const std::string table = grid_table(points, l, vs30, vs30_points);
  // The last chance to stop on an interruption before the output is touched; the table is already
  // complete.
  stop_if_interrupted();
  // The named object lives until the function returns, so the lock covers the whole write.
  const OutputLock lock(l.out);
  write_file_atomically(l.out, table);
  std::cout << l.out << ": " << points.size() << " points\n";
  return 0;
}

}  // namespace

int sites_main(const std::vector<std::string>& args) {
  const std::string sub = args.empty() ? "" : args[0];
  // A match proves that args is not empty, so begin() + 1 is valid; the subcommand itself is not
  // passed on.
  if (sub == "grid") return grid_main({args.begin() + 1, args.end()});
  if (sub == "-h" || sub == "--help") {
    std::cout << "Usage: velmo sites grid [OPTIONS]   a station table of grid points\n"
                 "       (velmo sites grid --help for its options)\n";
    return 0;
  }
  // With no argument sub is empty and the message asks for a subcommand; otherwise it quotes the
  // unknown word.
  usage_error("velmo sites", sub.empty() ? std::string("a subcommand (grid) is needed")
                                         : "unknown subcommand \"" + sub + "\" (grid)");
}

}  // namespace velmo
