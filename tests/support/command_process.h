// A command of the built programs run as its own process, with standard output
// to a file or to a pipe whose reader is gone, and standard error to a file.
//
//   CommandProcess p({VELMO_BINARY, "run", "s.toml", "--out", "d"});
//   p.wait_until([&] { return fs::exists(...); });  // then, for instance,
//   p.signal(SIGTERM);
//   const CommandOutcome r = p.finish();             // status, out, err
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmo::test_support {

struct CommandOutcome {
  int status = -1;  // exit status; 128 + N when ended by signal N
  std::string out, err;
};

class CommandProcess {
 public:
  // `closed_stdout`: standard output is a pipe whose reading end is already closed.
  explicit CommandProcess(const std::vector<std::string>& argv, bool closed_stdout = false) {
    std::string t = (std::filesystem::temp_directory_path() / "velmo-proc-XXXXXX").string();
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = t;
    int fds[2] = {-1, -1};
    if (closed_stdout) {
      if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
      ::close(fds[0]);
    }
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      const int o = closed_stdout ? fds[1] : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int i = ::open("/dev/null", O_RDONLY);
      if (o < 0 || e < 0 || i < 0) ::_exit(120);
      ::dup2(i, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execv(args[0], args.data());
      ::_exit(121);
    }
    if (closed_stdout) ::close(fds[1]);
  }
  ~CommandProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  CommandProcess(const CommandProcess&) = delete;
  CommandProcess& operator=(const CommandProcess&) = delete;

  // Polls `ready` every 2 ms; false when the process ended first or 60 s passed.
  bool wait_until(const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = status;
        done_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void signal(int s) const { ::kill(pid_, s); }
  // What it has written to standard error so far.
  std::string err_so_far() const { return read(dir_ / "err"); }

  CommandOutcome finish() {
    int status = ended_;
    if (!done_) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    CommandOutcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read(dir_ / "out");
    r.err = read(dir_ / "err");
    return r;
  }

 private:
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int ended_ = 0;
  bool done_ = false;
};

// Runs a command to its end.
inline CommandOutcome run_command(const std::vector<std::string>& argv, bool closed_stdout = false) {
  CommandProcess p(argv, closed_stdout);
  return p.finish();
}

}  // namespace velmo::test_support
