// Complex numbers with every operation written out in real components.
//
// The results of the system are fixed to the last bit, so complex arithmetic never
// goes through std::complex (whose division, exp and NaN handling round
// differently): each product, quotient and exponential below is the textbook
// formula evaluated left to right, and callers that need another grouping write
// the components themselves.
#pragma once

#include <cmath>

namespace velmo {

struct Cplx {
  double re = 0.0;
  double im = 0.0;
};

// (a.re·b.re − a.im·b.im, a.re·b.im + a.im·b.re)
inline Cplx cmul(Cplx a, Cplx b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline Cplx conj(Cplx a) {
  return {a.re, -a.im};
}

// exp(x)·(cos y, sin y)
inline Cplx cexp(Cplx z) {
  const double m = std::exp(z.re);
  return {m * std::cos(z.im), m * std::sin(z.im)};
}

// The delay factor exp(−i·ω·t) = exp(−(0·ω·t), −(1·ω·t)) = (cos ωt, −sin ωt).
inline Cplx delay_factor(double omega, double t) {
  return cexp({-(0.0 * omega * t), -(1.0 * omega * t)});
}

}  // namespace velmo
