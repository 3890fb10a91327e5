#pragma once
// `build`: manifest in, the issue checked, archive file and directory source
// out. `check`: the same check alone.

#include <string>
#include <vector>

namespace vmx::tools {

// Arguments after the word `build`: --manifest M --archive OUT.DAT
// --directory-source OUT.cpp --key K --base-offset B [--rules issue|general|archive]
// [--depfile OUT.d], the last naming every file the issue was made from.
// Returns the exit code; messages go to standard error.
int RunBuildCommand(const std::vector<std::string>& args);
// Arguments after the word `check`: MANIFEST [--rules issue|general].
int RunCheckCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
