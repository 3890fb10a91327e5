#pragma once
// The issue builder: from a manifest of stored files to the scrambled
// archive file and the directory that the reader is compiled with.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "tools/builder/manifest_settings.h"

namespace vmx::tools {

enum class SourceKind { kPage, kPicture, kZip, kRaw };

struct ManifestEntry {
  std::string name;
  SourceKind kind = SourceKind::kRaw;
  std::string source;  // relative to the manifest's folder
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> end;  // the entry ends at this archive offset: its size follows
  std::optional<std::uint16_t> pageCount;
  int line = 0;
};

// One stored file, ready to be placed.
struct StoredFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::uint16_t pageCount = 0;
};

struct BuiltIssue {
  archive::ArchiveDirectory directory;
  std::vector<std::uint8_t> archive;  // plain bytes, before scrambling
};

// How strictly the directory is checked: every archive keeps the
// directory's invariants; an issue also has every entry the reader opens by
// name; the magazine's own issue also has its fixed composition.
enum class Rules { kArchive, kGeneral, kIssue };

// The stored files' lines; the "@" lines are left to ParseManifestSettings.
std::vector<ManifestEntry> ParseManifest(const std::string& text, const std::string& origin);
StoredFile MakeStoredFile(const ManifestEntry& entry, const std::string& baseFolder);
// Every entry of the manifest, in order; an `end` becomes the size that ends the entry there.
std::vector<StoredFile> MakeStoredFiles(std::vector<ManifestEntry> entries, const std::string& baseFolder);
// Places the files one after another; throws BuildError naming the entry and the rule it breaks.
BuiltIssue Assemble(const std::vector<StoredFile>& files, Rules rules);
void CheckDirectory(const archive::ArchiveDirectory& directory, Rules rules);

std::vector<std::uint8_t> ScrambledArchive(const BuiltIssue& issue, std::uint16_t baseOffset, std::uint8_t key);
// C++ source of the directory (and a CRC-32 of every stored file, for `verify`).
std::string DirectorySource(const BuiltIssue& issue, const std::string& origin);

}  // namespace vmx::tools
