#include "formats/commands.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "formats/amplification_table.h"
#include "formats/export_records.h"
#include "formats/import_record.h"
#include "formats/text_lines.h"
#include "tool/atomic_file.h"
#include "tool/command_main.h"
#include "tool/constants.h"
#include "tool/interruption.h"
#include "tool/output_lock.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// "--name VALUE" or "--name=VALUE" for the options in `known`; the rest are operands.
struct Arguments {
  std::map<std::string, std::vector<std::string>> options;
  std::vector<std::string> operands;

  Arguments(const std::vector<std::string>& args, const std::set<std::string>& known) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string a = args[i];
      if (a.size() < 2 || a[0] != '-' || a == "--") {
        if (a == "--") {
          operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.end());
          break;
        }
        operands.push_back(a);
        continue;
      }
      std::optional<std::string> inline_value;
      const std::size_t eq = a.find('=');
      if (eq != std::string::npos) {
        inline_value = a.substr(eq + 1);
        a.resize(eq);
      }
      if (!known.count(a)) throw ToolError("unknown option " + a);
      if (inline_value) {
        options[a].push_back(*inline_value);
      } else {
        if (i + 1 >= args.size()) throw ToolError("option " + a + " needs a value");
        options[a].push_back(args[++i]);
      }
    }
  }
  std::optional<std::string> one(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    if (it->second.size() > 1) throw ToolError("option " + name + " given more than once");
    return it->second.front();
  }
  std::vector<std::string> all(const std::string& name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::vector<std::string>{} : it->second;
  }
};

double number_option(const std::string& name, const std::string& text) {
  double v = 0;
  if (!parse_double(text, v))
    throw ToolError("option " + name + ": expected a number, found \"" + text + "\"");
  return v;
}

// "N" for every record, or "N1,N2,..." one per record.
std::vector<std::int32_t> integers_option(const std::string& name, const std::string& text,
                                          std::size_t records) {
  std::vector<std::int32_t> out;
  for (const std::string_view f : split_fields(text, true)) {
    std::int64_t v = 0;
    if (!parse_int(f, v) || v < kI8Lowest || v > kI8Highest)
      throw ToolError("option " + name + ": expected integers of at most 8 digits, found \"" +
                       std::string(f) + "\"");
    out.push_back(static_cast<std::int32_t>(v));
  }
  if (out.size() == 1) out.assign(records, out[0]);
  if (out.size() != records)
    throw ToolError("option " + name + ": expected one value or " + std::to_string(records) +
                     ", found " + std::to_string(out.size()));
  return out;
}

// One value for every input, or exactly one per input.
std::vector<std::string> per_input(const Arguments& a, const std::string& name,
                                   std::size_t inputs) {
  std::vector<std::string> v = a.all(name);
  if (v.empty()) return std::vector<std::string>(inputs);
  if (v.size() == 1) return std::vector<std::string>(inputs, v[0]);
  if (v.size() != inputs)
    throw ToolError("option " + name + " given " + std::to_string(v.size()) + " times for " +
                     std::to_string(inputs) + " inputs (once, or once per input)");
  return v;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

std::string output_option(const Arguments& a) {
  const auto out = a.one("-o");
  if (!out || out->empty()) throw ToolError("missing -o FILE");
  return *out;
}

// The -o FILE of an import, which may not be one of its inputs (`inputs` names them
// in the usage error when there are none).
std::string import_output(const Arguments& a, const std::string& inputs) {
  const std::string out = output_option(a);
  if (a.operands.empty()) throw ToolError("no " + inputs + " given");
  for (const std::string& in : a.operands)
    if (same_file(in, out)) throw ToolError(out + ": the output may not be one of the inputs");
  return out;
}

}  // namespace

