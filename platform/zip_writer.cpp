#include "platform/zip_writer.h"

#include <zip.h>

#include <limits>
#include <memory>

namespace vmx::platform {
namespace {

std::string Why(zip_error_t* error) { return zip_error_strerror(error); }

// The source of a member's bytes, or null (and the reason in the archive).
// libzip reads a file only while it writes the archive, and then cannot say
// which one failed: a file is looked at first.
zip_source_t* SourceOf(zip_t* zip, const ZipMember& member) {
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&member.content)) {
    return zip_source_buffer(zip, bytes->data(), bytes->size(), 0);
  }
  const std::filesystem::path& path = std::get<std::filesystem::path>(member.content);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    throw ZipError(path.string() +
                   ": cannot be added to the ZIP file: " + (error ? error.message() : "not a regular file"));
  }
  return zip_source_file(zip, path.string().c_str(), 0, -1);
}

void Add(zip_t* zip, const ZipMember& member, const ZipOptions& options) {
  zip_source_t* source = SourceOf(zip, member);
  const zip_int64_t index = source ? zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_CP437) : -1;
  if (index < 0) {
    if (source) zip_source_free(source);
    throw ZipError(member.name + ": cannot be added to the ZIP file: " + Why(zip_get_error(zip)));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  if (options.compression == ZipCompression::kDeflated) {
    zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 9);
  } else {
    zip_set_file_compression(zip, at, ZIP_CM_STORE, 0);
  }
  zip_file_set_mtime(zip, at, options.date, 0);
}

// Frees a buffer however the archive's writing went.
using Buffer = std::unique_ptr<zip_source_t, decltype(&zip_source_free)>;

// What libzip wrote into the buffer.
std::vector<std::uint8_t> ContentOf(zip_source_t* written) {
  std::vector<std::uint8_t> bytes;
  bool whole = zip_source_open(written) == 0;
  if (whole) {
    zip_stat_t stat;
    whole = zip_source_stat(written, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
    if (whole) {
      bytes.resize(static_cast<std::size_t>(stat.size));
      whole = zip_source_read(written, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    }
    zip_source_close(written);
  }
  if (!whole) throw ZipError("the ZIP file cannot be read back: " + Why(zip_source_error(written)));
  return bytes;
}

// An archive over the buffer, which outlives it: closing the archive would
// otherwise free the buffer with it.
zip_t* OpenOver(zip_source_t* written) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* zip = zip_open_from_source(written, ZIP_TRUNCATE, &error);
  const std::string why = Why(&error);
  zip_error_fini(&error);
  if (zip == nullptr) throw ZipError("cannot make a ZIP file: " + why);
  zip_source_keep(written);
  return zip;
}

}  // namespace

std::vector<std::uint8_t> MakeZip(const std::vector<ZipMember>& members, const ZipOptions& options) {
  if (options.comment.size() > std::numeric_limits<zip_uint16_t>::max()) {
    throw ZipError("a ZIP comment has at most 65535 bytes, not " + std::to_string(options.comment.size()));
  }
  if (members.empty()) return {};
  const Buffer written(zip_source_buffer_create(nullptr, 0, 0, nullptr), zip_source_free);
  if (!written) throw ZipError("cannot make a ZIP file: no memory");
  zip_t* zip = OpenOver(written.get());
  try {
    for (const ZipMember& member : members) Add(zip, member, options);
  } catch (const ZipError&) {
    zip_discard(zip);
    throw;
  }
  if (!options.comment.empty()) {
    zip_set_archive_comment(zip, options.comment.data(), static_cast<zip_uint16_t>(options.comment.size()));
  }
  if (zip_close(zip) != 0) {
    const std::string why = Why(zip_get_error(zip));
    zip_discard(zip);
    throw ZipError("cannot write the ZIP file: " + why);
  }
  return ContentOf(written.get());
}

}  // namespace vmx::platform
