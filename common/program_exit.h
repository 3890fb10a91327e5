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

// The codes the program ends with on its own account; a failed file
// operation ends with its error number instead.
inline constexpr int kExitNormal = 0;         // a confirmed exit, a finished batch, a cancelled sound set-up
inline constexpr int kExitScriptEnded = 250;  // a headless run's input script ran out while the magazine waited
inline constexpr int kExitBadSettings = 251;  // the environment's settings or the input script cannot be used
inline constexpr int kExitNoWindow = 252;     // no display, or the window or its drawing could not be made

// The window was closed, or the process was asked to stop from outside:
// the magazine ends as after a confirmed exit, with its normal shut-down.
struct CloseRequested {};

}  // namespace vmx
