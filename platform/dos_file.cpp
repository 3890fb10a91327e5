#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/program_exit.h"

namespace vmx::platform {

namespace {

// The magazine's files are bytes: Windows would turn line ends and stop at
// a Ctrl+Z in text mode, and children must not inherit the handles.
#ifdef _WIN32
constexpr int kFileFlags = O_BINARY | O_NOINHERIT;
constexpr int kDoNotWait = 0;
void WaitAsUsual(int) {}
using IoCount = unsigned int;  // what the C runtime's read and write take
#else
constexpr int kFileFlags = O_CLOEXEC;
// A pipe put in a file's place would hold the open until a writer came.
constexpr int kDoNotWait = O_NONBLOCK;
// A regular file never waits, but reads and writes must not be told to.
void WaitAsUsual(int fd) {
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
using IoCount = std::size_t;
#endif
// One call moves at most this much, which every C runtime's count can hold.
constexpr std::size_t kMostPerCall = 1u << 30;

IoCount CallCount(std::size_t remaining) { return static_cast<IoCount>(std::min(remaining, kMostPerCall)); }

int NotAFile(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : DosFile::kNotARegularFile; }

}  // namespace

std::optional<DosFile> DosFile::Open(const std::string& path, Access access, int* error) {
  const auto failed = [error](int number) {
    if (error != nullptr) *error = number;
    return std::nullopt;
  };
  // Looked at before it is opened: opening a pipe waits for a writer, and
  // opening a device may already do something.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return failed(errno);
  if (!S_ISREG(named.st_mode)) return failed(NotAFile(named));
  const int fd = ::open(path.c_str(), (access == Access::kRead ? O_RDONLY : O_RDWR) | kFileFlags | kDoNotWait);
  if (fd < 0) return failed(errno);
  // What was put under the name since is not taken either.
  struct stat opened {};
  const int problem = ::fstat(fd, &opened) != 0 ? errno : S_ISREG(opened.st_mode) ? 0 : NotAFile(opened);
  if (problem != 0) {
    ::close(fd);
    return failed(problem);
  }
  WaitAsUsual(fd);
  return DosFile(fd, path);
}

DosFile DosFile::Create(const std::string& path) { return Create(path, path); }

DosFile DosFile::Create(const std::string& path, std::string shownAs) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | kFileFlags, 0644);
  if (fd < 0) {
    const int error = errno;
    DosFile(-1, std::move(shownAs)).Fail("create", error);
  }
  return DosFile(fd, std::move(shownAs));
}

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)), position_(other.position_) {
  other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    position_ = other.position_;
    other.fd_ = -1;
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DosFile::Fail(const char* operation, int error) const {
  throw ProgramExit{error, path_ + ": " + operation + ": " + std::strerror(error)};
}

std::uint32_t DosFile::Read(std::span<std::uint8_t> buffer) {
  std::size_t got = 0;
  // One call may deliver less than asked, so the loop runs until the buffer is full or a read
  // returns 0, the end of the file. A call interrupted by a signal is simply repeated.
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + got, CallCount(buffer.size() - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("read", errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  position_ += static_cast<std::int64_t>(got);
  return static_cast<std::uint32_t>(got);
}

void DosFile::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, CallCount(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write", errno);
    }
    // Zero progress counts as a full disk; without this the loop could spin for ever.
    if (n == 0) Fail("write", ENOSPC);
    done += static_cast<std::size_t>(n);
    position_ += n;
  }
}

void DosFile::Seek(std::uint32_t position) {
  // After reading 100 bytes from the start, Seek(100) returns here.
  if (position_ == position) return;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail("seek", errno);
  position_ = position;
}

std::uint32_t DosFile::Position() const { return static_cast<std::uint32_t>(position_); }

std::uint32_t DosFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail("stat", errno);
  return static_cast<std::uint32_t>(st.st_size);
}

void DosFile::TruncateHere() {
  if (::ftruncate(fd_, static_cast<off_t>(Position())) != 0) Fail("truncate", errno);
}

void DosFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before the close, so that if Fail throws, the destructor does not close the same
  // number again. The destructor ignores close errors, so only this method reports them.
  fd_ = -1;
  if (::close(fd) != 0) Fail("close", errno);
}

std::string FileErrorText(int error) {
  return error == DosFile::kNotARegularFile ? "not a regular file" : std::strerror(error);
}

}  // namespace vmx::platform
