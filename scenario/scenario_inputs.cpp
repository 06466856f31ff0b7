#include "scenario/scenario_inputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "core/stop.h"
#include "formats/amplification_table.h"
#include "formats/import_record.h"
#include "records/spectrum_record.h"
#include "records/waveform_layout.h"
#include "records/waveform_record.h"
#include "scenario/fixed_columns.h"
#include "scenario/import_cache.h"
#include "tool/constants.h"
#include "tool/input_file.h"
#include "tool/interruption.h"
#include "tool/utf8_text.h"

namespace velmo {

namespace {

// A record of a waveform- or spectrum-record file takes at most this much of it: one of
// the grid's 32768 samples (or 16385 values) takes about 0.5 MiB, (8 + 6554) lines of
// 77 bytes; the rest is margin for longer lines.
constexpr std::size_t kLargestLegacyRecord = std::size_t{8} << 20;

// A waveform- or spectrum-record file, read record by record as far as needed: at most
// kLargestLegacyRecord bytes for each of the first `records` records.
class RecordFile {
 public:
  RecordFile(int unit, std::string path, int records)
      : path_(std::move(path)), stream_(unit, path_) {
    std::string text;
    try {
      text = read_input_prefix(path_, kLargestLegacyRecord * static_cast<std::size_t>(records),
                               cut_);
    } catch (const InputFileError& e) {
      why_ = e.reason();
      return;
    }
    readable_ = true;
    if (cut_) text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
      pos = end + 1;
    }
    stream_.attach_text(text);
  }

  // Why the file cannot be read ("Permission denied"), "" when it can.
  const std::string& why_unreadable() const { return why_; }
  bool readable() const { return readable_; }

  // The text of record `index` (1-based), or "" with `problem` set.
  std::string record(int index, std::string& problem) {
    while (static_cast<int>(ranges_.size()) < index && !ended_) read_next();
    if (static_cast<int>(ranges_.size()) < index && cut_) {
      problem = "record " + std::to_string(ranges_.size() + 1) + " of \"" + path_ +
                "\" cannot be read within the first " +
                std::to_string(kLargestLegacyRecord * static_cast<std::size_t>(index) >> 20) +
                " MiB read for " + std::to_string(index) + " record" + (index == 1 ? "" : "s") +
                " (at most " + std::to_string(kLargestLegacyRecord >> 20) + " MiB a record)";
      return {};
    }
    if (static_cast<int>(ranges_.size()) < index) {
      problem = failure_.empty()
                    ? "\"" + path_ + "\" holds " + std::to_string(ranges_.size()) + " record" +
                          (ranges_.size() == 1 ? "" : "s") + ", not " + std::to_string(index)
                    : failure_;
      return {};
    }
    const auto [first, last] = ranges_[index - 1];
    std::string out;
    for (std::size_t l = first; l <= last; ++l) out += lines_[l - 1] + "\r\n";
    return out;
  }

 private:
  void read_next() {
    // The number of lines consumed so far, which is also the 0-based index in lines_ of the next
    // record's first line.
    const std::size_t before = stream_.line_number();
    std::int32_t status = 0;
    try {
      // The values read are dropped; the reader is run for its checks and to move the stream past
      // the record.
      if (stream_.unit() == 2) {
        status = read_waveform_record(stream_).ISTAT;
      } else {
        Title title{};
        auto values = std::make_unique<HalfSpectrum>();
        double df = 0.0;
        std::int32_t nf = 0;
        read_spectrum_record(stream_, title, df, nf, *values, status);
      }
    } catch (const RunStop& stop) {
      failure_ =
          "record " + std::to_string(ranges_.size() + 1) + " cannot be read: " + stop.message;
      ended_ = true;
      return;
    }
    if (status != 0) {
      // End of the file, or a header line that does not convert.
      ended_ = true;
      // Blank lines after the last record count as a normal end, so failure_ stays empty and
      // record() reports how many records there are instead.
      if (before < lines_.size() && !all_blank_after(before)) {
        failure_ = "record " + std::to_string(ranges_.size() + 1) + " of \"" + path_ +
                   "\" cannot be read: its header (line " + std::to_string(before + 1) +
                   ") is not a record header";
      }
      return;
    }
    ranges_.push_back({before + 1, stream_.line_number()});
  }

  // Only spaces count as blank here, so a line holding a tab is text. `line` must not exceed the
  // number of lines; the caller checks that first.
  bool all_blank_after(std::size_t line) const {
    return std::all_of(
        lines_.begin() + static_cast<std::ptrdiff_t>(line), lines_.end(),
        [](const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; });
  }

