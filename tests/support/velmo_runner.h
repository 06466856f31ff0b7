// Runs the built velmo in a fresh scratch directory and collects what it did.
//
//   ScratchDir dir;                       // removed with everything in it at scope end
//   dir.write("fort.3", "    0\n");
//   RunResult r = run_velmo_binary(dir, "param.dat\nout.dat\n");
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(r.out, prompts);
//   EXPECT_EQ(r.files.at("out.dat"), "");
//
// The program runs with the scratch directory's work/ folder as its working
// directory, standard input read from a file holding the given text (so the end
// of the text is the end of standard input), and standard output and error
// captured into files outside work/. `files` maps the path (relative to work/)
// of every regular file under work/ to its content after the run; directories
// and other non-regular entries are not listed. A run that exceeds its time
// limit is killed with everything it started; `timed_out` tells.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmo::test_support {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& p, const std::string& text) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

// A temporary directory with a work/ folder for the run; removed on destruction.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "velmo-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    fs::create_directory(work());
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }
  fs::path path(const std::string& name) const { return work() / name; }

  void write(const std::string& name, const std::string& text) const {
    write_file(path(name), text);
  }
  std::string read(const std::string& name) const { return read_file(path(name)); }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }
  void mkdir(const std::string& name) const { fs::create_directories(path(name)); }

  // Every regular file under work/, by relative path, with its content.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(work())) {
      if (e.is_regular_file() && !e.is_symlink()) {
        out[fs::relative(e.path(), work()).string()] = read_file(e.path());
      }
    }
    return out;
  }

 private:
  fs::path root_;
};

struct RunResult {
  int status = -1;                           // exit status; -1 when killed by a signal or timed out
  int signal = 0;                            // the signal that ended the process, if any
  bool timed_out = false;                    // killed after the time limit
  std::string out;                           // standard output
  std::string err;                           // standard error
  std::map<std::string, std::string> files;  // regular files under work/ after the run
};

// Where the program's standard output goes: captured into RunResult::out, the
// device that is always full, or a pipe whose reading end is already closed.
enum class StdoutTo { Capture, DevFull, ClosedPipe };

// Runs `binary` (by default the velmo of this build) in dir.work() with `input`
// as standard input. The time limit is in seconds. The program starts with the
// default action for SIGPIPE, whatever this process does with it.
inline RunResult run_velmo_binary(const ScratchDir& dir, const std::string& input,
                                  double time_limit = 120.0,
                                  const std::string& binary = VELMO_BINARY,
                                  StdoutTo stdout_to = StdoutTo::Capture) {
  int pipe_fds[2] = {-1, -1};
  if (stdout_to == StdoutTo::ClosedPipe) {
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    ::close(pipe_fds[0]);
  }
  const fs::path in_path = dir.root() / "stdin";
  const fs::path out_path = dir.root() / "stdout";
  const fs::path err_path = dir.root() / "stderr";
  write_file(in_path, input);
  const std::string work = dir.work().string();
  const std::string in_s = in_path.string(), out_s = out_path.string(), err_s = err_path.string();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec. Its own process group, so
    // that a time-out kills whatever it started too.
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    const int in = ::open(in_s.c_str(), O_RDONLY);
    const int out = stdout_to == StdoutTo::ClosedPipe ? pipe_fds[1]
                    : stdout_to == StdoutTo::DevFull
                        ? ::open("/dev/full", O_WRONLY)
                        : ::open(out_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(work.c_str()) != 0) {
      ::_exit(127);
    }
    char* const argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execv(binary.c_str(), argv);
    ::_exit(127);
  }

  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  RunResult r;
  int wstatus = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(time_limit);
  for (;;) {
    const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!r.timed_out && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  if (stdout_to == StdoutTo::Capture) r.out = read_file(out_path);
  r.err = read_file(err_path);
  r.files = dir.files();
  return r;
}

}  // namespace velmo::test_support
