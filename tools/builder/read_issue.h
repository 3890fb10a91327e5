#pragma once
// `read`: the reader's own run over an issue's sources, built in memory with
// no compile, and built again while it runs whenever a source changes. The
// pieces are here, apart from the window, so that they can be run headless.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/magazine.h"
#include "platform/platform.h"
#include "tools/builder/scratch_issue.h"

namespace vmx::tools {

// How often a run looks at its sources' times: often enough that a save
// shows within a blink, seldom enough to cost nothing while the reader waits.
inline constexpr std::uint64_t kWatchPeriodMs = 200;

// Names on the command line may be written in small letters, as in links,
// and a page's name without its extension.
std::string StoredName(std::string name);

// The files an issue is made of: the manifest, every entry's source (a
// folder with everything in it, so that a file added counts), the icon's
// picture and the tunes' scores. Which files they are is read again from
// the manifest after every change; a manifest that cannot be read keeps
// the list it had, with itself on it.
class SourceWatch {
 public:
  explicit SourceWatch(std::filesystem::path manifest);
  // The first source that was written, replaced, made or removed since the
  // last look, if any. A look costs one stat() a file.
  std::optional<std::filesystem::path> Changed();
  std::size_t Count() const { return seen_.size(); }

 private:
  struct Seen {
    std::filesystem::path path;
    bool exists = false;
    std::timespec written{};
    off_t size = 0;
    ino_t inode = 0;  // an editor that saves by renaming a new file over the old one
    bool operator==(const Seen& other) const;
  };
  std::vector<Seen> Look() const;
  void ListSources();

  std::filesystem::path manifest_;
  std::vector<std::filesystem::path> sources_;
  std::vector<Seen> seen_;
};

// The issue built and checked as `check` does (the general rules), with
// every finding written to `messages`; null when it has an error, which
// `messages` names at its file, line and column.
std::unique_ptr<ScratchIssue> BuildToRead(const std::filesystem::path& manifest, std::ostream& messages);

// A folder of the run's own, current while it lives and removed after: the
// archive, the settings and every file the magazine writes go there, never
// beside the sources.
class ReadFolder {
 public:
  ReadFolder();
  ~ReadFolder();
  ReadFolder(const ReadFolder&) = delete;
  ReadFolder& operator=(const ReadFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The issue's archive file written into the current folder, and what a run reads it by.
driver::ArchiveSettings PlaceArchive(const ScratchIssue& issue);

// Where a run over `issue` opens when `wanted` was on the screen: the same
// page, or the text's last page when it has fewer now. A text the issue no
// longer has is left as it is, for the magazine to open the menu instead.
platform::PageRequest PageToOpen(const ScratchIssue& issue, platform::PageRequest wanted);
// Whether the issue stores a text of that name.
bool HasText(const ScratchIssue& issue, const std::string& name);

// One run of the magazine over the archive in the current folder, opening
// at the page `pc` was asked for: no sound set-up and no music (NOSOUND),
// and no title. Its exit code; whatever ends it early passes through.
int ReadRun(platform::Platform& pc, const driver::ArchiveSettings& archive);

// What a whole `read` keeps from one run to the next.
struct ReadSession {
  std::filesystem::path manifest;
  std::unique_ptr<ScratchIssue> issue;  // the issue on the screen
  std::optional<SourceWatch> watch;     // with --watch
  platform::PageRequest shown;          // the text page on the screen, where the next run opens
  std::ostream* messages = nullptr;     // what is said of each change, and the check's findings
};

// Runs the magazine in `window` over the session's issue until the reader
// ends it, in a ReadFolder. With a watch, a change to a source that builds and checks clean
// ends the run where it is and starts the next over the new archive, in
// the same window at the same page; one that does not leaves the run as it
// is. The last run's exit code.
int ReadInWindow(ReadSession& session, platform::Backend& window, const platform::Settings& settings);

// `read MANIFEST [NAME [PAGE]] [--watch]`: the exit code.
int RunReadCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
