#pragma once
// The manifest's "@" lines, beside its stored files: what makes the issue
// but is not stored in the archive. Every path is relative to the manifest's
// folder.
//   @banner TEXT          the line printed at start-up and at the end
//   @icon PICTURE.png     the picture the desktop icon is cut from
//   @tune NAME.mod SCORE  a tune made from its score, under the name the reader plays
// Every step of the build that needs one of them reads them here, when the
// step runs; the build's configuration never does.

#include <filesystem>
#include <string>
#include <vector>

namespace vmx::tools {

struct ManifestSetting {
  std::string key;     // banner, icon or tune
  std::string value;   // the banner's text, the icon's picture, the tune's name
  std::string source;  // the tune's score
  int line = 0;
};

std::vector<ManifestSetting> ParseManifestSettings(const std::string& text, const std::string& origin);
// The settings of the manifest file; throws BuildError when it cannot be read.
std::vector<ManifestSetting> ReadManifestSettings(const std::filesystem::path& manifest);
// The file a setting names (the icon's picture, a tune's score), from the manifest's folder.
std::filesystem::path SettingFile(const ManifestSetting& setting, const std::filesystem::path& manifest);
// What is said of a tune whose score is not there.
std::string MissingScore(const ManifestSetting& tune, const std::filesystem::path& manifest);

}  // namespace vmx::tools
