// The Python module velmo: the program's records, measures, models and runs as NumPy
// arrays (docs/python.md), every value computed by the program's own libraries.
#include <pybind11/pybind11.h>

#include "python/bindings.h"
#include "python/errors.h"

PYBIND11_MODULE(velmo, m) {
  m.doc() =
      "VELMO's records, measures, ground-motion models and runs as NumPy arrays "
      "(accelerations in cm/s2, times in s, distances in km).";
  m.attr("__version__") = VELMO_VERSION;
  velmo::python::register_errors(m);
  velmo::python::register_records(m);
  velmo::python::register_motion(m);
  velmo::python::register_gmpe(m);
  velmo::python::register_run(m);
  velmo::python::register_source_model(m);
}
