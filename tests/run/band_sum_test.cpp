// BandSum on its own: bands made ready by several threads in a random order give, in
// every sample, the sum of the bands in band order, bit for bit, each band of each range
// added exactly once.
#include "run/band_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace velmo {
namespace {

constexpr int kBands = 12;
using Sum = BandSum<kBands>;

// Band values of very different magnitudes and signs, so that any other order of the
// additions gives other bits in most samples.
std::vector<Series> band_values(unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Series> v(kBands);
  for (int b = 0; b < kBands; ++b) {
    const double scale = std::ldexp(1.0, static_cast<int>(gen() % 80) - 40);
    for (double& x : v[b]) x = u(gen) * scale;
  }
  return v;
}

TEST(BandSum, AddsEveryRangeInBandOrderWhateverOrderTheBandsAreReady) {
  const std::vector<Series> v = band_values(1);
  auto want = std::make_unique<Series>();
  for (int k = 0; k < kNfft; ++k) {
    double s = 0.0;
    for (int b = 0; b < kBands; ++b) s = s + v[b][k];
    (*want)[k] = s;
  }
  auto got = std::make_unique<Series>();
  auto sum = std::make_unique<Sum>();
  std::mt19937 gen(2);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<int> order(kBands);
    for (int b = 0; b < kBands; ++b) order[b] = b;
    std::shuffle(order.begin(), order.end(), gen);
    std::atomic_int adds[kBands][Sum::kLanes] = {};
    got->fill(-1.0);
    sum->start(*got);
    auto add = [&](Series& s, int b, IndexRange r) {
      adds[b][r.begin / Sum::kLaneSize].fetch_add(1);
      if (b == 0) std::fill(s.begin() + r.begin, s.begin() + r.end, 0.0);
      for (int k = r.begin; k < r.end; ++k) s[k] = s[k] + v[b][k];
    };
    std::atomic_int next{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i; (i = next.fetch_add(1)) < kBands;) sum->band_ready(order[i], add);
      });
    }
    threads.clear();  // joins
    for (int b = 0; b < kBands; ++b) {
      for (int l = 0; l < Sum::kLanes; ++l) EXPECT_EQ(adds[b][l].load(), 1) << b << ' ' << l;
    }
    EXPECT_EQ(std::memcmp(got->data(), want->data(), sizeof(Series)), 0);
  }
}

}  // namespace
}  // namespace velmo
