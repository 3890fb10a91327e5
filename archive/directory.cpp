/*
 * Answers questions about a whole directory by one pass over its entries in order.
 */
#include "archive/directory.h"

namespace vmx::archive {

std::size_t FindEntry(const ArchiveDirectory& directory, const Name12& name) {
  for (std::size_t i = 1; i <= directory.Count(); ++i) {
    if (directory[i].name == name) return i;
  }
  return 0;
}

std::uint32_t TotalArchiveKb(const ArchiveDirectory& directory) {
  std::uint32_t kb = 0;
  // Sizes 1500 and 600 add 1 and 0, not 2.
  for (const DirectoryEntry& e : directory.entries) kb += e.size / 1024;
  return kb;
}

}  // namespace vmx::archive
