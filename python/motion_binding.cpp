// The report's computations on any array: response spectra, RotD of a pair, Fourier
// amplitude (smoothed or not), Arias intensity and significant duration.
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "python/arrays.h"
#include "python/bindings.h"
#include "report/fourier.h"
#include "report/konno_ohmachi.h"
#include "report/response_spectrum.h"
#include "report/rotd.h"
#include "tool/motion.h"

namespace velmo::python {

namespace {

// Returns its argument unchanged. The range test is negated so that NaN, for which the comparisons
// are false, is refused as well; 0 is accepted, 1 (critical damping) is not.
double damping_of(double damping) {
  if (!(damping >= 0.0 && damping < 1.0))
    throw py::value_error("damping: expected a fraction of critical in [0, 1), got " +
                          py::repr(py::float_(damping)).cast<std::string>());
  return damping;
}

py::array_t<double> response_spectrum_of(py::handle acc, double dt, py::handle periods,
                                         double damping) {
  // The Series1 objects must stay in scope to the end, because their spans are read while the GIL
  // is released. The checks come first, since they call Python and raise.
  const Series1 a = series_of(acc, "acc");
  positive_of(dt, "dt");
  const Series1 t = periods_of(periods, "periods");
  damping_of(damping);
  std::vector<double> psa(t.values.size());
  {
    py::gil_scoped_release release;
    response_spectrum(a.values, dt, t.values, damping, psa);
  }
  return array_of(std::move(psa));
}

py::dict rotd_of_pair(py::handle a1, py::handle a2, double dt, py::handle periods,
                      const std::vector<int>& percentiles, double damping) {
  const Series1 x = series_of(a1, "a1");
  const Series1 y = series_of(a2, "a2");
  // The two components are combined sample by sample, so their lengths must agree; one dt serves
  // both.
  if (x.values.size() != y.values.size())
    throw py::value_error("a2: expected as many samples as a1 (" +
                          std::to_string(x.values.size()) + "), got " +
                          std::to_string(y.values.size()));
  positive_of(dt, "dt");
  const Series1 t = periods_of(periods, "periods");
  damping_of(damping);
  // Checked before the spectrum is computed, so a bad request fails at once. pair_spectrum is not
  // told the percentiles; the list only chooses which of its results go into the dict.
  for (int p : percentiles)
    if (p != 50 && p != 100)
      throw py::value_error("percentiles: RotD50 and RotD100 are computed, not RotD" +
                            std::to_string(p));
  PairSpectrum s;
  {
    py::gil_scoped_release release;
    s = pair_spectrum(x.values, y.values, dt, t.values, damping);
  }
  py::dict out;
  for (int p : percentiles) out[py::int_(p)] = array_of(std::move(p == 50 ? s.rotd50 : s.rotd100));
  out["geomean"] = array_of(std::move(s.geomean));
  return out;
}

// (frequencies in Hz, amplitudes in cm/s for cm/s²): the transform's own frequencies,
// or with ("konno-ohmachi", b) the report's centres, 40 a decade from 0.01 Hz to Nyquist.
py::tuple fourier_amplitude_of(py::handle acc, double dt, py::object smoothing) {
  const Series1 a = series_of(acc, "acc");
  positive_of(dt, "dt");
  // Zero stands for no smoothing. positive_of lets only b > 0 through, so a requested bandwidth
  // cannot be mistaken for it.
  double b = 0.0;
  if (!smoothing.is_none()) {
    bool ok = py::isinstance<py::tuple>(smoothing) || py::isinstance<py::list>(smoothing);
    if (ok) {
      const py::sequence s = smoothing;
      // The tests short-circuit: s[0] is read only from a sequence of two, and cast only once it
      // is known to be a string.
      ok = s.size() == 2 && py::isinstance<py::str>(s[0]) &&
           s[0].cast<std::string>() == "konno-ohmachi";
      // Python counts bool as a number, so True would pass the Real test and be used as b = 1; it
      // is refused first. Testing against numbers.Real instead of float also admits integers and
      // NumPy scalars.
      if (ok && (py::isinstance<py::bool_>(s[1]) ||
                 !py::isinstance(s[1], py::module_::import("numbers").attr("Real"))))
        throw py::type_error("smoothing: expected a number for the bandwidth b");
      if (ok) b = positive_of(s[1].cast<double>(), "smoothing bandwidth");
    }
    if (!ok) throw py::value_error("smoothing: expected None or (\"konno-ohmachi\", b)");
  }
  std::vector<double> frequencies, amplitudes;
  {
    py::gil_scoped_release release;
    AmplitudeSpectrum spectrum = fourier_amplitude(a.values, dt);
    if (b > 0.0) {
      // 0.5 / dt is the Nyquist frequency, 50 Hz for dt = 0.01 s. The same centres go to
      // konno_ohmachi and to the caller, so the returned frequencies are those the smoothing used.
      frequencies = smoothing_frequencies(0.5 / dt);
      amplitudes = konno_ohmachi(spectrum, frequencies, b);
    } else {
      // The frequencies are built before the amplitudes are moved out, because the loop reads
      // their count. With df = 0.1 Hz, entry 25 is 2.5 Hz and entry 0 is the zero frequency.
      for (std::size_t k = 0; k < spectrum.amplitude.size(); ++k)
        frequencies.push_back(static_cast<double>(k) * spectrum.df);
      amplitudes = std::move(spectrum.amplitude);
    }
  }
  return py::make_tuple(array_of(std::move(frequencies)), array_of(std::move(amplitudes)));
}

double arias_of(py::handle acc, double dt) {
  const Series1 a = series_of(acc, "acc");
  positive_of(dt, "dt");
  // Declared after a, so it is destroyed first: the GIL is held again by the time a gives up its
  // array reference.
  py::gil_scoped_release release;
  return arias_intensity(a.values, dt);
}

// The time between the Husid curve's `low` and `high` percent, s (NaN for a record of zeros).
double significant_duration_of(py::handle acc, double dt, double low, double high) {
  const Series1 a = series_of(acc, "acc");
  positive_of(dt, "dt");
  // Negated, so a NaN bound is refused too; 0 and 100 themselves are allowed.
  if (!(low >= 0.0 && low < high && high <= 100.0))
    throw py::value_error("low, high: expected 0 <= low < high <= 100 (percent)");
  py::gil_scoped_release release;
  const std::vector<double> husid = husid_curve(a.values, dt);
  // husid_time takes a fraction, not a percent: the defaults 5 and 95 become 0.05 and 0.95. If the
  // curve reached those at 3.2 s and 15.7 s, the result would be 12.5 s.
  return husid_time(husid, dt, high / 100.0) - husid_time(husid, dt, low / 100.0);
}

}  // namespace

void register_motion(py::module_& m) {
  m.def("response_spectrum", &response_spectrum_of, py::arg("acc"), py::arg("dt"),
        py::arg("periods"), py::arg("damping") = 0.05,
        "Pseudo-spectral acceleration at each period (s), in the units of acc (cm/s2), of "
        "the oscillator of the given damping (fraction of critical), as the report computes it.");
  m.def("rotd", &rotd_of_pair, py::arg("a1"), py::arg("a2"), py::arg("dt"), py::arg("periods"),
        py::arg("percentiles") = std::vector<int>{50, 100}, py::arg("damping") = 0.05,
        "RotD50 and RotD100 PSA of two horizontal components (same length and dt) at each "
        "period: {50: array, 100: array, 'geomean': array}, in the units of the records.");
  m.def("fourier_amplitude", &fourier_amplitude_of, py::arg("acc"), py::arg("dt"),
        py::arg("smoothing") = py::make_tuple("konno-ohmachi", 40.0),
        "Fourier amplitude spectrum (frequencies in Hz, amplitudes in cm/s for cm/s2): "
        "smoothed by Konno-Ohmachi with bandwidth b at 40 centres a decade from 0.01 Hz to "
        "Nyquist (NaN where unresolved), or with smoothing=None at k/(nfft dt).");
  m.def("arias", &arias_of, py::arg("acc"), py::arg("dt"),
        "Arias intensity pi/(2g) * integral of a^2 dt, in m/s, for acc in cm/s2.");
  m.def("significant_duration", &significant_duration_of, py::arg("acc"), py::arg("dt"),
        py::arg("low") = 5.0, py::arg("high") = 95.0,
        "Time (s) between the Husid curve reaching low and high percent of the Arias "
        "intensity (NaN for a record of zeros).");
}

}  // namespace velmo::python
