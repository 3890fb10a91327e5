#pragma once
// ZIP files, made with libzip: the issue's attachments, and in a browser the
// one download a batch of exports leaves as. The same members, date,
// compression and comment always give the same bytes.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vmx::platform {

// What every member of the magazine's ZIP files is dated: the issue's
// release, 26 March 1997.
inline constexpr std::time_t kIssueReleased = 859334400;

struct ZipMember {
  // As the ZIP stores it, '/' between folders, in the code page of DOS.
  std::string name;
  // The bytes themselves, or the file they are read from.
  std::variant<std::vector<std::uint8_t>, std::filesystem::path> content;
};

enum class ZipCompression { kStored, kDeflated };

struct ZipOptions {
  std::time_t date = kIssueReleased;
  // Deflated members are packed as tightly as deflate goes.
  ZipCompression compression = ZipCompression::kDeflated;
  // Empty for none; at most 65535 bytes.
  std::string comment;
};

// A member that cannot be read, a name given twice or a comment too long:
// the text names what failed.
struct ZipError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The ZIP file's bytes, members in the order given. No members give no
// bytes at all, as libzip writes no file without them.
std::vector<std::uint8_t> MakeZip(const std::vector<ZipMember>& members, const ZipOptions& options);

}  // namespace vmx::platform
