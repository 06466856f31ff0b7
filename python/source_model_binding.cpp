// velmo.source_model: velmo source-model's options as keyword arguments (the option names
// with '_' for '-'), its derived values and areas as dicts, the scenario written when
// out is given (as the command writes it, with STEM.source-model.csv beside it).
#include <pybind11/stl.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "python/bindings.h"
#include "python/errors.h"
#include "source_model/commands.h"
#include "source_model/source_model.h"
#include "source_model/source_model_file.h"
#include "source_model/source_model_options.h"
#include "tool/tool_error.h"

namespace velmo::python {

namespace {

// A number as the command line gives it: the shortest text that reads back to it.
std::string number_text(py::handle v, const std::string& option) {
  // Python's bool passes the Real test, so it is turned away by name. Going through py::float_
  // gives the repr of a plain float: the int 7 becomes 7.0, and a NumPy scalar does not bring its
  // type name along.
  if (py::isinstance<py::bool_>(v) || !py::isinstance(v, py::module_::import("numbers").attr("Real")))
    throw py::type_error(option + ": expected a number, got " + py::repr(v).cast<std::string>());
  return py::repr(py::float_(py::reinterpret_borrow<py::object>(v))).cast<std::string>();
}

// Expects a list or tuple, which callers check with is_sequence. With a comma, (135, 34.5) gives
// 135.0,34.5.
std::string joined(py::handle v, const std::string& option, const char* separator) {
  std::string text;
  for (py::handle x : py::reinterpret_borrow<py::sequence>(v))
    text += (text.empty() ? "" : separator) + number_text(x, option);
  return text;
}

bool is_sequence(py::handle v) { return py::isinstance<py::list>(v) || py::isinstance<py::tuple>(v); }

// The command line of the keyword arguments.
std::vector<std::string> arguments_of(const py::kwargs& options) {
  std::vector<std::string> args;
  for (auto [k, v] : options) {
    std::string name = k.cast<std::string>();
    // Left to source_model_of, which passes it as -o.
    if (name == "out") continue;
    for (char& c : name)
      if (c == '_') c = '-';
    const std::string option = "--" + name;
    if (v.is_none()) continue;
    // A flag: True gives the bare option, False gives nothing. This has to precede the last
    // branch, where number_text would refuse a bool.
    if (py::isinstance<py::bool_>(v)) {
      if (v.cast<bool>()) args.push_back(option);
      continue;
    }
    if (py::isinstance<py::str>(v) || py::hasattr(v, "__fspath__")) {
      args.push_back(option);
      args.push_back(py::module_::import("os").attr("fspath")(v).cast<std::string>());
    } else if (name == "asperity-at" && is_sequence(v)) {  // (x, y) once per asperity
      for (py::handle at : py::reinterpret_borrow<py::sequence>(v)) {
        args.push_back(option);
        args.push_back(is_sequence(at) ? joined(at, option, ",") : number_text(at, option));
      }
    } else if (is_sequence(v)) {
      args.push_back(option);
      args.push_back(joined(v, option, name == "asperity-ratio" ? ":" : ","));
    } else {
      args.push_back(option);
      args.push_back(number_text(v, option));
    }
  }
  return args;
}

// Standard output and error captured for the scope (the command writes to them).
class CapturedStreams {
 public:
  // The buffers swapped here belong to the whole process, so anything printed through std::cout or
  // std::cerr during the scope is captured as well.
  CapturedStreams() : out_(std::cout.rdbuf(out_text_.rdbuf())), err_(std::cerr.rdbuf(err_text_.rdbuf())) {}
  // Runs also when the command throws, and puts the old buffers back before the members holding
  // the captured text are destroyed.
  ~CapturedStreams() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  std::string err() const { return err_text_.str(); }

