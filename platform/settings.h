#pragma once
// The platform is configured from the environment, since the command line
// belongs to the magazine.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vmx::platform {

enum class VideoBackend { kSdl, kHeadless };
enum class AudioOutput { kSdl, kNone, kWav };

struct Settings {
  VideoBackend video = VideoBackend::kSdl;
  std::string inputScript;          // headless: the only input
  std::string shotDirectory = ".";  // where a script's shots go
  AudioOutput audio = AudioOutput::kSdl;
  std::string wavPath;
  bool vesaPresent = true;
  bool mousePresent = true;
  std::optional<std::uint16_t> xmsLargestFreeKb = 65535;  // nullopt: no driver
  std::uint32_t dosMemoryBytes = 450000;
  int scale = 0;                  // 0: fit the desktop
  bool wholeMultiples = false;    // VELMORAX_SCALE_MODE=integer: no smoothed fill
  std::string issueFolder = ".";  // the archive and the tunes; the magazine runs there
  std::string installedIssue;     // a shared issue the reader keeps a copy of for its user

  bool operator==(const Settings&) const = default;
};

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ProcessEnvironment(const char* name);

// One variable the reader understands. The reader parses by these rows and
// --help prints them; the manual page and the README say the same in words
// of their own, held to the rows by a test.
struct SettingRow {
  const char* name;
  // The alternatives, with | between them: a word taken as it stands, a
  // range LOW..HIGH of whole numbers, or a word in capitals (PATH) that
  // stands for any text of its kind.
  std::string_view values;
  // What holds while the variable is unset: one of its values, or words
  // when no single value says it; empty when nothing does.
  std::string_view fallback;
  std::string_view meaning;
  // False when the value cannot be used; the settings are then as they were.
  bool (*parse)(const std::string& value, Settings& settings);
};
std::span<const SettingRow> SettingRows();

// Reads the VELMORAX_* variables; a value that cannot be understood is
// reported through the returned error text.
struct SettingsResult {
  Settings settings;
  std::string error;
};
SettingsResult SettingsFromEnvironment();
SettingsResult SettingsFromLookup(const EnvironmentLookup& lookup);

}  // namespace vmx::platform
