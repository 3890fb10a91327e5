#pragma once
// An issue built from its manifest into a scratch folder, and the reader's
// own code over it on a headless PC: what previews draw with and what the
// check walks the pages with.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/magazine.h"
#include "tools/builder/issue_builder.h"

namespace vmx::tools {

// A headless PC without a mouse (no pointer covers a page), whose store
// reads the archive file directly, as in small-memory mode.
struct HeadlessReader {
  std::unique_ptr<platform::Platform> pc;
  std::unique_ptr<driver::Magazine> magazine;
  archive::Store& Store() const { return magazine->store; }
};

class ScratchIssue {
 public:
  // Builds every stored file of the manifest; throws BuildError as the build would.
  explicit ScratchIssue(const std::filesystem::path& manifest);
  ~ScratchIssue();
  ScratchIssue(const ScratchIssue&) = delete;
  ScratchIssue& operator=(const ScratchIssue&) = delete;

  const std::filesystem::path& Manifest() const { return manifest_; }
  const std::vector<ManifestEntry>& Entries() const { return entries_; }
  const std::vector<ManifestSetting>& Settings() const { return settings_; }
  const BuiltIssue& Built() const { return issue_; }
  const archive::ArchiveDirectory& Directory() const { return issue_.directory; }
  // The plain bytes of entry `index` (from 1).
  std::span<const std::uint8_t> Stored(std::size_t index) const;
  HeadlessReader OpenReader() const;

 private:
  std::filesystem::path manifest_;
  std::vector<ManifestEntry> entries_;
  std::vector<ManifestSetting> settings_;
  BuiltIssue issue_;
  std::filesystem::path folder_;  // holds the archive file while the object lives
  std::filesystem::path archive_;
};

}  // namespace vmx::tools
