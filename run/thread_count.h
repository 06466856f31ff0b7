// How many threads a run uses.
//
// run_thread_count(setting, warn) is the setting (the value of VELMO_THREADS, which the
// program's main reads once; null when unset) when it holds a positive integer (digits
// only; a value above kMaxThreads counts as kMaxThreads), otherwise the number of
// processors this process may run on (its CPU affinity). Any other setting writes one
// warning line to `warn` and is ignored; so does an affinity the system cannot report,
// which counts as one processor. The synthesis takes the count as a parameter.
#pragma once

#include <sched.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace velmo {

// Most threads a run starts: every thread has working arrays of its own (about 0.5 MB).
constexpr int kMaxThreads = 64;

int run_thread_count(const char* setting, std::ostream& warn);

// The value of VELMO_THREADS as a thread count (1..kMaxThreads), or nothing when the
// text is not a positive integer.
std::optional<int> parse_thread_count(std::string_view text);

// The processors in this process's affinity, at least 1 and at most kMaxThreads. The set
// is sized for 1024 processors and grown while the system says it is too small;
// `getaffinity` stands for sched_getaffinity (tests). A failure for any other reason
// writes one warning line to `warn` and counts as one processor.
using GetAffinity = int (*)(pid_t pid, std::size_t size, cpu_set_t* set);
int affinity_processor_count(std::ostream& warn, GetAffinity getaffinity = sched_getaffinity);

}  // namespace velmo
