#include "spectral/nonlinearity.h"

#include <cmath>

namespace velmo {

namespace {

constexpr double F1 = static_cast<double>(0.1f);   // lower edge of the first band, Hz
constexpr double DFB = static_cast<double>(0.1f);  // width of a band, Hz
constexpr double F2 = 10.0;                        // upper frequency, Hz
constexpr int NB = static_cast<int>((F2 - F1) / DFB);
static_assert(NB == 98);

NonlinearityWork g_work;

}  // namespace

void NONLINEARITY(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT) {
  NONLINEARITY(SPEC, TNL, FRATIO, DAMP, DT, g_work);
}

void NONLINEARITY(Spectrum& SPEC, double TNL, double FRATIO, double DAMP, double DT,
                  NonlinearityWork& work) {
  Spectrum& V = work.V;
  Series& R = work.R;
  const double TT = DT * 32768.0;
  const double DF = 1.0 / TT;
  R.fill(0.0);

  for (int IB = 1; IB <= NB; ++IB) {
    const double FL = static_cast<double>(IB - 1) * DFB + F1;
    const double FH = static_cast<double>(IB) * DFB + F1;
    const double WC = (FL + FH) * PI;

    // Velocity of the band: (SPEC/i)/ω = (Im SPEC, −Re SPEC)/ω.
    for (int I = 1; I <= kNhalf; ++I) {
      const double F = static_cast<double>(I - 1) * DF;
      const double W = (PI * 2.0) * F;
      if (FL <= F && F < FH) {
        const Cplx s = SPEC[I - 1];
        V[I - 1] = {s.im / W, -s.re / W};
      } else {
        V[I - 1] = {0.0, 0.0};
      }
    }
    for (int I = 1; I <= kNhalf - 2; ++I) V[kNfft - I] = conj(V[I]);
    FFT(kNfft, V, 1, work.fft);

    const double rate = WC * DAMP;
    for (int I = 1; I <= kNfft; ++I) {
      const double t = static_cast<double>(I) * DT;
      if (t <= TNL)
        R[I - 1] = R[I - 1] + V[I - 1].re;
      else
        R[I - 1] = std::exp(-(rate * (t - TNL))) * V[I - 1].re + R[I - 1];
    }
  }

  // Resampling on the rescaled time axis. A sample whose source index would fall
  // outside 1..32768 is 0.0; the quotient is tested before it is truncated.
  for (int I = 1; I <= kNfft; ++I) {
    const double TD = static_cast<double>(I) * DT - TNL;
    double s;
    if (TD <= 0.0) {
      s = R[I - 1];
    } else {
      const double q = (TD * FRATIO + TNL) / DT;
      s = q >= 1.0 && q < 32769.0 ? R[static_cast<int>(q) - 1] : 0.0;
    }
    SPEC[I - 1] = {s, 0.0};
  }
  FFT(kNfft, SPEC, -1, work.fft);

  // Differentiation with the 1/32768 scaling: ((a, b)·i)·ω.
  for (int I = 1; I <= kNhalf; ++I) {
    const double F = static_cast<double>(I - 1) * DF;
    const double W = (PI * 2.0) * F;
    const double a = SPEC[I - 1].re / 32768.0;
    const double b = SPEC[I - 1].im / 32768.0;
    SPEC[I - 1] = {(a * 0.0 - b * 1.0) * W, (a * 1.0 + b * 0.0) * W};
  }
}

}  // namespace velmo
