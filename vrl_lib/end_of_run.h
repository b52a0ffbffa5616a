// The one way a door run ends: thrown from the closing path, caught in main (exit code 0).
#pragma once

#include <stdexcept>

namespace vrl {

class EndOfRun : public std::exception {
 public:
  explicit EndOfRun(int reason) : reason_(reason) {}
  // The exit reason the run ended with (2-10, 99), or 0 for a start-up notice.
  int reason() const { return reason_; }
  const char* what() const noexcept override { return "end of the door run"; }

 private:
  int reason_;
};

}  // namespace vrl
