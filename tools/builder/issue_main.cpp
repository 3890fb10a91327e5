// velmorax-issue: make the issue, and look into the archive beside it.
//   new DIR         a small issue of its own to start from, in a new folder
//   build ...       the archive and the directory source from a manifest
//   list            index, name, offset, size, page count of every entry
//   extract NAME    the stored file, descrambled, to standard output
//   verify          the archive file in the current folder against the directory
//   check MANIFEST  every mistake of the issue that would show broken
//   html DIR        the issue as a static website in DIR
//   preview MANIFEST NAME [PAGE] OUT.png   one page (or picture) drawn from the sources
//   preview MANIFEST FOLDER                every page and picture of the issue
//   read MANIFEST [NAME [PAGE]] [--watch]  the reader in a window over the sources, again at every save
//   import FILE.md|FILE.txt PAGE.txt       an article written elsewhere as a page source
//   picture IN.png OUT.png --inline|--full [--palette MENUKEP.png]   any PNG as the issue's picture

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/issue_directory.h"
#include "tools/builder/build_command.h"
#include "tools/builder/build_error.h"
#include "tools/builder/import_page.h"
#include "tools/builder/new_issue.h"
#include "tools/builder/picture_convert.h"
#include "tools/builder/preview.h"
#include "tools/builder/read_issue.h"
#include "tools/site/site.h"

namespace {

using vmx::archive::IssueDirectory;

constexpr const char* kArchiveName = "VELMORAX.DAT";

std::vector<std::uint8_t> ReadArchive() {
  std::ifstream in(kArchiveName, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int List() {
  const auto& directory = IssueDirectory();
  for (std::size_t i = 1; i <= directory.Count(); ++i) {
    const auto& e = directory[i];
    std::cout << i << '\t' << e.name.View() << '\t' << e.offset << '\t' << e.size << '\t' << e.pageCount << '\n';
  }
  return 0;
}

int Extract(const std::string& name) {
  const auto& directory = IssueDirectory();
  const std::size_t index = vmx::archive::FindEntry(directory, vmx::Name12(name));
  if (index == 0 || name.size() > 12) {
    std::cerr << "velmorax-issue: " << name << " is not in the directory\n";
    return 1;
  }
  const std::vector<std::uint8_t> archive = ReadArchive();
  const auto& e = directory[index];
  const std::size_t start = vmx::archive::kBaseOffset + std::size_t{e.offset};
  if (archive.size() < start + e.size) {
    std::cerr << "velmorax-issue: " << kArchiveName << " is shorter than the directory says\n";
    return 1;
  }
  std::vector<std::uint8_t> bytes(archive.begin() + static_cast<std::ptrdiff_t>(start),
                                  archive.begin() + static_cast<std::ptrdiff_t>(start + e.size));
  for (std::uint8_t& b : bytes) b ^= vmx::archive::kArchiveKey;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Verify() {
  const auto& directory = IssueDirectory();
  const auto checksums = vmx::archive::IssueChecksums();
  std::vector<std::uint8_t> archive = ReadArchive();
  if (archive.empty()) {
    std::cerr << "velmorax-issue: cannot read " << kArchiveName << "\n";
    return 1;
  }
  for (std::uint8_t& b : archive) b ^= vmx::archive::kArchiveKey;
  int wrong = 0;
  for (std::size_t i = 1; i <= directory.Count(); ++i) {
    const auto& e = directory[i];
    const std::size_t start = vmx::archive::kBaseOffset + std::size_t{e.offset};
    const bool present = archive.size() >= start + e.size;
    const bool same = present && crc32(0, archive.data() + start, e.size) == checksums[i - 1];
    if (!same) {
      std::cout << i << '\t' << e.name.View() << '\t' << (present ? "differs" : "missing") << '\n';
      ++wrong;
    }
  }
  const auto& last = directory[directory.Count()];
  const std::size_t end = vmx::archive::kBaseOffset + std::size_t{last.offset} + last.size;
  if (archive.size() != end) {
    std::cout << kArchiveName << " has " << archive.size() << " bytes, the directory " << end << '\n';
    ++wrong;
  }
  if (wrong == 0) std::cout << "ok\t" << directory.Count() << " entries\n";
  return wrong == 0 ? 0 : 1;
}

// A page reached by a link starts in the text's own colours; turning to it
// carries a colour the page before left open, which the check warns of.
constexpr const char* kReachedAs =
    "as a link from the main menu opens it (a colour left open on the page before is not carried)";

int Preview(const std::vector<std::string>& args) {
  using vmx::tools::StoredName;
  try {
    const vmx::tools::ScratchIssue issue(args[0]);
    if (args.size() == 2) {
      const auto written = vmx::tools::DrawAllPreviews(issue, args[1]);
      std::cout << written.size() << " previews in " << args[1] << ", each page " << kReachedAs << "\n";
      return 0;
    }
    unsigned long page = 1;
    if (args.size() == 4) {
      std::size_t used = 0;
      page = std::stoul(args[2], &used);
      if (used != args[2].size() || page == 0 || page > 65535) throw vmx::tools::BuildError("the page is 1 or more");
    }
    vmx::tools::DrawPreview(issue, StoredName(args[1]), static_cast<std::uint16_t>(page), args.back());
    std::cout << args.back() << ": " << StoredName(args[1]) << " page " << page << " " << kReachedAs << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmorax-issue: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "new") return vmx::tools::RunNewCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "build") return vmx::tools::RunBuildCommand({args.begin() + 1, args.end()});
  if (args.size() == 1 && args[0] == "list") return List();
  if (args.size() == 2 && args[0] == "extract") return Extract(args[1]);
  if (args.size() == 1 && args[0] == "verify") return Verify();
  if (args.size() == 2 && args[0] == "html") {
    return vmx::site::WriteSite(args[1], IssueDirectory(), vmx::archive::kBaseOffset, vmx::archive::kArchiveKey);
  }
  if (!args.empty() && args[0] == "check") return vmx::tools::RunCheckCommand({args.begin() + 1, args.end()});
  if (args.size() >= 3 && args.size() <= 5 && args[0] == "preview") return Preview({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "read") return vmx::tools::RunReadCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "import") return vmx::tools::RunImportCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "picture") return vmx::tools::RunPictureCommand({args.begin() + 1, args.end()});
  std::cerr << "usage: velmorax-issue new DIR | build ... | check MANIFEST | list | extract NAME | verify |\n"
               "       html DIR | preview MANIFEST NAME [PAGE] OUT.png | preview MANIFEST FOLDER |\n"
               "       read MANIFEST [NAME [PAGE]] [--watch] |\n"
               "       import FILE.md|FILE.txt PAGE.txt | picture IN.png OUT.png --inline|--full [--palette BG.png]\n";
  return 2;
}
