#pragma once
// The window as the reader left it: size, position and full screen, kept in
// a small key=value file in the reader's configuration folder, and where the
// window opens the next time. Free of SDL: the displays come in as data.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace vmx::platform {

// A rectangle as origin and size, in display or window pixels.
struct WindowRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowRect&) const = default;
};

struct WindowPosition {
  int x = 0, y = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct WindowSize {
  int w = 0, h = 0;
  bool operator==(const WindowSize&) const = default;
};

// What the file remembers; each part may be missing.
struct WindowSettings {
  std::optional<WindowPosition> position;  // of the frame's top-left corner, as window managers take it
  std::optional<WindowSize> size;          // of the inside, in window units; the windowed size even when full screen
  bool fullScreen = false;
  bool operator==(const WindowSettings&) const = default;
};

// Reads the file's text: x, y, width, height and fullscreen, one a line,
// '#' comments and unknown keys allowed. A line that is not key=value, or a
// known key whose value is not a number in its range, makes the whole file
// count as damaged: nothing is remembered then.
WindowSettings ParseWindowSettings(std::string_view text);
std::string FormatWindowSettings(const WindowSettings& settings);

// $XDG_CONFIG_HOME/velmorax/window.cfg, else ~/.config/velmorax/window.cfg
// (on Windows %APPDATA%\velmorax\window.cfg); nullopt when the environment
// names no such folder.
std::optional<std::filesystem::path> WindowSettingsPath(const EnvironmentLookup& lookup);
// A missing or unreadable file remembers nothing.
WindowSettings ReadWindowSettings(const std::filesystem::path& path);
// Through a temporary file and a rename, so a reader never finds half a
// file; false after a line on standard error.
bool WriteWindowSettings(const std::filesystem::path& path, const WindowSettings& settings);

// Where and how the window opens.
struct WindowPlacement {
  WindowSize size;
  std::optional<WindowPosition> position;  // nullopt: centred
  bool fullScreen = false;
};

// The smallest window in which the page can be read.
inline constexpr WindowSize kSmallestWindow{640, 480};

// A window may open where it was left only when all of it, frame included,
// lies on one display's usable area (inside the panels and docks).
bool WhollyOnADisplay(const WindowRect& window, std::span<const WindowRect> usable);

// The remembered size unless `scale` (VELMORAX_SCALE, 0 when unset) asks
// for multiples of 640 x 480, else `fitted`; never below 640 x 480. The
// remembered position (the frame's top-left corner) only when the window
// would lie wholly on one of the displays' usable areas there are now; the
// frame is not known before the window opens, so the backend checks again
// once it is.
WindowPlacement PlaceWindow(const WindowSettings& remembered, int scale, WindowSize fitted,
                            std::span<const WindowRect> usable);

}  // namespace vmx::platform
