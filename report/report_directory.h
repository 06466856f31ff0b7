// Writing a report directory so that it is either complete or absent, and
// replacing only what velmo-report itself wrote.
//
// Every report directory carries a marker file, ".velmo-report", naming the tool,
// the input and every file of the report with its size and a 64-bit FNV-1a hash of
// its bytes. The files go into a new hidden directory beside the target
// (".NAME.tmp-XXXXXX"), index.html last; only when every file is written and
// closed is that directory moved to the target name.
//
// A target that already exists is replaced only when it is a real directory (not
// a symbolic link) that is empty, or that carries the marker and holds nothing
// else than the files the marker lists, each still of the size and hash written.
// Anything else (a file, a link, an unmarked directory, a marked one holding a
// file of someone else's or an edited file) is refused with an OutputError and
// left untouched. The check is made again on the old directory once it has been
// swapped out; a directory that changed in between is swapped back and refused.
// On any failure the temporary directory is removed and the target is as it was.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "report/report_document.h"

namespace velmo {

struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;  // message: "PATH: what"
};

extern const char* const kReportMarker;  // ".velmo-report"

// `source` is the input the report was made from, recorded in the marker.
void write_report_directory(const std::string& dir, const std::string& source,
                            const std::vector<ReportFile>& files);

}  // namespace velmo
