#pragma once
// The manifest's settings made into what the build needs of them, when the
// build runs: the banner as a header the reader is compiled with, and the
// tunes as modules beside the archive.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/builder/manifest_settings.h"

namespace vmx::tools {

// C++ header defining vmx::kIssueBanner: the text of the manifest's last
// @banner line as UTF-8, or nothing without one.
std::string BannerHeader(const std::vector<ManifestSetting>& settings, const std::string& origin);

// Each @tune compiled from its score into `folder` under its name; returns
// the scores read. Throws BuildError, or the score's own error.
std::vector<std::filesystem::path> MakeTunes(const std::vector<ManifestSetting>& settings,
                                             const std::filesystem::path& manifest,
                                             const std::filesystem::path& folder);

// Arguments after the tool's name:
//   banner --manifest M --header OUT.h --depfile OUT.d
//   tunes --manifest M --folder DIR --list OUT.txt --depfile OUT.d
// The list names the tunes made, one a line. Returns the exit code;
// messages go to standard error.
int RunSettingsCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
