// The records and amplification factors of a scenario's sites as the legacy files
// would hold them: the fixed-column text of one fort.1 record and one fort.2 record
// per site (lines ending CR LF).
//
// A record in a standard format goes through the record importer (formats/) and
// becomes the text waveform_record_text() gives; an amplification table likewise
// through the amplification importer and spectrum_record_text().
// A record given by file and index of an existing waveform-record file (fort.2) or
// spectrum-record file (fort.1) is taken line for line as it stands there, so that
// the synthesis reads exactly what the console program reads; the record is read
// through the program's own record readers first, so that a record that cannot be
// read is found before anything is computed. A constant amplification becomes a
// spectrum record of 16385 equal values. The grid checks of the synthesis (a record's
// step or count) are left to the run, which stops on them as the console program does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/import_record.h"
#include "scenario/amplification_samples.h"
#include "scenario/import_cache.h"
#include "scenario/profile_amplification_texts.h"
#include "scenario/scenario.h"

namespace velmo {

// What a run's readings of its inputs share: the record importer's cache (with the
// records imported in memory, so that a record many sites take their phase from is
// imported once) and the amplification factors made from profiles.
struct InputCaches {
  explicit InputCaches(std::string import_cache) : imports(std::move(import_cache)) {}
  ImportCache imports;
  ProfileAmplificationTexts amplifications;
  AmplificationSamples samples;  // the run's distinct factors, sampled for run.json
};

// One record to synthesise: a component of a site.
struct RecordInputs {
  int site = 0;                    // index into Scenario::sites
  int component = 0;               // index into its components
  std::string amplification_text;  // one fort.1 record
  std::string record_text;         // one fort.2 record
  int amplification = -1;          // its entry of caches->samples, or -1
};

struct ScenarioInputs {
  std::vector<RecordInputs> records;  // site order, component 1 then 2: records.dat's order
  std::vector<std::string> files;     // every file read, once each, scenario file first
  // The importer's, e.g. a record cut to 32768 samples: "FILE: what", once each.
  std::vector<std::string> warnings;
  // Those of `warnings` about a record taken from a shared import cache: the run that
  // imported it told them; they are kept in run.json, not told again.
  std::vector<std::string> cached_warnings;
  // False for a scenario of more records than the console program takes: every record
  // is read and checked, but its texts are left empty (site_batches.h reads them again).
  bool texts_kept = true;
  std::string import_cache;  // as given to read_inputs
  std::shared_ptr<InputCaches> caches;  // a batch's reading again uses the same
};

// Problems are appended as for read_scenario(), naming the site's line and key.
// `import_cache`: the directory of the record importer's cache (import_cache.h), "" for none;
// `first_record`: the number of the first record in the run (IHEAD(1) of an imported
// record; a batch of a bigger run, site_batches.h, starts further on).
// `caches`: those of an earlier reading of the same run (none: new ones).
ScenarioInputs read_inputs(const Scenario& scenario, std::vector<ScenarioProblem>& problems,
                           const std::string& import_cache = "", int first_record = 1,
                           std::shared_ptr<InputCaches> caches = nullptr);

// The text of a spectrum record of 16385 equal values (`value` must fit F15.8).
std::string constant_amplification_text(double value);

// The record importer's message with its command-line options (--dt, --channel, ...)
// named as the scenario names them: the record table's keys (dt, channel), or with
// `column_prefix` "record_" the station table's columns (record_dt, record_channel).
std::string scenario_words(const std::string& message, const std::string& column_prefix = "");
// "FILE: message", where the message does not start with FILE already.
std::string with_file(const std::string& file, const std::string& message);

// The record importer's options for a site's record source (its title included).
ImportOptions import_options_of(const RecordSource& r);

}  // namespace velmo
