// The routine form of the nonlinear correction gives the same bits as the loops as
// written, on the run's grid and on others, and from call to call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "spectral/nonlinearity.h"
#include "tests/run/literal_synthesis.h"

namespace velmo {
namespace {

struct Case {
  double DT, TNL, FRATIO, DAMP;
};

TEST(NonlinearityRoutine, SameBitsAsTheLoopsAsWritten) {
  const Case cases[] = {
      {DT, 5.0, 0.8, 0.05},      // the run's grid
      {DT, 5.0, 0.8, 0.05},      // again: kept decays and map
      {DT, 20.0, 1.3, 0.02},     // samples from beyond the record
      {DT, -5.0, 0.5, 0.1},      // every sample after the onset
      {DT, 2000.0, 1.0, 0.0},    // onset after the record: band-pass only
      {0.2, 30.0, 0.9, 0.03},    // a coarser grid: bands reach the Nyquist element
      {0.0123, 7.0, 1.1, 0.04},  // a grid off the round numbers
  };
  auto work = std::make_unique<NonlinearityWork>();
  auto ref = std::make_unique<literal::NonlinearWork>();
  auto a = std::make_unique<Spectrum>();
  auto b = std::make_unique<Spectrum>();
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "DT " << c.DT << " TNL " << c.TNL);
    for (int k = 0; k < kNfft; ++k) (*a)[k] = (*b)[k] = {u(rng), u(rng)};
    nonlinear_site_response(*a, c.TNL, c.FRATIO, c.DAMP, c.DT, *work);
    literal::nonlinear_site_response(*b, c.TNL, c.FRATIO, c.DAMP, c.DT, *ref);
    EXPECT_EQ(std::memcmp(a->data(), b->data(), kNhalf * sizeof(Cplx)), 0);
  }
}

}  // namespace
}  // namespace velmo
