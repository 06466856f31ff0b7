// A library loaded with LD_PRELOAD into a command under test: it counts the calls that
// create, write, sync, rename or close files and makes the k-th of them fail, or sends
// the process SIGTERM at that call.
//
// Counted ("fault points"), in the order the process makes them:
//   open/openat/creat/fopen/mkstemp with a mode that writes or creates, mkdtemp, mkdir,
//   write on a descriptor other than 0–2, fwrite (once at a stream's first write and
//   once each time its byte count passes a multiple of 1 MiB: what stdio hands to the
//   system), fflush and fclose of a stream that writes, fsync, fdatasync, rename,
//   renameat, and close of a descriptor this library saw opened for writing.
// Reads are not counted: a failure to read is an input problem, not a lost output.
// Nor are the calls on a writer's lock file (a name ending in ".velmo-lock"): it holds
// no output, and the lock is the open descriptor, not the file's content.
//
// Environment:
//   VELMO_FAULT_AT=k        the k-th point fails (1-based; unset or 0: count only)
//   VELMO_FAULT_ERRNO=EIO   or ENOSPC (default EIO): the error of the failing call
//   VELMO_FAULT_SIGNAL=1    at the k-th point send SIGTERM to the process instead of
//                           failing, then make the call as usual
//   VELMO_FAULT_COUNT=FILE  at exit, the number of points seen is written to FILE
//   VELMO_FAULT_TRACE=1     every point is described on standard error (number, call,
//                           path or descriptor): to find what a point is
// Counting starts when the library is loaded and covers every thread of the process.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

std::atomic<long> points{0};
long fail_at = 0;
int fail_errno = EIO;
bool send_signal = false;
const char* count_file = nullptr;
bool trace = false;

std::mutex tracked_mutex;
std::unordered_set<int>& writing_fds() {
  static auto* fds = new std::unordered_set<int>;
  return *fds;
}
std::unordered_map<FILE*, long>& stream_bytes() {
  static auto* streams = new std::unordered_map<FILE*, long>;
  return *streams;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void load() {
  if (const char* at = getenv("VELMO_FAULT_AT")) fail_at = atol(at);
  if (const char* e = getenv("VELMO_FAULT_ERRNO")) fail_errno = strcmp(e, "ENOSPC") == 0 ? ENOSPC : EIO;
  send_signal = getenv("VELMO_FAULT_SIGNAL") != nullptr;
  count_file = getenv("VELMO_FAULT_COUNT");
  trace = getenv("VELMO_FAULT_TRACE") != nullptr;
}

__attribute__((destructor)) void unload() {
  if (!count_file) return;
  using OpenFn = int (*)(const char*, int, ...);
  const int fd = next<OpenFn>("open")(count_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[32];
  const int n = snprintf(text, sizeof text, "%ld\n", points.load());
  using WriteFn = ssize_t (*)(int, const void*, size_t);
  next<WriteFn>("write")(fd, text, static_cast<size_t>(n));
  using CloseFn = int (*)(int);
  next<CloseFn>("close")(fd);
}

// True where this call is the one that fails (errno is set). `call` and `what` (a
// path, or empty) describe it for VELMO_FAULT_TRACE.
bool fault_here(const char* call = "", const char* what = "") {
  const long k = ++points;
  if (trace) {
    char line[512];
    const int n = snprintf(line, sizeof line, "fault point %ld: %s %s\n", k, call, what ? what : "");
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    next<WriteFn>("write")(2, line, static_cast<size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
  }
  if (fail_at == 0 || k != fail_at) return false;
  if (send_signal) {
    kill(getpid(), SIGTERM);
    return false;
  }
  errno = fail_errno;
  return true;
}

// The path a descriptor is open on, for the trace.
std::string fd_text(int fd) {
  if (!trace) return {};
  char link[64], target[400];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::to_string(fd);
}

bool is_lock(const char* path) {
  const size_t n = path ? strlen(path) : 0;
  return n >= 11 && strcmp(path + n - 11, ".velmo-lock") == 0;
}
std::unordered_set<int>& lock_fds() {
  static auto* fds = new std::unordered_set<int>;
  return *fds;
}
bool on_lock(int fd) {
  std::lock_guard<std::mutex> lock(tracked_mutex);
  return lock_fds().count(fd) > 0;
}
// Calls on a lock file pass through uncounted.
int opened_lock(int fd) {
  if (fd >= 0) {
    std::lock_guard<std::mutex> lock(tracked_mutex);
    lock_fds().insert(fd);
  }
  return fd;
}

bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0; }
bool writes(const char* mode) { return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+')); }

void track_fd(int fd) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> lock(tracked_mutex);
  writing_fds().insert(fd);
}
bool untrack_fd(int fd) {
  std::lock_guard<std::mutex> lock(tracked_mutex);
  return writing_fds().erase(fd) > 0;
}
void track_stream(FILE* f) {
  if (!f) return;
  std::lock_guard<std::mutex> lock(tracked_mutex);
  stream_bytes()[f] = -1;
}
bool tracked_stream(FILE* f) {
  std::lock_guard<std::mutex> lock(tracked_mutex);
  return stream_bytes().count(f) > 0;
}
// Whether a write of n more bytes to f is a point: the first write, and each 1 MiB.
bool stream_point(FILE* f, size_t n) {
  std::lock_guard<std::mutex> lock(tracked_mutex);
  auto it = stream_bytes().find(f);
  if (it == stream_bytes().end()) return false;
  constexpr long kMiB = 1L << 20;
  const long before = it->second;
  const long after = (before < 0 ? 0 : before) + static_cast<long>(n);
  it->second = after;
  return before < 0 || before / kMiB != after / kMiB;
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  if (is_lock(path)) return opened_lock(next<int (*)(const char*, int, ...)>("open")(path, flags, mode));
  if (writes(flags) && fault_here("open", path)) return -1;
  const int fd = next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  if (writes(flags)) track_fd(fd);
  return fd;
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  if (is_lock(path)) return opened_lock(next<int (*)(const char*, int, ...)>("open64")(path, flags, mode));
  if (writes(flags) && fault_here("open", path)) return -1;
  const int fd = next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
  if (writes(flags)) track_fd(fd);
  return fd;
}
int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  if (is_lock(path)) return opened_lock(next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode));
  if (writes(flags) && fault_here("openat", path)) return -1;
  const int fd = next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
  if (writes(flags)) track_fd(fd);
  return fd;
}
int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  if (is_lock(path)) return opened_lock(next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode));
  if (writes(flags) && fault_here("openat", path)) return -1;
  const int fd = next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
  if (writes(flags)) track_fd(fd);
  return fd;
}
int creat(const char* path, mode_t mode) {
  if (fault_here("creat", path)) return -1;
  const int fd = next<int (*)(const char*, mode_t)>("creat")(path, mode);
  track_fd(fd);
  return fd;
}
int mkstemp(char* templ) {
  if (fault_here("mkstemp", templ)) return -1;
  const int fd = next<int (*)(char*)>("mkstemp")(templ);
  track_fd(fd);
  return fd;
}
int mkstemps(char* templ, int suffix) {
  if (fault_here("mkstemps", templ)) return -1;
  const int fd = next<int (*)(char*, int)>("mkstemps")(templ, suffix);
  track_fd(fd);
  return fd;
}
char* mkdtemp(char* templ) {
  if (fault_here("mkdtemp", templ)) return nullptr;
  return next<char* (*)(char*)>("mkdtemp")(templ);
}
int mkdir(const char* path, mode_t mode) {
  if (fault_here("mkdir", path)) return -1;
  return next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}
