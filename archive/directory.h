#pragma once
// The directory of the archive: every stored file's name, position, size
// and page count. The archive file has no directory of its own; the issue's
// directory is compiled into the reader, and every function here works on
// any directory value so that tests can bring their own.

#include <cstdint>
#include <vector>

#include "common/short_string.h"

namespace vmx::archive {

struct DirectoryEntry {
  Name12 name;               // 8.3, upper case, compared exactly
  std::uint32_t offset = 0;  // from BaseOffset
  std::uint32_t size = 0;
  std::uint16_t pageCount = 0;  // 18-line pages of a text; 0 for everything else
};

// Entries count from 1; 0 means "no entry".
struct ArchiveDirectory {
  std::vector<DirectoryEntry> entries;

  std::size_t Count() const { return entries.size(); }
  DirectoryEntry& operator[](std::size_t index) { return entries[index - 1]; }
  const DirectoryEntry& operator[](std::size_t index) const { return entries[index - 1]; }
};

// The index of the first entry whose name equals `name` byte for byte, or 0.
std::size_t FindEntry(const ArchiveDirectory& directory, const Name12& name);
template <std::size_t N>
std::size_t FindEntry(const ArchiveDirectory& directory, const ShortString<N>& name) {
  // A longer name cannot equal any 12-character entry.
  if (name.Length() > Name12::kMax) return 0;
  return FindEntry(directory, Name12(name));
}

// The last three characters, whatever stands before them.
template <std::size_t N>
ShortString<3> NameType(const ShortString<N>& name) {
  ShortString<3> type;
  const std::size_t from = name.Length() > 3 ? name.Length() - 3 : 0;
  type.Append(name.Bytes().subspan(from));
  return type;
}

// The stored files the reader opens by their own names.
inline constexpr char kMenuPage[] = "FOMENU.TXT";  // the first page, and where F goes
inline constexpr char kHelpPage[] = "PROGRAM.TXT";
inline constexpr char kBookmarkPage[] = "BOOKMARK.TXT";
inline constexpr char kSearchPage[] = "SEARCH.TXT";  // the results, always the last entry
inline constexpr char kTitlePicture[] = "ORBFACE.PCX";
inline constexpr char kBackground[] = "MENUKEP.PCX";
inline constexpr char kExitBox[] = "KILEP.PCX";
// A text the search passes over by name, though no issue of ours stores it.
inline constexpr char kExitPage[] = "KILEP.TXT";
// No entries, but names the reader goes by beside them: the target that
// means the way out, and the two tunes, which lie beside the archive.
inline constexpr char kExitTarget[] = "_EXIT";
inline constexpr char kFirstTune[] = "vmx97_1.mod";
inline constexpr char kSecondTune[] = "vmx97_2.mod";

// The two pages the reader writes while it runs, the bookmarks and the
// search results: their stored bytes are only a slot.
inline bool WrittenAtRunTime(const Name12& name) { return name == kBookmarkPage || name == kSearchPage; }

// Letters a to z become capitals; every other byte stays.
template <std::size_t N>
void UpperCaseName(ShortString<N>& name) {
  for (std::size_t i = 1; i <= name.Length(); ++i) {
    if (name.At(i) >= 'a' && name.At(i) <= 'z') name.At(i) = static_cast<std::uint8_t>(name.At(i) - 'a' + 'A');
  }
}
constexpr std::uint8_t UpperCaseByte(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 'a' + 'A') : b;
}

// Each entry's size in whole KB, the remainders dropped before adding.
std::uint32_t TotalArchiveKb(const ArchiveDirectory& directory);

}  // namespace vmx::archive
