// Writing a report directory so that it is either complete or absent, and
// replacing only what velmo-report itself wrote: a marked output of the common
// ground (tool/marked_directory.h) with the marker ".velmo-report", whose first
// line is "velmo-report report directory", then "input: PATH" (the input the
// report was made from), then every file of the report with its size and hash.
// index.html is written last. Refusals are ToolErrors of status 1 naming the
// target and, where it is one, the first file velmo-report did not write.
#pragma once

#include <string>
#include <vector>

#include "report/report_document.h"

namespace velmo {

extern const char* const kReportMarker;  // ".velmo-report"

// `source` is the input the report was made from, recorded in the marker.
void write_report_directory(const std::string& dir, const std::string& source,
                            const std::vector<ReportFile>& files);

}  // namespace velmo
