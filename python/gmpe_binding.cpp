// velmo.gmpe: a ground-motion model's medians and sigmas for inputs given as scalars or
// arrays, broadcast against each other as NumPy broadcasts.
#include <pybind11/stl.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gmpe/ground_motion.h"
#include "gmpe/models.h"
#include "python/arrays.h"
#include "python/bindings.h"

namespace velmo::python {

namespace {

using namespace velmo::gmpe;

// arrays[k] belongs to names[k], and the arrays share one shape, so a single flat index i
// addresses the same case in all of them. With mw of shape (3, 1) and rjb of shape (4), shape is
// (3, 4), size is 12, and i = 7 means mw[1] with rjb[3].
struct Inputs {
  std::vector<std::string> names;  // of the inputs given, in the order below
  std::vector<py::array_t<double>> arrays;  // broadcast to one shape
  std::vector<py::ssize_t> shape;
  std::size_t size = 1;
};

// The given inputs as float64 arrays broadcast to one shape.
Inputs broadcast_inputs(const std::vector<std::pair<const char*, py::object>>& given) {
  Inputs in;
  py::list arrays;
  for (const auto& [name, value] : given) {
    // An input left at None gets no entry, so value_at later finds nothing and the case carries an
    // empty optional.
    if (value.is_none()) continue;
    py::array a;
    try {
      a = py::module_::import("numpy").attr("asarray")(value);
    } catch (const py::error_already_set&) {
      throw py::type_error(std::string(name) + ": expected a number or an array of numbers");
    }
    const char kind = a.dtype().kind();
    // The kind is tested before astype, which would otherwise turn booleans or numeric strings
    // into numbers; integers are let through and converted.
    if (kind != 'f' && kind != 'i' && kind != 'u')
      throw py::type_error(std::string(name) + ": expected a number or an array of numbers, got " +
                           py::str(a.dtype()).cast<std::string>());
    in.names.push_back(name);
    arrays.append(a.attr("astype")("float64"));
  }
  py::tuple broadcast;
  try {
    broadcast = py::module_::import("numpy").attr("broadcast_arrays")(*arrays);
  } catch (const py::error_already_set& e) {
    throw py::value_error("the inputs' shapes do not broadcast: " +
                          py::str(e.value()).cast<std::string>());
  }
  for (py::handle b : broadcast) {
    // Broadcast views repeat elements through zero strides, so a view that is not contiguous is
    // copied into row-major memory; the flat data()[i] in value_at depends on it.
    in.arrays.push_back(py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(b));
    const py::array_t<double>& a = in.arrays.back();
    for (py::ssize_t k = 0; k < a.size(); ++k)
      if (!std::isfinite(a.data()[k]))
        throw py::value_error(in.names[in.arrays.size() - 1] + ": expected finite values, got " +
                              py::repr(py::float_(a.data()[k])).cast<std::string>());
  }
  if (!in.arrays.empty()) {
    const py::array& first = in.arrays.front();
    in.shape.assign(first.shape(), first.shape() + first.ndim());
    in.size = static_cast<std::size_t>(first.size());
  }
  return in;
}

// gmpe_of calls this without the GIL, so it may only read raw doubles and must not create, copy or
// release a Python object.
std::optional<double> value_at(const Inputs& in, const std::string& name, std::size_t i) {
  for (std::size_t k = 0; k < in.names.size(); ++k)
    if (in.names[k] == name) return in.arrays[k].data()[i];
  return std::nullopt;
}

// "vs30 150: what" as velmo gmpe says it.
std::string refusal_text(const InputError& e, const Case& c) {
  // v stays empty when the input named was not given or is not one of these six, and the text is
  // then just "name: what".
  std::optional<double> v;
  if (e.input == "mw") v = c.mw;
  if (e.input == "vs30") v = c.vs30;
  if (e.input == "rjb") v = c.rjb;
  if (e.input == "rrup") v = c.rrup;
  if (e.input == "rake") v = c.rake;
  if (e.input == "depth") v = c.depth;
  return e.input + (v ? " " + short_number(*v) : std::string()) + ": " + e.what();
}

// The product of shape must equal the vectors' length, or reshape raises. Scalar inputs give an
// empty shape, hence 0-D arrays.
py::dict measure_result(std::vector<double>&& median, std::vector<double>&& sigma,
                        std::vector<py::ssize_t> shape, const char* unit) {
  py::dict d;
  py::array_t<double> m = array_of(std::move(median));
  py::array_t<double> s = array_of(std::move(sigma));
  d["median"] = m.reshape(shape);
  d["sigma"] = s.reshape(shape);
  d["units"] = unit;
  return d;
}

py::dict gmpe_of(const std::string& name, py::object mw, py::object rjb, py::object rrup,
                 py::object vs30, py::object rake, py::object depth, const std::string& region,
                 py::object periods) {
  const std::optional<Model> model = model_named(name);
  if (!model) throw py::value_error("model: unknown model \"" + name + "\" (bssa14, zhao2006, sm99)");
  const std::optional<Bssa14Region> bssa_region = region_named(region);
  if (!bssa_region)
    throw py::value_error("region: unknown region \"" + region +
                          "\" (global, california, china-turkey, italy-japan)");
  const ModelInfo& info = model_info(*model);
  std::vector<double> wanted;
  if (periods.is_none()) {
    // Without periods the model's own table is used; for a model whose table is empty, wanted
    // stays empty.
    wanted.assign(info.periods.begin(), info.periods.end());
  } else {
    const Series1 p = periods_of(periods, "periods");
    if (info.periods.empty()) throw py::value_error("periods: " + name + " predicts no PSA");
    wanted.assign(p.values.begin(), p.values.end());
  }
  // These two must be present: the loop below dereferences their optionals without a test.
  if (mw.is_none()) throw py::value_error("mw: needed");
  if (vs30.is_none()) throw py::value_error("vs30: needed");
  const Inputs in = broadcast_inputs(
      {{"mw", mw}, {"rjb", rjb}, {"rrup", rrup}, {"vs30", vs30}, {"rake", rake}, {"depth", depth}});
  const std::vector<Measure> measures = model_measures(*model, wanted);
  std::vector<std::vector<double>> medians(measures.size()), sigmas(measures.size());
  {
    // Nothing in this block may touch Python objects. The inputs were converted and checked before
    // it, and results go to plain vectors until the GIL is back.
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < in.size; ++i) {
      const Case c{*value_at(in, "mw", i), value_at(in, "rjb", i), value_at(in, "rrup", i),
                   *value_at(in, "vs30", i), value_at(in, "rake", i), value_at(in, "depth", i),
                   *bssa_region};
      for (std::size_t k = 0; k < measures.size(); ++k) {
        Prediction p;
        try {
          p = predict(*model, c, measures[k]);
        } catch (const InputError& e) {  // raised once the GIL is taken back
          // py::value_error holds only a C++ string, so it can be built here; unwinding destroys
          // release, which retakes the GIL before pybind11 translates the error. One refused case
          // ends the whole call, with no partial result.
          throw py::value_error(std::string(info.name) + ": " + refusal_text(e, c));
        }
        medians[k].push_back(p.median());
        sigmas[k].push_back(p.sigma);
      }
    }
  }
  py::dict out;
  out["model"] = info.name;
  out["component"] = component_name(info.component);
  std::vector<double> psa_median, psa_sigma;  // (case, period), cases in the inputs' order
  std::size_t psa_count = 0;
  for (std::size_t k = 0; k < measures.size(); ++k) {
    if (measures[k].imt == Imt::Psa) {
      ++psa_count;
      continue;
    }
    out[imt_name(measures[k].imt)] = measure_result(std::move(medians[k]), std::move(sigmas[k]),
                                                    in.shape, imt_unit(measures[k].imt));
  }
  if (psa_count > 0) {
    // Takes the PSA measures to be the last ones in measures, in the order of wanted. With 2 other
    // measures and 3 periods, measures has 5 entries, psa_count is 3 and first is 2.
    const std::size_t first = measures.size() - psa_count;
    for (std::size_t i = 0; i < in.size; ++i)
      for (std::size_t k = first; k < measures.size(); ++k) {
        // The loop above moved out only the other measures' vectors, so those of PSA are still
        // whole. Periods vary fastest: with 3 of them, case i and period j land at i * 3 + j,
        // which matches the period axis appended last to the shape.
        psa_median.push_back(medians[k][i]);
        psa_sigma.push_back(sigmas[k][i]);
      }
    std::vector<py::ssize_t> shape = in.shape;
    shape.push_back(static_cast<py::ssize_t>(psa_count));
    out["psa"] = measure_result(std::move(psa_median), std::move(psa_sigma), shape,
                                imt_unit(Imt::Psa));
    out["periods"] = array_of(std::vector<double>(wanted));
  }
  return out;
}

}  // namespace

void register_gmpe(py::module_& m) {
  // mw and vs30 default to None although they are required, so leaving one out gives gmpe_of's
  // ValueError instead of pybind11's TypeError.
  m.def("gmpe", &gmpe_of, py::arg("model"), py::kw_only(), py::arg("mw") = py::none(),
        py::arg("rjb") = py::none(), py::arg("rrup") = py::none(), py::arg("vs30") = py::none(),
        py::arg("rake") = py::none(), py::arg("depth") = py::none(),
        py::arg("region") = "global", py::arg("periods") = py::none(),
        "A ground-motion model's predictions (bssa14, zhao2006, sm99) for Mw, Rjb or Rrup "
        "(km), Vs30 (m/s), rake (deg), depth (km), region (BSSA14): each a scalar or an array, "
        "broadcast. Returns {'model', 'component', 'pga': {'median', 'sigma', 'units'}, 'pgv': "
        "..., 'psa': {'median', 'sigma'} with a last axis over 'periods' (s)}; medians in g "
        "(PGA, PSA) and cm/s (PGV), sigma in natural-log units.");
}

}  // namespace velmo::python
