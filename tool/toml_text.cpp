/*
 * Builds a quoted TOML string byte by byte; unsigned bytes keep values from 0x80 up out of the
 * control range, so UTF-8 passes unchanged.
 */
#include "tool/toml_text.h"

#include <cstdio>

namespace velmo {

std::string toml_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace velmo
