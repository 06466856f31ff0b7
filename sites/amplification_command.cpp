// velmo amplification: the amplification table of a soil profile or a Vs30.
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/command_line.h"
#include "sites/commands.h"
#include "sites/generic_profile.h"
#include "sites/profile_amplification.h"
#include "tool/atomic_file.h"
#include "tool/interruption.h"
#include "tool/number_text.h"
#include "tool/output_lock.h"
#include "tool/same_file.h"
#include "tool/tool_error.h"

namespace velmo {

// Checks the arguments and output names first, then computes the whole table in memory, and only
// then writes, so a profile that cannot be read leaves no output behind.
int amplification_main(const std::vector<std::string>& args) {
  std::vector<std::string> profiles;
  std::optional<double> vs30;
  std::string method = "sh", out, profile_out;
  CommandLine cli("velmo amplification",
                  "Writes the amplification table (frequency_hz,amplification, a row at every "
                  "frequency of the synthesis's grid) of a soil profile, or of the generic "
                  "profile of a Vs30, as a scenario's amplification = { profile = ... } or "
                  "{ vs30 = ... } gives it.",
                  "velmo amplification site-profile.csv -o site-amplification.csv");
  cli.positionals("PROFILE", profiles,
                  "the profile (CSV: thickness_m,vs_m_s,density_g_cm3,damping; the last row the "
                  "half-space, its thickness empty)");
  cli.number("--vs30", vs30, "m/s", "the generic profile of this Vs30 in place of a PROFILE");
  cli.choice("--method", method, kAmplificationMethods,
             "sh: the SH transfer function of vertically incident waves; quarter-wavelength: "
             "the quarter-wavelength amplification");
  cli.text("-o,--out", out, "FILE", "the table to write", true);
  cli.text("--profile-out", profile_out, "FILE",
           "also write the profile used (the generic one of --vs30) as a profile CSV");
  bool force = false;
  cli.flag("--force", force, "replace an existing FILE (and --profile-out)");
  // A value from parse is the exit status to return at once; an empty one lets the command go on.
  if (const auto done = cli.parse(args)) return *done;
  if (profiles.size() > 1) usage_error(cli.program(), "one PROFILE, not " + std::to_string(profiles.size()));
  // The two sides are equal when both sources are given (false, false) and when neither is (true,
  // true), so one test refuses both cases.
  if (profiles.empty() == !vs30) usage_error(cli.program(), "give a PROFILE or --vs30, one of them");
  if (vs30) {
    if (const std::string why = generic_vs30_problem(*vs30); !why.empty())
      usage_error(cli.program(), "--vs30: " + why);
  }
  ProfileAmplification a;
  if (!profiles.empty()) a.profile = profiles[0];
  a.vs30 = vs30;
  a.method = method;
  // The loops below skip an empty name as an option not given, so an empty --out has to be refused
  // before them.
  if (out.empty()) usage_error(cli.program(), "--out: empty file name");
  for (const std::string& o : {out, profile_out}) {
    if (!a.profile.empty() && !o.empty() && same_file(a.profile, o))
      throw ToolError(o + ": the output may not be the profile it is made from");
  }
  if (!profile_out.empty() && same_file(out, profile_out))
    usage_error(cli.program(), "--profile-out: the same file as --out");
  // Both names are checked before either file is written, so an existing --profile-out is noticed
  // before the table is made.
  for (const std::string& o : {out, profile_out})
    if (!o.empty()) refuse_existing_output(o, force);
  // The profile is kept because it is used twice: the factors and the --profile-out file then come
  // from the same layers, with one read of the input.
  const SiteProfile profile = profile_of(a);
  const std::string table = amplification_table_text(profile_amplification(profile, a.method));
  stop_if_interrupted();
  {
    // The block ends this lock before the one for --profile-out is taken, so the two are not held
    // together.
    const OutputLock lock(out);
    write_file_atomically(out, table);
  }
  if (!profile_out.empty()) {
    // The table is already in place here, so the message tells the user which output is missing.
    stop_if_interrupted("the table written, not the profile");
    const OutputLock lock(profile_out);
    write_file_atomically(profile_out, site_profile_text(profile));
  }
  std::cout << out << '\n';
  return 0;
}

}  // namespace velmo
