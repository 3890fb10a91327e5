/*
 * Picks the lines that begin with "@" out of a manifest and turns each into a key, a value and,
 * for a tune, the score it is made from. ParseManifestSettings goes line by line through
 * ParseSetting and gathers the refusals until the last line is read. Paths stay as written until
 * SettingFile joins them to the manifest's folder.
 */
#include "tools/builder/manifest_settings.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/builder/build_error.h"

namespace vmx::tools {

namespace {

ManifestSetting ParseSetting(const std::string& line, const std::string& where) {
  std::istringstream words(line.substr(1));
  ManifestSetting setting;
  words >> setting.key;
  if (setting.key == "banner") {
    // The banner is the rest of the line as it stands, a "#" included.
    std::getline(words >> std::ws, setting.value);
    while (!setting.value.empty() && setting.value.back() == ' ') setting.value.pop_back();
  } else if (setting.key == "icon") {
    words >> setting.value;
  } else if (setting.key == "tune") {
    words >> setting.value >> setting.source;
    // The two words are read in order, so an empty source also covers a missing name.
    if (setting.source.empty()) throw BuildError(where + ": a tune is @tune NAME.mod SCORE");
  } else {
    throw BuildError(where + ": unknown setting '@" + setting.key + "' (@banner, @icon or @tune)");
  }
  if (setting.value.empty()) throw BuildError(where + ": @" + setting.key + " needs its value");
  return setting;
}

}  // namespace

// Every wrong line is named, not only the first.
std::vector<ManifestSetting> ParseManifestSettings(const std::string& text, const std::string& origin) {
  std::vector<ManifestSetting> settings;
  std::vector<std::string> refusals;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.starts_with("@")) continue;
    // ParseSetting cuts only spaces from the end of a banner, so a carriage return left here would
    // stay in its text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      settings.push_back(ParseSetting(line, origin + ":" + std::to_string(number)));
      // Counted from 1 over all lines, the skipped ones included, so it is the line an editor
      // shows.
      settings.back().line = number;
    } catch (const BuildError& e) {
      refusals.emplace_back(e.what());
    }
  }
  ThrowAll(refusals);
  return settings;
}

std::vector<ManifestSetting> ReadManifestSettings(const std::filesystem::path& manifest) {
  std::ifstream in(manifest, std::ios::binary);
  if (!in) throw BuildError(manifest.string() + ": cannot read the manifest");
  return ParseManifestSettings({std::istreambuf_iterator<char>(in), {}}, manifest.string());
}

std::string MissingScore(const ManifestSetting& tune, const std::filesystem::path& manifest) {
  return "the score " + SettingFile(tune, manifest).generic_string() + " of " + tune.value +
         " does not exist: correct its path, which starts from the manifest's folder, or write the score";
}

// With the manifest issue/manifest.txt, the source songs/a.txt of a tune gives issue/songs/a.txt.
// A tune's value is the name of the module to be made, so its source is taken instead.
std::filesystem::path SettingFile(const ManifestSetting& setting, const std::filesystem::path& manifest) {
  return manifest.parent_path() / (setting.key == "tune" ? setting.source : setting.value);
}

}  // namespace vmx::tools
