// The per-site synthesis: reads the site's inputs, sums every area of the
// parameter file and writes the site's synthetic record to the output stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "records/site_table.h"
#include "records/stream.h"

namespace velmo {

// The six streams of a run, by unit number.
struct RunFiles {
  RunFiles(std::string infile, std::string outfile)
      : nin(101, std::move(infile)), nout(102, std::move(outfile)) {}
  Stream nin;   // parameter file
  Stream nout;  // output file
  Stream fort1{1, "fort.1"};
  Stream fort2{2, "fort.2"};
  Stream fort3{3, "fort.3"};
  Stream fort4{4, "fort.4"};
};

struct SiteTable {
  std::int32_t NSITE = 0;
  SiteArray SLON{}, SLAT{}, SDEP{};
};

class Synthesis {
 public:
  Synthesis(RunFiles& files, const SiteTable& sites);
  ~Synthesis();
  // Runs the synthesis of site ISITE (1-based) and writes its record.
  void site(int ISITE);

 private:
  struct Work;
  RunFiles& files_;
  const SiteTable& sites_;
  std::unique_ptr<Work> work_;
};

}  // namespace velmo
