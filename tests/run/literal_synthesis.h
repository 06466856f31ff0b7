// The synthesis of one site with the loops as they are written, on one thread: every
// routine once per site and area in the order of the site loop, nothing kept from one
// area or site to the next beyond what the readers carry, the smoothing summed term by
// term with its sine, nonlinear_site_response band by band with its exponentials,
// superposition_correction and fault_transfer_function as the plain loops of
// tests/source/literal_sums.h. It is the reference the schedule of run/synthesis.cpp must reproduce
// bit for bit. It shares with the program only the readers and writers, the parameter file,
// source_spectrum and to_fault_frame (each a single loop) and the FFT (held to the transform
// written step by step by its own tests).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/grid.h"
#include "core/stop.h"
#include "records/spectrum_record.h"
#include "records/waveform_record.h"
#include "run/element_spectrum.h"
#include "run/parameter_file.h"
#include "run/synthesis.h"
#include "source/source_spectrum.h"
#include "spectral/fft.h"
#include "tests/source/literal_sums.h"

namespace velmo::literal {

// nonlinear_site_response as written: R cleared, then per band the band spectrum, its mirror, the
// inverse transform and the decays; the resampling, the forward transform and the
// differentiation. A sample whose source index falls outside the record gets 0.0.
struct NonlinearWork {
  Spectrum V;
  Series R, S;
};

inline void nonlinear_site_response(Spectrum& SPEC, double TNL, double FRATIO, double DAMP,
                                    double DT, NonlinearWork& w) {
  const double F1 = static_cast<double>(0.1f), DFB = static_cast<double>(0.1f), F2 = 10.0;
  const int NB = static_cast<int>((F2 - F1) / DFB);
  const double TT = DT * 32768.0;
  const double DF = 1.0 / TT;
  for (int I = 1; I <= kNfft; ++I) w.R[I - 1] = 0.0;
  for (int IB = 1; IB <= NB; ++IB) {
    const double FL = static_cast<double>(IB - 1) * DFB + F1;
    const double FH = static_cast<double>(IB) * DFB + F1;
    const double WC = (FL + FH) * PI;
    for (int I = 1; I <= kNhalf; ++I) {
      const double F = static_cast<double>(I - 1) * DF;
      const double W = (PI * 2.0) * F;
      if (FL <= F && F < FH) {
        w.V[I - 1] = {SPEC[I - 1].im / W, -SPEC[I - 1].re / W};
      } else {
        w.V[I - 1] = {0.0, 0.0};
      }
    }
    for (int I = 1; I <= 16383; ++I) w.V[32769 - I - 1] = conj(w.V[I + 1 - 1]);
    fft(32768, w.V, +1);
    for (int I = 1; I <= kNfft; ++I) {
      const double t = static_cast<double>(I) * DT;
      if (t <= TNL) {
        w.R[I - 1] = w.R[I - 1] + w.V[I - 1].re;
      } else {
        w.R[I - 1] = std::exp(-((WC * DAMP) * (t - TNL))) * w.V[I - 1].re + w.R[I - 1];
      }
    }
  }
  for (int I = 1; I <= kNfft; ++I) {
    const double TD = static_cast<double>(I) * DT - TNL;
    if (TD <= 0.0) {
      w.S[I - 1] = w.R[I - 1];
    } else {
      const double q = (TD * FRATIO + TNL) / DT;
      w.S[I - 1] = (q >= 1.0 && q < 32769.0) ? w.R[static_cast<int>(q) - 1] : 0.0;
    }
  }
  for (int I = 1; I <= kNfft; ++I) SPEC[I - 1] = {w.S[I - 1], 0.0};
  fft(32768, SPEC, -1);
  for (int I = 1; I <= kNhalf; ++I) {
    const double F = static_cast<double>(I - 1) * DF;
    const double W = (PI * 2.0) * F;
    const double a = SPEC[I - 1].re / 32768.0;
    const double b = SPEC[I - 1].im / 32768.0;
    SPEC[I - 1] = {(a * 0.0 - b * 1.0) * W, (a * 1.0 + b * 0.0) * W};
  }
}

// One site, step by step; SYN holds the record of the last site written.
class Site {
 public:
  void run(RunFiles& files, const SiteTable& sites, int ISITE) {
    Work& w = *w_;
    read_site_parameters(files.fort4, w.site);
    std::int32_t status1 = 0, status2 = 0;
    read_spectrum_record(files.fort1, w.TITLE, w.DFSP, w.NFSP, w.SITAMP, status1);
    {
      const WaveformRecord r = read_waveform_record(files.fort2);
      status2 = r.ISTAT;
      if (status2 == 0) {
        w.TITLE = r.TITLE;
        w.DTOBS = r.DTREC;
        w.IHD2 = r.IHD2;
        w.NDATA = r.NDATA;
        w.IHD4 = r.IHD4;
        w.IHEAD = r.IHEAD;
        w.RHEAD = r.RHEAD;
        w.OBS.fill(0.0);
        std::copy(r.WAVE.begin(), r.WAVE.end(), w.OBS.begin());
      }
    }
    const double lo = static_cast<double>(0.99f), hi = static_cast<double>(1.01f);
    if (status1 != 0 || w.DFSP / DF < lo || w.DFSP / DF > hi || w.NFSP != 16385) {
      stop_run("error in fort.1");
    }
    if (status2 != 0 || w.DTOBS / DT < lo || w.DTOBS / DT > hi || w.NDATA > 32768) {
      stop_run("error in fort.2");
    }

    // The record spectrum.
    for (int k = 1; k <= kNfft; ++k) w.OBSSP[k - 1] = {w.OBS[k - 1], 0.0};
    fft(32768, w.OBSSP, -1);
    for (int k = 1; k <= kNhalf; ++k) {
      w.OBSSP[k - 1].re = w.OBSSP[k - 1].re / 32768.0;
      w.OBSSP[k - 1].im = w.OBSSP[k - 1].im / 32768.0;
    }

    ParameterPass pass(files.nin);
    const Medium& md = pass.medium();
    for (int k = 1; k <= kNhalf; ++k) w.SYNSP[k - 1] = {0.0, 0.0};
    const double R0 = 1.0;
    const int s = ISITE - 1;
    while (pass.next(w.area)) {
      const Area& a = w.area;
      for (int k = 1; k <= kNhalf; ++k) w.ACCSP[k - 1] = 0.0;
      source_spectrum(a.EM0, a.FC, R0, md.RHO, md.BETA, TW, w.ACCSP, md.Q0, md.QN, w.site.SFAC);
      element_spectrum(w);
      if (w.site.TNL > 0.0) {
        nonlinear_site_response(w.ELSP, w.site.TNL, w.site.FRATIO, w.site.DAMP, DT, w.nl);
      }
      superposition_correction(a.TAU, a.NSUP, DW, w.CORR);
      for (int k = 1; k <= kNhalf; ++k) {
        const double omega = static_cast<double>(k - 1) * DW;
        const Cplx z = cexp({-(0.0 * omega * TLAG), -(1.0 * omega * TLAG)});
        w.ELSP[k - 1] = cmul(z, cmul(w.ELSP[k - 1], w.CORR[k - 1]));
      }
      fault_transfer_function(md.BETA, a.HLON, a.HLAT, a.HDEP, a.FLEN, a.FWID, a.HX, a.HY, a.STRIKE,
                              a.DIP, a.NL, a.NW, a.TSHIFT, DW, R0, a.VR, sites.SLON[s],
                              sites.SLAT[s], sites.SDEP[s], w.GSUM, md.Q0, md.QN);
      for (int k = 1; k <= kNhalf; ++k) {
        const Cplx e = w.ELSP[k - 1], g = w.GSUM[k - 1];
        w.SYNSP[k - 1] = {e.re * g.re - e.im * g.im + w.SYNSP[k - 1].re,
                          e.re * g.im + e.im * g.re + w.SYNSP[k - 1].im};
      }
    }

    const double FTC = 10.0, FTW = static_cast<double>(0.2f);
    for (int k = 2; k <= kNhalf; ++k) {
      const double omega = static_cast<double>(k - 1) * DW;
      const double f = (omega / 2.0) / PI;
      if ((1.0 - FTW) * FTC < f && (FTW + 1.0) * FTC > f) {
        const double factor = 0.5 - ((((f - FTC) / 2.0) / FTC) / FTW);
        w.SYNSP[k - 1].re = w.SYNSP[k - 1].re * factor;
        w.SYNSP[k - 1].im = w.SYNSP[k - 1].im * factor;
      }
      if ((FTW + 1.0) * FTC <= f) w.SYNSP[k - 1] = {0.0, 0.0};
    }
    for (int j = 1; j <= 16383; ++j) w.SYNSP[32769 - j - 1] = conj(w.SYNSP[j + 1 - 1]);
    fft(32768, w.SYNSP, +1);
    for (int k = 1; k <= kNfft; ++k) w.SYN[k - 1] = w.SYNSP[k - 1].re / TW;
    write_waveform_record(files.nout, w.TITLE, DT, w.IHD2, 32768, w.IHD4, w.IHEAD, w.RHEAD, w.SYN,
                          0);
  }

