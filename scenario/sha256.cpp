/*
 * Computes SHA-256 digests with OpenSSL's EVP functions and returns them as hexadecimal text. A
 * file is fed through a digest context in pieces, so its size does not matter for memory, while a
 * text is digested in one call. Both end in the same conversion to hex.
 */
#include "scenario/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "tool/input_file.h"
#include "tool/interruption.h"

namespace velmo {

namespace {

std::string hex_of(const unsigned char* md, unsigned int len) {
  std::string hex;
  // Two digits and the terminating zero that snprintf writes.
  char two[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(two, sizeof two, "%02x", md[i]);
    hex += two;
  }
  return hex;
}

}  // namespace

std::optional<std::string> file_sha256(const std::string& path) {
  // A device or a FIFO has no digest: reading it would never end (or block).
  if (!input_file_problem(path).empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::vector<char> buf(1 << 16);
  while (in) {
    stop_if_interrupted();
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and fails the stream, yet its bytes count; hence gcount
    // decides.
    if (in.gcount() > 0 &&
        EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(in.gcount())) != 1) {
      return std::nullopt;
    }
  }
  // Ending at the file's end is normal; only a read error voids the digest.
  if (in.bad()) return std::nullopt;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return std::nullopt;
  return hex_of(md, len);
}

std::string text_sha256(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
  return hex_of(md, len);
}

}  // namespace velmo
