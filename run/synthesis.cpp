#include "run/synthesis.h"

#include "records/spectrum_record.h"
#include "records/stop.h"
#include "records/waveform_record.h"
#include "run/element_spectrum.h"
#include "run/grid.h"
#include "run/parameter_file.h"
#include "source/fault_summation.h"
#include "source/source_spectrum.h"
#include "source/superposition.h"
#include "spectral/fft.h"
#include "spectral/nonlinearity.h"

namespace velmo {

namespace {

constexpr double R0 = 1.0;                             // reference distance, km
constexpr double FTC = 10.0;                           // centre of the high-cut taper, Hz
constexpr double FTW = static_cast<double>(0.2f);      // relative half-width of the taper
constexpr double RATIO_LO = static_cast<double>(0.99f);  // accepted step ratio of a record
constexpr double RATIO_HI = static_cast<double>(1.01f);
constexpr std::int32_t IHD1 = 0;

bool ratio_outside(double step, double grid_step) {
  const double ratio = step / grid_step;
  return ratio < RATIO_LO || ratio > RATIO_HI;
}

}  // namespace

// Everything a site works on; reserved once for the run. Values the readers leave
// untouched on a failure carry over from the previous site.
struct Synthesis::Work {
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
  HalfSpectrum OBSAMP{}, OBSSM{};
  HalfSpectrum ACCSP{};
  Spectrum ELSP{}, CORR{}, GSUM{}, SYNSP{};
  Series SYN{};
  Area area;
};

Synthesis::Synthesis(RunFiles& files, const SiteTable& sites)
    : files_(files), sites_(sites), work_(std::make_unique<Work>()) {}
Synthesis::~Synthesis() = default;

void Synthesis::site(int ISITE) {
  Work& w = *work_;

  // The site's inputs: fort.4 line, amplification record, observed record.
  READ_SITE_PARAMETERS(files_.fort4, w.site);
  std::int32_t status1 = 0, status2 = 0;
  RSPEC4(files_.fort1, w.TITLE, w.DFSP, w.NFSP, w.SITAMP, status1);
  RDATA4(files_.fort2, w.TITLE, w.DTOBS, w.IHD2, w.NDATA, w.IHD4, w.IHEAD, w.RHEAD, w.OBS, status2);

  if (status1 != 0 || ratio_outside(w.DFSP, DF) || w.NFSP != kNhalf) STOP_RUN("error in fort.1");
  if (status2 != 0 || ratio_outside(w.DTOBS, DT) || w.NDATA > kNfft) STOP_RUN("error in fort.2");

  RECORD_SPECTRUM(w.OBS, w.OBSSP);

  // One pass over the parameter file; every area adds into SYNSP.
  ParameterPass pass(files_.nin);
  const Medium& md = pass.medium();
  for (int k = 0; k < kNhalf; ++k) w.SYNSP[k] = {0.0, 0.0};
  bool smoothed = false;
  const int s = ISITE - 1;
  while (pass.next(w.area)) {
    const Area& a = w.area;
    for (int k = 0; k < kNhalf; ++k) w.ACCSP[k] = 0.0;
    SOURCESPECTRUM(a.EM0, a.FC, R0, md.RHO, md.BETA, TW, w.ACCSP, md.Q0, md.QN, w.site.SFAC);
    if (!smoothed) {  // the smoothed amplitude depends only on the record
      SMOOTH_AMPLITUDE(w.OBSSP, w.OBSAMP, w.OBSSM);
      smoothed = true;
    }
    ELEMENT_SPECTRUM(w.ACCSP, w.SITAMP, w.OBSSP, w.OBSSM, w.ELSP);
    if (w.site.TNL > 0.0) NONLINEARITY(w.ELSP, w.site.TNL, w.site.FRATIO, w.site.DAMP, DT);
    SUM1(a.TAU, a.NSUP, DW, w.CORR);
    for (int k = 0; k < kNhalf; ++k) {
      const double omega = static_cast<double>(k) * DW;
      w.ELSP[k] = cmul(delay_factor(omega, TLAG), cmul(w.ELSP[k], w.CORR[k]));
    }
    SUM2(md.BETA, a.HLON, a.HLAT, a.HDEP, a.FLEN, a.FWID, a.HX, a.HY, a.STRIKE, a.DIP, a.NL, a.NW,
         a.TSHIFT, DW, R0, a.VR, sites_.SLON[s], sites_.SLAT[s], sites_.SDEP[s], w.GSUM, md.Q0,
         md.QN);
    for (int k = 0; k < kNhalf; ++k) {
      const Cplx p = cmul(w.ELSP[k], w.GSUM[k]);
      w.SYNSP[k] = {p.re + w.SYNSP[k].re, p.im + w.SYNSP[k].im};
    }
  }

  // High-cut taper: unchanged below 8 Hz, linear ramp to 12 Hz, zero above.
  for (int k = 1; k < kNhalf; ++k) {
    const double omega = static_cast<double>(k) * DW;
    const double f = (omega / 2.0) / PI;
    if ((1.0 - FTW) * FTC < f && (FTW + 1.0) * FTC > f) {
      const double factor = 0.5 - ((((f - FTC) / 2.0) / FTC) / FTW);
      w.SYNSP[k].re = w.SYNSP[k].re * factor;
      w.SYNSP[k].im = w.SYNSP[k].im * factor;
    }
    if ((FTW + 1.0) * FTC <= f) w.SYNSP[k] = {0.0, 0.0};
  }

  // Negative frequencies, back to time, inverse Fourier integral.
  for (int j = 1; j <= kNhalf - 2; ++j) w.SYNSP[kNfft - j] = conj(w.SYNSP[j]);
  FFT(kNfft, w.SYNSP, +1);
  for (int k = 0; k < kNfft; ++k) w.SYN[k] = w.SYNSP[k].re / TW;

  WDATA4(files_.nout, w.TITLE, DT, w.IHD2, kNfft, w.IHD4, w.IHEAD, w.RHEAD, w.SYN, IHD1);
}

}  // namespace velmo
