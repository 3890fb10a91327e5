#include "driver/installed_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/directory.h"
#include "common/program_exit.h"
#include "driver/magazine.h"
#include "platform/diagnostic.h"
#include "platform/dos_file.h"
#include "platform/whole_file.h"
#include "viewer/settings.h"

namespace vmx::driver {
namespace fs = std::filesystem;

namespace {

using platform::DosFile;
using Bytes = std::vector<std::uint8_t>;

std::string CopyRefused(const fs::path& folder, const std::string& reason) {
  return folder.string() + ": the magazine cannot keep its copy of the issue there (" + reason +
         "). It writes its settings and bookmarks beside that copy, so it needs a folder it can write: make this "
         "one writable (or free some space on its disk), or set XDG_DATA_HOME to another folder, and start the "
         "magazine again.";
}

std::string InstalledUnreadable(const std::string& reason) {
  return reason + ". The installed issue cannot be read: installing the magazine again brings it back.";
}

Bytes WholeBytes(DosFile& file) {
  Bytes bytes(file.Size());
  file.Seek(0);
  bytes.resize(file.Read(bytes));
  return bytes;
}

// Whether bytes [from, to) of the installed archive are the copy's too.
bool SameSpan(const Bytes& copied, const Bytes& installed, std::size_t from, std::size_t to) {
  to = std::min(to, installed.size());
  if (from >= to) return true;
  return copied.size() >= to && std::equal(installed.begin() + static_cast<std::ptrdiff_t>(from),
                                           installed.begin() + static_cast<std::ptrdiff_t>(to),
                                           copied.begin() + static_cast<std::ptrdiff_t>(from));
}

// Whether the copy is the installed archive as the reader's runs leave it:
// a length the archive check accepts, and every byte the same outside the
// slots of the pages written at run time. A slot that ends the archive
// takes in whatever follows it.
bool ArchiveTrue(DosFile& copy, DosFile& installed, const Bytes& installedBytes,
                 const archive::ArchiveIdentity& built) {
  const Bytes copied = WholeBytes(copy);
  // An installed archive the reader was not built for: where its written
  // pages lie is not known, and only the same bytes are the same archive.
  if (archive::ArchiveMismatch(installed, built)) return copied == installedBytes;
  if (archive::ArchiveMismatch(copy, built)) return false;
  std::vector<std::pair<std::size_t, std::size_t>> slots;
  for (const archive::DirectoryEntry& e : built.directory.entries) {
    if (!archive::WrittenAtRunTime(e.name)) continue;
    const std::size_t start = std::size_t{built.baseOffset} + e.offset;
    slots.emplace_back(start, start + e.size);
  }
  std::sort(slots.begin(), slots.end());
  std::size_t from = 0;
  for (const auto& [start, end] : slots) {
    if (!SameSpan(copied, installedBytes, from, start)) return false;
    from = std::max(from, end);
  }
  return SameSpan(copied, installedBytes, from, installedBytes.size());
}

// The installed issue's files, the archive first: the tunes are of no use without it.
std::vector<fs::path> IssueFiles(const fs::path& installed, std::error_code& error) {
  std::vector<fs::path> files;
  for (fs::directory_iterator it(installed, error), end; !error && it != end; it.increment(error)) {
    std::error_code unknown;  // what cannot be looked at is no file of the issue
    if (it->is_regular_file(unknown)) files.push_back(it->path().filename());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return std::pair(a != kArchiveFile, a.string()) < std::pair(b != kArchiveFile, b.string());
  });
  return files;
}

}  // namespace

std::string BoxText(const std::string& problem) {
  std::string text, line;
  std::size_t from = 0;
  while (from < problem.size()) {
    std::size_t to = problem.find(' ', from);
    if (to == std::string::npos) to = problem.size();
    const std::string word = problem.substr(from, to - from);
    if (!line.empty() && line.size() + 1 + word.size() > kBoxColumns) {
      text += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = to + 1;
  }
  return text + line;
}

std::optional<fs::path> DataFolder(const platform::EnvironmentLookup& lookup) {
  // A relative XDG_DATA_HOME is one to be ignored, by the rules that define it.
  if (const auto data = lookup("XDG_DATA_HOME"); data && fs::path(*data).is_absolute()) {
    return fs::path(*data) / "velmorax";
  }
  if (const auto home = lookup("HOME"); home && !home->empty()) return fs::path(*home) / ".local/share/velmorax";
  return std::nullopt;
}

std::optional<std::string> KeepCopy(const fs::path& installed, const fs::path& copy,
                                    const archive::ArchiveIdentity& built) {
  std::error_code listed;
  const std::vector<fs::path> files = IssueFiles(installed, listed);
  if (listed) return InstalledUnreadable(installed.string() + ": " + listed.message());
  if (files.empty() || files.front() != kArchiveFile) {
    return InstalledUnreadable((installed / kArchiveFile).string() + ": " + platform::FileErrorText(ENOENT));
  }
  std::error_code made;
  fs::create_directories(copy, made);
  if (made) return CopyRefused(copy, "the folder cannot be made: " + made.message());
  for (const fs::path& name : files) {
    Bytes bytes;
    int error = 0;
    std::optional<DosFile> original = DosFile::Open((installed / name).string(), DosFile::Access::kRead, &error);
    if (!original) return InstalledUnreadable((installed / name).string() + ": " + platform::FileErrorText(error));
    bool same = false;
    try {
      bytes = WholeBytes(*original);
      // Closed before the copy takes its place: Windows replaces no open file.
      if (std::optional<DosFile> copied = DosFile::Open((copy / name).string(), DosFile::Access::kRead)) {
        same = name == kArchiveFile ? ArchiveTrue(*copied, *original, bytes, built) : WholeBytes(*copied) == bytes;
      }
    } catch (const ProgramExit& e) {
      return InstalledUnreadable(e.diagnostic);
    }
    if (same) continue;
    try {
      platform::WholeFile replacement((copy / name).string());
      replacement.Write(bytes);
      replacement.Finish();
    } catch (const ProgramExit& e) {
      return CopyRefused(copy, e.diagnostic);
    }
  }
  try {
    // Begun and left unfinished, which leaves nothing behind.
    const platform::WholeFile settings((copy / viewer::kSettingsFile).string());
  } catch (const ProgramExit& e) {
    return CopyRefused(copy, e.diagnostic);
  }
  return std::nullopt;
}

InstalledCopy KeepInstalledCopy(const fs::path& installed, const platform::EnvironmentLookup& lookup,
                                const archive::ArchiveIdentity& built) {
  const std::optional<fs::path> folder = DataFolder(lookup);
  if (!folder) {
    return {{},
            "neither XDG_DATA_HOME nor HOME names a folder for the magazine's copy of the issue: set one of them, "
            "and start the magazine again."};
  }
  std::optional<std::string> problem = KeepCopy(installed, *folder, built);
  return {*folder, problem.value_or("")};
}

int RefuseToStart(platform::Platform* pc, const std::string& problem) {
  platform::Diagnose(problem);
  if (pc != nullptr) pc->Host().ShowError(*pc, BoxText(problem));
  return kExitNoCopy;
}

}  // namespace vmx::driver
