/*
 * Writes the report's files into a marked directory, checking for an interruption before each one
 * except the index, and commits once all are written.
 */
#include "report/report_directory.h"

#include "tool/interruption.h"
#include "tool/marked_directory.h"

namespace velmo {

const char* const kReportMarker = ".velmo-report";

void write_report_directory(const std::string& dir, const std::string& source,
                            const std::vector<ReportFile>& files) {
  MarkedDirectory out(output_target(dir), kReportMarker, "velmo-report report directory",
                      "velmo-report");
  const ReportFile* index = nullptr;
  for (const ReportFile& f : files) {
    // Only remembered here, so its place in the list does not matter.
    if (f.name == "index.html") {
      index = &f;
      continue;
    }
    stop_if_interrupted();
    out.write(f.name, f.content);
  }
  if (index) out.write(index->name, index->content);
  out.commit({"input: " + source});
}

}  // namespace velmo
