#pragma once
// The platform is configured from the environment, since the command line
// belongs to the magazine.

#include <cstdint>
#include <optional>
#include <string>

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
  int scale = 0;                // 0: fit the desktop
  bool wholeMultiples = false;  // VELMORAX_SCALE_MODE=integer: no smoothed fill
};

// Reads the VELMORAX_* variables; a value that cannot be understood is
// reported through the returned error text.
struct SettingsResult {
  Settings settings;
  std::string error;
};
SettingsResult SettingsFromEnvironment();
SettingsResult SettingsFromLookup(std::optional<std::string> (*lookup)(const char* name));

}  // namespace vmx::platform
