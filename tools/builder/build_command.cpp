#include "tools/builder/build_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tools/builder/build_error.h"
#include "tools/builder/issue_builder.h"

namespace vmx::tools {
namespace {

void WriteIfChanged(const std::string& path, const std::string& bytes) {
  // An unchanged directory source must not make the reader rebuild.
  std::ifstream old(path, std::ios::binary);
  if (old) {
    std::stringstream s;
    s << old.rdbuf();
    if (s.str() == bytes) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw BuildError(path + ": cannot write");
}

Rules RulesNamed(const std::string& name) {
  if (name == "issue") return Rules::kIssue;
  if (name == "general") return Rules::kGeneral;
  if (name == "archive") return Rules::kArchive;
  throw BuildError("--rules is issue, general or archive, not '" + name + "'");
}

}  // namespace

int RunBuildCommand(const std::vector<std::string>& args) {
  std::map<std::string, std::string> options{{"--rules", "issue"}, {"--key", "0"}, {"--base-offset", "0"}};
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) options[args[i]] = args[i + 1];
  if (args.size() % 2 != 0 || !options.contains("--manifest") || !options.contains("--archive") ||
      !options.contains("--directory-source")) {
    std::cerr << "usage: build --manifest FILE --archive FILE --directory-source FILE [--key N] [--base-offset N]"
                 " [--rules issue|general|archive]\n";
    return 2;
  }
  try {
    const std::string manifestPath = options["--manifest"];
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) throw BuildError(manifestPath + ": cannot read the manifest");
    std::stringstream text;
    text << in.rdbuf();
    const std::string base = std::filesystem::path(manifestPath).parent_path().string();
    const std::vector<StoredFile> files = MakeStoredFiles(ParseManifest(text.str(), manifestPath), base);
    const Rules rules = RulesNamed(options["--rules"]);
    const BuiltIssue issue = Assemble(files, rules);
    const auto key = static_cast<std::uint8_t>(std::stoul(options["--key"], nullptr, 0));
    const auto baseOffset = static_cast<std::uint16_t>(std::stoul(options["--base-offset"], nullptr, 0));
    const std::vector<std::uint8_t> archive = ScrambledArchive(issue, baseOffset, key);
    WriteIfChanged(options["--archive"], std::string(archive.begin(), archive.end()));
    WriteIfChanged(options["--directory-source"], DirectorySource(issue, manifestPath));
  } catch (const BuildError& e) {
    std::cerr << "velmorax-issue: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "velmorax-issue: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vmx::tools
