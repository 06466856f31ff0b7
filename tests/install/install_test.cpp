// The installed program: `cmake --install` into a temporary prefix and the bundled
// example run from there; the Debian package made by cpack, unpacked with dpkg-deb.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// These tests install or package an existing build tree and then use the result as a user would,
// running the program and, where VELMO_PYTHON_DIR is defined, importing the Python module. Each
// test works in its own Scratch directory, which is deleted when the test ends. Commands run
// through shell, which leaves their output in a log that read_text returns, either for a failure
// message or as the text to check. A log holds only the latest command's output, so it has to be
// read before the next command reuses it.
struct Scratch {
  Scratch() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/velmo-install-XXXXXX";
    if (!::mkdtemp(templ)) throw std::runtime_error("mkdtemp");
    path = templ;
  }
  // Runs also when a failed ASSERT returns early from the test.
  ~Scratch() { fs::remove_all(path); }
  fs::path path;
};

// Runs a shell command; its standard output and error go to `log`.
int shell(const std::string& command, const fs::path& log) {
  const std::string line = command + " >'" + log.string() + "' 2>&1";
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef VELMO_PYTHON_DIR
// Whether Python imports the module from `dir` and gives the project's version.
testing::AssertionResult imports_velmo(const fs::path& dir, const fs::path& log) {
  // `dir` must be absolute, because the command first changes to /. Python started with -c also
  // searches the current directory, and from / it cannot pick up a module lying where the test was
  // started.
  const int status = shell("cd / && PYTHONPATH='" + dir.string() + "' " VELMO_PYTHON
                           " -c 'import velmo; print(velmo.__file__); print(velmo.__version__)'",
                           log);
  const std::string text = read_text(log);
  // The newline in front makes the version match a whole last line: 2.0 is not accepted where 12.0
  // was printed.
  const std::string version = "\n" VELMO_PROJECT_VERSION "\n";
  if (status == 0 && text.rfind(dir.string() + "/velmo.", 0) == 0 &&
      text.size() > version.size() && text.substr(text.size() - version.size()) == version)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "exit " << status << ": " << text;
}
#endif

const fs::path kBuild = VELMO_BUILD_DIR;
const fs::path kSource = VELMO_SOURCE_DIR;

TEST(Install, PutsProgramsPagesCompletionAndExamplesUnderThePrefix) {
  Scratch s;
  const fs::path prefix = s.path / "prefix", log = s.path / "log.txt";
  ASSERT_EQ(shell("cmake --install '" + kBuild.string() + "' --prefix '" + prefix.string() + "'", log), 0)
      << read_text(log);
  for (const char* file : {"bin/velmo", "bin/velmo-report", "share/bash-completion/completions/velmo",
                           "share/bash-completion/completions/velmo-report", "share/doc/velmo/README.md",
                           "share/doc/velmo/examples/scenario.toml"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  // A man page for every page of docs/commands.
  for (const auto& page : fs::directory_iterator(kSource / "docs/commands")) {
    // Pages of subcommands lack the prefix their man pages carry: a page with the stem run needs
    // velmo-run.1, while velmo-report keeps its name.
    std::string name = page.path().stem().string();
    if (!name.starts_with("velmo")) name = "velmo-" + name;
    EXPECT_TRUE(fs::exists(prefix / "share/man/man1" / (name + ".1"))) << name;
  }
  const fs::path run = s.path / "run";
  ASSERT_EQ(shell("'" + (prefix / "bin/velmo").string() + "' run '" +
                      (prefix / "share/doc/velmo/examples/scenario.toml").string() + "' --out '" +
                      run.string() + "'",
                  log),
            0)
      << read_text(log);
  EXPECT_TRUE(fs::exists(run / "records.dat"));
  EXPECT_TRUE(fs::exists(run / "report/index.html"));
}

TEST(Install, DebianPackageHoldsTheProgramAndNamesItsLibraries) {
  Scratch s;
  const fs::path log = s.path / "log.txt";
  ASSERT_EQ(shell("cd '" + kBuild.string() + "' && cpack -G DEB -B '" + s.path.string() + "'", log), 0)
      << read_text(log);
  // The log lies in the same directory as the package, so the package is picked by its extension;
  // `deb` stays empty if cpack made none.
  fs::path deb;
  for (const auto& e : fs::directory_iterator(s.path))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << read_text(log);
  ASSERT_EQ(shell("dpkg-deb -f '" + deb.string() + "' Depends", log), 0);
  const std::string depends = read_text(log);
  // Only the beginnings of package names are looked for, so suffixes such as a library's ABI
  // number do not matter.
  for (const char* package : {"libmseed", "libsoxr", "libfftw3", "libpugixml", "libc6"})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
  const fs::path root = s.path / "root";
  // Unpacking with -x does not install the package, so the test needs no root rights and leaves
  // the system's package database alone.
  ASSERT_EQ(shell("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'", log), 0) << read_text(log);
  ASSERT_EQ(shell("'" + (root / "usr/bin/velmo").string() + "' --version", log), 0) << read_text(log);
  EXPECT_EQ(read_text(log).rfind("velmo ", 0), 0u) << read_text(log);
  EXPECT_TRUE(fs::exists(root / "usr/share/man/man1/velmo-run.1"));
#ifdef VELMO_PYTHON_DIR
  // The package's files lie under usr, which takes the place that the prefix has in a plain
  // install.
  EXPECT_TRUE(imports_velmo(root / "usr" / VELMO_PYTHON_DIR, s.path / "python.log"));
#endif
}

#ifdef VELMO_PYTHON_DIR
TEST(Install, PutsThePythonModuleIntoThePrefixsDistPackages) {
  Scratch s;
  const fs::path prefix = s.path / "prefix", log = s.path / "install.log";
  ASSERT_EQ(shell("cmake --install '" + kBuild.string() + "' --prefix '" + prefix.string() + "'", log), 0)
      << read_text(log);
  EXPECT_TRUE(imports_velmo(prefix / VELMO_PYTHON_DIR, s.path / "python.log"));
}
#endif

}  // namespace
