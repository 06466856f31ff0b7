// CSV rows: the quoting cases in one table, comments and blank lines, where each
// row starts.
#include "tool/csv_rows.h"

#include <gtest/gtest.h>

#include "tool/tool_error.h"

namespace velmo {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvRows, QuotingCases) {
  // Blanks around a field are dropped, also those outside its quotes, while blanks inside quotes
  // stay. A doubled quote stands for one, a delimiter at the end adds an empty last field, and a
  // closing CR is not part of the text.
  const struct {
    const char* line;
    char delimiter;
    Fields fields;
  } cases[] = {
      {"a,b,c", ',', {"a", "b", "c"}},
      {" a , b ,", ',', {"a", "b", ""}},
      {"\"a,b\",c", ',', {"a,b", "c"}},
      {"\"say \"\"hi\"\"\",x", ',', {"say \"hi\"", "x"}},
      {"\" kept \",x", ',', {" kept ", "x"}},
      {"  \"q\"  ,x", ',', {"q", "x"}},
      {"\"\",x", ',', {"", "x"}},
      {"a;\"b;c\";d", ';', {"a", "b;c", "d"}},
      {"a\t\"b\tc\"", '\t', {"a", "b\tc"}},
      {"a,b\r", ',', {"a", "b"}},
      {"Zürich,1", ',', {"Zürich", "1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_fields(c.line, c.delimiter), c.fields) << c.line;
}

TEST(CsvRows, RowsSkipCommentsAndKeepWhereTheyStart) {
  const auto rows = csv_rows("t.csv", "# a comment\nname,x\n\n\"multi\nline\",1\r\nb,2\n", ',');
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].origin.text(), "t.csv:2");
  EXPECT_EQ(rows[1].fields, (Fields{"multi\nline", "1"}));
  EXPECT_EQ(rows[1].origin.line, 4);
  EXPECT_EQ(rows[2].origin.line, 6);
  EXPECT_EQ(rows[2].fields, (Fields{"b", "2"}));
  try {
    csv_rows("t.csv", "a,b\n\"open,1\n", ',');
    ADD_FAILURE() << "an unclosed quote accepted";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()), "t.csv:2: a quoted field is not closed");
  }
}

// Every written row, under a header and between other rows, reads back to the same
// fields: nothing turns it into a comment, a blank line or trimmed text.
TEST(CsvRows, WrittenRowsReadBackToTheSameFields) {
  // Written bare, a leading "#12" would read as a comment, a lone empty field as a blank line, and
  // outer blanks would be trimmed away.
  const struct {
    char delimiter;
    Fields fields;
  } cases[] = {
      {',', {"plain", "a,b", "say \"hi\"", "two\nlines", "", "Zürich"}},
      {',', {"#12", "site"}},
      {',', {"  #12", "# not a comment"}},
      {',', {" lead", "trail\t", "\tboth "}},
      {',', {"cr\r", "\r\n", "\"", "#"}},
      {',', {""}},
      {',', {"", ""}},
      {';', {"#1;2", "x;", ""}},
      {'\t', {"", "#12"}},
      {'\t', {"", "", ""}},
      {'\t', {" a ", "b\tc", "#"}},
  };
  for (const auto& c : cases) {
    const std::string row = csv_row_text(c.fields, c.delimiter);
    SCOPED_TRACE(row);
    // The rows around it expose a bad row: one that was skipped leaves two rows, one that was
    // split gives more than three.
    const std::string text =
        "head" + std::string(1, c.delimiter) + "x\n" + row + "\nlast" + c.delimiter + "1\n";
    const auto rows = csv_rows("t", text, c.delimiter);
    // The indexing below needs three rows; continuing instead of asserting lets the remaining
    // cases run.
    if (rows.size() != 3u) {
      ADD_FAILURE() << "read back as " << rows.size() << " rows";
      continue;
    }
    EXPECT_EQ(rows[1].fields, c.fields);
    EXPECT_EQ(rows[2].fields, (Fields{"last", "1"}));
    EXPECT_EQ(csv_fields(row, c.delimiter), c.fields);
  }
}

TEST(CsvRows, WrittenFieldsReadBackAndTheDelimiterIsFound) {
  for (const std::string f : {"plain", "a,b", "say \"hi\"", " lead", "two\nlines", ""}) {
    // The second field keeps the line from being blank when the first is empty, and the text has
    // no final line end, so the last row must count without one.
    const std::string line = csv_field_text(f, ',') + ",end";
    EXPECT_EQ(csv_rows("t", line, ',').at(0).fields, (Fields{f, "end"})) << line;
  }
  EXPECT_EQ(detect_delimiter("name,lon,lat"), ',');
  EXPECT_EQ(detect_delimiter("name;lon;lat"), ';');
  EXPECT_EQ(detect_delimiter("name\tlon\tlat"), '\t');
  // The comma sits inside quotes, so the semicolons are the separators to find.
  EXPECT_EQ(detect_delimiter("\"a,b\";c;d"), ';');
  // A line with no delimiter gives 0, which a caller has to tell apart from a real one.
  EXPECT_EQ(detect_delimiter("name"), 0);
}

// A field a spreadsheet would run as a formula is written as text, an apostrophe in
// front and in quotes; numbers stay numbers; every field reads back as it was.
TEST(CsvRows, FormulaLikeFieldsAreWrittenAsText) {
  const struct {
    std::string field, written;
  } cases[] = {
      {"=1+2", "\"'=1+2\""},
      {"+S1", "\"'+S1\""},
      {"-S1", "\"'-S1\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"=a,b", "\"'=a,b\""},
      {"'=x", "\"''=x\""},  // an apostrophe of the user's stays
      {"''-y", "\"'''-y\""},
      {"-1.5", "-1.5"},
      {"+2", "+2"},
      {"-1e-3", "-1e-3"},
      {"-", "\"'-\""},
      {"--1", "\"'--1\""},
      {"'abc", "'abc"},
      {"a=b", "a=b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(csv_field_text(c.field, ','), c.written);
    const std::string row = csv_row_text({c.field, "x"}, ';');
    EXPECT_EQ(csv_rows("t", "a;b\n" + row + "\n", ';').at(1).fields, (Fields{c.field, "x"})) << row;
  }
  EXPECT_EQ(csv_fields("\"'=x\",'=y", ','), (Fields{"=x", "'=y"}));  // unquoted: as it is
}

}  // namespace
}  // namespace velmo