 private:
  // Declared before the saved pointers because members are initialized in this order, and the
  // constructor needs both text buffers ready when it swaps.
  std::ostringstream out_text_, err_text_;
  std::streambuf* out_;
  std::streambuf* err_;
};

// The rectangle is divided by 1000 to give km, after the cast so that the division is done in
// double: 12500 gives 12.5. The other values are passed on undivided.
py::dict area_dict(const FaultArea& a) {
  py::dict d;
  d["name"] = a.name;
  d["asperity"] = a.asperity;
  d["x"] = static_cast<double>(a.rectangle.x) / 1000.0;
  d["y"] = static_cast<double>(a.rectangle.y) / 1000.0;
  d["length"] = static_cast<double>(a.rectangle.length) / 1000.0;
  d["width"] = static_cast<double>(a.rectangle.width) / 1000.0;
  d["moment"] = a.moment;
  d["rupture_velocity"] = a.rupture_velocity;
  d["rise_time"] = a.rise_time;
  d["start_time"] = a.start_time;
  d["start_x"] = a.start_x;
  d["start_y"] = a.start_y;
  d["elements_along_strike"] = a.elements_along_strike;
  d["elements_along_dip"] = a.elements_along_dip;
  d["superposition"] = a.superposition;
  return d;
}

// Turns the keywords into a command line, parses it and builds the model in this process; the
// returned dict is filled from that model. The command itself runs only when out is given, on the
// same arguments, to write the files.
py::dict source_model_of(const py::kwargs& options) {
  std::vector<std::string> args = arguments_of(options);
  const bool write = options.contains("out") && !options["out"].is_none();
  const std::string out =
      write ? py::module_::import("os").attr("fspath")(options["out"]).cast<std::string>()
            : std::string("source-model.toml");  // a name for the parser; nothing is written
  args.push_back("-o");
  args.push_back(out);
  std::string help;
  std::optional<SourceModelOptions> parsed;
  // Only the parser's ToolError becomes a TypeError; one thrown by build_source_model below is
  // outside this block and leaves as it is.
  try {
    parsed = parse_source_model_options(args, help);
  } catch (const ToolError& e) {  // the command line's own: an option it does not know
    throw py::type_error(std::string("source_model: ") + e.what());
  }
  if (!parsed) throw py::value_error("source_model: give its options as keyword arguments");
  const SourceModel model = build_source_model(*parsed);
  if (write) {
    int status = 0;
    std::string err;
    {
      // The inner scope restores the streams before raise_error is reached, so the error text has
      // to be copied out while the capture still exists.
      CapturedStreams captured;
      status = source_model_main(args);
      err = captured.err();
    }
    while (!err.empty() && err.back() == '\n') err.pop_back();
    if (status != 0) raise_error(err);
  }
  py::dict result;
  py::list derived;
  py::dict values;
  for (const DerivedValue& v : derived_values(model)) {
    py::dict row;
    row["quantity"] = v.quantity;
    row["symbol"] = v.symbol;
    row["value"] = v.value;
    row["unit"] = v.unit;
    row["relation"] = v.relation;
    derived.append(row);
    // Should two rows share a symbol, the later value replaces the earlier one here, while the
    // derived list keeps both.
    values[py::str(v.symbol)] = v.value;
  }
  py::list areas;
  for (const FaultArea& a : model.areas) areas.append(area_dict(a));
  result["derived"] = derived;
  result["values"] = values;
  result["areas"] = areas;
  result["warnings"] = model.warnings;
  // Both branches are made py::object because the conditional operator needs one common type.
  result["scenario"] = write ? py::object(py::str(out)) : py::object(py::none());
  return result;
}

}  // namespace

void register_source_model(py::module_& m) {
  // Taking py::kwargs means no option is listed here: a new one in the parser is reachable without
  // a change, unless its sequence needs a separator other than the comma.
  m.def("source_model", &source_model_of,
        "velmo source-model's options as keywords (origin=(lon, lat), strike, dip, length, "
        "width, top_depth, mw, sites, asperity_ratio=(2, 1), asperity_at=[(x, y), ...], ...; "
        "km, deg, N m). Returns {'derived': rows (quantity, symbol, value, unit, relation), "
        "'values': {symbol: value}, 'areas': [area dicts, km and N m], 'warnings', 'scenario'}; "
        "with out=PATH writes the scenario and its STEM.source-model.csv as the command does.");
}

}  // namespace velmo::python
