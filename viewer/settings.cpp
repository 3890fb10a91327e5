/*
 * Converts bookmarks to and from fixed places in the settings record, and loads and saves that
 * record as a file. The byte array is the only copy of the settings, so a changed bookmark reaches
 * the disk only through SaveSettings. Slots run from 0 to 9 and are not checked here.
 */
#include "viewer/settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/program_exit.h"
#include "platform/dos_file.h"

namespace vmx::viewer {
namespace {

// Slot n starts at 2 + 77 * n, so slot 9 ends at byte 772, the end of the record.
constexpr std::size_t kSlotsStart = 2;
constexpr std::size_t kNameField = 0;
// A text field is a length byte and its characters: the name takes 1 + 12 bytes, the title 1 + 60,
// which puts the page at 74.
constexpr std::size_t kTitleField = 13;
constexpr std::size_t kPageField = 74;
constexpr std::size_t kLinkField = 76;

template <std::size_t Max>
ShortString<Max> ReadField(const std::uint8_t* field) {
  ShortString<Max> s;
  // The whole field is copied, not just the string's length, so the bytes behind a shorter string
  // come along.
  std::copy_n(field + 1, Max, s.Storage().begin());
  s.SetLength(field[0]);
  return s;
}

template <std::size_t Max>
void WriteField(std::uint8_t* field, const ShortString<Max>& s) {
  field[0] = static_cast<std::uint8_t>(s.Length());
  // Bytes behind the new string keep their old values.
  std::copy(s.Bytes().begin(), s.Bytes().end(), field + 1);
}

}  // namespace

BookmarkRecord SettingsRecord::Bookmark(std::size_t slot) const {
  const std::uint8_t* r = &bytes[kSlotsStart + slot * kBookmarkBytes];
  BookmarkRecord b;
  b.name = ReadField<12>(r + kNameField);
  b.title = ReadField<60>(r + kTitleField);
  // Low byte first: 0x2C and 0x01 give 300.
  b.page = static_cast<std::uint16_t>(r[kPageField] | (r[kPageField + 1] << 8));
  b.link = r[kLinkField];
  return b;
}

void SettingsRecord::SetBookmark(std::size_t slot, const BookmarkRecord& b) {
  std::uint8_t* r = &bytes[kSlotsStart + slot * kBookmarkBytes];
  WriteField(r + kNameField, b.name);
  WriteField(r + kTitleField, b.title);
  r[kPageField] = static_cast<std::uint8_t>(b.page & 0xFF);
  r[kPageField + 1] = static_cast<std::uint8_t>(b.page >> 8);
  r[kLinkField] = b.link;
}

SettingsRecord DefaultSettings() {
  SettingsRecord s;
  // All other bytes are zero, so every slot has an empty name and is free.
  s.SetTextGrey(kDefaultTextGrey);
  return s;
}

SettingsRecord LoadSettings(const std::string& path) {
  auto file = platform::DosFile::Open(path, platform::DosFile::Access::kRead);
  if (!file) return DefaultSettings();
  SettingsRecord s;
  file->Read(s.bytes);
  file->Close();
  return s;
}

void SaveSettings(const SettingsRecord& settings, const std::string& path) {
  const std::string scratch = path + ".$$$";
  try {
    platform::DosFile out = platform::DosFile::Create(scratch);
    out.Write(settings.bytes);
    // Closed inside the try, so a failure here removes the scratch file too, and before the
    // rename, which Windows may refuse for an open file.
    out.Close();
  } catch (const ProgramExit&) {
    std::remove(scratch.c_str());
    throw;
  }
  // The filesystem library's rename replaces an existing file on every
  // system; the C library's does not on Windows.
  std::error_code renamed;
  std::filesystem::rename(scratch, path, renamed);
  if (renamed) {
    // The generic condition gives an errno value, which strerror understands; the system's own
    // code may be numbered differently.
    const int error = renamed.default_error_condition().value();
    std::remove(scratch.c_str());
    throw ProgramExit{error, path + ": rename: " + std::strerror(error)};
  }
}

}  // namespace vmx::viewer
