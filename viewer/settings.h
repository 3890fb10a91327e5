#pragma once
// The settings file VELMORAX.CFG: the text brightness and ten bookmarks, one
// 772-byte record, little-endian. The record is kept as the bytes it is, so
// that whatever lies behind a shorter string goes back to the file unchanged.

#include <array>
#include <cstdint>
#include <string>

#include "common/short_string.h"

namespace vmx::viewer {

inline constexpr std::size_t kSettingsBytes = 772;
inline constexpr std::size_t kBookmarkBytes = 77;
inline constexpr std::size_t kBookmarkSlots = 10;
inline constexpr std::uint8_t kDefaultTextGrey = 180;
inline constexpr const char* kSettingsFile = "VELMORAX.CFG";

struct BookmarkRecord {
  Name12 name;  // empty: the slot is free
  Title60 title;
  std::uint16_t page = 0;
  std::uint8_t link = 0;
};

struct SettingsRecord {
  std::array<std::uint8_t, kSettingsBytes> bytes{};

  std::uint8_t TextGrey() const { return bytes[1]; }
  void SetTextGrey(std::uint8_t grey) { bytes[1] = grey; }
  // A length byte beyond its field is read as the field's maximum.
  BookmarkRecord Bookmark(std::size_t slot) const;
  void SetBookmark(std::size_t slot, const BookmarkRecord& bookmark);
};

SettingsRecord DefaultSettings();
// Missing file: the defaults. Short file: its bytes, zeros behind them. A
// folder, a pipe or a device under the name: the defaults, after a line on
// standard error.
SettingsRecord LoadSettings(const std::string& path = kSettingsFile);
// The whole record goes to a file beside the old one, which it replaces only
// once complete, so a full disk never costs the reader the bookmarks, and
// two readers leaving the same folder at once never cost each other theirs:
// the last one's record is the file.
void SaveSettings(const SettingsRecord& settings, const std::string& path = kSettingsFile);

}  // namespace vmx::viewer
