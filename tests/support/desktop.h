#pragma once
// A desktop of the test's own: an X server (VirtualDisplay) and, when
// asked, a window manager that frames windows as a reader's desktop does.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/background.h"

namespace vmx::testing {

class Desktop {
 public:
  // `windowManager`: openbox on the display.
  Desktop(const std::filesystem::path& folder, bool windowManager);
  // Empty when the desktop is up; else why not (a tool missing, no server started).
  const std::string& Missing() const { return missing_; }
  // ":N", and "DISPLAY=:N " to put before a shell command.
  // Empty when there is none: a desktop missing a tool starts no X server.
  std::string Display() const { return display_ ? display_->Name() : std::string(); }
  std::string Shell() const { return "DISPLAY=" + Display() + " "; }

 private:
  std::string missing_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Background> manager_;
};

// Asks `done` every 50 ms for ten seconds at most: a machine running the
// whole suite at once is slow to open windows.
template <typename Done>
bool WaitUntil(Done done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    ::usleep(50'000);
  }
  return false;
}

}  // namespace vmx::testing
