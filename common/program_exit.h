#pragma once
// Every way the program ends travels to main as one of these, so that the
// platform can shut down cleanly and tests can read the exit code.

#include <string>

namespace vmx {

struct ProgramExit {
  int code = 0;
  // One line for standard error (a failed file operation says what failed).
  std::string diagnostic;
};

// The window was closed, or the process was asked to stop from outside:
// the magazine ends as after a confirmed exit, with its normal shut-down.
struct CloseRequested {};

}  // namespace vmx