int import_records_main(const std::vector<std::string>& args) {
  const char* command = "import-records";
  return command_main(std::string("velmo ") + command, std::cerr, [&] {
    const Arguments a(args, {"-o", "--format", "--units", "--inventory", "--channel", "--dt",
                             "--start", "--title", "--index", "--ihd2", "--ihd4"});
    const std::string out = import_output(a, "INPUT");
    const std::size_t n = a.operands.size();
    ImportOptions o;
    o.format = a.one("--format").value_or("auto");
    o.units = a.one("--units").value_or("");
    o.inventory = a.one("--inventory").value_or("");
    o.channel = a.one("--channel").value_or("");
    if (const auto dt = a.one("--dt")) {
      o.dt = number_option("--dt", *dt);
      if (!(*o.dt > 0.0)) throw ToolError("option --dt: expected a positive interval");
    }
    if (const auto s = a.one("--start")) o.start = number_option("--start", *s);
    if (const auto i = a.one("--index")) {
      std::int64_t v = 0;
      if (!parse_int(*i, v) || v < 1 || v > 1000000)
        throw ToolError("option --index: expected a record number 1 or more");
      o.index = static_cast<int>(v);
    }
    const std::vector<std::string> titles = per_input(a, "--title", n);
    const auto ihd2 = integers_option("--ihd2", a.one("--ihd2").value_or("0"), n);
    const auto ihd4 = integers_option("--ihd4", a.one("--ihd4").value_or("0"), n);

    std::string text;
    std::vector<std::string> warnings;
    for (std::size_t k = 0; k < n; ++k) {
      ImportOptions ok = o;
      ok.title = titles[k];
      ImportedRecord r = import_record(a.operands[k], ok);
      if (!r.header_carried) r.IHEAD[0] = static_cast<std::int32_t>(k + 1);
      if (a.one("--ihd2")) r.IHD2 = ihd2[k];
      if (a.one("--ihd4")) r.IHD4 = ihd4[k];
      warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
      text += waveform_record_text(r);
    }
    stop_if_interrupted();
    const OutputLock lock(out);  // one writer of the file at a time
    write_file_atomically(out, text);
    for (const std::string& w : warnings) std::cerr << "velmo " << command << ": " << w << '\n';
    return 0;
  });
}

int import_amplification_main(const std::vector<std::string>& args) {
  const char* command = "import-amplification";
  return command_main(std::string("velmo ") + command, std::cerr, [&] {
    const Arguments a(args, {"-o", "--title"});
    const std::string out = import_output(a, "TABLE");
    const std::size_t n = a.operands.size();
    const std::vector<std::string> titles = per_input(a, "--title", n);
    std::string text;
    for (std::size_t k = 0; k < n; ++k) {
      const std::vector<double> values = import_amplification(a.operands[k]);
      const std::string title =
          titles[k].empty() ? std::filesystem::path(a.operands[k]).filename().string() : titles[k];
      text += spectrum_record_text(title, values, static_cast<std::int32_t>(k + 1));
    }
    stop_if_interrupted();
    const OutputLock lock(out);  // one writer of the file at a time
    write_file_atomically(out, text);
    return 0;
  });
}

int export_records_main(const std::vector<std::string>& args) {
  const char* command = "export-records";
  return command_main(std::string("velmo ") + command, std::cerr, [&] {
    const Arguments a(
        args, {"-o", "--format", "--stations", "--network", "--channel", "--start", "--quantity"});
    const auto dir = a.one("-o");
    if (!dir || dir->empty()) throw ToolError("missing -o DIR");
    if (a.operands.size() != 1) throw ToolError("expected one OUTFILE");
    ExportOptions o;
    o.formats = a.all("--format");
    if (const auto s = a.one("--stations")) o.stations = read_stations(*s);
    o.network = a.one("--network").value_or("");
    o.channel = a.one("--channel").value_or("");
    o.start = a.one("--start").value_or("");
    o.quantity = a.one("--quantity").value_or("acceleration");
    for (const std::string& w : export_records(a.operands[0], *dir, o))
      std::cerr << "velmo export-records: warning: " << w << '\n';
    return 0;
  });
}

}  // namespace velmo
