/*
 * Carries the window's size, position and full-screen state from one run to the next through a
 * small text file, and works out an opening placement that suits the displays present. Reading
 * turns the file into a WindowSettings, from which PlaceWindow picks the display first, then a
 * size that fits it, and last decides whether the old position still holds. For closing,
 * SettingsToKeep needs both the remembered settings and the placement opened with, and its result
 * is what should be written. The functions share no state, and a file that is absent or damaged
 * gives default settings, not an error.
 */
#include "platform/window/window_settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <system_error>

#include "common/program_exit.h"
#include "platform/diagnostic.h"
#include "platform/dos_file.h"
#include "platform/whole_file.h"

namespace vmx::platform {
namespace fs = std::filesystem;

namespace {

// Far enough for any arrangement of displays, near enough to be a real one.
constexpr int kFarthest = 1'000'000;
// Sizes a file may hold: a smaller one is raised when the window opens, and
// a larger one is more than any display shows (and more than a window
// system makes), so the file is damaged.
constexpr int kNarrowest = 160, kLowest = 120, kLargest = 16'384;

// A carriage return is dropped only at the end, which lets a file with Windows line ends parse
// once it is split at '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The number must fill the whole text: "640px", an empty value and "+5" are all refused, as is a
// value too large for an int.
std::optional<int> Number(std::string_view text, int least, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

// An error of 0 is reported as EIO, so that the message never reads as a success.
void Report(const fs::path& path, const char* what, int error) {
  Diagnose(path.string() + ": " + what + ": " + std::strerror(error == 0 ? EIO : error));
}

}  // namespace

WindowSettings ParseWindowSettings(std::string_view text) {
  std::optional<int> x, y, w, h, full;
  struct Key {
    std::string_view name;
    std::optional<int>* value;
    int least, most;
  };
  const Key keys[] = {{"x", &x, -kFarthest, kFarthest},
                      {"y", &y, -kFarthest, kFarthest},
                      {"width", &w, kNarrowest, kLargest},
                      {"height", &h, kLowest, kLargest},
                      {"fullscreen", &full, 0, 1}};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // A last line without a newline is still read; emptying `text` then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    // A name that matches no key falls through unused. When a key is repeated the last value wins,
    // but an invalid one anywhere still discards the file.
    for (const Key& key : keys) {
      if (key.name != name) continue;
      *key.value = Number(value, key.least, key.most);
      if (!*key.value) return {};
    }
  }
  WindowSettings settings;
  // Half a pair is dropped without counting as damage: a file with x but no y remembers no
  // position, yet keeps its size.
  if (x && y) settings.position = WindowPosition{*x, *y};
  if (w && h) settings.size = WindowSize{*w, *h};
  settings.fullScreen = full.value_or(0) == 1;
  return settings;
}

std::string FormatWindowSettings(const WindowSettings& settings) {
  std::ostringstream out;
  out << "# The Velmorax window as it was left; written when it closes.\n";
  if (settings.position) out << "x=" << settings.position->x << "\ny=" << settings.position->y << '\n';
  if (settings.size) out << "width=" << settings.size->w << "\nheight=" << settings.size->h << '\n';
  out << "fullscreen=" << (settings.fullScreen ? 1 : 0) << '\n';
  return out.str();
}

std::optional<fs::path> WindowSettingsPath(const EnvironmentLookup& lookup) {
#ifdef _WIN32
  // Windows keeps a user's settings of programs in the roaming application data.
  if (const auto appData = lookup("APPDATA"); appData && fs::path(*appData).is_absolute()) {
    return fs::path(*appData) / "velmorax" / "window.cfg";
  }
  return std::nullopt;
#else
  // The configuration folder must be absolute; a relative one is to be ignored.
  if (const auto config = lookup("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config) / "velmorax" / "window.cfg";
  }
  // Reached also when XDG_CONFIG_HOME is set but relative.
  if (const auto home = lookup("HOME"); home && !home->empty()) {
    return fs::path(*home) / ".config" / "velmorax" / "window.cfg";
  }
  return std::nullopt;
#endif
}

WindowSettings ReadWindowSettings(const fs::path& path) {
  // Through the file services, which open nothing but a regular file: a
  // pipe under the name would hold the window up until a writer came.
  std::optional<DosFile> file = DosFile::Open(path.string(), DosFile::Access::kRead);
  if (!file) return {};
  std::string text;
  try {
    text.resize(file->Size());
    // Cut to the count that Read returns, so that a short read leaves no zero bytes at the end for
    // the parser.
    text.resize(file->Read({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}));
  } catch (const ProgramExit&) {
    return {};
  }
  return ParseWindowSettings(text);
}

bool WriteWindowSettings(const fs::path& path, const WindowSettings& settings) {
  std::error_code error;
  // A folder that already exists is no error here.
  fs::create_directories(path.parent_path(), error);
  if (error) {
    Report(path.parent_path(), "cannot make the folder", error.value());
    return false;
  }
  const std::string text = FormatWindowSettings(settings);
  try {
    WholeFile out(path.string());
    out.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // Only this puts the text under its name. If a write or the rename throws, WholeFile's
    // destructor removes the scratch file and the earlier settings stay in place.
    out.Finish();
  } catch (const ProgramExit& e) {
    Diagnose(e.diagnostic);
    return false;
  }
  return true;
}

// Touching the area's edges still counts as inside, while a window across two displays fails even
// if both are usable. The sums are made in 64 bits because a position plus a size could overflow
// an int.
bool WhollyOnADisplay(const WindowRect& window, std::span<const WindowRect> usable) {
  return std::any_of(usable.begin(), usable.end(), [&](const WindowRect& d) {
    return window.x >= d.x && window.y >= d.y && std::int64_t{window.x} + window.w <= std::int64_t{d.x} + d.w &&
           std::int64_t{window.y} + window.h <= std::int64_t{d.y} + d.h;
  });
}

WindowPosition CentredFrame(const WindowRect& frame, const WindowRect& usable) {
  return {usable.x + std::max(0, (usable.w - frame.w) / 2), usable.y + std::max(0, (usable.h - frame.h) / 2)};
}

// The far edges are excluded, so with displays side by side, the first 1920 wide from 0, a corner
// at x = 1920 belongs to the second. The result is 0 for an empty list too, so a caller must check
// it before indexing.
std::size_t DisplayFor(const std::optional<WindowPosition>& position, std::span<const WindowRect> usable) {
  if (!position) return 0;
  for (std::size_t i = 0; i < usable.size(); ++i) {
    const WindowRect& d = usable[i];
    if (position->x >= d.x && position->y >= d.y && std::int64_t{position->x} < std::int64_t{d.x} + d.w &&
        std::int64_t{position->y} < std::int64_t{d.y} + d.h) {
      return i;
    }
  }
  return 0;
}

// A usable area of 1920 x 1040 leaves 1888 x 976 inside the frame allowance, which holds two
// multiples each way: 1280 x 960.
WindowSize FittedSize(const WindowRect& usable) {
  const int scale = std::max(1, std::min((usable.w - kFrameAllowance.w) / kSmallestWindow.w,
                                         (usable.h - kFrameAllowance.h) / kSmallestWindow.h));
  return {kSmallestWindow.w * scale, kSmallestWindow.h * scale};
}

WindowSize FitOnDisplay(WindowSize size, const WindowRect& usable) {
  size = {std::max(size.w, kSmallestWindow.w), std::max(size.h, kSmallestWindow.h)};
  const int roomW = usable.w - kFrameAllowance.w, roomH = usable.h - kFrameAllowance.h;
  if (size.w <= roomW && size.h <= roomH) return size;
  // Steps of 4 x 3, so that the screen fills the window exactly.
  const int steps = std::min(roomW / 4, roomH / 3);
  return {std::max(4 * steps, kSmallestWindow.w), std::max(3 * steps, kSmallestWindow.h)};
}

WindowPlacement PlaceWindow(const WindowSettings& remembered, int scale, std::span<const WindowRect> usable) {
  WindowPlacement placement;
  placement.display = DisplayFor(remembered.position, usable);
  // Without a display to measure, one of a common size.
  const WindowRect display =
      placement.display < usable.size() ? usable[placement.display] : WindowRect{0, 0, 1280, 1024};
  if (scale > 0) {
    placement.size = {kSmallestWindow.w * scale, kSmallestWindow.h * scale};
    placement.sizeAsked = true;
  } else {
    placement.size = remembered.size.value_or(FittedSize(display));
  }
  // A size asked for by `scale` is fitted too: a scale of 2 on 1280 x 1024 opens at 1248 x 936.
  // This must come before the position check, which tests the rectangle the window will really
  // have.
  placement.size = FitOnDisplay(placement.size, display);
  if (remembered.position) {
    const WindowRect window{remembered.position->x, remembered.position->y, placement.size.w, placement.size.h};
    if (WhollyOnADisplay(window, usable)) placement.position = remembered.position;
  }
  placement.fullScreen = remembered.fullScreen;
  return placement;
}

WindowSettings SettingsToKeep(const WindowSettings& remembered, const WindowPlacement& opened,
                              const WindowSettings& left) {
  WindowSettings kept = left;
  // Compared with the size opened at, not the remembered one. If 1600 x 1200 was remembered but
  // opened as 1248 x 936, leaving it so keeps 1600 x 1200, while resizing to 1000 x 750 keeps
  // that. Position and full screen come from `left` either way.
  const bool resized = left.size && *left.size != opened.size;
  if (!resized) {
    if (remembered.size) {
      kept.size = remembered.size;
    } else if (opened.sizeAsked) {
      // With nothing remembered, a size that came from `scale` is not stored, so the next start
      // without one computes a fitted size afresh.
      kept.size.reset();
    }
  }
  return kept;
}

}  // namespace vmx::platform
