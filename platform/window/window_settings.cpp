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
// Sizes a file may hold (a smaller one is raised when the window opens), and more than any display has.
constexpr int kNarrowest = 160, kLowest = 120, kLargest = 65'536;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<int> Number(std::string_view text, int least, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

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
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    for (const Key& key : keys) {
      if (key.name != name) continue;
      *key.value = Number(value, key.least, key.most);
      if (!*key.value) return {};
    }
  }
  WindowSettings settings;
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
    text.resize(file->Read({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}));
  } catch (const ProgramExit&) {
    return {};
  }
  return ParseWindowSettings(text);
}

bool WriteWindowSettings(const fs::path& path, const WindowSettings& settings) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) {
    Report(path.parent_path(), "cannot make the folder", error.value());
    return false;
  }
  const std::string text = FormatWindowSettings(settings);
  try {
    WholeFile out(path.string());
    out.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    out.Finish();
  } catch (const ProgramExit& e) {
    Diagnose(e.diagnostic);
    return false;
  }
  return true;
}

bool WhollyOnADisplay(const WindowRect& window, std::span<const WindowRect> usable) {
  return std::any_of(usable.begin(), usable.end(), [&](const WindowRect& d) {
    return window.x >= d.x && window.y >= d.y && std::int64_t{window.x} + window.w <= std::int64_t{d.x} + d.w &&
           std::int64_t{window.y} + window.h <= std::int64_t{d.y} + d.h;
  });
}

WindowPlacement PlaceWindow(const WindowSettings& remembered, int scale, WindowSize fitted,
                            std::span<const WindowRect> usable) {
  WindowPlacement placement;
  if (scale > 0) {
    placement.size = {640 * scale, 480 * scale};
  } else {
    placement.size = remembered.size.value_or(fitted);
  }
  placement.size = {std::max(placement.size.w, kSmallestWindow.w), std::max(placement.size.h, kSmallestWindow.h)};
  if (remembered.position) {
    const WindowRect window{remembered.position->x, remembered.position->y, placement.size.w, placement.size.h};
    if (WhollyOnADisplay(window, usable)) placement.position = remembered.position;
  }
  placement.fullScreen = remembered.fullScreen;
  return placement;
}

}  // namespace vmx::platform
