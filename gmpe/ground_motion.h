// What every ground-motion model of this folder predicts, and how.
//
// Conventions. An intensity measure is PGA, PGV or 5 %-damped PSA at an oscillator
// period in s. Medians are in g for PGA and PSA and in cm/s for PGV; `ln_median` is
// the natural logarithm of that median and `sigma` the total standard deviation of
// ln Y (natural-log units). Magnitudes are moment magnitudes, distances and depths km,
// Vs30 m/s, rake degrees in (−180, 180] (Aki & Richards: +90 reverse, −90 normal,
// 0 and 180 strike-slip). Every model names the horizontal component it predicts;
// none is converted to another component.
//
// A value a model cannot take (a Vs30 it has no factor for, a period outside its
// table) is refused with InputError naming the input, never clipped silently; the
// clipping a model's authors prescribe (depth, magnitude caps) is the model's own.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace velmo::gmpe {

enum class Imt { Pga, Pgv, Psa };

struct Measure {
  Imt imt = Imt::Pga;
  double period = 0.0;  // s, PSA only
};

struct Prediction {
  double ln_median = 0.0;
  double sigma = 0.0;
  double median() const { return std::exp(ln_median); }
};

enum class Component { RotD50, GeometricMean, LargerHorizontal };

// "rotd50", "geometric_mean", "larger_horizontal".
const char* component_name(Component c);
// "pga", "pgv", "psa".
const char* imt_name(Imt imt);
// "g" for PGA and PSA, "cm/s" for PGV.
const char* imt_unit(Imt imt);

// An input a model refuses: `input` is its name ("vs30", "period"), `what` says why.
struct InputError : std::runtime_error {
  std::string input;
  InputError(std::string input_name, const std::string& what)
      : std::runtime_error(what), input(std::move(input_name)) {}
};

// A number for messages and tables, to 9 significant digits in %g's shortest form ("0.2", "1e-05").
std::string short_number(double x);

// Standard gravity, cm/s² per g, for models written in cm/s².
inline constexpr double kStandardGravity = 980.665;

}  // namespace velmo::gmpe
