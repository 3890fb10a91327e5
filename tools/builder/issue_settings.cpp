#include "tools/builder/issue_settings.h"

#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "tools/builder/build_error.h"
#include "tools/builder/depfile.h"
#include "tools/modmaker/tune_file.h"

namespace vmx::tools {
namespace fs = std::filesystem;
namespace {

// The banner as a C++ string literal: its UTF-8 bytes outside printable
// ASCII as octal escapes, which end after three digits whatever follows.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += '\\';
      for (const int shift : {6, 3, 0}) out += static_cast<char>('0' + ((byte >> shift) & 7));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw BuildError(path.string() + ": cannot write");
}

// --name value pairs, every one of `names` given.
std::map<std::string, std::string> Options(const std::vector<std::string>& args,
                                           std::initializer_list<const char*> names) {
  std::map<std::string, std::string> options;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) options[args[i]] = args[i + 1];
  if (args.size() % 2 == 0 || options.size() != names.size()) return {};
  for (const char* name : names) {
    if (!options.contains(name)) return {};
  }
  return options;
}

}  // namespace

std::string BannerHeader(const std::vector<ManifestSetting>& settings, const std::string& origin) {
  std::string banner;
  for (const ManifestSetting& s : settings) {
    if (s.key == "banner") banner = s.value;
  }
  return "// Made by velmorax-issue-settings from " + origin +
         ". Do not edit: edit the manifest.\n"
         "#pragma once\n\n"
         "#include <string_view>\n\n"
         "namespace vmx {\n\n"
         "inline constexpr std::string_view kIssueBanner = " +
         Literal(banner) + ";\n\n}  // namespace vmx\n";
}

std::vector<fs::path> MakeTunes(const std::vector<ManifestSetting>& settings, const fs::path& manifest,
                                const fs::path& folder) {
  std::vector<fs::path> scores;
  for (const ManifestSetting& s : settings) {
    if (s.key != "tune") continue;
    // The reader opens a tune in its own folder, by a plain file name.
    if (s.value == "." || s.value == ".." || s.value.find_first_of("/\\") != std::string::npos) {
      throw BuildError(manifest.string() + ":" + std::to_string(s.line) + ": '" + s.value +
                       "' is not a file name; a tune lies beside the archive");
    }
    scores.push_back(SettingFile(s, manifest));
    if (!fs::is_regular_file(scores.back()))
      throw BuildError(manifest.string() + ":" + std::to_string(s.line) + ": " + MissingScore(s, manifest));
    modmaker::MakeTuneFile(scores.back(), folder / s.value);
  }
  return scores;
}

int RunSettingsCommand(const std::vector<std::string>& args) {
  const std::string what = args.empty() ? "" : args[0];
  auto options = what == "banner"  ? Options(args, {"--manifest", "--header", "--depfile"})
                 : what == "tunes" ? Options(args, {"--manifest", "--folder", "--list", "--depfile"})
                                   : std::map<std::string, std::string>{};
  if (options.empty()) {
    std::cerr << "usage: velmorax-issue-settings banner --manifest M --header OUT.h --depfile OUT.d\n"
                 "       velmorax-issue-settings tunes --manifest M --folder DIR --list OUT.txt --depfile OUT.d\n";
    return 2;
  }
  try {
    const fs::path manifest = options["--manifest"];
    const std::vector<ManifestSetting> settings = ReadManifestSettings(manifest);
    if (what == "banner") {
      WriteText(options["--header"], BannerHeader(settings, manifest.string()));
      WriteDepfile(options["--depfile"], options["--header"], {manifest});
      return 0;
    }
    fs::create_directories(options["--folder"]);
    std::vector<fs::path> read = MakeTunes(settings, manifest, options["--folder"]);
    std::string list;
    std::set<std::string> listed;
    for (const ManifestSetting& s : settings) {
      if (s.key == "tune" && listed.insert(s.value).second) list += s.value + "\n";
    }
    WriteText(options["--list"], list);
    read.insert(read.begin(), manifest);
    WriteDepfile(options["--depfile"], options["--list"], read);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmorax-issue-settings: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vmx::tools
