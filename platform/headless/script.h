#pragma once
// Input scripts for the headless backend: one command a line, '#' starts a
// comment. They stand in for a reader at the keyboard and the mouse, and for
// the desktop around the window: `close` is the window's close button (or a
// SIGTERM), which the magazine answers as a confirmed exit at its next poll.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keys.h"

namespace vmx::platform {

struct ScriptKey {
  BiosKey key;
};
struct ScriptMove {
  int x;
  int y;
};
struct ScriptButton {
  std::uint16_t mask;
  bool down;
};
struct ScriptWait {
  std::uint32_t ms;
};
struct ScriptShot {
  std::string name;
};
struct ScriptClose {};
// A page asked for from outside, as a browser's Forward button asks.
struct ScriptOpen {
  std::string name;
  std::uint16_t page = 1;
};
// One notch of the mouse wheel, positive towards the reader (down).
struct ScriptWheel {
  int notches;
};
// The keys a desktop gives the window rather than the magazine: F12 saves
// the screen into the pictures folder, Ctrl+C copies to the clipboard.
struct ScriptScreenshot {};
struct ScriptCopy {};

using ScriptEvent = std::variant<ScriptKey, ScriptMove, ScriptButton, ScriptWait, ScriptShot, ScriptClose,
                                 ScriptScreenshot, ScriptCopy, ScriptOpen, ScriptWheel>;

struct ScriptLine {
  int line = 0;
  ScriptEvent event;
};

// Parses a whole script; `click` becomes a press and a release, `type` one key
// per character. A line that cannot be read throws ScriptError.
std::vector<ScriptLine> ParseScript(std::string_view text);

struct ScriptError {
  int line;
  std::string message;
};

}  // namespace vmx::platform
