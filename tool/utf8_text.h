// Text as UTF-8: its characters counted apart from its bytes, and cut without splitting one.
//
// A character is a byte that is not a continuation byte (10xxxxxx); text that is not valid
// UTF-8 counts each stray byte as one. The fixed-column files count bytes (a column holds
// one byte); the rules of names and codes count characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo {

std::size_t utf8_characters(std::string_view text);

// At most `bytes` bytes of `text`, ending before a character that would not fit whole.
std::string utf8_prefix(std::string_view text, std::size_t bytes);

// "" when `text` is valid UTF-8, else where it is not ("byte 5").
std::string utf8_problem(const std::string& text);

// The character (its bytes) that starts at `at`.
std::string_view utf8_character_at(std::string_view text, std::size_t at);

}  // namespace velmo
