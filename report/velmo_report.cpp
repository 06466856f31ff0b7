// velmo-report: peak values, response spectra and plots of velmo's output file; the
// second name of `velmo report`, the same program.
#include <string>
#include <vector>

#include "report/report_main.h"

int main(int argc, char** argv) {
  return velmo::velmo_report_main(std::vector<std::string>(argv + 1, argv + argc), "velmo-report");
}
