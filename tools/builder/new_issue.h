#pragma once
// `new DIR`: a small issue of its own in a new folder, the place an editor
// starts from: a menu, three linked articles, the help and the generated
// pages, the background, the buttons, pictures, an attachment and two tunes'
// scores. It builds and reads as it is, wherever the folder is.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vmx::tools {

// One file of the starter issue, by its path inside the issue's folder.
struct StarterFile {
  std::string_view path;
  std::span<const std::uint8_t> bytes;
};

// The starter issue's files, carried in the tool: the build writes them in
// from the folder the tests build too, so a tool copied anywhere has them.
std::span<const StarterFile> StarterIssue();

// Writes the starter issue into `folder`, which must not exist yet: an
// editor's own issue is never written over. Throws BuildError.
void WriteNewIssue(const std::filesystem::path& folder);

// Arguments after the word `new`: DIR. Returns the exit code; messages go to
// standard error, and the next steps to standard output.
int RunNewCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
