#pragma once
// Whether the archive file in the folder is the one the reader was built
// with: its length against the directory, and the checksums of the stored
// files at its front, which cost a few kilobytes of reading at start-up.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "archive/directory.h"
#include "platform/dos_file.h"

namespace vmx::archive {

// How much of the archive's front the check reads.
inline constexpr std::uint32_t kCheckedFrontBytes = 65536;

// An archive as a build made it: its directory, where the stored files
// start, its key, and the stored files' CRC-32s (none: only the length is
// compared).
struct ArchiveIdentity {
  ArchiveDirectory directory;
  std::uint16_t baseOffset = 0;
  std::uint8_t key = 0;
  std::span<const std::uint32_t> checksums = {};
};

// What is wrong, in one line, or nullopt for the archive it was built with.
// The file's position is left where it was: loading the archive into
// extended memory reads on from there.
std::optional<std::string> ArchiveMismatch(platform::DosFile& file, const ArchiveIdentity& built);

}  // namespace vmx::archive
