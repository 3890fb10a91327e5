#pragma once
// The directory of this issue, made by the issue builder with the archive.

#include <cstdint>
#include <span>

#include "archive/directory.h"

namespace vmx::archive {

const ArchiveDirectory& IssueDirectory();
// The CRC-32 of every stored file as built, in directory order.
std::span<const std::uint32_t> IssueChecksums();

// Build settings shared with the issue builder.
inline constexpr std::uint16_t kBaseOffset = VELMORAX_BASE_OFFSET;
inline constexpr std::uint8_t kArchiveKey = VELMORAX_ARCHIVE_KEY;

}  // namespace vmx::archive
