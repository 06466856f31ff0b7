/*
 * Runs the two import commands and the export command, each as a function body handed to
 * command_main. A body declares its options on a CommandLine bound to local variables, parses,
 * checks what the declarations cannot express, and then does the work. The imports build their
 * complete output text in memory and hand it to write_import last, so an input that fails leaves
 * the output file as it was. The export instead merges its options with those of a run.json beside
 * the input and leaves the writing to export_records.
 */
#include "formats/commands.h"

#include <filesystem>
#include <iostream>

#include "cli/command_line.h"
#include "formats/amplification_table.h"
#include "formats/export_records.h"
#include "formats/import_record.h"
#include "formats/run_export_headers.h"
#include "tool/atomic_file.h"
#include "tool/command_main.h"
#include "tool/constants.h"
#include "tool/interruption.h"
#include "tool/names.h"
#include "tool/number_text.h"
#include "tool/output_lock.h"
#include "tool/same_file.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// "N" for every record, or "N1,N2,..." one per record: the integers of a fixed-column
// header field (at most 8 digits).
std::vector<std::int32_t> integers_option(const std::string& program, const std::string& name,
                                          const std::string& text, std::size_t records) {
  // A bad item raises ToolError in the parser; it is caught here so that it is reported as a usage
  // error of this command.
  std::vector<std::int32_t> out;
  try {
    for (const std::string& item : comma_items(text))
      out.push_back(static_cast<std::int32_t>(parse_integer(item, name, kI8Lowest, kI8Highest)));
  } catch (const ToolError& e) {
    usage_error(program, e.what());
  }
  // One number is spread before the count is checked: for three records "5" becomes 5, 5, 5, while
  // "1,2" is refused.
  if (out.size() == 1) out.assign(records, out[0]);
  if (out.size() != records)
    usage_error(program, name + ": expected one value or " + std::to_string(records) + ", found " +
                             std::to_string(out.size()));
  return out;
}

// One value for every input, or exactly one per input (none: every one empty).
std::vector<std::string> per_input(const std::string& program, const std::string& name,
                                   std::vector<std::string> values, std::size_t inputs) {
  // An empty string stands for "not given", and import_amplification_main relies on it to choose
  // its default title.
  if (values.empty()) return std::vector<std::string>(inputs);
  if (values.size() == 1) return std::vector<std::string>(inputs, values[0]);
  if (values.size() != inputs)
    usage_error(program, name + ": given " + std::to_string(values.size()) + " times for " +
                             std::to_string(inputs) + " inputs (once, or once per input)");
  return values;
}

// The -o/--out FILE of an import, which may not be one of its inputs.
void check_import(const std::string& program, const std::string& out,
                  const std::vector<std::string>& inputs) {
  // Called before an input is read, because writing the output would replace an input of the same
  // name with the result.
  if (out.empty()) usage_error(program, "--out: empty file name");
  for (const std::string& in : inputs)
    if (same_file(in, out)) throw ToolError(out + ": the output may not be one of the inputs");
}

// The output of an import: written whole under its lock (one writer at a time).
void write_import(const std::string& out, const std::string& text) {
  // The last stop point before the target is touched; the lock is then held by a named object so
  // that it lasts until the write has returned.
  stop_if_interrupted();
  const OutputLock lock(out);
  write_file_atomically(out, text);
}

// What import-records' command line gives besides its ImportOptions.
struct RecordsLine {
  std::vector<std::string> inputs, titles;
  // The header integers stay text here, since they can be expanded to one per record only once the
  // number of inputs is known.
  std::string out, ihd2, ihd4;
  long index = 1;
};

// The options are bound to l and o by reference and get their values during cli.parse, so both
// objects must outlive that call.
void declare_import_records(CommandLine& cli, RecordsLine& l, ImportOptions& o) {
  cli.positionals("INPUT", l.inputs, "the observed records, one record each", true);
  cli.text("-o,--out", l.out, "FILE", "the waveform-record file written (not one of the inputs)",
           true);
  cli.text("--format", o.format, "FORMAT",
           "the inputs' format: auto (recognised from the content) or one of " +
               name_list(kReadFormats));
  cli.text("--units", o.units, "UNIT",
           "the unit of the samples where a file does not give it, or in place of what it says: " +
               name_list(kUnitNames) + " or counts (default: as the file says)");
  cli.text("--inventory", o.inventory, "XML",
           "StationXML for miniSEED: coordinates and, for counts, the sensitivity");
  cli.text("--channel", o.channel, "CODE",
           "the channel of a file holding several (miniSEED: CHA or NET.STA.LOC.CHA; COSMOS: "
           "the number of the acceleration block)");
  cli.number("--dt", o.dt, "s", "the sampling interval of one-column text, above 0");
  cli.number("--start", o.start, "s", "seconds skipped at the beginning");
  cli.texts("--title", l.titles, "TEXT",
            "the record's title: once for every record, or once per INPUT in order (default: "
            "built from the source)");
  // The upper bound also keeps the later narrowing of index from long to int lossless.
  cli.integer("--index", l.index, 1, 1000000, "format velmo: which record of the file, 1 for the first");
  cli.text("--ihd2", l.ihd2, "N[,N...]",
           "the second header integer: one for every record, or one per INPUT (default 0, or "
           "the record's own)");
  cli.text("--ihd4", l.ihd4, "N[,N...]", "the fourth header integer, likewise");
}

