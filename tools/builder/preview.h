#pragma once
// Previews: a page of an issue drawn straight from its sources, by the
// reader's own layout, font and picture code, as the reader shows it when
// it is reached from the main menu, written as an indexed PNG.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vmx::tools {

// The issue as it would be built, ready to be drawn page by page.
class IssuePreview {
 public:
  // Builds every stored file of the manifest; throws BuildError as the build would.
  explicit IssuePreview(const std::filesystem::path& manifest);
  ~IssuePreview();
  IssuePreview(const IssuePreview&) = delete;
  IssuePreview& operator=(const IssuePreview&) = delete;

  // Page `page` (from 1) of a stored text file, or a picture full-screen.
  // Throws BuildError for a name the issue does not store.
  void Draw(const std::string& name, std::uint16_t page, const std::filesystem::path& png) const;
  // Every page of every stored text file as NAME-P.png (vezer-1.png) and
  // every full-screen picture as NAME.png in the folder; returns the files written.
  std::vector<std::filesystem::path> DrawAll(const std::filesystem::path& folder) const;

 private:
  struct Built;
  Built* built_;
};

}  // namespace vmx::tools
