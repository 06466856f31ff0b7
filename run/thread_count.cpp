/*
 * Settles how many threads a run uses. The processors of the affinity set are counted first, as
 * the fallback, and a valid setting then takes precedence over that count. Both ways cap the
 * result at kMaxThreads and give at least 1.
 */
#include "run/thread_count.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace velmo {

namespace {

constexpr int kMostProcessors = 1 << 20;  // where growing the affinity set stops

}  // namespace

std::optional<int> parse_thread_count(std::string_view text) {
  unsigned long long n = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, n);
  // The digits must fill the whole text: "8 " stops before the end, and "" or "-1" has no digits
  // to read, so each gives nothing.
  if (stop != end || error == std::errc::invalid_argument) return std::nullopt;
  // On overflow from_chars leaves n at 0, so this test must come before the one for zero. "100"
  // gives 64.
  if (error == std::errc::result_out_of_range || n > kMaxThreads) return kMaxThreads;
  if (n == 0) return std::nullopt;
  return static_cast<int>(n);
}

int affinity_processor_count(std::ostream& warn, GetAffinity getaffinity) {
  int failure = 0;
  for (int n = 1024; n <= kMostProcessors; n *= 2) {
    cpu_set_t* set = CPU_ALLOC(n);
    if (!set) {
      failure = ENOMEM;
      break;
    }
    const std::size_t size = CPU_ALLOC_SIZE(n);
    CPU_ZERO_S(size, set);
    errno = 0;
    const bool read = getaffinity(0, size, set) == 0;
    // Saved before CPU_FREE, which may change errno; the retry test and the warning both use this
    // copy.
    failure = errno;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return count < 1 ? 1 : count > kMaxThreads ? kMaxThreads : count;
    if (failure != EINVAL) break;  // EINVAL: the set is smaller than the kernel's
  }
  warn << "velmo: cannot read the processors this process may use (" << std::strerror(failure)
       << "); using 1 thread\n";
  warn.flush();
  return 1;
}

int run_thread_count(const char* setting, std::ostream& warn) {
  const int cores = affinity_processor_count(warn);
  if (!setting) return cores;
  if (const std::optional<int> n = parse_thread_count(setting)) return *n;
  warn << "velmo: VELMO_THREADS=\"" << setting << "\" is not a positive integer; using " << cores
       << (cores == 1 ? " thread" : " threads") << '\n';
  warn.flush();
  return cores;
}

}  // namespace velmo
