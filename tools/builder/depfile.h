#pragma once
// What a step of the build read, written for its rule's DEPFILE, so that the
// step runs again when any of it changes, though the build's configuration
// never knew the files.

#include <filesystem>
#include <vector>

namespace vmx::tools {

// One make rule: `output` depends on each of `inputs`, both made absolute.
// Throws BuildError when the file cannot be written.
void WriteDepfile(const std::filesystem::path& depfile, const std::filesystem::path& output,
                  const std::vector<std::filesystem::path>& inputs);

}  // namespace vmx::tools
