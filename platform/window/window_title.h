#pragma once
// The window's title, which says for a moment where a file the reader asked
// for went: a desktop shows no console, and an export or an attachment
// changes nothing on the screen.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vmx::platform {

inline constexpr const char* kWindowTitle = "Velmorax";
// Long enough to read a folder's name, short enough not to stay in the way.
inline constexpr unsigned kTitleMessageMs = 5000;

// A path as UTF-8, with the system's own separators.
inline std::string TitleText(std::filesystem::path path) {
  path.make_preferred();
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The folder in full, ending with its separator, as a file manager names it.
inline std::string FolderText(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(file, error);
  if (error) whole = file;
  return TitleText(whole.lexically_normal().parent_path() / "");
}

// "VEZER.TXT → /home/olvaso/magazin/"
inline std::string WrittenTitle(const std::filesystem::path& file) {
  return TitleText(file.filename()) + " \u2192 " + FolderText(file);
}

// "Screenshot → /home/olvaso/Képek/: cannot be written: Permission denied"
inline std::string NotWrittenTitle(std::string_view what, const std::filesystem::path& folder,
                                   std::string_view reason) {
  return std::string(what) + " \u2192 " + FolderText(folder / "") + ": cannot be written: " + std::string(reason);
}

}  // namespace vmx::platform
