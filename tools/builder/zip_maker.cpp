/*
 * Packs a folder into a ZIP file in memory and, when a larger size is asked for, packs it a second
 * time with a comment of spaces that fills the gap. FilesOf fixes the member order, ZipOf makes
 * the bytes, and ZipFolder decides whether padding is possible. A ZipError from the writer leaves
 * here as a BuildError that names the folder.
 */
#include "tools/builder/zip_maker.h"

#include <algorithm>
#include <filesystem>

#include "platform/zip_writer.h"
#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

// Every file of the folder, with paths relative to it, in a fixed order so
// that the same folder always gives the same bytes.
std::vector<fs::path> FilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> ZipOf(const fs::path& folder, const std::string& comment) {
  std::vector<platform::ZipMember> members;
  // Member names get forward slashes on every platform, as ZIP files want them.
  for (const fs::path& file : FilesOf(folder)) members.push_back({file.generic_string(), folder / file});
  try {
    return platform::MakeZip(members, {.comment = comment});
  } catch (const platform::ZipError& e) {
    throw BuildError(folder.string() + ": " + e.what());
  }
}

}  // namespace

std::vector<std::uint8_t> ZipFolder(const std::string& folder, std::optional<std::uint32_t> targetSize) {
  if (!fs::is_directory(folder)) throw BuildError(folder + ": an attachment is made from a folder");
  std::vector<std::uint8_t> bytes = ZipOf(folder, "");
  if (!targetSize || bytes.size() == *targetSize) return bytes;
  constexpr std::size_t kLongestComment = 65535;
  // Padding can only add: a 1000-byte ZIP reaches 1000 to 66535 bytes, no less and no more.
  if (bytes.size() > *targetSize || *targetSize - bytes.size() > kLongestComment) {
    throw BuildError(folder + ": the ZIP file has " + std::to_string(bytes.size()) +
                     " bytes and cannot be brought to " + std::to_string(*targetSize));
  }
  // Each space adds one byte: 1000 bytes with a target of 1024 take 24.
  const std::string comment(*targetSize - bytes.size(), ' ');
  bytes = ZipOf(folder, comment);
  if (bytes.size() != *targetSize) throw BuildError(folder + ": the ZIP comment did not give the size asked for");
  return bytes;
}

}  // namespace vmx::tools
