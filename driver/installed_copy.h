#pragma once
// The reader installed for every user of a machine finds its issue in a
// shared folder it may not write. The magazine writes beside its archive,
// so each user's reader runs on a copy of the issue in that user's data
// folder, and keeps the copy true to the installed issue at every start: a
// copy of another version (left by an upgrade) or one cut short (a full
// disk, a kill) is replaced. What the user's runs change stays: the pages
// the reader writes into its archive while it runs, and the files it
// writes beside it (its settings, its exports).

#include <filesystem>
#include <optional>
#include <string>

#include "archive/archive_check.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vmx::driver {

// The magazine does not start: its copy of the issue cannot be kept.
inline constexpr int kExitNoCopy = 253;

// $XDG_DATA_HOME/velmorax, else $HOME/.local/share/velmorax; nullopt when
// neither names a folder.
std::optional<std::filesystem::path> DataFolder(const platform::EnvironmentLookup& lookup);

// Makes the copy in `copy` true to the issue in `installed`, whose archive
// is the one `built` describes: the folder is made if need be, and every
// file of the installed issue that the copy lacks or has otherwise is
// written whole. The folder is tried for a write even when nothing needed
// one, since the magazine writes there at its end. Nullopt, or what stands
// in the way and what to do about it, in one line.
std::optional<std::string> KeepCopy(const std::filesystem::path& installed, const std::filesystem::path& copy,
                                    const archive::ArchiveIdentity& built);

// The user's copy of the installed issue, kept true: its folder, or why
// there is none.
struct InstalledCopy {
  std::filesystem::path folder;
  std::string problem;  // empty when the copy is there
};
InstalledCopy KeepInstalledCopy(const std::filesystem::path& installed, const platform::EnvironmentLookup& lookup,
                                const archive::ArchiveIdentity& built);

// A message box breaks no line of its own: the problem in lines of at most
// kBoxColumns characters (a longer word stands alone).
inline constexpr std::size_t kBoxColumns = 64;
std::string BoxText(const std::string& problem);

// Says why the magazine does not start: in one line on standard error and,
// when the program has a window (`pc` is its PC), in a box there, for a
// reader who started it from a desktop. Returns the exit code.
int RefuseToStart(platform::Platform* pc, const std::string& problem);

}  // namespace vmx::driver
