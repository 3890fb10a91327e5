/*
 * Compares the open archive with a given identity, the cheap length test first, then the CRC-32s
 * of stored files from the front on, and words the first difference as the message. The reads move
 * the file position, so the outer function saves it before and restores it after. Files beyond the
 * byte limit are covered by the length alone.
 */
#include "archive/archive_check.h"

#include <zlib.h>

#include <vector>

#include "archive/store.h"

namespace vmx::archive {
namespace {

std::uint32_t StoredCrc(platform::DosFile& file, const ArchiveIdentity& built, const DirectoryEntry& e) {
  std::vector<std::uint8_t> bytes(e.size);
  file.Seek(std::uint32_t{built.baseOffset} + e.offset);
  // After a short read only the bytes that arrived are summed.
  bytes.resize(file.Read(bytes));
  Scramble(bytes, built.key);
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::optional<std::string> FirstMismatch(platform::DosFile& file, const ArchiveIdentity& built) {
  const ArchiveDirectory& d = built.directory;
  if (d.Count() == 0) return std::nullopt;
  const DirectoryEntry& last = d[d.Count()];
  const std::uint64_t end = std::uint64_t{built.baseOffset} + last.offset + last.size;
  // With base 100 and a last entry at 5000 of 4000 bytes, length 9100 passes, and 5102 too if that
  // entry is the search page.
  const std::uint64_t cut = std::uint64_t{built.baseOffset} + last.offset + kSearchSlotKept;
  const std::uint64_t size = file.Size();
  if (size != end && !(last.name == "SEARCH.TXT" && size == cut)) {
    return std::string(file.Path()) + " has " + std::to_string(size) +
           " bytes, the archive this program was built for " + std::to_string(end) + ": it is not that archive";
  }
  std::uint64_t read = 0;
  for (std::size_t i = 1; i <= d.Count() && i <= built.checksums.size(); ++i) {
    const DirectoryEntry& e = d[i];
    if (WrittenAtRunTime(e.name)) continue;
    // The first file to exceed the limit ends the check, even if smaller ones follow: after 60000
    // bytes, one of 6000 stops it.
    if (read + e.size > kCheckedFrontBytes) break;
    read += e.size;
    if (StoredCrc(file, built, e) != built.checksums[i - 1]) {
      return std::string(file.Path()) + ": the stored file " + std::string(e.name.View()) +
             " is not the one this program was built with";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ArchiveMismatch(platform::DosFile& file, const ArchiveIdentity& built) {
  const std::uint32_t position = file.Position();
  std::optional<std::string> mismatch = FirstMismatch(file, built);
  file.Seek(position);
  return mismatch;
}

}  // namespace vmx::archive
