/*
 * Builds a toml++ tree from a Python dict and streams it out as text. Two functions call each
 * other on the way down, table_of for a dict and node_of for whatever a key or list item holds,
 * and both pass the key path along so that a TypeError can name the place. Python objects are read
 * throughout, so the caller must hold the GIL.
 */
#include "python/scenario_toml.h"

#include <toml++/toml.h>

#include <memory>
#include <sstream>

namespace velmo::python {

namespace {

std::unique_ptr<toml::node> node_of(py::handle value, const std::string& key);

// The value must already be known to be a dict, as reinterpret_borrow checks nothing; both callers
// test it first.
std::unique_ptr<toml::table> table_of(py::handle value, const std::string& key) {
  auto table = std::make_unique<toml::table>();
  for (auto [k, v] : py::reinterpret_borrow<py::dict>(value)) {
    if (!py::isinstance<py::str>(k))
      throw py::type_error("scenario" + (key.empty() ? std::string() : ": " + key) +
                           ": expected string keys, got " +
                           py::repr(k).cast<std::string>());
    const std::string name = k.cast<std::string>();
    const std::string path = key.empty() ? name : key + "." + name;
    if (v.is_none()) continue;  // a key left out
    std::unique_ptr<toml::node> n = node_of(v, path);
    table->insert_or_assign(name, std::move(*n));
  }
  return table;
}

std::unique_ptr<toml::node> node_of(py::handle value, const std::string& key) {
  if (py::isinstance<py::dict>(value)) return table_of(value, key);
  // Tested before the numbers because Python's bool counts as Integral: True would otherwise
  // become 1.
  if (py::isinstance<py::bool_>(value)) return std::make_unique<toml::value<bool>>(value.cast<bool>());
  if (py::isinstance<py::str>(value))
    return std::make_unique<toml::value<std::string>>(value.cast<std::string>());
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    auto array = std::make_unique<toml::array>();
    std::size_t i = 0;
    for (py::handle item : py::reinterpret_borrow<py::sequence>(value)) {
      // Items count from 1 in the path, so a bad name in the second dict of sites is reported at
      // sites[2].name. A None here is refused by node_of, not skipped as in a table.
      std::unique_ptr<toml::node> n = node_of(item, key + "[" + std::to_string(++i) + "]");
      array->push_back(std::move(*n));
    }
    return array;
  }
  const py::module_ numbers = py::module_::import("numbers");
  // Integral goes before Real, since an Integral is also a Real and 3 would be written as a float.
  if (py::isinstance(value, numbers.attr("Integral")))
    return std::make_unique<toml::value<std::int64_t>>(value.cast<std::int64_t>());
  if (py::isinstance(value, numbers.attr("Real")))
    return std::make_unique<toml::value<double>>(value.cast<double>());
  if (py::hasattr(value, "__fspath__"))
    return std::make_unique<toml::value<std::string>>(
        py::module_::import("os").attr("fspath")(value).cast<std::string>());
  throw py::type_error("scenario: " + key + ": expected a table, a list, a string, a number or "
                       "a boolean, got " + py::repr(value.get_type()).cast<std::string>());
}

}  // namespace

std::string scenario_toml(py::handle scenario) {
  if (!py::isinstance<py::dict>(scenario)) throw py::type_error("scenario: expected a dict");
  std::ostringstream text;
  text << *table_of(scenario, "") << '\n';
  return text.str();
}

}  // namespace velmo::python
