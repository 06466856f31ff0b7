/*
 * Starts a program with fork and exec, waits for it and returns its exit status and any captured
 * output. Everything the child needs is built before the fork, and start_child() then only makes
 * system calls. A second pipe tells the parent whether exec succeeded, so a program that cannot be
 * started becomes a ToolError. While waiting, the parent collects output or calls while_running,
 * and passes on a signal it has received.
 */
#include "batch/process.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tool/interruption.h"
#include "tool/tool_error.h"

extern char** environ;

namespace velmo {

namespace {

// `environ` with the entries of `more` added, a NAME=VALUE of `more` replacing ours.
std::vector<std::string> environment_with(const std::vector<std::string>& more) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so PATH=/x replaces PATH=/bin but leaves PATHS=1 alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& m : more) replaced = replaced || m.starts_with(name);
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

// The null-ended array exec expects. It points into texts, which must outlive it unchanged.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (const std::string& t : texts) p.push_back(const_cast<char*>(t.c_str()));
  p.push_back(nullptr);
  return p;
}

// In the child between fork and exec: only calls that are safe there. On a failure
// the error number goes to `report` and the child ends with 127.
[[noreturn]] void start_child(const ProcessOptions& o, pid_t parent, char* const* args,
                              char* const* env, int capture_fd, int report) {
  auto fail = [&] {
    const int error = errno;
    // _exit() rather than exit(), which would run the parent's exit handlers and flush its copied
    // buffers.
    if (::write(report, &error, sizeof error) < 0) {
      // The parent then sees the child end with 127 and no error number.
    }
    ::_exit(127);
  };
  if (o.pass_signals && ::setpgid(0, 0) != 0) fail();
  if (o.end_with_parent) {
    // Set before the parent is checked: a parent that ends later triggers the signal, one that
    // ended earlier shows in getppid().
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail();
    if (::getppid() != parent) ::_exit(128 + SIGTERM);  // the parent ended before the line above
  }
  if (o.null_input) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, 0) < 0) fail();
  }
  if (!o.output_file.empty()) {
    // dup2() copies do not inherit close-on-exec, so 1 and 2 survive exec while fd itself is
    // closed.
    const int fd = ::open(o.output_file.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) fail();
  }
  // Coming after output_file, capture wins for standard output; standard error still goes to the
  // file unless capture_error is set.
  if (capture_fd >= 0) {
    if (::dup2(capture_fd, 1) < 0) fail();
    if (o.capture_error && ::dup2(capture_fd, 2) < 0) fail();
  }
  // Clears close-on-exec in the child's descriptor table only; the parent's flags stay as they
  // are.
  for (int fd : o.inherited_fds)
    if (::fcntl(fd, F_SETFD, 0) != 0) fail();
  // Done after output_file was opened, so a relative output_file is taken from our directory, but
  // a relative program path containing a slash from the new one.
  if (!o.directory.empty() && ::chdir(o.directory.c_str()) != 0) fail();
  ::execvpe(args[0], args, env);
  fail();
  ::_exit(127);  // not reached: fail() ends the child
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& o) {
  if (argv.empty()) throw ToolError("no program to run");
  const std::vector<char*> args = pointers(argv);
  const std::vector<std::string> env_texts = environment_with(o.environment);
  // env_texts is a named variable because env points into its strings.
  const std::vector<char*> env = pointers(env_texts);

  int pipe_fd[2] = {-1, -1}, report[2] = {-1, -1};
  if (o.capture && pipe2(pipe_fd, O_CLOEXEC) != 0)
    throw ToolError(std::string("pipe: ") + std::strerror(errno), kExitFailed);
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    if (o.capture) {
      close(pipe_fd[0]);
      close(pipe_fd[1]);
    }
    throw ToolError(std::string("pipe: ") + std::strerror(error), kExitFailed);
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) start_child(o, parent, args.data(), env.data(), pipe_fd[1], report[1]);
  const int fork_error = errno;
  // Our copy of the write end must go, or the read below would never see the end of the pipe. A
  // successful exec closes the child's copy and the read returns 0; a failed one delivers the
  // error number.
  close(report[1]);
  if (o.capture) close(pipe_fd[1]);
  int child_error = 0;
  if (pid > 0) {
    ssize_t n;
    while ((n = ::read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
    }
    if (n != sizeof child_error) child_error = 0;
  }
  close(report[0]);
  if (pid < 0 || child_error != 0) {
    if (o.capture) close(pipe_fd[0]);
    // Collects the failed child, which would otherwise remain as a zombie.
    if (pid > 0) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    throw ToolError(argv[0] + ": cannot be started: " +
                        std::strerror(pid < 0 ? fork_error : child_error),
                    kExitFailed);
  }
  ProcessResult result;
  // With pass_signals, a signal to this process is passed on to the child once, so
  // that GNU parallel or sbatch stops its runs too; this process then waits for it.
  bool passed_on = false;
  // Signals only the child, not its process group.
  auto pass_on = [&] {
    if (!o.pass_signals || passed_on || interruption_signal() == 0) return;
    ::kill(pid, interruption_signal());
    passed_on = true;
  };
  if (o.capture) {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(pipe_fd[0], buf, sizeof buf);
      if (n > 0) {
        result.output.append(buf, static_cast<std::size_t>(n));
        if (o.on_output) o.on_output(result.output);
      } else if (n == 0 || errno != EINTR)
        break;
      // Reached after each chunk and after an interrupted read, so a signal is passed on even when
      // no output comes.
      pass_on();
    }
    close(pipe_fd[0]);
  }
  int status = 0;
  // Polls so that the callback can run between checks; waitpid() gives 0 while the child is still
  // running.
  while (o.while_running && !o.capture) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      o.while_running();
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return result;
    }
    if (done < 0 && errno != EINTR) throw ToolError(argv[0] + ": lost: " + std::strerror(errno), kExitFailed);
    o.while_running();
    ::usleep(500000);
    pass_on();
  }
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw ToolError(argv[0] + ": lost: " + std::strerror(errno), kExitFailed);
    pass_on();
  }
  // An exit with 3 gives 3; an end by SIGTERM (15) gives 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string self_executable() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw ToolError("/proc/self/exe: cannot be read: " + ec.message(), kExitFailed);
  return p.string();
}

int available_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  // Used when the affinity call fails, as it does where the kernel's mask is larger than
  // cpu_set_t. hardware_concurrency() may return 0, hence the minimum of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velmo
