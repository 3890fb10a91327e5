// velmorax-issue: make the issue, and look into the archive beside it.
//   build ...       the archive and the directory source from a manifest
//   list            index, name, offset, size, page count of every entry
//   extract NAME    the stored file, descrambled, to standard output
//   verify          the archive file in the current folder against the directory
//   html DIR        the issue as a static website in DIR

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/issue_directory.h"
#include "tools/builder/build_command.h"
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "build") return vmx::tools::RunBuildCommand({args.begin() + 1, args.end()});
  if (args.size() == 1 && args[0] == "list") return List();
  if (args.size() == 2 && args[0] == "extract") return Extract(args[1]);
  if (args.size() == 1 && args[0] == "verify") return Verify();
  if (args.size() == 2 && args[0] == "html") {
    return vmx::site::WriteSite(args[1], IssueDirectory(), vmx::archive::kBaseOffset, vmx::archive::kArchiveKey);
  }
  std::cerr << "usage: velmorax-issue build ... | list | extract NAME | verify | html DIR\n";
  return 2;
}
