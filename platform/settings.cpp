/*
 * Turns the VELMORAX_ variables into Settings. The parser gets its values through a lookup
 * function, so they need not come from the real environment. An unset variable leaves its setting
 * alone, and so does an unusable value, which is reported in the result's error; reading goes on
 * after that, but only the first error is kept.
 */
#include "platform/settings.h"

#include <charconv>
#include <cstdlib>

namespace vmx::platform {
namespace {

std::optional<std::string> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and set to nothing are different: the second comes back as an empty string, which a flag
  // refuses.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The whole text has to be a number that fits T, so "12k" and an empty text fail. On "12k" out has
// already become 12, which is why callers parse into a local and copy it only on success.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

SettingsResult SettingsFromEnvironment() { return SettingsFromLookup(&FromEnvironment); }

SettingsResult SettingsFromLookup(std::optional<std::string> (*lookup)(const char*)) {
  SettingsResult result;
  Settings& s = result.settings;
  auto fail = [&](const char* name, const std::string& value) {
    if (result.error.empty()) result.error = std::string(name) + ": cannot use the value '" + value + "'";
  };
  auto flag = [&](const char* name, bool& out) {
    if (auto v = lookup(name)) {
      if (*v == "0")
        out = false;
      else if (*v == "1")
        out = true;
      else
        fail(name, *v);
    }
  };

  if (auto v = lookup("VELMORAX_VIDEO")) {
    if (*v == "sdl")
      s.video = VideoBackend::kSdl;
    else if (*v == "headless")
      s.video = VideoBackend::kHeadless;
    else
      fail("VELMORAX_VIDEO", *v);
  }
  if (auto v = lookup("VELMORAX_INPUT")) s.inputScript = *v;
  if (auto v = lookup("VELMORAX_SHOTS")) s.shotDirectory = *v;
  // Sound follows the video choice unless VELMORAX_AUDIO says otherwise, so this has to stand
  // between the two lookups.
  s.audio = s.video == VideoBackend::kSdl ? AudioOutput::kSdl : AudioOutput::kNone;
  if (auto v = lookup("VELMORAX_AUDIO")) {
    if (*v == "sdl")
      s.audio = AudioOutput::kSdl;
    else if (*v == "none")
      s.audio = AudioOutput::kNone;
    else if (v->starts_with("wav:") && v->size() > 4) {
      // "wav:out.wav" gives the path "out.wav"; "wav:" with nothing after it is refused by the
      // size check.
      s.audio = AudioOutput::kWav;
      s.wavPath = v->substr(4);
    } else
      fail("VELMORAX_AUDIO", *v);
  }
  flag("VELMORAX_VESA", s.vesaPresent);
  flag("VELMORAX_MOUSE", s.mousePresent);
  if (auto v = lookup("VELMORAX_XMS_KB")) {
    // The 16-bit type sets the upper limit: 65535 is taken, 65536 is refused. "none" empties the
    // setting, whereas "0" stores a zero.
    std::uint16_t kb = 0;
    if (*v == "none")
      s.xmsLargestFreeKb.reset();
    else if (ParseNumber(*v, kb))
      s.xmsLargestFreeKb = kb;
    else
      fail("VELMORAX_XMS_KB", *v);
  }
  if (auto v = lookup("VELMORAX_DOS_MEMORY")) {
    std::uint32_t bytes = 0;
    // Real mode cannot hold more than the first megabyte.
    if (ParseNumber(*v, bytes) && bytes <= 900000)
      s.dosMemoryBytes = bytes;
    else
      fail("VELMORAX_DOS_MEMORY", *v);
  }
  if (auto v = lookup("VELMORAX_SCALE")) {
    int scale = 0;
    if (ParseNumber(*v, scale) && scale >= 1 && scale <= 16)
      s.scale = scale;
    else
      fail("VELMORAX_SCALE", *v);
  }
  if (auto v = lookup("VELMORAX_SCALE_MODE")) {
    if (*v == "sharp" || *v == "integer")
      s.wholeMultiples = *v == "integer";
    else
      fail("VELMORAX_SCALE_MODE", *v);
  }
  return result;
}

}  // namespace vmx::platform
