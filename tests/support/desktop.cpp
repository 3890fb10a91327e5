/*
 * Checks for the tools, then starts the X server and, if asked, openbox on it, giving up at the
 * first stage that fails with the reason in missing_.
 */
#include "tests/support/desktop.h"

#include <unistd.h>

namespace vmx::testing {

Desktop::Desktop(const std::filesystem::path& folder, bool windowManager) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
    // A later miss overwrites an earlier one, so the last missing tool is named.
    if (!OnPath(tool)) missing_ = std::string(tool) + " is not installed";
  }
  if (windowManager && !OnPath("openbox")) missing_ = "openbox is not installed";
  if (!missing_.empty()) return;
  display_ = std::make_unique<VirtualDisplay>(folder);
  if (Display().empty()) {
    missing_ = "no X server could be started";
    return;
  }
  if (!windowManager) return;
  // As manager_ is declared after display_, it is destroyed first, and openbox ends before its
  // server.
  manager_ = std::make_unique<Background>(std::vector<std::string>{"openbox"},
                                          std::vector<std::string>{"DISPLAY=" + Display()}, folder);
  // The manager is up once it has claimed the screen.
  const bool claimed = WaitUntil([&] {
    return Output(Shell() + "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
  });
  if (!claimed) missing_ = "openbox did not start";
}

}  // namespace vmx::testing
