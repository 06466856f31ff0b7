// Numbers as text, one way for every tool.
//
// The shortest text of a double that reads back to the same double ("0.1", "1e+30",
// "12"), as std::to_chars writes it; "nan", "inf" and "-inf" for the others.
#pragma once

#include <string>

namespace velmo {

std::string shortest_text(double value);

// A number or an integer read whole, as every command reads the numbers of its
// command line and tables: decimal or exponent notation, an optional '+', finite;
// no blanks, no hexadecimal. A refusal is a ToolError (status 1) worded
// `WHAT: "TEXT" is not a number (UNIT)` or `WHAT: "TEXT" is not an integer from LOW
// to HIGH` (TEXT as quoted_value shows it, tool_error.h); `unit` may be empty.
double parse_number(const std::string& text, const std::string& what, const std::string& unit);
long parse_integer(const std::string& text, const std::string& what, long low, long high);

}  // namespace velmo
