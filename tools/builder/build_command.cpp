/*
 * Turns a manifest into an archive file and a directory source, or only checks it. Both commands
 * load the manifest into a scratch issue and pass it through the same check, which prints its
 * findings. A build then writes the archive, the directory source and, if asked, the depfile, in
 * that order, so an issue with errors leaves earlier outputs untouched. Exit codes are 0 for
 * success, 1 for a refused or failed issue and 2 for wrong arguments; exceptions from the steps
 * end in one handler that prints them.
 */
#include "tools/builder/build_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tools/builder/build_error.h"
#include "tools/builder/depfile.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/issue_check.h"
#include "tools/builder/scratch_issue.h"

namespace vmx::tools {
namespace fs = std::filesystem;
namespace {

void WriteIfChanged(const std::string& path, const std::string& bytes) {
  // An unchanged directory source must not make the reader rebuild.
  std::ifstream old(path, std::ios::binary);
  // A file that can't be opened, as on a first build, counts as changed and is written below.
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

// The directory's rules, then every page walked; what is found goes to
// standard error. True when nothing stops the build.
bool Checked(const ScratchIssue& issue, Rules rules) {
  CheckDirectory(issue.Directory(), rules);
  const std::vector<Finding> findings = CheckIssue(issue);
  for (const Finding& f : findings) std::cerr << Describe(f) << "\n";
  // Findings that are not errors are printed too, but let the build go on.
  return !HasErrors(findings);
}

// What the issue is made of, for the build's DEPFILE: the manifest and each
// entry's source, a folder and everything in it, so that a file added to it
// counts. The settings' files are their own steps' (the tunes, the icon).
std::vector<fs::path> IssueSources(const ScratchIssue& issue) {
  const fs::path folder = issue.Manifest().parent_path();
  std::vector<fs::path> sources{issue.Manifest()};
  const auto add = [&](const fs::path& source) {
    std::error_code error;
    // With an error code a missing path gives false instead of throwing, so a source that is
    // neither folder nor file is left out.
    if (fs::is_directory(source, error)) {
      sources.push_back(source);
      for (const auto& item : fs::recursive_directory_iterator(source, error)) sources.push_back(item.path());
    } else if (fs::exists(source, error)) {
      sources.push_back(source);
    }
  };
  // Sources are taken relative to the manifest's folder, not the working directory.
  for (const ManifestEntry& entry : issue.Entries()) add(folder / entry.source);
  return sources;
}

// A refusal may name several mistakes, a line each.
int Failed(const std::exception& e) {
  // "a\nb" comes out as two lines, each with the program's prefix.
  std::istringstream lines(e.what());
  for (std::string line; std::getline(lines, line);) std::cerr << "velmorax-issue: " << line << "\n";
  return 1;
}

}  // namespace

int RunBuildCommand(const std::vector<std::string>& args) {
  std::map<std::string, std::string> options{{"--rules", "issue"}, {"--key", "0"}, {"--base-offset", "0"}};
  // Words are taken in pairs over the defaults, and a repeated option keeps its last value. The
  // bound leaves an odd last word unread, and the size test below refuses it.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) options[args[i]] = args[i + 1];
  if (args.size() % 2 != 0 || !options.contains("--manifest") || !options.contains("--archive") ||
      !options.contains("--directory-source")) {
    std::cerr << "usage: build --manifest FILE --archive FILE --directory-source FILE [--key N] [--base-offset N]"
                 " [--rules issue|general|archive] [--depfile FILE]\n";
    return 2;
  }
  try {
    const ScratchIssue issue(options["--manifest"]);
    if (!Checked(issue, RulesNamed(options["--rules"]))) {
      std::cerr << "velmorax-issue: " << options["--manifest"] << ": the issue has errors; nothing was built\n";
      return 1;
    }
    // Base 0 reads the prefix, so 0x10 is 16 and 010 is 8. A word that is no number throws here,
    // before anything is written.
    const auto key = static_cast<std::uint8_t>(std::stoul(options["--key"], nullptr, 0));
    const auto baseOffset = static_cast<std::uint16_t>(std::stoul(options["--base-offset"], nullptr, 0));
    const std::vector<std::uint8_t> archive = ScrambledArchive(issue.Built(), baseOffset, key);
    WriteIfChanged(options["--archive"], std::string(archive.begin(), archive.end()));
    WriteIfChanged(options["--directory-source"], DirectorySource(issue.Built(), options["--manifest"]));
    if (options.contains("--depfile")) WriteDepfile(options["--depfile"], options["--archive"], IssueSources(issue));
  } catch (const std::exception& e) {
    return Failed(e);
  }
  return 0;
}

int RunCheckCommand(const std::vector<std::string>& args) {
  if ((args.size() != 1 && args.size() != 3) || (args.size() == 3 && args[1] != "--rules")) {
    std::cerr << "usage: check MANIFEST [--rules issue|general]\n";
    return 2;
  }
  try {
    const ScratchIssue issue(args[0]);
    // Without --rules a check uses the general rules, while a build defaults to the issue rules.
    const bool ok = Checked(issue, RulesNamed(args.size() == 3 ? args[2] : "general"));
    if (ok) std::cout << args[0] << ": " << issue.Directory().Count() << " entries, no errors\n";
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    return Failed(e);
  }
}

}  // namespace vmx::tools
