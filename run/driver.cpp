#include "run/driver.h"

#include <sys/types.h>

#include <array>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/grid.h"
#include "core/stop.h"
#include "records/fields.h"
#include "records/site_table.h"
#include "records/stream.h"
#include "run/thread_count.h"

namespace velmo {

namespace {

constexpr int kInternalStatus = 3;  // exit status of an exception that is not a stop
constexpr std::size_t kAnswerWidth = 80;

std::string trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// One answer of the dialogue: the first 80 characters of the next console line,
// blanks removed at both ends. End of the console input is a fatal input error.
std::string read_answer(Stream& con) {
  static const Layout kAnswer("(A80)");
  std::array<char, kAnswerWidth> text{};
  read_fields(con, kAnswer, {text_items(text.data(), 1, kAnswerWidth)});
  return trim_blanks(std::string_view(text.data(), text.size()));
}

// An answer that names no file: empty, or holding a NUL (the system would open
// the name cut at the NUL, another file than the one typed).
void check_answer(const Stream& s, const char* which) {
  const char* problem = s.name().empty()                           ? "is empty"
                        : s.name().find('\0') != std::string::npos ? "holds a NUL character"
                                                                   : nullptr;
  if (!problem) return;
  fatal_error("cannot open unit " + std::to_string(s.unit()) + ": the answer to the " + which +
              " prompt (" + (s.unit() == 101 ? "input" : "output") + " file name) " + problem);
}

// The first record written to unit 102 would cut a file that is still being read.
void check_output_is_not_an_input(const RunFiles& f) {
  dev_t out_dev{};
  ino_t out_ino{};
  if (!f.nout.identity(out_dev, out_ino)) return;
  for (const Stream* in : {&f.nin, &f.fort1, &f.fort2, &f.fort3, &f.fort4}) {
    dev_t dev{};
    ino_t ino{};
    if (in->identity(dev, ino) && dev == out_dev && ino == out_ino) {
      fatal_error("output file \"" + f.nout.name() + "\" (unit 102) is also the input file \"" +
                  in->name() + "\" (unit " + std::to_string(in->unit()) +
                  "); nothing has been written");
    }
  }
}

// The progress line "(I3,A1,I3)": ISITE, "/", NSITE, with no leading blank. It
// goes through the field writer; the console line ends with LF, not CR LF.
class ProgressLine {
 public:
  void write(std::int32_t ISITE, std::int32_t NSITE) {
    static const Layout kProgress("(I3,A1,I3)");
    line_.attach_text({});
    write_fields(line_, kProgress, {value(ISITE), text_values("/", 1, 1), value(NSITE)});
    std::string_view text = line_.output();
    if (text.ends_with("\r\n")) text.remove_suffix(2);
    write_console_line(text);
  }

 private:
  Stream line_{kConsoleUnit, "console"};
};

}  // namespace

void run_velmo(std::FILE* in, const SiteStep& step) {
  // 1. The dialogue.
  Stream con(kConsoleUnit, kConsoleName);
  con.attach(in);
  write_message("INPUT FILE NAME(WITHIN 80 LETTERS)?");
  const std::string INFILE = read_answer(con);
  write_message("OUTPUT FILE NAME(WITHIN 80 LETTERS)?");
  const std::string OUTFILE = read_answer(con);

  // 2. The six files, in the order 101, 102, 1, 2, 3, 4. An answer that names
  // no file or a file that cannot be opened ends the run when its turn comes, so
  // the files before it have been opened (and created when missing).
  RunFiles files(INFILE, OUTFILE);
  check_answer(files.nin, "first");
  files.nin.open_input();
  check_answer(files.nout, "second");
  files.nout.open_output();
  files.fort1.open_input();
  files.fort2.open_input();
  files.fort3.open_input();
  files.fort4.open_input();
  check_output_is_not_an_input(files);

  // 3. The run-wide constants CI, PI, DT, TW, DW, DF and TLAG are fixed at
  // compile time (core/grid.h).

  // 4. The site table.
  SiteTable sites;
  read_site_table(files.fort3, sites.NSITE, sites.SLON, sites.SLAT, sites.SDEP);

  // 5. Every site must be on the surface before any site is processed.
  for (std::int32_t i = 0; i < sites.NSITE; ++i) {
    if (sites.SDEP[i] != 0.0) stop_run("Site has to be on surface in this program");
  }

  // 6. The sites in table order.
  ProgressLine progress;
  for (std::int32_t ISITE = 1; ISITE <= sites.NSITE; ++ISITE) {
    progress.write(ISITE, sites.NSITE);
    step(files, sites, ISITE);
  }
}

void run_velmo(std::FILE* in, const char* threads_setting, std::ostream& warn) {
  std::unique_ptr<Synthesis> synthesis;  // work arrays reserved once, at the first site
  run_velmo(in, [&](RunFiles& files, const SiteTable& sites, int ISITE) {
    if (!synthesis) {
      const SynthesisSettings settings{run_thread_count(threads_setting, warn)};
      synthesis = std::make_unique<Synthesis>(files, sites, GivenValues{}, settings);
    }
    synthesis->site(ISITE);
  });
}

int run_program(std::FILE* in, std::ostream& err, const char* threads_setting) {
  try {
    run_velmo(in, threads_setting, err);
    return 0;
  } catch (const RunStop& stop) {
    if (stop.status == 0) return 0;  // the stop message is already on the console
    err << "velmo: " << stop.message << '\n';
    err.flush();
    return stop.status;
  } catch (const std::exception& e) {
    err << "velmo: internal error: " << e.what() << '\n';
    err.flush();
    return kInternalStatus;
  }
}

}  // namespace velmo
