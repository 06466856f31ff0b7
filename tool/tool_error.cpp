/*
 * Builds error messages and escapes control characters in the values they quote, so that a value
 * can neither split a message nor cut it short.
 */
#include "tool/tool_error.h"

#include <cstdio>
#include <cstring>

namespace velmo {

std::string nul_escaped(const std::string& message) {
  if (message.find('\0') == std::string::npos) return message;
  std::string out;
  for (const char c : message) out += c == '\0' ? std::string("\\x00") : std::string(1, c);
  return out;
}

ToolError system_failure(const std::string& path, const std::string& what, int error) {
  return ToolError(path + ": cannot " + what + " (" + std::strerror(error) + ")", kExitFailed);
}

std::string one_line(const std::string& value) {
  std::string out;
  for (const char c : value) {
    // Where char is signed, a byte such as 0xC3 would be negative without the cast, pass the u <
    // 0x20 test and be escaped, spoiling UTF-8 text.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", u);
      out += b;
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted_value(const std::string& value) {
  return "\"" + one_line(value) + "\"";
}

}  // namespace velmo
