#pragma once
// The window as the reader left it: size, position and full screen, kept in
// a small key=value file in the reader's configuration folder, and where the
// window opens the next time. Free of SDL: the displays come in as data.

#include <cstddef>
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
  std::optional<WindowPosition> position;  // nullopt: centred on `display`
  std::size_t display = 0;                 // of the usable areas PlaceWindow was given
  bool fullScreen = false;
  bool sizeAsked = false;  // VELMORAX_SCALE chose the size, not the reader
};

// The smallest window in which the page can be read.
inline constexpr WindowSize kSmallestWindow{640, 480};
// What a window manager's frame may add around the inside (borders, a title
// bar), which is not known before the window opens.
inline constexpr WindowSize kFrameAllowance{32, 64};

// A window may open where it was left only when all of it, frame included,
// lies on one display's usable area (inside the panels and docks).
bool WhollyOnADisplay(const WindowRect& window, std::span<const WindowRect> usable);

// Where a window's frame goes when it lies on no display's usable area (the
// frame is known only once the window is open): centred in `usable`, the
// title bar at its top when the frame is higher than the area.
WindowPosition CentredFrame(const WindowRect& frame, const WindowRect& usable);

// The display a window left at `position` opens on: the first whose usable
// area holds that corner, else the first of all (the primary display).
std::size_t DisplayFor(const std::optional<WindowPosition>& position, std::span<const WindowRect> usable);

// A fresh window: the largest whole multiple of 640 x 480 that fits the
// usable area with a frame around it, at least 640 x 480.
WindowSize FittedSize(const WindowRect& usable);

// `size`, raised to 640 x 480, when it fits the usable area with a frame
// around it; else the largest 4:3 size that does (a window larger than its
// display would open with its title bar out of reach), never below 640 x 480.
WindowSize FitOnDisplay(WindowSize size, const WindowRect& usable);

// The remembered size unless `scale` (VELMORAX_SCALE, 0 when unset) asks
// for multiples of 640 x 480, else the fitted size; made to fit the display
// that holds the remembered position (else the primary display). The
// remembered position (the frame's top-left corner) only when the window
// would lie wholly on one of the displays' usable areas there are now; the
// frame is not known before the window opens, so the backend checks again
// once it is.
WindowPlacement PlaceWindow(const WindowSettings& remembered, int scale, std::span<const WindowRect> usable);

// What the file keeps when the window closes, `left` being the window as it
// was left. A size the reader did not choose (the one `opened` asked for, or
// made to fit a smaller display) that the window still has leaves the
// remembered one as it was: a run with VELMORAX_SCALE, or one on a smaller
// display, does not change where the next ordinary start opens.
WindowSettings SettingsToKeep(const WindowSettings& remembered, const WindowPlacement& opened,
                              const WindowSettings& left);

}  // namespace vmx::platform
