#include "report/report_main.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "core/stop.h"
#include "report/options.h"
#include "report/record_file.h"
#include "report/report_directory.h"
#include "report/report_document.h"
#include "report/site_analysis.h"

namespace velmo {

int run_velmo_report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ReportOptions options;
  try {
    options = parse_report_options(args);
  } catch (const UsageError& e) {
    err << "velmo-report: " << e.what() << " (" << kReportUsage << ")\n";
    return 1;
  }
  if (options.help) {
    out << kReportUsage << "\n";
    return 0;
  }
  std::string where = options.input;
  try {
    const std::vector<WaveRecord> records = read_waveform_file(options.input);
    const int count = static_cast<int>(records.size());
    for (int n : options.sites)
      if (n > count)
        throw InputError(0, "--sites: record " + std::to_string(n) +
                                " does not exist (the file holds " + std::to_string(count) + ")");
    ReportBuilder builder(options.input, options.damping, count);
    for (const WaveRecord& r : records) {
      if (!options.sites.empty() &&
          !std::binary_search(options.sites.begin(), options.sites.end(), r.number))
        continue;
      where = options.input + ":" + std::to_string(r.first_line);
      builder.add(analyse_record(r, options.damping));
    }
    where = options.out;
    write_report_directory(options.out, builder.files());
  } catch (const InputError& e) {
    err << "velmo-report: " << options.input;
    if (e.line > 0) err << ':' << e.line;
    err << ": " << e.what() << "\n";
    return 1;
  } catch (const OutputError& e) {
    err << "velmo-report: " << e.what() << "\n";
    return 1;
  } catch (const RunStop& e) {
    err << "velmo-report: " << where << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << "velmo-report: " << where << ": " << e.what() << "\n";
    return 1;
  }
  std::error_code ec;
  std::filesystem::path index = std::filesystem::absolute(options.out, ec);
  if (ec) index = options.out;
  out << (index.lexically_normal() / "index.html").string() << "\n";
  return 0;
}

}  // namespace velmo
