// velmo-report: peak values, response spectra and plots of velmo's output file.
#include <iostream>
#include <string>
#include <vector>

#include "report/report_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return velmo::run_velmo_report(args, std::cout, std::cerr);
}