  const Series& record() const { return w_->SYN; }

 private:
  struct Work {
    SiteParameters site;
    Title TITLE{};
    double DFSP = 0.0;
    std::int32_t NFSP = 0;
    HalfSpectrum SITAMP{};
    double DTOBS = 0.0;
    std::int32_t IHD2 = 0, NDATA = 0, IHD4 = 0;
    IntHeader IHEAD{};
    RealHeader RHEAD{};
    Series OBS{};
    Spectrum OBSSP{};
    HalfSpectrum OBSAMP{}, OBSSM{}, ACCSP{};
    Spectrum ELSP{}, CORR{}, GSUM{}, SYNSP{};
    Series SYN{};
    Area area;
    NonlinearWork nl;
  };

  // The smoothed amplitude, each kernel factor from its sine, and the element spectrum
  // (0.0 where the smoothed amplitude is 0.0).
  static void element_spectrum(Work& w) {
    for (int k = 1; k <= kNhalf; ++k) {
      const Cplx o = w.OBSSP[k - 1];
      w.OBSAMP[k - 1] = std::sqrt(o.re * o.re + o.im * o.im);
    }
    const int NSM = static_cast<int>((BW / DF) * 2.0);
    const double c = ((DF * PI) * UPZ) / 2.0;
    for (int k = 1; k <= kNhalf; ++k) {
      double s = 0.0;
      for (int m = k - NSM; m <= k + NSM; ++m) {
        if (m < 1 || m > kNhalf) continue;
        const double x = static_cast<double>(k - m) * c;
        const double g = std::fabs(x) <= SINC_LIMIT ? 1.0 : std::sin(x) / x;
        s = (((w.OBSAMP[m - 1] * 3.0) / 4.0) * UPZ) * ((g * g) * (g * g)) + s;
      }
      w.OBSSM[k - 1] = DF * s;
    }
    for (int k = 1; k <= kNhalf; ++k) {
      if (w.OBSSM[k - 1] == 0.0) {
        w.ELSP[k - 1] = {0.0, 0.0};
        continue;
      }
      const double a = w.ACCSP[k - 1] * w.SITAMP[k - 1];
      w.ELSP[k - 1].re = (a * w.OBSSP[k - 1].re) / w.OBSSM[k - 1];
      w.ELSP[k - 1].im = (a * w.OBSSP[k - 1].im) / w.OBSSM[k - 1];
    }
  }

  std::unique_ptr<Work> w_ = std::make_unique<Work>();
};

}  // namespace velmo::literal
