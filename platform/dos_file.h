#pragma once
// The DOS file services the magazine uses: open, create, read, write, set
// position, truncate at the position, close. A failing operation stops the
// program with the operating system's error number, as DOS programs of the
// time did through their runtime's I/O check; opens whose failure the caller
// handles itself come in a form that reports instead.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vmx::platform {

class DosFile {
 public:
  enum class Access { kRead, kReadWrite };

  // Nullopt (and the error number in *error) when the file cannot be opened.
  // Only a regular file opens: a folder gives EISDIR, and a pipe, a device or
  // a socket under the name kNotARegularFile, without being opened at all, so
  // that a pipe with no writer never holds the magazine up.
  static std::optional<DosFile> Open(const std::string& path, Access access, int* error = nullptr);
  static constexpr int kNotARegularFile = -1;
  // Creates or replaces; a failure stops the program.
  static DosFile Create(const std::string& path);
  // The same for a file that stands in for `shownAs` until it takes its
  // place: every failure names `shownAs`, as does Path().
  static DosFile Create(const std::string& path, std::string shownAs);

  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  // Reads up to buffer.size() bytes; fewer at the end of the file.
  std::uint32_t Read(std::span<std::uint8_t> buffer);
  // Writes every byte or stops the program (a short write is a full disk).
  void Write(std::span<const std::uint8_t> bytes);
  void Seek(std::uint32_t position);
  std::uint32_t Position() const;
  std::uint32_t Size() const;
  // The file ends at the current position.
  void TruncateHere();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  DosFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  [[noreturn]] void Fail(const char* operation, int error) const;

  int fd_ = -1;
  std::string path_;
  // Where the file stands; only this object moves it, so a set position
  // that is already in force costs no system call.
  std::int64_t position_ = 0;
};

// What went wrong, for a line on standard error: the system's words for an
// error number, or "not a regular file".
std::string FileErrorText(int error);

}  // namespace vmx::platform
