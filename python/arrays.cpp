/*
 * Turns Python arguments into spans of doubles and C++ vectors into NumPy arrays. Input goes
 * through series_of, which checks type, shape, length and finiteness in that order and returns the
 * span together with the array that keeps its memory alive; periods_of builds on it and adds the
 * sign test. Output goes the other way: the vector moves to the heap, and a capsule deletes it
 * when the last array over it is gone.
 */
#include "python/arrays.h"

#include <cmath>
#include <memory>

namespace velmo::python {

namespace {

std::string dtype_name(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

}  // namespace

Series1 series_of(py::handle obj, const char* name) {
  py::array a;
  if (py::isinstance<py::array>(obj)) {
    a = py::reinterpret_borrow<py::array>(obj);
    // Arrays are not converted silently: float32 or integer arrays are refused here, while a list
    // goes through asarray below and may hold integers.
    if (a.dtype().kind() != 'f' || a.itemsize() != sizeof(double))
      throw py::type_error(std::string(name) + ": expected a float64 array, got " + dtype_name(a) +
                           " (convert with .astype(float))");
  } else {
    try {
      a = py::module_::import("numpy").attr("asarray")(obj, "float64");
    } catch (const py::error_already_set&) {
      throw py::type_error(std::string(name) + ": expected a float64 array or a list of numbers");
    }
  }
  if (a.ndim() != 1)
    throw py::value_error(std::string(name) + ": expected a 1-D array, got " +
                          std::to_string(a.ndim()) + "-D");
  if (a.size() == 0) throw py::value_error(std::string(name) + ": the series is empty");
  // A strided view is copied once into contiguous memory; a contiguous one is used as it is.
  py::array_t<double, py::array::c_style> c = py::array_t<double, py::array::c_style>::ensure(a);
  if (!c) throw py::type_error(std::string(name) + ": expected a float64 array");
  const auto* data = c.data();
  const std::size_t n = static_cast<std::size_t>(c.size());
  for (std::size_t k = 0; k < n; ++k)
    if (!std::isfinite(data[k]))
      throw py::value_error(std::string(name) + ": sample " + std::to_string(k) + " is " +
                            py::repr(py::float_(data[k])).cast<std::string>() +
                            " (expected finite values)");
  // The array goes out with the span because a converted list or a copied strided view has no
  // other owner; dropping it would leave the span dangling.
  return {c, {data, n}};
}

double positive_of(double value, const char* name) {
  if (!(value > 0.0) || !std::isfinite(value))
    throw py::value_error(std::string(name) + ": expected a positive, finite number, got " +
                          py::repr(py::float_(value)).cast<std::string>());
  return value;
}

Series1 periods_of(py::handle obj, const char* name) {
  // A bare number becomes a one-element tuple, so 0.5 ends as the 1-D series {0.5}; asarray alone
  // would give a 0-D array, which series_of refuses.
  const bool one = py::isinstance<py::float_>(obj) || py::isinstance<py::int_>(obj);
  const py::object given =
      one ? py::object(py::make_tuple(obj)) : py::reinterpret_borrow<py::object>(obj);
  Series1 p = series_of(given, name);
  for (double t : p.values)
    if (!(t > 0.0) || !std::isfinite(t))
      throw py::value_error(std::string(name) + ": expected positive, finite periods (s), got " +
                            py::repr(py::float_(t)).cast<std::string>());
  return p;
}

py::array_t<double> array_of(std::vector<double>&& values) {
  auto* owned = new std::vector<double>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  return py::array_t<double>({owned->size()}, {sizeof(double)}, owned->data(), free);
}

py::array_t<double> matrix_of(std::vector<double>&& values, std::size_t rows, std::size_t columns) {
  auto* owned = new std::vector<double>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  // Rows lie one after another, so values must hold rows * columns elements. With 100 columns,
  // element (2, 5) starts at byte 2 * 800 + 5 * 8 = 1640, which is values[205].
  return py::array_t<double>({rows, columns}, {columns * sizeof(double), sizeof(double)},
                             owned->data(), free);
}

py::array strings_of(const std::vector<std::string>& values) {
  py::list list;
  for (const std::string& v : values) list.append(v);
  return py::module_::import("numpy").attr("array")(list, "str");
}

}  // namespace velmo::python
