/*
 * Works on UTF-8 byte by byte: counting and cutting look only at continuation bits and accept
 * malformed text, while utf8_problem decodes strictly.
 */
#include "tool/utf8_text.h"

#include <algorithm>

namespace velmo {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

std::string utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // Cutting "aé" (61 C3 A9) to 2 bytes: text[2] is a continuation, so `end` steps back to 1 and
  // "a" remains.
  std::size_t end = bytes;
  while (end > 0 && continuation(text[end])) --end;  // text[end] starts the first cut off
  return std::string(text.substr(0, end));
}

std::string utf8_problem(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Positions are 1-based. A bad lead byte or a sequence cut off by the end is reported at its
    // first byte, a wrong continuation byte at its own place.
    if (n == 0 || i + n > text.size()) return "byte " + std::to_string(i + 1);
    unsigned code = n == 1 ? c : n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d >> 6) != 0x2) return "byte " + std::to_string(i + k + 1);
      code = (code << 6) | (d & 0x3Fu);
    }
    // C0 80 decodes to 0 in two bytes, below 0x80, and is refused as overlong.
    const bool overlong = (n == 2 && code < 0x80) || (n == 3 && code < 0x800) ||
                          (n == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return "byte " + std::to_string(i + 1);
    i += n;
  }
  return "";
}

std::string_view utf8_character_at(std::string_view text, std::size_t at) {
  // `at` may equal the size, giving an empty view; beyond it substr throws.
  std::size_t end = at + 1;
  while (end < text.size() && end - at < 4 && continuation(text[end])) ++end;
  return text.substr(at, end - at);
}

}  // namespace velmo
