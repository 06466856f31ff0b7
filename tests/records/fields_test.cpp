/*
 * Checks the reading and writing of fixed-width lines described by layouts such as (4I8,F15.8). It
 * goes from parsing a layout, through converting a single field, to how a list of items walks
 * through the layout and on to further lines, and ends with writing and the console message.
 * Streams are given their text in memory, so no files are needed. Two helpers carry the tables:
 * read_items builds the destinations and reads them, and write_reals returns the written text.
 * What may be bound as a read destination is checked at compile time.
 */
#include "records/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "tests/support/stop_of.h"

namespace velmo {
namespace {

// No input below converts to this number, so finding it after a read shows that the item was not
// stored.
constexpr double kOld = 777.0;  // value an item holds before a read

// Reads `n` items from `text`; each item takes the kind of its field (I items
// are reported as doubles). Returns the outcome; `lines` is how many lines the
// read consumed.
struct ReadResult {
  // The values are filled in after any outcome, so a test can also see what a failed read left
  // behind.
  ReadOutcome outcome;
  std::vector<double> values;
  std::size_t lines;
};

ReadResult read_items(const char* layout_text, std::string text, std::size_t n,
                      unsigned returns = kReturnBoth) {
  const Layout layout(layout_text);
  const auto& fields = layout.fields();
  // Each item has a slot in both vectors and uses the one that fits its field. They get their full
  // size at once because the items refer to their elements, which must not move.
  std::vector<std::int32_t> ints(n, static_cast<std::int32_t>(kOld));
  std::vector<double> reals(n, kOld);
  std::vector<ReadItem> items;
  for (std::size_t k = 0; k < n; ++k) {
    // The index wraps because the layout starts again when items are left: with (5F15.8), item 5
    // takes field 0 once more.
    if (fields[k % fields.size()].kind == 'I') {
      items.push_back(item(ints[k]));
    } else {
      items.push_back(item(reals[k]));
    }
  }
  Stream s(9, "test.dat");
  s.attach_text(std::move(text));
  // Braced initializers are evaluated from left to right, so the line number is taken after the
  // read.
  ReadResult r{read_fields(s, layout, items, returns), {}, s.line_number()};
  for (std::size_t k = 0; k < n; ++k) {
    r.values.push_back(fields[k % fields.size()].kind == 'I' ? ints[k] : reals[k]);
  }
  return r;
}

// ------------------------------------------------------------------ layouts

TEST(Layout, ParsesRepeatsAndParentheses) {
  const Layout a("(4I8,F15.8)");
  // The repeat count is expanded into separate fields, so 4I8 fills entries 0 to 3 and the F field
  // is entry 4.
  ASSERT_EQ(a.fields().size(), 5u);
  EXPECT_EQ(a.fields()[3].kind, 'I');
  EXPECT_EQ(a.fields()[3].w, 8);
  EXPECT_EQ(a.fields()[4].kind, 'F');
  EXPECT_EQ(a.fields()[4].w, 15);
  EXPECT_EQ(a.fields()[4].d, 8);
  // The outer parentheses may be left out, but only both together; a single one is refused in the
  // next test.
  const Layout b("9F8.3");
  ASSERT_EQ(b.fields().size(), 9u);
  EXPECT_EQ(b.fields()[8].d, 3);
  const Layout c("(I3,A1,I3)");
  ASSERT_EQ(c.fields().size(), 3u);
  EXPECT_EQ(c.fields()[1].kind, 'A');
  EXPECT_EQ(c.fields()[1].w, 1);
  EXPECT_EQ(Layout("(20A4)").fields().size(), 20u);
  EXPECT_EQ(Layout("(I5,F10.6,I5)").fields()[1].d, 6);
}

TEST(Layout, RejectsMalformedText) {
  for (const char* bad : {"", "()", "(I)", "(F8)", "(I5.2)", "(X5)", "(0I5)", "(I5", "I5)", "(I5,)",
                          "(I0)", "(F8.9)", "(I5) x", "(I99999)"}) {
    EXPECT_THROW(Layout{bad}, std::invalid_argument) << bad;
  }
}

// ------------------------------------------------------------------ one field

struct FieldCase {
  // A row reads one item through its layout and gives the exact double expected.
  const char* layout;
  const char* text;
  std::optional<double> expected;  // nullopt: conversion error
};

TEST(ReadField, ConversionTable) {
  // Without a point in the text, the layout's decimals apply: "1500" under F8.3 is 1.5, and "15E2"
  // is 0.015 times 100, also 1.5. A point in the text overrides them. Blanks are dropped wherever
  // they stand, an all-blank field is 0, and a signed exponent needs no letter, so "1.5+1" is 15.
  // Too large a number is an error, but one too small for a double becomes 0.
  const FieldCase cases[] = {
      // implied decimals, blanks, exponents
      {"(F8.3)", "    1500", 1.5},
      {"(F8.3)", "   1.5  ", 1.5},
      {"(F8.3)", " 1 . 5  ", 1.5},
      {"(F8.3)", "  1.5E1 ", 15.0},
      {"(F8.3)", "  1.5D1 ", 15.0},
      {"(F8.3)", "  1.5d1 ", 15.0},
      {"(F8.3)", "  1.5q+1", 15.0},
      {"(F8.3)", " -1.5-1 ", -0.15},
      {"(F8.3)", "  1.5+1 ", 15.0},
      {"(F8.3)", "1.5 E -1", 0.15},
      {"(F8.3)", "    15E2", 1.5},
      {"(F8.3)", "  120502", 120.502},
      {"(F8.3)", "120.5025", 120.5025},
      {"(F8.3)", "    +.5 ", 0.5},
      {"(F8.3)", "      5.", 5.0},
      {"(F8.3)", "        ", 0.0},
      {"(F8.3)", "", 0.0},
      {"(F15.8)", "123", 0.00000123},
      {"(F15.8)", "0.1", 0.1},
      {"(F15.8)", "123456.12345678", 123456.12345678},
      {"(F15.8)", "9.8765432109876", 9.8765432109876},
      {"(F15.8)", "-12345678901234", -123456.78901234},
      // one rounding of the whole decimal: just above the tie between 2^53 and 2^53+2
      {"(F30.7)", "9007199254740993.0000001", 9007199254740994.0},
      {"(F30.0)", "9007199254740993.", 9007199254740992.0},
      {"(F12.3)", "4.9E-324", 4.9406564584124654e-324},
      {"(F12.3)", "  1E-400", 0.0},
      // errors
      {"(F8.3)", "   abc  ", std::nullopt},
      {"(F8.3)", "  1.2.3 ", std::nullopt},
      {"(F8.3)", "       -", std::nullopt},
      {"(F8.3)", "       .", std::nullopt},
      {"(F8.3)", "    1.5E", std::nullopt},
      {"(F8.3)", "   1.5E+", std::nullopt},
      {"(F8.3)", "      E5", std::nullopt},
      {"(F8.3)", " 1.5E1.0", std::nullopt},
      {"(F8.3)", "  1.5E1-", std::nullopt},
      {"(F8.3)", "     NaN", std::nullopt},
      {"(F15.8)", "       Infinity", std::nullopt},
      {"(F8.3)", "   1E400", std::nullopt},
      {"(F8.3)", "   1\t5  ", std::nullopt},
      // integers
      {"(I5)", "  -12", -12.0},
      {"(I5)", " 1 2 ", 12.0},
      {"(I5)", "   +7", 7.0},
      {"(I5)", "     ", 0.0},
      {"(I10)", "2147483647", 2147483647.0},
      {"(I11)", "-2147483648", -2147483648.0},
      {"(I5)", "  1.0", std::nullopt},
      {"(I5)", "    -", std::nullopt},
      {"(I5)", "   1-", std::nullopt},
      {"(I5)", "  1+2", std::nullopt},
      {"(I5)", "  1e2", std::nullopt},
      {"(I10)", "2147483648", std::nullopt},
      {"(I11)", "-2147483649", std::nullopt},
      {"(I25)", "9999999999999999999999999", std::nullopt},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " \"" + c.text + "\"");
    // The added newline makes even the empty text one line, which reads as 0. Without it that row
    // would meet the end of the file.
    const ReadResult r = read_items(c.layout, std::string(c.text) + "\n", 1);
    if (c.expected) {
      ASSERT_EQ(r.outcome, ReadOutcome::Success);
      EXPECT_EQ(r.values[0], *c.expected);  // exact: the nearest double
    } else {
      EXPECT_EQ(r.outcome, ReadOutcome::ConversionError);
    }
  }
}

TEST(ReadField, NegativeZeroAndLongMantissa) {
  // Starts at a nonzero value so that the zero below must come from the call.
  double v = 1.0;
  ASSERT_TRUE(parse_real_field("   -0.000", 3, v));
  EXPECT_EQ(v, 0.0);
  // -0.0 compares equal to 0.0, so only the sign bit shows that the minus sign was kept.
  EXPECT_TRUE(std::signbit(v));
  // A field wider than any stack buffer: 1 followed by 199 zeros.
  ASSERT_TRUE(parse_real_field("1" + std::string(199, '0') + ".", 0, v));
  EXPECT_EQ(v, 1e199);
  // The one is the 301st decimal, so the long run of zeros must shift the exponent and not be cut
  // off.
  ASSERT_TRUE(parse_real_field("0." + std::string(300, '0') + "1", 0, v));
  EXPECT_EQ(v, 1e-301);
}

// ------------------------------------------------------------------ walking a layout

struct WalkCase {
  // The text may hold more lines than the read needs; the expected line count shows where it
  // stopped.
  const char* layout;
  const char* text;
  std::size_t items;
  std::vector<double> expected;
  std::size_t lines;  // consumed by the read
};

TEST(ReadFields, LayoutWalkTable) {
  const std::vector<double> z6(6, 0.0);
  // A field that starts past the end of the line reads as 0. A comma cuts its field short and
  // moves the later ones: in "1.,2.5     3" the second field starts after the comma and takes the
  // eight characters "2.5     ", which leaves "3" for the third, read as 0.003. Seven items under
  // (5F15.8) take five from the first line and two from the second, and the third line is left
  // alone.
  const WalkCase cases[] = {
      {"(9F8.3)", "   1.000   2.000\n", 9, {1, 2, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"(3I5)", "    3    4\n", 3, {3, 4, 0}, 1},
      {"(16I5)", "    3   99\n", 1, {3}, 1},
      // a comma ends its field; the next field starts right after it
      {"(9F8.3)", "1.0,2.0,3.0\n", 9, {1, 2, 3, 0, 0, 0, 0, 0, 0}, 1},
      {"(3F8.3)", "1.,2.5     3\n", 3, {1, 2.5, 0.003}, 1},
      {"(3I5)", ",,7,   12", 3, {0, 0, 7}, 1},
      // an A field is not ended by a comma, I fields around it are
      {"(4I8,F15.8)",
       "     100       2   32768       4     0.01000000\n",
       5,
       {100, 2, 32768, 4, 0.01},
       1},
      // items left when the layout runs out continue on the next line
      {"(5F15.8)", "1.,2.,3.,4.,5.\n6.,7.\nignored\n", 7, {1, 2, 3, 4, 5, 6, 7}, 2},
      {"(5F15.8)", "1.,2.,3.,4.,5.\n", 3, {1, 2, 3}, 1},
      // CR LF ends a line like LF; a CR elsewhere is a character of the line
      {"(2F8.3)", "       1\r\n", 2, {0.001, 0}, 1},
      {"(2F8.3)", "       1\n", 2, {0.001, 0}, 1},
      {"(F8.3)", "   2.500", 1, {2.5}, 1},
      // an empty item list still consumes a line
      {"(9F8.3)", "abc\n", 0, {}, 1},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " \"" + c.text + "\"");
    const ReadResult r = read_items(c.layout, c.text, c.items);
    ASSERT_EQ(r.outcome, ReadOutcome::Success);
    EXPECT_EQ(r.values, c.expected);
    // The count catches a read that stops at the right values but takes a line too many or too
    // few.
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(ReadFields, CarriageReturnWithoutLineFeedIsACharacter) {
  // A last line "       1\r" has no LF, so its CR lies in the second field.
  EXPECT_EQ(read_items("(2F8.3)", "       1\r", 2).outcome, ReadOutcome::ConversionError);
}

TEST(ReadFields, EndOfFile) {
  // at the start, with or without items, and when the layout starts again
  EXPECT_EQ(read_items("(9F8.3)", "", 0).outcome, ReadOutcome::EndOfFile);
  EXPECT_EQ(read_items("(9F8.3)", "", 3).outcome, ReadOutcome::EndOfFile);
  // Two items use up the layout and the line. The third needs a second line, which does not exist,
  // so it keeps its old value while the first two stay stored.
  const ReadResult r = read_items("(2F8.3)", "       1       2\n", 3);
  EXPECT_EQ(r.outcome, ReadOutcome::EndOfFile);
  EXPECT_EQ(r.values, (std::vector<double>{0.001, 0.002, kOld}));
}

TEST(ReadFields, FailureKeepsEarlierItemsNewAndLaterOld) {
  // The third field fails. Nothing is asserted about its own item, only that those before it are
  // stored and the one after it is untouched.
  const ReadResult r = read_items("(4F8.3)", "   1.000   2.000     abc   4.000", 4);
  EXPECT_EQ(r.outcome, ReadOutcome::ConversionError);
  EXPECT_EQ(r.values[0], 1.0);
  EXPECT_EQ(r.values[1], 2.0);
  EXPECT_EQ(r.values[3], kOld);
}

TEST(ReadFields, ConsecutiveReadsStartOnNewLines) {
  const Layout f3("(3F8.3)");
  Stream s(4, "fort.4");
  s.attach_text("   1.000   2.000   3.000\n   4.000\n");
  double a = 0, b = 0;
  // One item uses only the first of three fields, yet the read finishes the whole line.
  ASSERT_EQ(read_fields(s, f3, {item(a)}), ReadOutcome::Success);
  ASSERT_EQ(read_fields(s, f3, {item(b)}), ReadOutcome::Success);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 4.0);  // not 2.0: the rest of line 1 was dropped
}

TEST(ReadFields, TextFieldsCopyCharactersAndPad) {
  Stream s(2, "fort.2");
  s.attach_text("TITLE, with comma\n" + std::string(85, 'x') + "\n");
  char title[80];
  // Twenty items of four characters fill the array side by side. The comma is copied like any
  // other character, and the 17 characters of the line are followed by 63 blanks.
  ASSERT_EQ(read_fields(s, Layout("(20A4)"), {text_items(title, 20, 4)}), ReadOutcome::Success);
  EXPECT_EQ(std::string(title, 80), "TITLE, with comma" + std::string(63, ' '));
  char answer[80];
  // The line has 85 characters; the five beyond the field are dropped.
  ASSERT_EQ(read_fields(s, Layout("(A80)"), {text_items(answer, 1, 80)}), ReadOutcome::Success);
  EXPECT_EQ(std::string(answer, 80), std::string(80, 'x'));
}

TEST(ReadFields, MismatchedItemIsRejected) {
  Stream s(2, "fort.2");
  s.attach_text("1\n");
  double v = 0;
  // An item of the wrong kind is a mistake in the calling code, so it throws and is not reported
  // as a conversion error.
  EXPECT_THROW(read_fields(s, Layout("(I5)"), {item(v)}), std::invalid_argument);
  char c3[3];
  // Goes back to the start so that the second read has a line again and can fail only because of
  // its item.
  s.rewind();
  EXPECT_THROW(read_fields(s, Layout("(A4)"), {text_items(c3, 1, 3)}), std::invalid_argument);
}

// An outcome the read did not ask for ends the run with a one-line diagnostic.
TEST(ReadFields, UnaskedOutcomesStopTheRun) {
  const Layout f4("(4F8.3)");
  // returns names the outcomes the caller wants handed back. In each row it leaves out the one
  // that occurs, so the read has to stop the run.
  struct Case {
    const char* text;
    int reads_before;  // successful reads before the one that stops
    unsigned returns;
    // Columns count from 1 on the line as it stands. In the last row the comma is column 7, so the
    // second field starts at column 8 and ends with the line at column 11. At the end of the file
    // the last line read is named, if there was one.
    const char* diagnostic;
  } cases[] = {
      {"", 0, kReturnConversion, "end of file during read: unit 101, file \"param.dat\""},
      {"   1.000\n", 1, kReturnConversion,
       "end of file during read: unit 101, file \"param.dat\", after line 1"},
      {"   1.000\n   1.000   2.000     abc\n", 1, kReturnEof,
       "input conversion error: unit 101, file \"param.dat\", line 2, columns 17-24, field "
       "\"abc\""},
      // the comma shifts the columns; control characters and quotes are escaped
      {"   1.0,x\"y\t\n", 0, kReturnNone,
       "input conversion error: unit 101, file \"param.dat\", line 1, columns 8-11, field "
       "\"x\\x22y\\x09\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Stream s(101, "param.dat");
    s.attach_text(c.text);
    // Four items match the four fields, so each read takes exactly one line and reads_before is
    // also the number of lines passed.
    double v[4] = {};
    for (int k = 0; k < c.reads_before; ++k) {
      ASSERT_EQ(read_fields(s, f4, {item(std::span<double>(v, 4))}), ReadOutcome::Success);
    }
    const RunStop stop = test_support::stop_of(
        [&] { read_fields(s, f4, {item(std::span<double>(v, 4))}, c.returns); });
    EXPECT_EQ(stop.status, kFatalStatus);
    EXPECT_EQ(stop.message, c.diagnostic);
  }
}

// ------------------------------------------------------------------ writing

std::string write_reals(const char* layout, std::vector<double> v) {
  // Returns what was written, line ends included. The vector is taken by value because item()
  // accepts no const data, even for writing.
  Stream s(102, "out.dat");
  s.attach_text("");
  write_fields(s, Layout(layout), {item(std::span<double>(v))});
  return s.output();
}

// A constant (such as the header value IHD1) can be written but never bound as a
// read destination: item() takes no const data, and a write source is no read item.
constexpr std::int32_t kConstantHeader = 0;
// T is deduced with its const, so for a constant v is a const reference and the concept fails if
// item() refuses it.
template <typename T>
concept read_destination = requires(T& v) {
  item(v);
};
// Tests the braced item list as the callers write it, so conversions to a read item count as well.
template <typename Source>
concept read_source = requires(Stream& s, const Layout& l, Source src) {
  read_fields(s, l, {src});
};
// The positive checks give the negative ones their meaning: a concept that was false for every
// type would otherwise pass them.
static_assert(read_destination<std::int32_t> && read_destination<double>);
static_assert(!read_destination<decltype(kConstantHeader)> && !read_destination<const double>);
static_assert(!read_destination<const std::span<const double>>);
static_assert(read_source<ReadItem> && !read_source<WriteItem>);
// value() wraps a constant for writing, and the result must not be accepted by a read either.
static_assert(!read_source<decltype(value(kConstantHeader))>);

TEST(WriteFields, RealTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A number that does not fit fills its field with asterisks, judged after rounding: 9999.9996
  // becomes 10000.000, nine characters for eight columns. The zero before the point is dropped
  // only when space is short, as in "-.500". A value that rounds to zero loses its minus sign.
  // Rounding follows the stored binary value: 2.675 lies below the tie and gives 2.67, while
  // 0.0625 is an exact tie and goes to the even 0.062.
  struct Case {
    const char* layout;
    double value;
    const char* text;
  } cases[] = {
      {"(F8.3)", 0.0, "   0.000"},
      {"(F8.3)", -0.0, "   0.000"},
      {"(F8.3)", -0.0001, "   0.000"},
      {"(F8.3)", -0.0004, "   0.000"},
      {"(F8.3)", -0.0005, "  -0.001"},  // binary value lies above the tie
      {"(F8.3)", 0.0625, "   0.062"},   // exact tie: to even
      {"(F8.3)", 0.0635, "   0.064"},
      {"(F8.2)", 0.125, "    0.12"},
      {"(F8.2)", 0.375, "    0.38"},
      {"(F8.2)", 2.675, "    2.67"},  // binary value lies below the tie
      {"(F8.3)", 0.5, "   0.500"},
      {"(F8.3)", -0.5, "  -0.500"},
      {"(F8.3)", 0.01, "   0.010"},
      {"(F8.3)", 9999.999, "9999.999"},
      {"(F8.3)", -999.999, "-999.999"},
      {"(F8.3)", 12345.0, "********"},
      {"(F8.3)", 9999.9996, "********"},  // only rounds past the limit
      {"(F8.3)", -999.9996, "********"},
      {"(F8.3)", -1000.0, "********"},
      {"(F8.3)", 1e300, "********"},
      {"(F5.3)", -0.5, "-.500"},
      {"(F5.3)", 0.5, "0.500"},
      {"(F4.3)", 0.5, ".500"},
      {"(F5.0)", 2.5, "   2."},
      {"(F5.0)", 3.5, "   4."},
      {"(F15.8)", 1.0, "     1.00000000"},
      {"(F15.8)", -0.5, "    -0.50000000"},
      {"(F15.8)", 999999.99999999, "999999.99999999"},
      {"(F15.8)", -99999.99999999, "-99999.99999999"},
      {"(F15.8)", 1000000.0, "***************"},
      {"(F15.8)", 4.9406564584124654e-324, "     0.00000000"},
      {"(F15.8)", nan, " NaN           "},
      {"(F15.8)", inf, " Infinity      "},
      {"(F15.8)", -inf, " -Infinity     "},
      {"(F8.3)", inf, " Inf    "},
      {"(F8.3)", -inf, " -Inf   "},
      {"(F3.1)", nan, "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.value));
    // Written lines end in CR LF, whatever the platform.
    EXPECT_EQ(write_reals(c.layout, {c.value}), std::string(c.text) + "\r\n");
  }
}

TEST(WriteFields, IntegerAndTextTable) {
  // The sign takes a column: -1234567 just fits I8, while 123456789 needs nine columns and becomes
  // asterisks.
  struct Case {
    const char* layout;
    std::int32_t value;
    const char* text;
  } cases[] = {
      {"(I8)", 0, "       0"},
      {"(I8)", 32768, "   32768"},
      {"(I8)", -1234567, "-1234567"},
      {"(I8)", -123456789, "********"},
      {"(I8)", 123456789, "********"},
      {"(I11)", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) {
    Stream s(102, "out.dat");
    s.attach_text("");
    write_fields(s, Layout(c.layout), {value(c.value)});
    EXPECT_EQ(s.output(), std::string(c.text) + "\r\n") << c.value;
  }
  Stream s(6, "console");
  s.attach_text("");
  const std::int32_t i = 1, n = 12;
  // The A1 field puts the slash directly between the two numbers, each right-aligned in three
  // columns.
  write_fields(s, Layout("(I3,A1,I3)"), {value(i), text_values("/", 1, 1), value(n)});
  write_fields(s, Layout("(20A4)"), {text_values("AB  CD  ", 2, 4)});  // trailing blanks kept
  EXPECT_EQ(s.output(), "  1/ 12\r\nAB  CD  \r\n");
}

TEST(WriteFields, LinesHoldOnlyTheFieldsThatReceivedItems) {
  EXPECT_EQ(write_reals("(5F15.8)", {1, 2, 3}),
            "     1.00000000     2.00000000     3.00000000\r\n");
  EXPECT_EQ(write_reals("(5F15.8)", {}), "\r\n");  // an empty list writes an empty line
  // 32768 values at five to a line make 6553 full lines and a last one with three.
  const std::string all = write_reals("(5F15.8)", std::vector<double>(32768, -0.25));
  std::size_t lines = 0, pos = 0;
  while (pos < all.size()) {
    const std::size_t end = all.find("\r\n", pos);
    // Must be fatal: npos + 2 wraps round to 1, and the loop would start over.
    ASSERT_NE(end, std::string::npos);
    ++lines;
    // Five fields of 15 columns are 75 characters and three are 45, so a short last line is not
    // padded.
    EXPECT_EQ(end - pos, lines <= 6553 ? 75u : 45u) << "line " << lines;
    pos = end + 2;
  }
  EXPECT_EQ(lines, 6554u);
}

TEST(WriteFields, WrittenValuesReadBack) {
  // Values written with F15.8 read back as the decimal that was written.
  const std::vector<double> v = {0.1, -123.456789012, 1.0 / 3.0, 98765.4321, -0.0};
  const std::string text = write_reals("(5F15.8)", v);
  // The text has the CR LF line ends of the writer, so this also checks that the reader accepts
  // them.
  const ReadResult r = read_items("(5F15.8)", text, v.size());
  ASSERT_EQ(r.outcome, ReadOutcome::Success);
  EXPECT_EQ(r.values, (std::vector<double>{0.1, -123.45678901, 0.33333333, 98765.4321, 0.0}));
}

TEST(WriteMessage, OneBlankThenTheText) {
  std::ostringstream out;
  {
    // The inner block ends the redirect before the captured text is examined.
    const ConsoleRedirect redirect(out);
    write_message("error in fort.3");
  }
  // This message ends in a plain LF, unlike the lines of write_fields.
  EXPECT_EQ(out.str(), " error in fort.3\n");
}

}  // namespace
}  // namespace velmo
