// The spectrum records (fort.1 text) of amplification factors made from a soil
// profile or a Vs30 (sites/profile_amplification.h), each made once: the sites of a
// grid that share a Vs30 share its factor. The last kKept are kept (by profile file
// and its content's SHA-256, or by Vs30, and by method).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "scenario/scenario.h"

namespace velmo {

class ProfileAmplificationTexts {
 public:
  static constexpr std::size_t kKept = 32;
  // The record's text; "" after telling `problem` why it cannot be made (a profile
  // file refused, with FILE:LINE). `note` is told the profile file read.
  std::string text(const AmplificationSource& a, const std::function<void(const std::string&)>& note,
                   const std::function<void(const std::string&)>& problem);
  int made() const { return made_; }

 private:
  std::map<std::string, std::string> kept_;
  std::deque<std::string> order_;
  int made_ = 0;
};

}  // namespace velmo
