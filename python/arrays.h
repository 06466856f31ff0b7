// NumPy arrays in and out of the module, checked at the door.
//
// Conventions. An input series is a 1-D float64 array (or a list of numbers), viewed
// without a copy when it is C-contiguous; anything else is refused before any C++
// routine sees it: a non-float array with TypeError, a shape other than 1-D, an empty
// series, a NaN or infinite sample or a non-finite or non-positive interval with
// ValueError, each message naming the argument. Output arrays take over the C++ vector they are made from (no copy).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace velmo::python {

namespace py = pybind11;

// A series viewed by the module: `values` stays valid while `array` lives.
struct Series1 {
  py::array array;
  std::span<const double> values;
};

// `obj` as a series (above); `name` is the argument's name for the messages.
Series1 series_of(py::handle obj, const char* name);

// A sampling interval or other strictly positive, finite value.
double positive_of(double value, const char* name);

// Periods: a series (or one number) of positive, finite values in s.
Series1 periods_of(py::handle obj, const char* name);

// 1-D and 2-D arrays owning `values` (moved, not copied).
py::array_t<double> array_of(std::vector<double>&& values);
py::array_t<double> matrix_of(std::vector<double>&& values, std::size_t rows, std::size_t columns);

// A list of strings as a NumPy array of str.
py::array strings_of(const std::vector<std::string>& values);

}  // namespace velmo::python