  std::string path_;
  Stream stream_;
  bool readable_ = false;
  bool cut_ = false;  // the file holds more than was read
  std::string why_;
  bool ended_ = false;
  std::string failure_;
  std::vector<std::string> lines_;
  // First and last line of each record read so far, 1-based and both included.
  std::vector<std::pair<std::size_t, std::size_t>> ranges_;
};

struct Where {
  std::string file;
  int line;
};
// Splits an origin of the form file:line at its last colon, so a path with a colon of its own
// stays whole. The part after it must start with a number, or std::stoi throws.
Where where_of(const SiteValues& site) {
  const auto colon = site.origin.rfind(':');
  return {site.origin.substr(0, colon), std::stoi(site.origin.substr(colon + 1))};
}

// A record in a standard format, brought onto the grid by the record importer; it is
// record `number` of the run's fort.2. The importer's words name its command-line
// options; they are told with the names the scenario gives them (`column_prefix`
// "record_" for a station table's columns). A warning about the file is kept once.
template <class Note, class Problem>
std::string imported_record_text(const RecordSource& r, int number, ImportCache& cache,
                                 const std::string& column_prefix, ScenarioInputs& inputs,
                                 Note&& note, Problem&& problem) {
  const ImportOptions options = import_options_of(r);
  try {
    const int hits = cache.hits();
    ImportedRecord record = cache.import(r.file, options);
    record.IHEAD[0] = number;  // the record's number in the fort.2, as import-records sets it
    if (r.ihd2) record.IHD2 = *r.ihd2;
    if (r.ihd4) record.IHD4 = *r.ihd4;
    note(r.file);
    if (!r.inventory.empty()) note(r.inventory);
    for (const std::string& w : record.warnings) {
      const std::string text = with_file(r.file, scenario_words(w, column_prefix));
      if (std::find(inputs.warnings.begin(), inputs.warnings.end(), text) != inputs.warnings.end())
        continue;
      inputs.warnings.push_back(text);
      // An entry of a shared cache was told by the run that made it.
      if (cache.hits() > hits) inputs.cached_warnings.push_back(text);
    }
    return waveform_record_text(record);
  } catch (const FormatError& e) {
    problem("cannot be imported: " + scenario_words(e.what(), column_prefix));
  } catch (const std::exception& e) {
    stop_if_interrupted();  // an interruption stays one
    problem("\"" + r.file + "\" cannot be imported: " + e.what());
  }
  return {};
}

// An amplification table brought onto the grid by the amplification importer.
template <class Note, class Problem>
std::string imported_amplification_text(const AmplificationSource& a, Note&& note,
                                        Problem&& problem) {
  try {
    const std::vector<double> values = import_amplification(a.file);
    note(a.file);
    std::string title = "AMPLIFICATION " + std::filesystem::path(a.file).filename().string();
    title = utf8_prefix(title, 80);  // the title line's 80 columns, no character split
    return spectrum_record_text(title, values);
  } catch (const FormatError& e) {
    problem(std::string("cannot be imported: ") + e.what());
  } catch (const std::exception& e) {
    stop_if_interrupted();  // an interruption stays one
    problem("\"" + a.file + "\" cannot be imported: " + e.what());
  }
  return {};
}

}  // namespace

