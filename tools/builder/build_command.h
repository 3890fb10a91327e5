#pragma once
// `build`: manifest in, archive file and directory source out.

#include <string>
#include <vector>

namespace vmx::tools {

// Arguments after the word `build`: --manifest M --archive OUT.DAT
// --directory-source OUT.cpp --key K --base-offset B [--rules issue|general|archive].
// Returns the exit code; messages go to standard error.
int RunBuildCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
