// velmo.read_record and velmo.read_records: a record in any format the importer reads,
// on its own sampling and on the synthesis's grid; the records of a records.dat.
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/import_record.h"
#include "formats/utc_time.h"
#include "python/arrays.h"
#include "python/bindings.h"
#include "report/record_file.h"

namespace velmo::python {

namespace {

// A record as read_record returns it.
struct Record {
  // file and options are kept because on_grid reads the file again with them; it does not start
  // from the samples in data.
  std::string file;
  ImportOptions options;
  py::array_t<double> data;  // cm/s², `delta` apart
  double delta = 0.0;
  // Microseconds since 1970-01-01 UTC, as start_datetime uses it; empty when there is no start
  // time.
  std::optional<std::int64_t> start_us;
  std::string network, station, location, channel;
  std::optional<double> latitude, longitude, elevation, azimuth;
  bool vertical = false;
  std::string source_units;  // the unit of the file's samples (or the one given)
  std::string format, title;

  std::optional<std::string> starttime() const {
    if (!start_us) return std::nullopt;
    return iso8601(*start_us);
  }
  py::object start_datetime() const {
    if (!start_us) return py::none();
    const py::module_ dt = py::module_::import("datetime");
    const py::object epoch = dt.attr("datetime")(1970, 1, 1, 0, 0, 0, 0, dt.attr("timezone").attr("utc"));
    // The third argument of timedelta is microseconds, so 1500000 gives 00:00:01.5 on 1 January
    // 1970. Integer arithmetic keeps the microsecond exact, which a float timestamp may not, and
    // negative values reach dates before 1970.
    return epoch + dt.attr("timedelta")(0, 0, *start_us);
  }
  // The names the seismology toolbox's trace header uses.
  py::dict stats() const {
    py::dict d;
    d["network"] = network;
    d["station"] = station;
    d["location"] = location;
    d["channel"] = channel;
    d["delta"] = delta;
    d["npts"] = data.size();
    if (start_us) d["starttime"] = *starttime();
    py::dict coordinates;
    if (latitude) coordinates["latitude"] = *latitude;
    if (longitude) coordinates["longitude"] = *longitude;
    if (elevation) coordinates["elevation"] = *elevation;
    // Unknown values are left out rather than set to None: starttime has no key without a time,
    // and coordinates appears only when at least one of its three is known.
    if (!coordinates.empty()) d["coordinates"] = coordinates;
    return d;
  }
  // velmo import-records' samples: cm/s² on the 0.01 s grid, at most 32768.
  py::array_t<double> on_grid() const {
    // Each call imports afresh, so the file must still be readable at the same path, and changes
    // made to data in Python do not show in the result. grid is declared outside the block because
    // array_of needs the GIL back.
    ImportedRecord grid;
    {
      py::gil_scoped_release release;
      grid = import_record(file, options);
    }
    return array_of(std::move(grid.samples));
  }
};

Record read_record(const std::filesystem::path& file, const std::string& format,
                   const std::optional<std::string>& channel,
                   const std::optional<std::string>& units, double start,
                   const std::optional<std::filesystem::path>& inventory,
                   std::optional<double> dt,
                   int index) {
  const std::string path = file.string();
  // The py::array_t member is a Python object even when default-constructed, so r is created while
  // the GIL is held.
  Record r;
  r.file = path;
  // An absent channel, units or inventory becomes an empty string, and an absent dt leaves the
  // default of ImportOptions in place.
  r.options.format = format;
  r.options.channel = channel.value_or("");
  r.options.units = units.value_or("");
  r.options.inventory = inventory ? inventory->string() : std::string();
  if (dt) r.options.dt = positive_of(*dt, "dt");
  r.options.start = start;
  // Records are counted from 1, so 0 and negative numbers are refused before the file is opened.
  if (index < 1) throw py::value_error("index: expected 1 or more (1 for the first record)");
  r.options.index = index;
  SourceRecord source;
  RecordDescription description;
  {
    // Both calls get the same path and options, so that samples and description concern the same
    // record. An exception from either unwinds through release, which retakes the GIL before the
    // error is translated.
    py::gil_scoped_release release;
    source = read_source_record(path, r.options);
    description = record_description(path, r.options);
  }
  RawRecord& raw = source.raw;
  r.delta = raw.dt;
  r.start_us = raw.start_us;
  r.network = raw.network;
  r.station = raw.station;
  r.location = raw.location;
  r.channel = raw.channel;
  r.latitude = description.latitude;
  r.longitude = description.longitude;
  r.elevation = description.elevation;
  r.azimuth = description.azimuth;
  r.vertical = description.vertical;
  // A unit given by the caller is reported in place of the one found in the file.
  r.source_units = r.options.units.empty() ? raw.unit : r.options.units;
  r.format = source.format;
  r.title = raw.title;
  // The samples are moved, not copied, so raw.samples must not be read after this.
  r.data = array_of(std::move(raw.samples));
  return r;
}

// Every record of a waveform-record file: an array (records, samples) and a header each.
py::tuple read_records(const std::filesystem::path& file) {
  const std::string path = file.string();
  std::vector<WaveRecord> records;
  {
    py::gil_scoped_release release;
    try {
      records = read_waveform_file(path);
    } catch (const InputError& e) {
      // The reader's message is prefixed with the path, and with the line if it is above 0:
      // "records.dat:12: ..." or "records.dat: ...". It stays an InputError, so the translator of
      // register_errors raises it as velmo.Error.
      throw InputError(e.line, path + (e.line > 0 ? ":" + std::to_string(e.line) : "") + ": " +
                                   e.what());
    }
  }
  // The first record sets the width, which a rectangular array needs the others to share. A file
  // without records gives zero rows, zero columns and an empty header list.
  const std::size_t columns = records.empty() ? 0 : records.front().wave.size();
  std::vector<double> values;
  values.reserve(records.size() * columns);
  py::list headers;
  for (const WaveRecord& w : records) {
    if (w.wave.size() != columns)
      throw py::value_error(path + ": record " + std::to_string(w.number) + " holds " +
                            std::to_string(w.wave.size()) + " samples where record 1 holds " +
                            std::to_string(columns) + "; read it alone with read_record(path, "
                            "format=\"velmo\", index=N)");
    // Rows are appended in the order of records, the layout matrix_of expects: with 4000 samples
    // each, the second record starts at values[4000]. headers grows in the same pass, so
    // headers[i] belongs to row i.
    values.insert(values.end(), w.wave.begin(), w.wave.end());
    py::dict h;
    h["number"] = w.number;
    h["title"] = w.title;
    h["delta"] = w.dt;
    h["npts"] = w.wave.size();
    h["ihd2"] = w.ihd2;
    h["ihd4"] = w.ihd4;
    headers.append(h);
  }
  return py::make_tuple(matrix_of(std::move(values), records.size(), columns), headers);
}

}  // namespace

void register_records(py::module_& m) {
  // def_readonly only stops the attribute from being reassigned; data hands out the same NumPy
  // array each time, and its elements can still be written.
  py::class_<Record>(m, "Record", "A record read by read_record: samples in cm/s2.")
      .def_readonly("data", &Record::data, "samples in cm/s2, delta s apart (float64)")
      .def_readonly("delta", &Record::delta, "the file's sampling interval, s")
      .def_property_readonly("starttime", &Record::starttime,
                             "the first sample's time, ISO 8601 UTC (None if the file gives none)")
      .def_property_readonly("datetime", &Record::start_datetime,
                             "the first sample's time as a timezone-aware datetime (or None)")
      .def_readonly("network", &Record::network)
      .def_readonly("station", &Record::station)
      .def_readonly("location", &Record::location)
      .def_readonly("channel", &Record::channel)
      .def_readonly("latitude", &Record::latitude, "degrees north (None if unknown)")
      .def_readonly("longitude", &Record::longitude, "degrees east (None if unknown)")
      .def_readonly("elevation", &Record::elevation, "m (None if unknown)")
      .def_readonly("azimuth", &Record::azimuth,
                    "degrees clockwise from north of the component (None if unknown or vertical)")
      .def_readonly("vertical", &Record::vertical)
      .def_property_readonly("units", [](const Record&) { return std::string("cm/s2"); },
                             "the unit of data: always cm/s2")
      .def_readonly("source_units", &Record::source_units,
                    "the unit of the file's samples (g, m/s2, cm/s2, gal, counts)")
      .def_readonly("format", &Record::format, "the format read (auto resolved)")
      .def_readonly("title", &Record::title, "the file's own title, if it has one")
      .def_property_readonly("stats", &Record::stats,
                             "a trace header: network, station, location, channel, delta, npts, "
                             "starttime, coordinates")
      .def("on_grid", &Record::on_grid,
           "the samples velmo import-records writes: cm/s2 on the 0.01 s grid, at most 32768")
      .def("__repr__", [](const Record& r) {
        // Python's repr prints the shortest form of delta, such as 0.01, where std::to_string
        // would give 0.010000.
        return "<velmo.Record " + r.network + "." + r.station + "." + r.location + "." +
               r.channel + " " + r.format + ", " + std::to_string(r.data.size()) +
               " samples, delta " + py::repr(py::float_(r.delta)).cast<std::string>() + " s>";
      });
  // The pybind11 converters included above let path and inventory be a str or a pathlib.Path, and
  // let None stand for an option not given.
  m.def("read_record", &read_record, py::arg("path"), py::arg("format") = "auto",
        py::arg("channel") = py::none(), py::arg("units") = py::none(), py::arg("start") = 0.0,
        py::arg("inventory") = py::none(), py::arg("dt") = py::none(),
        py::arg("index") = 1,
        "Reads one record (any format velmo import-records reads; format='auto' detects it).\n"
        "channel: the channel of a file that holds several; units: the unit of the file's\n"
        "samples where it does not say (g, m/s2, cm/s2, gal, counts with inventory);\n"
        "start: seconds skipped; inventory: StationXML for miniSEED in counts; dt: the\n"
        "interval of one-column text. Returns a Record (data in cm/s2).");
  m.def("read_records", &read_records, py::arg("path"),
        "Reads a waveform-record file (a run's records.dat): (array of shape (records, "
        "samples) in cm/s2, list of headers: number, title, delta, npts, ihd2, ihd4).");
}

}  // namespace velmo::python