int mkdirat(int dir, const char* path, mode_t mode) {
  if (fault_here("mkdirat", path)) return -1;
  return next<int (*)(int, const char*, mode_t)>("mkdirat")(dir, path, mode);
}
FILE* fopen(const char* path, const char* mode) {
  if (writes(mode) && fault_here("fopen", path)) return nullptr;
  FILE* f = next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
  if (writes(mode)) track_stream(f);
  return f;
}
FILE* fopen64(const char* path, const char* mode) {
  if (writes(mode) && fault_here("fopen", path)) return nullptr;
  FILE* f = next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
  if (writes(mode)) track_stream(f);
  return f;
}
FILE* fdopen(int fd, const char* mode) {
  FILE* f = next<FILE* (*)(int, const char*)>("fdopen")(fd, mode);
  if (f && untrack_fd(fd)) track_stream(f);  // the stream's fclose closes fd
  return f;
}
ssize_t write(int fd, const void* data, size_t n) {
  if (fd > 2 && !on_lock(fd) && fault_here("write", fd_text(fd).c_str())) return -1;
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, n);
}
size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
  if (stream_point(f, size * count) && fault_here("fwrite")) return 0;
  return next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite")(data, size, count, f);
}
int fflush(FILE* f) {
  if (f && tracked_stream(f) && fault_here("fflush")) return EOF;
  return next<int (*)(FILE*)>("fflush")(f);
}
int fclose(FILE* f) {
  bool tracked = false;
  {
    std::lock_guard<std::mutex> lock(tracked_mutex);
    tracked = stream_bytes().erase(f) > 0;
  }
  if (tracked && fault_here("fclose")) {
    const int saved = errno;
    next<int (*)(FILE*)>("fclose")(f);  // the stream is gone either way
    errno = saved;
    return EOF;
  }
  return next<int (*)(FILE*)>("fclose")(f);
}
int fsync(int fd) {
  if (!on_lock(fd) && fault_here("fsync", fd_text(fd).c_str())) return -1;
  return next<int (*)(int)>("fsync")(fd);
}
int fdatasync(int fd) {
  if (fault_here("fdatasync", fd_text(fd).c_str())) return -1;
  return next<int (*)(int)>("fdatasync")(fd);
}
int rename(const char* from, const char* to) {
  if (fault_here("rename", to)) return -1;
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}
int renameat(int fromdir, const char* from, int todir, const char* to) {
  if (fault_here("renameat", to)) return -1;
  return next<int (*)(int, const char*, int, const char*)>("renameat")(fromdir, from, todir, to);
}
int close(int fd) {
  {
    std::lock_guard<std::mutex> lock(tracked_mutex);
    if (lock_fds().erase(fd) > 0) {
      writing_fds().erase(fd);
      return next<int (*)(int)>("close")(fd);
    }
  }
  if (untrack_fd(fd) && fault_here("close", fd_text(fd).c_str())) {
    const int saved = errno;
    next<int (*)(int)>("close")(fd);  // the descriptor is released either way
    errno = saved;
    return -1;
  }
  return next<int (*)(int)>("close")(fd);
}

}  // extern "C"
