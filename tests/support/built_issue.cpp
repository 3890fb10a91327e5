/*
 * Checks the stored files of an issue archive against the compiled-in directory and checksums. The
 * whole archive is unscrambled in memory first, then each entry is cut out by its offset and size.
 */
#include "tests/support/built_issue.h"

#include <zlib.h>

#include "archive/issue_directory.h"
#include "tests/support/test_support.h"

namespace vmx::testing {

std::vector<std::uint8_t> PlainArchive(const std::filesystem::path& archiveFile) {
  return Unscrambled(ReadFile(archiveFile));
}

std::vector<std::uint8_t> Unscrambled(std::vector<std::uint8_t> archive) {
  // XOR with the same key undoes itself, so this also scrambles plain bytes again.
  for (std::uint8_t& b : archive) b ^= archive::kArchiveKey;
  return archive;
}

std::optional<std::vector<std::uint8_t>> StoredBytes(const std::vector<std::uint8_t>& plainArchive, std::size_t entry) {
  const archive::DirectoryEntry& e = archive::IssueDirectory()[entry];
  const std::size_t start = archive::kBaseOffset + std::size_t{e.offset};
  // Entry offsets count from kBaseOffset. An entry that ends exactly at the archive's end still
  // passes.
  if (plainArchive.size() < start + e.size) return std::nullopt;
  const auto first = plainArchive.begin() + static_cast<std::ptrdiff_t>(start);
  return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(e.size));
}

bool StoredFilesIntact(const std::vector<std::uint8_t>& scrambledArchive) {
  const std::vector<std::uint8_t> plain = Unscrambled(scrambledArchive);
  const auto& d = archive::IssueDirectory();
  const auto sums = archive::IssueChecksums();
  // Directory entries count from 1 but checksums from 0, so entry 1 is compared with sums[0].
  for (std::size_t i = 1; i <= d.Count(); ++i) {
    if (d[i].name == archive::kBookmarkPage || d[i].name == archive::kSearchPage) continue;
    const std::optional<std::vector<std::uint8_t>> bytes = StoredBytes(plain, i);
    if (!bytes || crc32(0, bytes->data(), static_cast<uInt>(bytes->size())) != sums[i - 1]) return false;
  }
  return true;
}

}  // namespace vmx::testing
