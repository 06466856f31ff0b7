/*
 * Turns an amplification source into the text of a spectrum record, looking first in a bounded map
 * whose key joins the method with the Vs30 or the profile's digest and name.
 */
#include "scenario/profile_amplification_texts.h"

#include "formats/amplification_table.h"
#include "formats/import_record.h"
#include "scenario/sha256.h"
#include "sites/profile_amplification.h"
#include "tool/number_text.h"

namespace velmo {

std::string ProfileAmplificationTexts::text(const AmplificationSource& a,
                                            const std::function<void(const std::string&)>& note,
                                            const std::function<void(const std::string&)>& problem) {
  ProfileAmplification p;
  p.method = a.method;
  std::string key = a.method + '\n';
  if (a.kind == AmplificationSource::Vs30) {
    p.vs30 = a.vs30;
    key += "vs30 " + shortest_text(a.vs30);
  } else {
    p.profile = a.file;
    const std::optional<std::string> digest = file_sha256(a.file);
    if (!digest) {
      problem("cannot read \"" + a.file + "\"");
      return {};
    }
    // The digest gives an edited profile a new key.
    key += *digest + '\n' + a.file;
    note(a.file);
  }
  // A hit comes after `note`, so the file is reported each time.
  if (const auto it = kept_.find(key); it != kept_.end()) return it->second;
  std::string text;
  try {
    text = spectrum_record_text(profile_amplification_title(p), profile_amplification(p));
  } catch (const FormatError& e) {
    problem(std::string("cannot be made: ") + e.what());
    return {};
  }
  ++made_;
  // The oldest text made goes first, however recently it was used; failures returned earlier and
  // take no place.
  if (kept_.size() >= kKept) {
    kept_.erase(order_.front());
    order_.pop_front();
  }
  kept_.emplace(key, text);
  order_.push_back(key);
  return text;
}

}  // namespace velmo
