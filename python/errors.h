// The module's exceptions and how the program's errors become them.
//
// velmo.Error (a RuntimeError) carries the program's one-line message of an input
// refused or a system failure (a file that cannot be read, a record that does not follow
// its format: "FILE:LINE: what was expected"); velmo.ScenarioError (a velmo.Error)
// carries the check's problem list in `problems`, each "FILE:LINE: KEY: WHAT". A value
// outside what a routine takes (an unknown model, a Vs30 a model has no factor for) is
// a ValueError with the program's message.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace velmo::python {

namespace py = pybind11;

// Creates velmo.Error and velmo.ScenarioError in `m` and registers the translation of
// the program's exceptions.
void register_errors(py::module_& m);

// Raises velmo.Error / velmo.ScenarioError (throws py::error_already_set).
[[noreturn]] void raise_error(const std::string& message);
[[noreturn]] void raise_scenario_error(const std::string& message,
                                       const std::vector<std::string>& problems);

// A Python warning (UserWarning) with the program's text.
void warn(const std::string& text);

}  // namespace velmo::python
