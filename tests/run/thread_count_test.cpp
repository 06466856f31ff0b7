// The thread count of a run: VELMO_THREADS as typed and the processors of the affinity
// however many the system has.
#include "run/thread_count.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>

namespace velmo {
namespace {

TEST(ThreadCount, PositiveIntegersAreTakenOtherValuesWarnOnce) {
  std::ostringstream quiet;
  const int cores = run_thread_count(nullptr, quiet);
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, kMaxThreads);
  EXPECT_EQ(quiet.str(), "");

  const struct {
    const char* value;
    int threads;  // 0: the default, with a warning
  } cases[] = {{"1", 1},
               {"3", 3},
               {"007", 7},
               {"64", 64},
               {"65", kMaxThreads},
               {"99999999999999999999", kMaxThreads},
               {"0", 0},
               {"-2", 0},
               {"2.5", 0},
               {" 4", 0},
               {"4 ", 0},
               {"four", 0},
               {"", 0}};
  for (const auto& c : cases) {
    std::ostringstream warn;
    const int n = run_thread_count(c.value, warn);
    if (c.threads > 0) {
      EXPECT_EQ(n, c.threads) << '"' << c.value << '"';
      EXPECT_EQ(warn.str(), "") << '"' << c.value << '"';
    } else {
      EXPECT_EQ(n, cores) << '"' << c.value << '"';
      const std::string w = warn.str();
      EXPECT_EQ(w.find('\n'), w.size() - 1) << w;  // exactly one line
      EXPECT_NE(w.find(std::string("VELMO_THREADS=\"") + c.value + "\""), std::string::npos) << w;
    }
  }
}

// A stand-in for sched_getaffinity on a machine of `processors` processors, of which
// the first `allowed` are this process's: EINVAL for a set smaller than the kernel's.
template <int processors, int allowed>
int machine(pid_t, std::size_t size, cpu_set_t* set) {
  if (size * 8 < static_cast<std::size_t>(processors)) {
    errno = EINVAL;
    return -1;
  }
  for (int p = 0; p < allowed; ++p) CPU_SET_S(p, size, set);
  return 0;
}

int refused(pid_t, std::size_t, cpu_set_t*) {
  errno = EPERM;
  return -1;
}

TEST(AffinityProcessorCount, GrowsTheSetUntilTheSystemTakesItAndWarnsOnARealFailure) {
  const struct {
    const char* name;
    GetAffinity call;
    int count;
    bool warns;
  } cases[] = {
      {"this machine", sched_getaffinity, 0, false},
      {"12 of 16", machine<16, 12>, 12, false},
      {"6 of 4096: a set of 1024 is too small", machine<4096, 6>, 6, false},
      {"3000 of 4096: more than a run starts", machine<4096, 3000>, kMaxThreads, false},
      {"none reported", machine<8, 0>, 1, false},
      {"refused", refused, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream warn;
    const int n = affinity_processor_count(warn, c.call);
    if (c.count > 0) {
      EXPECT_EQ(n, c.count);
    } else {
      EXPECT_GE(n, 1);
      EXPECT_LE(n, kMaxThreads);
    }
    if (c.warns) {
      const std::string w = warn.str();
      EXPECT_EQ(w.find('\n'), w.size() - 1) << w;
      EXPECT_NE(w.find("Operation not permitted"), std::string::npos) << w;
    } else {
      EXPECT_EQ(warn.str(), "");
    }
  }
}

}  // namespace
}  // namespace velmo
