// The parts of the module velmo, each adding its functions and classes to it
// (velmo_module.cpp calls them in turn). Conventions: those of the program (cm/s²,
// cm/s, cm, s, km, degrees, m/s for Arias intensity); arrays.h for the arrays.
#pragma once

#include <pybind11/pybind11.h>

namespace velmo::python {

namespace py = pybind11;

void register_records(py::module_& m);       // read_record, read_records, Record
void register_motion(py::module_& m);        // response_spectrum, rotd, fourier_amplitude, ...
void register_gmpe(py::module_& m);          // gmpe
void register_run(py::module_& m);           // run, Run
void register_source_model(py::module_& m);  // source_model

}  // namespace velmo::python
