// Writing a report directory so that it is either complete or absent.
//
// The files go into a new hidden directory beside the target (".NAME.tmp-XXXXXX"),
// index.html last; only when every file is written and closed is that directory
// moved to the target name. A target that already exists is replaced only when it
// is a directory holding a previous report (index.html or summary.csv) or nothing
// at all; anything else is refused and left untouched. On any failure the
// temporary directory is removed and the target is as it was before.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "report/report_document.h"

namespace velmo {

struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;  // message: "PATH: what"
};

void write_report_directory(const std::string& dir, const std::vector<ReportFile>& files);

}  // namespace velmo
