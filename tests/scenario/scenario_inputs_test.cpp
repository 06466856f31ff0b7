// A constant amplification as a spectrum record: the header and title of the record
// writer, and values spelt so that the program's reader gets the constant exactly, even
// where "(5F15.8)" would round it.
#include "scenario/scenario_inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/grid.h"
#include "records/spectrum_record.h"

namespace velmo {
namespace {

TEST(ScenarioInputs, ConstantAmplificationReadsBackExactly) {
  for (const double value : {2.5, 1.2345678912, 0.1234567891234, 3.0}) {
    SCOPED_TRACE(value);
    const std::string text = constant_amplification_text(value);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "    1  0.00305216385\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + kNhalf / 5);
    Stream in(1, "fort.1");
    in.attach_text(text);
    Title title{};
    double df = 0.0;
    std::int32_t nf = 0, status = -1;
    auto values = std::make_unique<HalfSpectrum>();
    read_spectrum_record(in, title, df, nf, *values, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(nf, kNhalf);
    EXPECT_EQ(std::string(title.data(), 22), "CONSTANT AMPLIFICATION");
    EXPECT_TRUE(std::all_of(values->begin(), values->end(), [&](double v) { return v == value; }));
    std::string rest;
    EXPECT_FALSE(in.read_line(rest));  // nothing after the record
  }
}

}  // namespace
}  // namespace velmo
