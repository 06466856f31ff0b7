/*
 * Starts a child with posix_spawnp and waits for it in one of three ways: reading its output until
 * the pipe ends, polling with a callback, or blocking in waitpid. The child's descriptors and
 * directory are set up by a list of file actions that run in the order they were added. Each way
 * of waiting looks for a pending signal when it wakes, and the exit is reported as a shell would.
 */
#include "batch/process.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tool/interruption.h"
#include "tool/tool_error.h"

extern char** environ;

namespace velmo {

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& o) {
  if (argv.empty()) throw ToolError("no program to run");
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the call; the spawn interface wants char* but
  // does not write through it.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (o.null_input) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!o.output_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, o.output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);  // stays open in the child
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  int pipe_fd[2] = {-1, -1};
  if (o.capture) {
    // Close-on-exec keeps the pipe's own descriptors out of started programs; the copies made by
    // dup2 below do not carry the flag.
    if (pipe2(pipe_fd, O_CLOEXEC) != 0)
      throw ToolError(std::string("pipe: ") + std::strerror(errno), kExitFailed);
    // Added after output_file's actions, so with both set the pipe takes standard output while
    // standard error still goes to the file, unless capture_error is set.
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    if (o.capture_error) posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
  }
  // Coming after the open above, this leaves a relative output_file resolved against our
  // directory, not the child's.
  if (!o.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.directory.c_str());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (o.pass_signals) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult result;
  // Our copy of the write end must go, or the read loop would wait forever for an end of file that
  // we ourselves hold back.
  if (o.capture) close(pipe_fd[1]);
  if (rc != 0) {
    if (o.capture) close(pipe_fd[0]);
    throw ToolError(argv[0] + ": cannot be started: " + std::strerror(rc), kExitFailed);
  }
  // With pass_signals, a signal to this process is passed on to the child once, so
  // that GNU parallel or sbatch stops its runs too; this process then waits for it.
  bool passed_on = false;
  auto pass_on = [&] {
    if (!o.pass_signals || passed_on || interruption_signal() == 0) return;
    ::kill(pid, interruption_signal());
    passed_on = true;
  };
  if (o.capture) {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(pipe_fd[0], buf, sizeof buf);
      // An interrupted read falls through to pass_on() and is tried again; end of file or another
      // error ends the loop.
      if (n > 0)
        result.output.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        break;
      pass_on();
    }
    close(pipe_fd[0]);
  }
  int status = 0;
  while (o.while_running && !o.capture) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      o.while_running();
      // A child ended by SIGTERM (15) gives 143.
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
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velmo
