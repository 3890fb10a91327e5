/*
 * Packs a folder into a ZIP file and returns its bytes, at a size asked for if there is one.
 * ZipFolder first calls MakeZip with no comment; if the result is smaller than the target, it
 * calls MakeZip again with a comment of spaces that fills the gap. This only works out because
 * both runs give the same members in the same order with the same time, so the comment alone
 * changes the size. MakeZip has libzip write to a scratch file, reads that back with ReadFile and
 * removes it.
 */
#include "tools/builder/zip_maker.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

// Every file of the folder, with paths relative to it, in a fixed order so
// that the same folder always gives the same bytes.
std::vector<fs::path> FilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Only regular files are taken, so an empty subfolder leaves no trace in the ZIP file.
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> MakeZip(const fs::path& folder, const std::string& comment) {
  // The process number keeps two builds running at once out of each other's scratch file.
  const fs::path scratch = fs::temp_directory_path() / fs::path("velmorax-zip-" + std::to_string(::getpid()) + ".zip");
  int error = 0;
  zip_t* zip = zip_open(scratch.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw BuildError(folder.string() + ": cannot make a ZIP file");
  // The release date, for every member.
  constexpr time_t kReleased = 859334400;  // 26 March 1997
  for (const fs::path& file : FilesOf(folder)) {
    zip_source_t* source = zip_source_file(zip, (folder / file).string().c_str(), 0, -1);
    const zip_int64_t index =
        source ? zip_file_add(zip, file.generic_string().c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437) : -1;
    if (index < 0) {
      // The archive owns a source only once zip_file_add has taken it; before that it must be
      // freed here.
      if (source) zip_source_free(source);
      zip_discard(zip);
      throw BuildError((folder / file).string() + ": cannot add to the ZIP file");
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), kReleased, 0);
  }
  if (!comment.empty()) zip_set_archive_comment(zip, comment.data(), static_cast<zip_uint16_t>(comment.size()));
  // The members are read and compressed in this call. If it fails the archive is still open, so it
  // has to be discarded.
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    throw BuildError(folder.string() + ": cannot write the ZIP file");
  }
  std::vector<std::uint8_t> bytes = ReadFile(scratch);
  fs::remove(scratch);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> ZipFolder(const std::string& folder, std::optional<std::uint32_t> targetSize) {
  if (!fs::is_directory(folder)) throw BuildError(folder + ": an attachment is made from a folder");
  std::vector<std::uint8_t> bytes = MakeZip(folder, "");
  if (!targetSize || bytes.size() == *targetSize) return bytes;
  constexpr std::size_t kLongestComment = 65535;
  // The size test comes first because the subtraction is unsigned and would wrap if the ZIP file
  // were already too big.
  if (bytes.size() > *targetSize || *targetSize - bytes.size() > kLongestComment) {
    throw BuildError(folder + ": the ZIP file has " + std::to_string(bytes.size()) +
                     " bytes and cannot be brought to " + std::to_string(*targetSize));
  }
  // With 1000 bytes made and 1024 asked for, the comment is 24 spaces.
  const std::string comment(*targetSize - bytes.size(), ' ');
  bytes = MakeZip(folder, comment);
  if (bytes.size() != *targetSize) throw BuildError(folder + ": the ZIP comment did not give the size asked for");
  return bytes;
}

}  // namespace vmx::tools
