#include "archive/archive_check.h"

#include <zlib.h>

#include <algorithm>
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

std::uint64_t BuiltLength(const ArchiveIdentity& built) {
  const DirectoryEntry& last = built.directory[built.directory.Count()];
  return std::uint64_t{built.baseOffset} + last.offset + last.size;
}

// Whether the reader's own runs leave the file this long. A page written at
// run time that ends the archive grows past the end as it likes, and a run
// killed before its exit leaves that there; the small-memory exit cuts the
// search page's slot down to its kept bytes. Only an archive that ends with
// a stored file has one length.
bool LengthARunLeaves(std::uint64_t size, const ArchiveIdentity& built) {
  const DirectoryEntry& last = built.directory[built.directory.Count()];
  const std::uint64_t end = BuiltLength(built);
  if (!WrittenAtRunTime(last.name)) return size == end;
  const std::uint64_t cut = std::uint64_t{built.baseOffset} + last.offset + kSearchSlotKept;
  return size >= (last.name == kSearchPage ? std::min(cut, end) : end);
}

std::optional<std::string> FirstMismatch(platform::DosFile& file, const ArchiveIdentity& built) {
  const ArchiveDirectory& d = built.directory;
  if (d.Count() == 0) return std::nullopt;
  const std::uint64_t size = file.Size();
  if (!LengthARunLeaves(size, built)) {
    return std::string(file.Path()) + " has " + std::to_string(size) +
           " bytes, the archive this program was built for " + std::to_string(BuiltLength(built)) +
           ": it is not that archive";
  }
  std::uint64_t read = 0;
  for (std::size_t i = 1; i <= d.Count() && i <= built.checksums.size(); ++i) {
    const DirectoryEntry& e = d[i];
    if (WrittenAtRunTime(e.name)) continue;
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
