#pragma once
// The sample issue as the build made it, read straight from its archive file
// with the compiled-in directory, without the magazine's own reader.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vmx::testing {

// The archive file's bytes with the scrambling undone.
std::vector<std::uint8_t> PlainArchive(const std::filesystem::path& archiveFile);
std::vector<std::uint8_t> Unscrambled(std::vector<std::uint8_t> archive);
// Directory entry `entry`'s bytes in a plain archive; nullopt when the archive ends before them.
std::optional<std::vector<std::uint8_t>> StoredBytes(const std::vector<std::uint8_t>& plainArchive, std::size_t entry);
// Every stored file the magazine never writes (all but the two generated
// pages) still has the checksum it was built with.
bool StoredFilesIntact(const std::vector<std::uint8_t>& scrambledArchive);

}  // namespace vmx::testing
