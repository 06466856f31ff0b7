// velmo: strong-motion synthesis for a scenario earthquake.
//
// The two file names are read from standard input; progress lines and stop
// messages go to standard output, a fatal input diagnostic to standard error.
#include <cstdio>
#include <iostream>

#include "run/driver.h"

int main() {
  return velmo::run_program(stdin, std::cerr);
}
