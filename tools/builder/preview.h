#pragma once
// Previews: a page of an issue drawn straight from its sources, by the
// reader's own layout, font and picture code, as the reader shows it when
// it is reached from the main menu, written as an indexed PNG.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/builder/scratch_issue.h"

namespace vmx::tools {

// Page `page` (from 1) of a stored text file, or a picture full-screen.
// Throws BuildError for a name the issue does not store.
void DrawPreview(const ScratchIssue& issue, const std::string& name, std::uint16_t page,
                 const std::filesystem::path& png);
// Every page of every stored text file as NAME-P.png (vezer-1.png) and every
// picture of a screen's size as NAME.png in the folder; returns the files written.
std::vector<std::filesystem::path> DrawAllPreviews(const ScratchIssue& issue, const std::filesystem::path& folder);

}  // namespace vmx::tools
