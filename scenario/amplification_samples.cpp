/*
 * Turns spectrum record texts into shared lists of sampled factors. add() first looks a text up by
 * hash and size, so one already taken returns its entry without being parsed. Otherwise it parses
 * the record, samples it and looks the result up again by title and sample bytes. Both lookups
 * give positions in entries_, which only grows, so an index once returned stays valid.
 */
#include "scenario/amplification_samples.h"

#include <cmath>
#include <functional>
#include <memory>

#include "core/grid.h"
#include "core/stop.h"
#include "records/spectrum_record.h"
#include "records/stream.h"

namespace velmo {

namespace {

// The grid indices of the samples.
const std::vector<int>& sample_indices() {
  static const std::vector<int> indices = [] {
    std::vector<int> k;
    for (int i = 0;; ++i) {
      const double f = 0.1 * std::pow(2.0, i / 24.0);
      const int n = static_cast<int>(std::lround(f / DF));
      if (n >= kNhalf) break;
      // At low frequencies neighbouring steps of 1/24 octave can round to one grid index; keeping
      // only a larger one leaves no repeats here.
      if (k.empty() || n > k.back()) k.push_back(n);
    }
    k.push_back(kNhalf - 1);
    return k;
  }();
  return indices;
}

}  // namespace

int AmplificationSamples::add(const std::string& text) {
  if (text.empty()) return -1;
  const std::pair<std::size_t, std::size_t> seen{std::hash<std::string>{}(text), text.size()};
  if (const auto it = seen_.find(seen); it != seen_.end()) return it->second;
  Stream s(1, "fort.1");
  s.attach_text(text);
  Title title{};
  auto values = std::make_unique<HalfSpectrum>();
  double df = 0.0;
  std::int32_t nf = 0, status = 0;
  try {
    read_spectrum_record(s, title, df, nf, *values, status);
  } catch (const RunStop&) {
    return -1;
  }
  if (status != 0) return -1;
  RunAmplification a;
  for (char c : title) a.title += c;
  while (!a.title.empty() && a.title.back() == ' ') a.title.pop_back();
  for (int k : sample_indices()) {
    // The indices never descend, so the first one past the record's nf values ends the sampling.
    if (k >= nf) break;
    a.frequency_hz.push_back(k * DF);
    a.factor.push_back((*values)[static_cast<std::size_t>(k)]);
  }
  std::string key = a.title + '\n';
  key.append(reinterpret_cast<const char*>(a.factor.data()), a.factor.size() * sizeof(double));
  // The size before the push is the new entry's position; for a key already there, emplace leaves
  // the old index in place.
  const auto [it, added] = index_.emplace(key, static_cast<int>(entries_.size()));
  if (added) entries_.push_back(std::move(a));
  seen_.emplace(seen, it->second);
  return it->second;
}

}  // namespace velmo