// The records of the inputs as one waveform-record file's text; their warnings added
// to `warnings`.
std::string imported_records(const std::string& program, const CommandLine& cli,
                             const RecordsLine& l, const ImportOptions& o,
                             std::vector<std::string>& warnings) {
  const std::size_t n = l.inputs.size();
  const std::vector<std::string> titles = per_input(program, "--title", l.titles, n);
  // Whether an option was given is kept apart from its value: a given 0 must replace a record's
  // own integer, while an absent option must leave it alone. The "0" passed below for an absent
  // option only yields a list of the right length, which is then not applied.
  const bool ihd2_given = cli.given("--ihd2"), ihd4_given = cli.given("--ihd4");
  const auto ihd2 = integers_option(program, "--ihd2", ihd2_given ? l.ihd2 : "0", n);
  const auto ihd4 = integers_option(program, "--ihd4", ihd4_given ? l.ihd4 : "0", n);
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    stop_if_interrupted();  // a stop point between records
    // A fresh copy for each input keeps one record's title from reaching the next and leaves the
    // shared options unchanged.
    ImportOptions ok = o;
    ok.title = titles[k];
    ImportedRecord r = import_record(l.inputs[k], ok);
    // A record that brings its own header keeps its number. Others are numbered by their place
    // among the inputs, so the third input gets 3 even when the first two kept theirs.
    if (!r.header_carried) r.IHEAD[0] = static_cast<std::int32_t>(k + 1);
    if (ihd2_given) r.IHD2 = ihd2[k];
    if (ihd4_given) r.IHD4 = ihd4[k];
    warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
    text += waveform_record_text(r);
  }
  return text;
}

}  // namespace

int import_records_main(const std::vector<std::string>& args) {
  const std::string program = "velmo import-records";
  return command_main(program, std::cerr, [&] {
    CommandLine cli(program,
                    "Observed records in standard formats onto the synthesis's grid (0.01 s, "
                    "cm/s2, at most 32768 samples), as one waveform-record file (a fort.2).",
                    program + " --format mseed --units cm/s2 -o fort.2 EX.S01..HNX.mseed");
    RecordsLine l;
    ImportOptions o;
    declare_import_records(cli, l, o);
    // A value from parse means the command is already finished and carries its exit status; an
    // empty result means go on.
    if (const auto done = cli.parse(args)) return *done;
    check_import(program, l.out, l.inputs);
    // The option's declaration does not enforce its range, so it is checked here; the negated
    // comparison refuses NaN too.
    if (o.dt && !(*o.dt > 0.0)) usage_error(program, out_of_range("--dt", *o.dt, "above 0", "s"));
    o.index = static_cast<int>(l.index);
    std::vector<std::string> warnings;
    // All inputs are converted before anything is written: if the third of five fails, the old
    // output still stands.
    const std::string text = imported_records(program, cli, l, o, warnings);
    write_import(l.out, text);
    // Warnings are held back until the file has been written, and they do not change the status 0.
    for (const std::string& w : warnings) std::cerr << program << ": " << w << '\n';
    return 0;
  });
}

