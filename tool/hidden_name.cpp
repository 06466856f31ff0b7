/*
 * Joins a dot, the name and the suffix, and shortens only the name when the result would pass the
 * limit.
 */
#include "tool/hidden_name.h"

#include <climits>
#include <cstdio>

#include "tool/marked_directory.h"

namespace velmo {

namespace {

constexpr std::size_t kNameMax = NAME_MAX;

bool continues_a_character(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string hidden_name(const std::string& name, std::string_view suffix) {
  std::string whole = "." + name + std::string(suffix);
  if (whole.size() <= kNameMax) return whole;
  char hash[24];
  std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a(name)));
  // With the 17-byte suffix ".velmo-tmp-XXXXXX" and the 17-byte hash text, room is 255 - 1 - 17 -
  // 17 = 220, while a name of 237 bytes still fits uncut.
  const std::size_t room = kNameMax - 1 - suffix.size() - std::string_view(hash).size();
  std::size_t cut = std::min(room, name.size());
  while (cut > 0 && continues_a_character(static_cast<unsigned char>(name[cut]))) --cut;
  return "." + name.substr(0, cut) + hash + std::string(suffix);
}

}  // namespace velmo
