#include "run/parameter_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "tests/support/given_values.h"
#include "tests/support/stop_of.h"

namespace velmo {
namespace {

// Captures the console for the lifetime of the object.
struct Console {
  std::ostringstream out;
  ConsoleRedirect redirect{out};
};

const std::string kMedium = "   2.700   3.500   100.0   0.700\n";

// The three lines of one area, one 8- or 5-column text per field.
struct AreaText {
  std::array<std::string, 9> a = {"  135.25", "   34.60", "   1.0E1", "    12.5", "     7.3",
                                  "    2500", "      25", "   4.5+1", "  60.000"};
  std::array<std::string, 4> b = {" 2.21E25", "    2.80", "     0.5", ""};
  std::array<std::string, 3> c = {"    3", "    7", "    5"};
  std::string text() const {
    std::string s;
    for (const auto& f : a) s += f;
    s += "\n";
    for (const auto& f : b) s += f;
    s += "\n";
    for (const auto& f : c) s += f;
    return s + "\n";
  }
};

AreaText unit_area() {  // one element, one event
  AreaText t;
  t.a[3] = "  10.000";
  t.a[4] = "     5.0";
  t.b[0] = "  1.0E25";
  t.c = {"    1", "    1", "    1"};
  return t;
}

TEST(ParameterFile, AreasAreReadAndDerivedInFileOrder) {
  Stream in(101, "param.dat");
  in.attach_text(kMedium + AreaText().text() + unit_area().text());
  ParameterPass pass(in);
  EXPECT_EQ(pass.medium().RHO, 2.7);
  EXPECT_EQ(pass.medium().BETA, 3.5);
  EXPECT_EQ(pass.medium().Q0, 100.0);
  EXPECT_EQ(pass.medium().QN, 0.7);

  Area a;
  ASSERT_TRUE(pass.next(a));
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(a.HLON, 135.25);
  EXPECT_EQ(a.HLAT, 34.6);
  EXPECT_EQ(a.HDEP, 10.0);  // exponent
  EXPECT_EQ(a.HX, 2.5);     // no point: three implied decimals
  EXPECT_EQ(a.HY, 0.025);
  EXPECT_EQ(a.STRIKE, 45.0);  // sign-only exponent
  EXPECT_EQ(a.DIP, 60.0);
  EXPECT_EQ(a.VR, 2.8);
  EXPECT_EQ(a.TAU, 0.5);
  EXPECT_EQ(a.TSHIFT, 0.0);  // beyond the end of the short line
  EXPECT_EQ(a.NL, 3);
  EXPECT_EQ(a.NW, 7);
  EXPECT_EQ(a.NSUP, 5);
  // Divisions one count at a time, in order: M0/(NL·NW·NSUP) would give
  // 2.104761904761905e23, (FLEN·FWID)/(NL·NW) 4.345238095238095; and 0.66 is the
  // widened single-precision constant.
  EXPECT_EQ(a.EM0, 2.1047619047619046e+23);
  EXPECT_EQ(a.M0, a.EM0);
  EXPECT_EQ(a.EAREA, 4.3452380952380958);
  EXPECT_EQ(a.FC, 1.1081669866036044);

  ASSERT_TRUE(pass.next(a));
  EXPECT_EQ(a.number, 2);
  EXPECT_EQ(a.M0, 1.0e25);  // a fresh moment, not the previous element moment
  EXPECT_EQ(a.EM0, 1.0e25);
  EXPECT_EQ(a.EAREA, 50.0);
  EXPECT_EQ(a.FC, (3.5 * 0.6600000262260437) / std::sqrt(50.0));

  EXPECT_FALSE(pass.next(a));

  // A new pass starts again at the first line.
  ParameterPass again(in);
  ASSERT_TRUE(again.next(a));
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(a.EM0, 2.1047619047619046e+23);
}

// The values as the file gives them, from its first line whatever was read before:
// M0 the area's moment, nothing derived; a line that does not convert stops as a pass does.
TEST(ParameterFile, ValuesReadAsGivenKeepTheMoment) {
  Stream in(101, "param.dat");
  in.attach_text(kMedium + AreaText().text() + unit_area().text());
  {
    ParameterPass pass(in);
    Area a;
    ASSERT_TRUE(pass.next(a));
  }
  const ParameterValues v = read_parameter_values(in);
  EXPECT_EQ(v.medium.RHO, 2.7);
  EXPECT_EQ(v.medium.QN, 0.7);
  ASSERT_EQ(v.areas.size(), 2u);
  EXPECT_EQ(v.areas[0].M0, 2.21e25);
  EXPECT_EQ(v.areas[0].HX, 2.5);
  EXPECT_EQ(v.areas[0].TSHIFT, 0.0);
  EXPECT_EQ(v.areas[0].NSUP, 5);
  EXPECT_EQ(v.areas[0].number, 0);
  EXPECT_EQ(v.areas[0].EM0, 0.0);
  EXPECT_EQ(v.areas[1].M0, 1.0e25);
  EXPECT_EQ(v.areas[1].FLEN, 10.0);

  Stream bad(101, "param.dat");
  AreaText t;
  t.b[1] = "    2x80";
  bad.attach_text(kMedium + t.text());
  const RunStop stop = test_support::stop_of([&] { read_parameter_values(bad); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_NE(stop.message.find("unit 101"), std::string::npos) << stop.message;
}

TEST(ParameterFile, MediumLineAloneHasNoArea) {
  for (const std::string& text : {kMedium, std::string("\n"), std::string("   0.000   0.000")}) {
    Console console;
    Stream in(101, "param.dat");
    in.attach_text(text);
    ParameterPass pass(in);
    Area a;
    EXPECT_FALSE(pass.next(a));
    EXPECT_EQ(console.out.str(), "");  // the medium is checked only when an area uses it
  }
}

TEST(ParameterFile, MissingLinesAreFatalNamingUnit101) {
  const std::string area = AreaText().text();
  const std::string line_a = area.substr(0, area.find('\n') + 1);
  const std::string lines_ab = area.substr(0, area.find('\n', line_a.size()) + 1);
  struct Case {
    const char* name;
    std::string text;
    int good_areas;
    const char* condition;
  };
  const std::vector<Case> cases = {
      {"empty file", "", -1, "end of file"},
      {"end after line A", kMedium + line_a, 0, "end of file"},
      {"end after line B", kMedium + area + lines_ab, 1, "end of file"},
      {"empty line after the last area", kMedium + area + "\n", 1, "end of file"},
      {"not a number in line A", kMedium + "   abc  \n" + area, 0, "conversion"},
      {"not a number in line C", kMedium + line_a + "\n    1  1.0    1\n", 0, "conversion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream in(101, "param.dat");
    in.attach_text(c.text);
    const RunStop stop = test_support::stop_of([&] {
      ParameterPass pass(in);
      ASSERT_GE(c.good_areas, 0) << "the medium line was read";
      Area a;
      for (int k = 0; k < c.good_areas; ++k) ASSERT_TRUE(pass.next(a));
      pass.next(a);
    });
    EXPECT_EQ(stop.status, kFatalStatus);
    EXPECT_NE(stop.message.find(c.condition), std::string::npos) << stop.message;
    EXPECT_NE(stop.message.find("unit 101,"), std::string::npos) << stop.message;
    EXPECT_NE(stop.message.find("param.dat"), std::string::npos) << stop.message;
  }
}

struct CheckCase {
  const char* medium;
  std::function<void(AreaText&)> change;
  const char* message;
  std::string text() const {
    AreaText t;
    if (change) change(t);
    return std::string(medium) + "\n" + t.text();
  }
};

std::vector<CheckCase> area_check_cases() {
  const char* good = "   2.700   3.500   100.0   0.700";
  return {
      {"   0.000   3.500   100.0", {}, "area 1, RHO must be positive"},
      {"   2.700  -3.500   100.0", {}, "area 1, BETA must be positive"},
      {"   2.700   3.500", {}, "area 1, Q0 must be positive"},
      {good, [](AreaText& t) { t.a[3] = "  -0.001"; }, "area 1, FLEN must not be negative"},
      {good, [](AreaText& t) { t.a[4] = "      -1"; }, "area 1, FWID must not be negative"},
      {good, [](AreaText& t) { t.b[1] = "        "; }, "area 1, VR must be positive"},
      {good, [](AreaText& t) { t.b[1] = "   -2.80"; }, "area 1, VR must be positive"},
      {good, [](AreaText& t) { t.c[0] = "    0"; }, "area 1, NL must be at least 1"},
      {good, [](AreaText& t) { t.c[1] = "   -2"; }, "area 1, NW must be at least 1"},
      {good, [](AreaText& t) { t.c[2] = ""; }, "area 1, NSUP must be at least 1"},
      // Several faults: the first in the order RHO BETA Q0 FLEN FWID VR NL NW NSUP.
      {"   0.000   3.500   100.0", [](AreaText& t) { t.c[0] = "    0"; },
       "area 1, RHO must be positive"},
      {good,
       [](AreaText& t) {
         t.a[4] = "  -1.000";
         t.b[1] = "        ";
       },
       "area 1, FWID must not be negative"},
      {good,
       [](AreaText& t) {
         t.c[2] = "    0";
         t.c[1] = "    0";
       },
       "area 1, NW must be at least 1"},
  };
}

// Values that would divide by zero or give a NaN stop the run before anything is
// computed, the first failing test in a fixed order.
TEST(ParameterFile, AreaValuesAreCheckedInOrder) {
  for (const CheckCase& c : area_check_cases()) {
    SCOPED_TRACE(c.message);
    Console console;
    Stream in(101, "param.dat");
    in.attach_text(c.text());
    ParameterPass pass(in);
    Area a;
    const RunStop stop = test_support::stop_of([&] { pass.next(a); });
    EXPECT_EQ(stop.status, 0);
    EXPECT_EQ(stop.message, std::string("error in parameter file: ") + c.message);
    EXPECT_EQ(console.out.str(), std::string(" error in parameter file: ") + c.message + "\n");
  }
}

TEST(ParameterFile, CheckNamesTheAreaByItsPlaceInTheFile) {
  AreaText bad = unit_area();
  bad.c[0] = "    0";
  Console console;
  Stream in(101, "param.dat");
  in.attach_text(kMedium + AreaText().text() + bad.text());
  ParameterPass pass(in);
  Area a;
  ASSERT_TRUE(pass.next(a));
  const RunStop stop = test_support::stop_of([&] { pass.next(a); });
  EXPECT_EQ(stop.status, 0);
  EXPECT_EQ(console.out.str(), " error in parameter file: area 2, NL must be at least 1\n");
}

TEST(ParameterFile, ZeroSizedAreaIsAccepted) {
  AreaText t = unit_area();
  t.a[3] = "        ";  // FLEN 0: a point source, corner frequency infinite
  Stream in(101, "param.dat");
  in.attach_text(kMedium + t.text());
  ParameterPass pass(in);
  Area a;
  ASSERT_TRUE(pass.next(a));
  EXPECT_EQ(a.EAREA, 0.0);
  EXPECT_TRUE(std::isinf(a.FC));
}

// Every field of two areas, bit for bit.
void expect_same_area(const Area& a, const Area& b) {
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.NL, b.NL);
  EXPECT_EQ(a.NW, b.NW);
  EXPECT_EQ(a.NSUP, b.NSUP);
  for (double Area::*f : {&Area::HLON, &Area::HLAT, &Area::HDEP, &Area::FLEN, &Area::FWID,
                          &Area::HX, &Area::HY, &Area::STRIKE, &Area::DIP, &Area::M0, &Area::VR,
                          &Area::TAU, &Area::TSHIFT, &Area::EM0, &Area::EAREA, &Area::FC}) {
    EXPECT_EQ(std::memcmp(&(a.*f), &(b.*f), sizeof(double)), 0) << a.*f << " vs " << b.*f;
  }
}

// A pass over the values the text holds gives the text's pass: the same medium, the same
// areas with the same derived values, the same end, and the same stops.
TEST(ParameterFile, GivenValuesPassAsTheirText) {
  const std::string text = kMedium + AreaText().text() + unit_area().text();
  const ParameterValues values = test_support::parameter_values_of(text);
  ASSERT_EQ(values.areas.size(), 2u);
  Stream in(101, "param.dat");
  in.attach_text(text);
  ParameterPass from_text(in);
  ParameterPass given(values);
  EXPECT_EQ(given.medium().RHO, from_text.medium().RHO);
  EXPECT_EQ(given.medium().BETA, from_text.medium().BETA);
  EXPECT_EQ(given.medium().Q0, from_text.medium().Q0);
  EXPECT_EQ(given.medium().QN, from_text.medium().QN);
  for (int k = 0; k < 2; ++k) {
    Area a, b;
    ASSERT_TRUE(from_text.next(a));
    ASSERT_TRUE(given.next(b));
    expect_same_area(b, a);
  }
  Area end;
  EXPECT_FALSE(given.next(end));

  for (const CheckCase& c : area_check_cases()) {
    SCOPED_TRACE(c.message);
    const ParameterValues v = test_support::parameter_values_of(c.text());
    Console console;
    ParameterPass pass(v);
    Area a;
    const RunStop stop = test_support::stop_of([&] { pass.next(a); });
    EXPECT_EQ(stop.status, 0);
    EXPECT_EQ(stop.message, std::string("error in parameter file: ") + c.message);
    EXPECT_EQ(console.out.str(), std::string(" error in parameter file: ") + c.message + "\n");
  }
}

TEST(SiteParameters, OneLinePerSite) {
  Stream in(4, "fort.4");
  in.attach_text("   1.500\n\n   2.000   0.500   1.200   0.050   9.999\n   1500,5\n");
  struct Want {
    double SFAC, TNL, FRATIO, DAMP;
  };
  const Want want[] = {{1.5, 0.0, 0.0, 0.0},  // only SFAC: the others are reset
                       {0.0, 0.0, 0.0, 0.0},  // blank line
                       {2.0, 0.5, 1.2, 0.05},
                       {1.5, 0.005, 0.0, 0.0}};  // implied decimals, comma
  for (const Want& w : want) {
    SiteParameters s{9.0, 9.0, 9.0, 9.0};
    read_site_parameters(in, s);
    EXPECT_EQ(s.SFAC, w.SFAC);
    EXPECT_EQ(s.TNL, w.TNL);
    EXPECT_EQ(s.FRATIO, w.FRATIO);
    EXPECT_EQ(s.DAMP, w.DAMP);
  }
  SiteParameters s;
  const RunStop stop = test_support::stop_of([&] { read_site_parameters(in, s); });
  EXPECT_EQ(stop.status, kFatalStatus);
  EXPECT_NE(stop.message.find("end of file"), std::string::npos) << stop.message;
  EXPECT_NE(stop.message.find("unit 4,"), std::string::npos) << stop.message;
  EXPECT_NE(stop.message.find("fort.4"), std::string::npos) << stop.message;
}

}  // namespace
}  // namespace velmo
