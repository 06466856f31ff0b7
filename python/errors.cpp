/*
 * Creates the module's two exception types and converts C++ exceptions into Python ones.
 * register_errors must run first, since the raise functions and the translator read the types from
 * two static pointers. The raise functions set the Python error and then throw
 * py::error_already_set, which picks that error up and carries it through the C++ frames.
 */
#include "python/errors.h"

#include <exception>

#include "core/stop.h"
#include "gmpe/ground_motion.h"
#include "report/record_file.h"
#include "source_model/source_model_options.h"
#include "tool/tool_error.h"

namespace velmo::python {

namespace {

// Both pointers hold references that are never released; add_object takes its own, so the types
// stay valid even if the module's attributes are deleted.
PyObject* error_type = nullptr;
PyObject* scenario_error_type = nullptr;

}  // namespace

void register_errors(py::module_& m) {
  error_type = PyErr_NewExceptionWithDoc(
      "velmo.Error", "An input the program refused, or a failure of the system.",
      PyExc_RuntimeError, nullptr);
  scenario_error_type = PyErr_NewExceptionWithDoc(
      "velmo.ScenarioError",
      "A scenario refused by velmo run's check; `problems` lists them, FILE:LINE: KEY: WHAT.",
      error_type, nullptr);
  m.add_object("Error", py::handle(error_type));
  m.add_object("ScenarioError", py::handle(scenario_error_type));
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // The first matching handler wins; an exception that none of them matches leaves the lambda,
      // and pybind11 offers it to the next translator.
      if (p) std::rethrow_exception(p);
    } catch (const ToolError& e) {
      PyErr_SetString(error_type, e.what());
    } catch (const RunStop& e) {
      PyErr_SetString(error_type, e.what());
    } catch (const gmpe::InputError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const UsageError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const InputError& e) {  // a waveform-record file's, its line in the message
      PyErr_SetString(error_type, e.what());
    }
  });
}

void raise_error(const std::string& message) {
  PyErr_SetString(error_type, message.c_str());
  throw py::error_already_set();
}

void raise_scenario_error(const std::string& message, const std::vector<std::string>& problems) {
  py::list list;
  for (const std::string& p : problems) list.append(p);
  // The problem list needs an instance to hang on, so the exception object is built here instead
  // of by PyErr_SetString.
  py::object e = py::reinterpret_steal<py::object>(
      PyObject_CallFunction(scenario_error_type, "s", message.c_str()));
  if (!e) throw py::error_already_set();
  e.attr("problems") = list;
  PyErr_SetObject(scenario_error_type, e.ptr());
  throw py::error_already_set();
}

void warn(const std::string& text) {
  // Nonzero means a warnings filter has turned the warning into an exception, which must then
  // propagate.
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

}  // namespace velmo::python
