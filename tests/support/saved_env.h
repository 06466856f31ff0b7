// Puts an environment variable back as it was when the object was made: set to the
// same text, or unset.
//
//   SavedEnv saved("VELMO_THREADS");
//   ::setenv("VELMO_THREADS", "3", 1);  // undone at scope end
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace velmo::test_support {

class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedEnv() {
    if (value_) {
      ::setenv(name_.c_str(), value_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  SavedEnv(const SavedEnv&) = delete;
  SavedEnv& operator=(const SavedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> value_;
};

}  // namespace velmo::test_support