// Follows the same order as import_records_main: parse, check the output name, convert each table
// into text, write once. A table that cannot be read therefore leaves no partial output.
int import_amplification_main(const std::vector<std::string>& args) {
  const std::string program = "velmo import-amplification";
  return command_main(program, std::cerr, [&] {
    CommandLine cli(program,
                    "Tables of a site amplification factor against frequency onto the "
                    "synthesis's frequency grid, as one spectrum-record file (a fort.1).",
                    program + " --title \"SITE 01\" -o fort.1 site01.csv");
    std::vector<std::string> tables, title_values;
    std::string out;
    cli.positionals("TABLE", tables, "the tables: frequency (Hz) and amplification factor a row",
                    true);
    cli.text("-o,--out", out, "FILE", "the spectrum-record file written (not one of the tables)",
             true);
    cli.texts("--title", title_values, "TEXT",
              "the record's title: once for every record, or once per TABLE in order (default: "
              "the table's file name)");
    if (const auto done = cli.parse(args)) return *done;
    check_import(program, out, tables);
    const std::vector<std::string> titles = per_input(program, "--title", title_values, tables.size());
    std::string text;
    for (std::size_t k = 0; k < tables.size(); ++k) {
      stop_if_interrupted();  // a stop point between tables
      const std::vector<double> values = import_amplification(tables[k]);
      // An empty title, whether left out or given as such, falls back to the file name without its
      // directory: tables/site01.csv becomes site01.csv.
      const std::string title =
          titles[k].empty() ? std::filesystem::path(tables[k]).filename().string() : titles[k];
      // Records are numbered from 1 in the order of the tables on the command line.
      text += spectrum_record_text(title, values, static_cast<std::int32_t>(k + 1));
    }
    write_import(out, text);
    return 0;
  });
}

// Settings come from three layers: the defaults, then a run.json beside the input file, then the
// command line. The order of the steps below carries that precedence.
int export_records_main(const std::vector<std::string>& args) {
  const std::string program = "velmo export-records";
  return command_main(program, std::cerr, [&] {
    CommandLine cli(program,
                    "The records of a waveform-record file (velmo's records.dat, or a fort.2) "
                    "in standard formats, one file a record and format, and DIR/records.json.",
                    program + " --format sac --format mseed --network EX -o exports run/records.dat");
    std::string outfile, dir, stations;
    ExportOptions o;
    cli.positional("OUTFILE", outfile, "the waveform-record file");
    cli.text("-o,--out", dir, "DIR", "the directory written (created when missing)", true);
    cli.texts("--format", o.formats, "FORMAT",
              "a format written: " + name_list(kExportFormats) + " (default: all)");
    cli.text("--stations", stations, "CSV",
             "the stations in record order, lines name,lon,lat (default: those of the run.json "
             "beside OUTFILE, else S001, S002, ... at the records' own coordinates)");
    cli.text("--network", o.network, "CODE", "the network code, 1-2 letters or digits (default XX)");
    cli.text("--channel", o.channel, "CODE",
             "the channel code, 1-3 letters or digits: one for every record, one per record, or "
             "one per component (HNN,HNE)");
    cli.text("--start", o.start, "TIME",
             "ISO-8601 UTC time of the first sample (default: the run.json's beside OUTFILE, else "
             "the record's header time)");
    // Set before the option is declared, so that it remains in force when --quantity is absent.
    o.quantity = "acceleration";
    cli.choice("--quantity", o.quantity, {"acceleration", "velocity", "displacement"},
               "what the files hold: acceleration (cm/s2), or velocity (cm/s) and displacement "
               "(cm) integrated as the report does, baseline corrected");
    if (const auto done = cli.parse(args)) return *done;
    if (dir.empty()) usage_error(program, "--out: empty directory name");
    // A run's records.dat with its run.json beside it: the run's names, codes, channels,
    // places, event and start, as its own exports have them; the options given win.
    if (const std::optional<RunJson> run = run_json_beside(outfile)) {
      // Starts from the run's options and lays the command line's fields over them; fields not
      // copied here keep the run's values. An option added to this command needs its own copy
      // line, or the assignment to o below discards what the user gave.
      ExportOptions from_run = export_options_of(*run);
      from_run.formats = o.formats;
      from_run.network = o.network;
      from_run.channel = o.channel;
      from_run.start = o.start;
      from_run.quantity = o.quantity;
      // For run/records.dat this gives run/run.json, and for a bare records.dat just run.json.
      from_run.stations_source =
          (std::filesystem::path(outfile).parent_path() / "run.json").string();
      o = from_run;
    }
    // Has to follow the merge, which replaces o as a whole and would otherwise drop the stations
    // read from the CSV.
    if (cli.given("--stations")) {
      o.stations = read_stations(stations);
      o.stations_source = "--stations";
    }
    // The export itself runs once, as the loop's range expression; the loop then prints the
    // warnings it returned.
    for (const std::string& w : export_records(outfile, dir, o))
      std::cerr << "velmo export-records: warning: " << w << '\n';
    return 0;
  });
}

}  // namespace velmo
