/*
 * Turns environment variables into a Settings by walking one table, whose rows each pair a
 * variable's name with the function that parses it. The lookup is passed in, so the same walk
 * serves the process environment or any other source of values. Rows run in table order and write
 * to one shared Settings, so a later row can override what an earlier one set. A parser returns
 * false for a value it cannot use, and the walk keeps the first such failure as the error.
 */
#include "platform/settings.h"

#include <charconv>
#include <cstdlib>
#include <iterator>

namespace vmx::platform {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be the number: "12x" stops at the x and is refused, as are an empty text
  // and a value too large for T. On failure the caller must not count on a new value in out.
  return ec == std::errc() && ptr == end;
}

bool Flag(const std::string& value, bool& out) {
  if (value != "0" && value != "1") return false;
  out = value == "1";
  return true;
}

bool Video(const std::string& value, Settings& s) {
  if (value == "sdl")
    s.video = VideoBackend::kSdl;
  else if (value == "headless")
    s.video = VideoBackend::kHeadless;
  else
    return false;
  // Without a window there is no music either, unless VELMORAX_AUDIO,
  // read after this, asks for some.
  s.audio = s.video == VideoBackend::kSdl ? AudioOutput::kSdl : AudioOutput::kNone;
  return true;
}

bool InputScript(const std::string& value, Settings& s) {
  s.inputScript = value;
  return true;
}

bool ShotFolder(const std::string& value, Settings& s) {
  s.shotDirectory = value;
  return true;
}

bool Audio(const std::string& value, Settings& s) {
  if (value == "sdl") {
    s.audio = AudioOutput::kSdl;
  } else if (value == "none") {
    s.audio = AudioOutput::kNone;
  } else if (value.starts_with("wav:") && value.size() > 4) {
    // The size check above refuses a bare "wav:", so the path is never empty: "wav:out.wav" gives
    // "out.wav".
    s.audio = AudioOutput::kWav;
    s.wavPath = value.substr(4);
  } else {
    return false;
  }
  return true;
}

bool Vesa(const std::string& value, Settings& s) { return Flag(value, s.vesaPresent); }
bool Mouse(const std::string& value, Settings& s) { return Flag(value, s.mousePresent); }

// "none" empties the optional, while "0" stores a zero, so the two stay distinct. The 16-bit type
// sets the upper limit: 65536 does not fit and is refused.
bool XmsKb(const std::string& value, Settings& s) {
  std::uint16_t kb = 0;
  if (value == "none")
    s.xmsLargestFreeKb.reset();
  else if (ParseNumber(value, kb))
    s.xmsLargestFreeKb = kb;
  else
    return false;
  return true;
}

bool DosMemory(const std::string& value, Settings& s) {
  std::uint32_t bytes = 0;
  // Real mode cannot hold more than the first megabyte.
  if (!ParseNumber(value, bytes) || bytes > 900000) return false;
  s.dosMemoryBytes = bytes;
  return true;
}

bool Scale(const std::string& value, Settings& s) {
  // Parsed into a local so that the range is checked before the setting changes; 0 or 17 leaves it
  // as it was.
  int scale = 0;
  if (!ParseNumber(value, scale) || scale < 1 || scale > 16) return false;
  s.scale = scale;
  return true;
}

bool ScaleMode(const std::string& value, Settings& s) {
  if (value != "sharp" && value != "integer") return false;
  s.wholeMultiples = value == "integer";
  return true;
}

// A folder named by nothing would be the current one under another name.
bool Folder(const std::string& value, std::string& out) {
  if (value.empty()) return false;
  out = value;
  return true;
}

bool IssueFolder(const std::string& value, Settings& s) { return Folder(value, s.issueFolder); }
bool InstalledIssue(const std::string& value, Settings& s) { return Folder(value, s.installedIssue); }

// The walk uses only the name and the parser of a row; the default given here is text. An unset
// variable keeps what Settings starts with, so a changed default must be changed there as well.
constexpr SettingRow kRows[] = {
    {"VELMORAX_VIDEO", "sdl|headless", "sdl", "a window, or none", Video},
    {"VELMORAX_INPUT", "PATH", "", "the input script of a headless run", InputScript},
    {"VELMORAX_SHOTS", "FOLDER", ".", "where a script's shots go", ShotFolder},
    {"VELMORAX_AUDIO", "sdl|none|wav:PATH", "sdl, none headless", "where the music goes", Audio},
    {"VELMORAX_VESA", "0|1", "1", "whether a VESA BIOS answers", Vesa},
    {"VELMORAX_MOUSE", "0|1", "1", "whether a mouse driver answers", Mouse},
    {"VELMORAX_XMS_KB", "none|0..65535", "65535", "the largest free extended-memory block", XmsKb},
    {"VELMORAX_DOS_MEMORY", "BYTES", "450000", "free conventional memory at start", DosMemory},
    {"VELMORAX_SCALE", "1..16", "fit the desktop", "window size in multiples of 640 x 480", Scale},
    {"VELMORAX_SCALE_MODE", "sharp|integer", "sharp", "fill the window, or whole multiples only", ScaleMode},
    {"VELMORAX_ISSUE", "FOLDER", ".", "the folder of the archive and the tunes, where the magazine runs", IssueFolder},
    {"VELMORAX_INSTALLED_ISSUE", "FOLDER", "", "an installed issue, run from a copy kept in the data folder",
     InstalledIssue},
};

// A constexpr search, so that the order of rows can be checked while compiling. An unknown name
// gives the number of rows, one past the last index.
constexpr std::size_t RowOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].name == name) return i;
  }
  return std::size(kRows);
}
// Video overwrites the audio output each time it accepts a value. With "headless" and
// "wav:out.wav" both set, the file survives only because the audio row runs second.
static_assert(RowOf("VELMORAX_VIDEO") < RowOf("VELMORAX_AUDIO"), "the music's default follows the video's");

}  // namespace

// Keeps an unset variable apart from an empty one: the empty one is a value and reaches its
// parser, which may accept it, as InputScript does, or refuse it, as the numbers do.
std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The span views the static table, so it stays valid for the whole run.
std::span<const SettingRow> SettingRows() { return kRows; }

SettingsResult SettingsFromEnvironment() { return SettingsFromLookup(ProcessEnvironment); }

SettingsResult SettingsFromLookup(const EnvironmentLookup& lookup) {
  SettingsResult result;
  for (const SettingRow& row : kRows) {
    const std::optional<std::string> value = lookup(row.name);
    // The first value that cannot be used is the one reported.
    if (value && !row.parse(*value, result.settings) && result.error.empty()) {
      // The walk goes on after a failure, so the later rows are still applied; the caller has to
      // look at error to learn that a value was refused.
      result.error = std::string(row.name) + ": cannot use the value '" + *value + "'";
    }
  }
  return result;
}

}  // namespace vmx::platform
