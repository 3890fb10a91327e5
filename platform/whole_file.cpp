#include "platform/whole_file.h"

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/program_exit.h"

namespace vmx::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScratchMark = ".tmp-";

// A little before this run began: a file's time is coarser than the clock
// (two seconds on FAT), and the clocks of machines that share a folder
// differ a little.
const fs::file_time_type kRunBegan = fs::file_time_type::clock::now() - std::chrono::seconds(10);

std::int64_t ThisProcess() { return static_cast<std::int64_t>(::getpid()); }

bool ProcessRuns(std::int64_t pid) {
#ifdef _WIN32
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // Only a number that names no process at all is refused as a parameter.
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return runs;
#else
  // A process that this one may not signal is there all the same.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// The process whose scratch file of `name` the folder entry `entry` is, if it is one.
std::optional<std::int64_t> ScratchOwner(std::string_view entry, std::string_view name) {
  if (!entry.starts_with(name) || !entry.substr(name.size()).starts_with(kScratchMark)) return std::nullopt;
  const std::string_view digits = entry.substr(name.size() + kScratchMark.size());
  std::int64_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Only what a process number can be on every system.
  if (pid <= 0 || pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return pid;
}

// Nothing here may fail the write that is already in place: what cannot be
// looked at or removed stays for a later one.
void RemoveLeftScratchFiles(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string name = path.filename().string();
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::optional<std::int64_t> owner = ScratchOwner(it->path().filename().string(), name);
    if (!owner || *owner == ThisProcess() || ProcessRuns(*owner)) continue;
    std::error_code unknown;
    if (!it->is_regular_file(unknown) || unknown) continue;
    const fs::file_time_type written = it->last_write_time(unknown);
    if (!unknown && written < kRunBegan) fs::remove(it->path(), unknown);
  }
}

}  // namespace

std::string ScratchName(const std::string& path, std::int64_t pid) {
  return path + std::string(kScratchMark) + std::to_string(pid);
}

WholeFile::WholeFile(std::string path)
    : path_(std::move(path)), scratch_(ScratchName(path_, ThisProcess())), file_(DosFile::Create(scratch_, path_)) {}

WholeFile::~WholeFile() {
  if (finished_) return;
  // Closed first: Windows removes no file that is open.
  { DosFile closing = std::move(file_); }
  std::remove(scratch_.c_str());
}

void WholeFile::Write(std::span<const std::uint8_t> bytes) { file_.Write(bytes); }

void WholeFile::Finish() {
  file_.Close();
  // The filesystem library's rename replaces an existing file on every
  // system; the C library's does not on Windows.
  std::error_code renamed;
  fs::rename(scratch_, path_, renamed);
  if (renamed) {
    const int error = renamed.default_error_condition().value();
    throw ProgramExit{error, path_ + ": rename: " + std::strerror(error)};
  }
  finished_ = true;
  RemoveLeftScratchFiles(path_);
}

}  // namespace vmx::platform
