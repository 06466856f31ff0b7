#include "source/source_spectrum.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace velmo {

namespace {

constexpr double RTP = static_cast<double>(0.63f);      // average S-wave radiation coefficient
constexpr double FSURF = 2.0;                           // free-surface amplification
constexpr double FMAX = 6.0;                            // high-frequency cut-off, Hz
constexpr double PCUT = 1.0;                            // exponent of the cut-off
constexpr double SCL20 = static_cast<double>(1.0E20f);  // unit conversion to cm·s
static_assert(RTP == 0.62999999523162841796875);
static_assert(SCL20 == 100000002004087734272.0);

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

SourceSpectrumTables::SourceSpectrumTables(double TW) {
  const double DF = 1.0 / TW;
  for (int k = 1; k < kNhalf; ++k) {
    F_[k] = static_cast<double>(k) * DF;
    W_[k] = (PI * 2.0) * F_[k];
    CUT_[k] = std::pow(F_[k] / FMAX, PCUT) + 1.0;
  }
}

bool SourceSpectrumTables::medium(double R0, double BETA, double Q0, double QN) {
  if (medium_held_ && same_bits(R0_, R0) && same_bits(BETA_, BETA) && same_bits(Q0_, Q0) &&
      same_bits(QN_, QN)) {
    return false;
  }
  medium_held_ = true;
  R0_ = R0;
  BETA_ = BETA;
  Q0_ = Q0;
  QN_ = QN;
  return true;
}

void SourceSpectrumTables::fill(int first, int last) {
  for (int k = first < 1 ? 1 : first; k < last; ++k) {
    const double Q = std::pow(F_[k], QN_) * Q0_;
    ATT_[k] = std::exp(-(((W_[k] * R0_) / 2.0) / Q) / BETA_);
  }
}

double SourceSpectrumTables::level(double EM0, double RHO, double BETA, double SFAC) {
  double c = RTP * FSURF;
  c = c * SFAC;
  c = c / 4.0;
  c = c / PI;
  c = c / RHO;
  c = c / ((BETA * BETA) * BETA);
  return c * EM0;
}

void SourceSpectrumTables::spectrum(double c, double FC, HalfSpectrum& ACCSP, int first,
                                    int last) const {
  if (first <= 0 && last > 0) ACCSP[0] = 0.0;
  for (int k = first < 1 ? 1 : first; k < last; ++k) {
    const double f = F_[k];
    double S = c / ((f / FC) * (f / FC) + 1.0);
    S = S / CUT_[k];
    const double D = ATT_[k] * S / R0_ / SCL20;
    const double V = W_[k] * D;
    ACCSP[k] = W_[k] * V;
  }
}

void source_spectrum(double EM0, double FC, double R0, double RHO, double BETA, double TW,
                     HalfSpectrum& ACCSP, double Q0, double QN, double SFAC) {
  const auto tables = std::make_unique<SourceSpectrumTables>(TW);
  tables->medium(R0, BETA, Q0, QN);
  tables->fill(0, kNhalf);
  tables->spectrum(SourceSpectrumTables::level(EM0, RHO, BETA, SFAC), FC, ACCSP, 0, kNhalf);
}

}  // namespace velmo
