/*
 * Saves the current screen as a picture and, in text mode, as a matching text dump. TakeScreenshot
 * gets a folder from PicturesFolder, falls back to the current directory, and passes it with the
 * present time to WriteScreenshot. That builds a stem from the time, probes for an unused name,
 * then writes the picture before the text. Failures go through Report, and nothing is remembered
 * between calls.
 */
#include "platform/screenshot.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <shlobj.h>
#endif

#include "platform/diagnostic.h"

namespace vmx::platform {
namespace fs = std::filesystem;

namespace {

// More shots than anyone takes in one second.
constexpr int kMostNamesPerSecond = 1000;

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// folder.
bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::string Stamp(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes the result first and the time second, the reverse of localtime_r.
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
  return std::string(text, n);
}

// symlink_status does not follow links, so a dangling link still occupies its name and is not
// written through.
bool Taken(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void Report(const fs::path& path, int error) {
  Diagnose("the screen cannot be saved to " + path.string() + ": " + std::strerror(error == 0 ? EIO : error));
}

}  // namespace

#ifdef _WIN32
// Windows names the folder itself (the Pictures known folder, wherever the
// user has moved it); the environment has no say there.
std::optional<fs::path> PicturesFolder(const EnvironmentLookup&) {
  PWSTR known = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known)) && IsFolder(known)) {
    folder = fs::path(known);
  }
  // The buffer is the caller's to free whether or not the lookup succeeded, and freeing null does
  // nothing; folder holds its own copy by now.
  CoTaskMemFree(known);
  return folder;
}
#else
namespace {

std::optional<std::string> NonEmpty(const EnvironmentLookup& lookup, const char* name) {
  std::optional<std::string> value = lookup(name);
  if (value && value->empty()) value.reset();
  return value;
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a quoted path that
// is absolute or starts with $HOME, written with shell escapes.
std::optional<fs::path> UserDirsEntry(const fs::path& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::optional<fs::path> found;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with(kKey)) continue;
    rest.remove_prefix(kKey.size());
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
    // The length test rejects a lone quote, which would otherwise pass as both the opening and the
    // closing one.
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') continue;
    rest = rest.substr(1, rest.size() - 2);
    std::string path;
    if (rest.starts_with("$HOME")) {
      if (home.empty()) continue;
      path = home;
      // With home "/home/u", "$HOME/Pics" leaves "/Pics" here, and the loop below appends it to
      // give "/home/u/Pics". Home itself is never unescaped.
      rest.remove_prefix(5);
    } else if (!rest.starts_with("/")) {
      continue;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      path.push_back(rest[i]);
    }
    found = fs::path(path);  // the last assignment counts, as in the shell
  }
  return found;
}

}  // namespace

std::optional<fs::path> PicturesFolder(const EnvironmentLookup& lookup) {
  // A named folder that does not exist is passed over, and the search goes on below.
  if (const auto named = NonEmpty(lookup, "XDG_PICTURES_DIR"); named && IsFolder(*named)) return fs::path(*named);
  const std::string home = NonEmpty(lookup, "HOME").value_or("");
  const auto configHome = NonEmpty(lookup, "XDG_CONFIG_HOME");
  fs::path config;
  // A relative value is ignored in favour of .config under home.
  if (configHome && fs::path(*configHome).is_absolute()) {
    config = *configHome;
  } else if (!home.empty()) {
    config = fs::path(home) / ".config";
  }
  if (!config.empty()) {
    if (const auto entry = UserDirsEntry(config / "user-dirs.dirs", home); entry && IsFolder(*entry)) return entry;
  }
  if (!home.empty() && IsFolder(fs::path(home) / "Pictures")) return fs::path(home) / "Pictures";
  return std::nullopt;
}
#endif

std::optional<fs::path> WriteScreenshot(const Platform& pc, const fs::path& folder, std::time_t when, TextPhase phase) {
  const bool text = pc.Mode() == VideoMode::kText;
  const std::string stem = "velmorax-" + Stamp(when);
  fs::path base;
  // The first try is the bare stem, the next ends in -2, the last in -1000; setting base ends the
  // loop.
  for (int n = 1; n <= kMostNamesPerSecond && base.empty(); ++n) {
    const fs::path candidate = folder / (n == 1 ? stem : stem + "-" + std::to_string(n));
    // A picture and its text stay a pair: neither name may be taken.
    if (!Taken(fs::path(candidate).concat(".png")) && !(text && Taken(fs::path(candidate).concat(".txt")))) {
      base = candidate;
    }
  }
  if (base.empty()) {
    Report(folder / (stem + ".png"), EEXIST);
    return std::nullopt;
  }

  const fs::path picture = fs::path(base).concat(".png");
  // Cleared so that an older failure is not reported as this one's.
  errno = 0;
  if (!WriteIndexedPng(picture.string(), CaptureFrame(pc, phase))) {
    // Saved before the removal below, which may change errno.
    const int error = errno;
    std::error_code ignored;
    fs::remove(picture, ignored);
    Report(picture, error);
    return std::nullopt;
  }
  if (text) {
    const fs::path dump = fs::path(base).concat(".txt");
    std::ofstream out(dump, std::ios::binary | std::ios::trunc);
    out << TextScreenDump(pc);
    // Closing flushes the buffer, so a late write error shows in the test that follows.
    out.close();
    if (!out) {
      Report(dump, errno);
      std::error_code ignored;
      fs::remove(dump, ignored);
    }
  }
  // Also reached when the text dump failed: the picture alone counts as success.
  return picture;
}

void TakeScreenshot(const Platform& pc, TextPhase phase) {
  const fs::path folder = PicturesFolder(ProcessEnvironment).value_or(fs::path("."));
  WriteScreenshot(pc, folder, std::time(nullptr), phase);
}

}  // namespace vmx::platform
