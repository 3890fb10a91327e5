/*
 * Packs the viewer's settings into one block of bytes and moves that block to and from its file.
 * Bookmarks are read and written field by field at fixed offsets, so the layout does not depend on
 * how the compiler arranges a struct. Loading falls back to the defaults when the file cannot be
 * opened.
 */
#include "viewer/settings.h"

#include <cerrno>

#include "platform/diagnostic.h"
#include "platform/dos_file.h"
#include "platform/whole_file.h"

namespace vmx::viewer {
namespace {

// Slot 0 starts at byte 2. Within a slot, the name's length byte and 12 characters fill 0 to 12,
// the title's length byte and 60 characters 13 to 73, the page 74 and 75, and the link 76.
constexpr std::size_t kSlotsStart = 2;
constexpr std::size_t kNameField = 0;
constexpr std::size_t kTitleField = 13;
constexpr std::size_t kPageField = 74;
constexpr std::size_t kLinkField = 76;

template <std::size_t Max>
ShortString<Max> ReadField(const std::uint8_t* field) {
  ShortString<Max> s;
  std::copy_n(field + 1, Max, s.Storage().begin());
  s.SetLength(field[0]);
  return s;
}

template <std::size_t Max>
void WriteField(std::uint8_t* field, const ShortString<Max>& s) {
  // Bytes past the new length keep their old contents; the length byte alone marks where the text
  // ends.
  field[0] = static_cast<std::uint8_t>(s.Length());
  std::copy(s.Bytes().begin(), s.Bytes().end(), field + 1);
}

}  // namespace

BookmarkRecord SettingsRecord::Bookmark(std::size_t slot) const {
  const std::uint8_t* r = &bytes[kSlotsStart + slot * kBookmarkBytes];
  BookmarkRecord b;
  b.name = ReadField<12>(r + kNameField);
  b.title = ReadField<60>(r + kTitleField);
  // The low byte comes first: page 300 is stored as 44, 1.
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
  s.SetTextGrey(kDefaultTextGrey);
  return s;
}

SettingsRecord LoadSettings(const std::string& path) {
  int error = 0;
  auto file = platform::DosFile::Open(path, platform::DosFile::Access::kRead, &error);
  // Other failures to open, such as a file that does not exist yet, give the defaults without a
  // message.
  if (!file) {
    // A folder, a pipe or a device under the name holds no settings, and is
    // said: the end of the run puts a file in its place (a folder's it cannot).
    if (error == EISDIR || error == platform::DosFile::kNotARegularFile) {
      platform::Diagnose(path + ": " + platform::FileErrorText(error) + "; starting from the default settings");
    }
    return DefaultSettings();
  }
  SettingsRecord s;
  file->Read(s.bytes);
  file->Close();
  return s;
}

void SaveSettings(const SettingsRecord& settings, const std::string& path) {
  platform::WholeFile out(path);
  out.Write(settings.bytes);
  out.Finish();
}

}  // namespace vmx::viewer
