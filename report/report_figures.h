// The report's figures: the plots of one record (its waveforms in the time window of
// its motion, its Fourier and response spectra) and, made by ReportBuilder
// (report_document.h), those of a pair and of all records. Units: acceleration cm/s²,
// velocity cm/s, displacement cm, periods s, frequencies Hz.
#pragma once

#include <span>
#include <string>

#include "report/residuals.h"
#include "report/site_analysis.h"
#include "report/svg_plot.h"

namespace velmo {

// What the observed records of one site give.
struct ObservedFit {
  std::string records;            // the observed record numbers, "N" or "N+M"
  GroundMotionMeasures observed;  // at residual periods (RotD50 for a pair)
  SiteResiduals residuals;        // at the same periods
};

// The figures of one record.
Plot acceleration_plot(const SiteAnalysis& site, const TimeWindow& window);
Plot velocity_plot(const SiteAnalysis& site, const TimeWindow& window);
Plot displacement_plot(const SiteAnalysis& site, const TimeWindow& window);
Plot fourier_plot(const SiteAnalysis& site, double ko_b);
Plot spectrum_plot(const SiteAnalysis& site, std::span<const double> table, double damping,
                   const ObservedFit* fit, std::span<const double> fit_periods);

}  // namespace velmo