std::string scenario_words(const std::string& message, const std::string& column_prefix) {
  static const char* const kOptions[] = {"format", "units", "inventory", "channel", "dt",
                                         "start",  "title", "index",     "ihd2",    "ihd4"};
  std::string out;
  for (std::size_t i = 0; i < message.size();) {
    bool replaced = false;
    if (message.compare(i, 2, "--") == 0 && (i == 0 || message[i - 1] == ' ' ||
                                             message[i - 1] == '(' || message[i - 1] == '"')) {
      for (const char* o : kOptions) {
        const std::string name(o);
        const std::size_t end = i + 2 + name.size();
        if (message.compare(i + 2, name.size(), name) != 0) continue;
        if (end < message.size() && (std::isalnum(static_cast<unsigned char>(message[end])) ||
                                     message[end] == '-' || message[end] == '_'))
          continue;
        out += column_prefix + name;
        i = end;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += message[i++];
  }
  return out;
}

std::string with_file(const std::string& file, const std::string& message) {
  if (message.compare(0, file.size() + 1, file + ":") == 0) return message;
  return file + ": " + message;
}

ImportOptions import_options_of(const RecordSource& r) {
  ImportOptions options;
  options.format = r.format.empty() ? "auto" : r.format;
  options.units = r.units;
  options.inventory = r.inventory;
  options.channel = r.channel;
  options.start = r.start;
  options.dt = r.dt;
  options.index = r.index;
  options.title = r.title;
  return options;
}

// The header comes from the regular record writer; the value lines are appended as text, because
// they are all the same.
std::string constant_amplification_text(double value) {
  // The values as fixed_real spells them, so that each reads back as `value` exactly.
  const std::string field = fixed_real(value, 15, 8).value();
  Stream s(1, "fort.1");
  s.attach_text({});
  write_spectrum_header(s, 1, title_of("CONSTANT AMPLIFICATION " + shortest_real(value)), DF,
                        kNhalf);
  std::string out = s.output();
  static_assert(kNhalf % kValuesPerLine == 0, "whole lines of values");
  // Five fields are spelled out, so this holds only while kValuesPerLine is 5; 16385 values then
  // make 3277 lines.
  const std::string line = field + field + field + field + field + "\r\n";
  for (int i = 0; i < kNhalf / kValuesPerLine; ++i) out += line;
  return out;
}

ScenarioInputs read_inputs(const Scenario& scenario, std::vector<ScenarioProblem>& problems,
                           const std::string& import_cache, int first_record,
                           std::shared_ptr<InputCaches> caches) {
  ScenarioInputs inputs;
  inputs.import_cache = import_cache;
  inputs.caches = caches ? caches : std::make_shared<InputCaches>(import_cache);
  ImportCache& cache = inputs.caches->imports;
  auto note_file = [&](const std::string& f) {
    if (std::find(inputs.files.begin(), inputs.files.end(), f) == inputs.files.end()) {
      inputs.files.push_back(f);
    }
  };
  note_file(scenario.file);
  if (!scenario.sites_file.empty()) note_file(scenario.sites_file);
  std::map<std::string, std::unique_ptr<RecordFile>> waveform_files, spectrum_files;
  std::size_t total = 0;
  for (const SiteValues& site : scenario.sites) total += site.components.size();
  inputs.texts_kept = total <= static_cast<std::size_t>(kSiteLimit);
  // How many records each waveform- (unit 2) or spectrum-record file (unit 1) is read for.
  std::map<std::pair<int, std::string>, int> most_records;
  for (const SiteValues& site : scenario.sites) {
    for (const ComponentValues& c : site.components) {
      if (c.record.legacy) {
        int& n = most_records[{2, c.record.file}];
        n = std::max(n, c.record.index);
      }
      if (c.amplification.kind == AmplificationSource::Legacy) {
        int& n = most_records[{1, c.amplification.file}];
        n = std::max(n, c.amplification.index);
      }
    }
  }
  // Record `index` of the waveform- or spectrum-record file `path` (unit `unit`), each
  // file read once; "" after telling `problem` why.
  auto legacy_record = [&](auto& files, int unit, const std::string& path, int index,
                           auto&& problem) -> std::string {
    auto& f = files[path];
    if (!f) f = std::make_unique<RecordFile>(unit, path, most_records[{unit, path}]);
    if (!f->readable()) {
      problem("cannot read \"" + path + "\" (" + f->why_unreadable() + ")");
      return {};
    }
    std::string why;
    std::string text = f->record(index, why);
    if (text.empty()) problem(why);
    note_file(path);
    return text;
  };

  for (std::size_t si = 0; si < scenario.sites.size(); ++si) {
    stop_if_interrupted();  // a stop point a site
    const SiteValues& site = scenario.sites[si];
    const Where at = where_of(site);
    for (std::size_t ci = 0; ci < site.components.size(); ++ci) {
      const ComponentValues& c = site.components[ci];
      RecordInputs in;
      in.site = static_cast<int>(si);
      in.component = static_cast<int>(ci);
      auto problem = [&](bool record, const std::string& what) {
        const int line = record ? c.record_line : c.amplification_line;
        const std::string& key = record ? c.record_key : c.amplification_key;
        problems.push_back({at.file, line > 0 ? line : at.line,
                            site.key.empty() ? key : site.key + "." + key, what});
      };
      // A donor's record that cannot be read is its own site's problem, told there once.
      auto record_problem = [&](const std::string& why) {
        if (!site.phase_from) problem(true, why);
      };
      auto amplification_problem = [&](const std::string& why) { problem(false, why); };
      // The observed record.
      const RecordSource& r = c.record;
      if (r.legacy) {
        in.record_text = legacy_record(waveform_files, 2, r.file, r.index, record_problem);
      } else if (!r.file.empty()) {
        const int number = static_cast<int>(inputs.records.size()) + first_record;
        in.record_text = imported_record_text(r, number, cache, site.key.empty() ? "record_" : "",
                                              inputs, note_file, record_problem);
      }
      // The amplification factor (the same problem is told once for both components).
      const AmplificationSource& a = c.amplification;
      if (c.amplification_of_h1) {
        in.amplification_text = inputs.records.back().amplification_text;
      } else {
        switch (a.kind) {
          case AmplificationSource::Constant:
            if (fixed_real(a.constant, 15, 8)) {
              in.amplification_text = constant_amplification_text(a.constant);
            }
            break;
          case AmplificationSource::Legacy:
            in.amplification_text =
                legacy_record(spectrum_files, 1, a.file, a.index, amplification_problem);
            break;
          case AmplificationSource::Table:
            if (!a.file.empty()) {
              in.amplification_text =
                  imported_amplification_text(a, note_file, amplification_problem);
            }
            break;
          case AmplificationSource::Profile:
          case AmplificationSource::Vs30:
            if (a.kind == AmplificationSource::Vs30 || !a.file.empty()) {
              in.amplification_text =
                  inputs.caches->amplifications.text(a, note_file, amplification_problem);
            }
            break;
        }
      }
      in.amplification = inputs.caches->samples.add(in.amplification_text);
      inputs.records.push_back(std::move(in));
    }
    if (!inputs.texts_kept) {
      for (std::size_t ci = 0; ci < site.components.size(); ++ci) {
        RecordInputs& done = inputs.records[inputs.records.size() - 1 - ci];
        std::string().swap(done.amplification_text);
        std::string().swap(done.record_text);
      }
    }
  }
  return inputs;
}

}  // namespace velmo
