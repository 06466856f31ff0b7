// A scenario given as a Python dict, with the scenario file's structure, as the TOML
// text velmo run reads: dicts are tables, lists of dicts arrays of tables, lists
// arrays; strings (and paths), booleans, integers and floats are values (a float
// written as the shortest text that reads back to it). Anything else is a TypeError
// naming the key.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace velmo::python {

namespace py = pybind11;

std::string scenario_toml(py::handle scenario);

}  // namespace velmo::python
