#include "tools/builder/read_issue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string_view>

#include "archive/directory.h"
#include "common/program_exit.h"
#include "platform/close_signal.h"
#include "platform/sdl_loader.h"
#include "platform/web/keeper.h"
#include "tools/builder/build_error.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/issue_check.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

// The archive never leaves the run's folder: its key does not matter.
constexpr std::uint8_t kReadKey = 0;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A refusal may name several mistakes, a line each.
void Say(std::ostream& messages, const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) messages << "velmorax-issue: " << line << "\n";
}

}  // namespace

std::string StoredName(std::string name) {
  for (char& c : name) c = static_cast<char>(archive::UpperCaseByte(static_cast<std::uint8_t>(c)));
  return name.find('.') == std::string::npos ? name + ".TXT" : name;
}

// --- the sources

bool SourceWatch::Seen::operator==(const Seen& other) const {
  return path == other.path && exists == other.exists && written.tv_sec == other.written.tv_sec &&
         written.tv_nsec == other.written.tv_nsec && size == other.size && inode == other.inode;
}

SourceWatch::SourceWatch(fs::path manifest) : manifest_(std::move(manifest)) {
  ListSources();
  seen_ = Look();
}

void SourceWatch::ListSources() {
  const std::string text = ReadWhole(manifest_);
  std::vector<ManifestEntry> entries;
  std::vector<ManifestSetting> settings;
  try {
    entries = ParseManifest(text, manifest_.string());
    settings = ParseManifestSettings(text, manifest_.string());
  } catch (const BuildError&) {
    // Until the manifest reads again, the files it named before are the ones it is made of.
    if (!sources_.empty()) return;
  }
  std::vector<fs::path> sources{manifest_};
  const fs::path folder = manifest_.parent_path();
  for (const ManifestEntry& entry : entries) {
    const fs::path source = folder / entry.source;
    sources.push_back(source);
    std::error_code error;
    if (!fs::is_directory(source, error)) continue;
    for (const auto& item : fs::recursive_directory_iterator(source, error)) sources.push_back(item.path());
  }
  for (const ManifestSetting& setting : settings) {
    if (setting.key == "icon" || setting.key == "tune") sources.push_back(SettingFile(setting, manifest_));
  }
  sources_ = std::move(sources);
}

std::vector<SourceWatch::Seen> SourceWatch::Look() const {
  std::vector<Seen> seen;
  seen.reserve(sources_.size());
  for (const fs::path& path : sources_) {
    Seen s{path};
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
      s.exists = true;
      s.written = status.st_mtim;
      s.size = status.st_size;
      s.inode = status.st_ino;
    }
    seen.push_back(std::move(s));
  }
  return seen;
}

std::optional<fs::path> SourceWatch::Changed() {
  std::vector<Seen> now = Look();
  const auto differs = std::mismatch(seen_.begin(), seen_.end(), now.begin(), now.end());
  if (differs.first == seen_.end() && differs.second == now.end()) return std::nullopt;
  const fs::path changed = differs.second != now.end() ? differs.second->path : differs.first->path;
  // A folder's new file or a manifest's new entry is watched from now on.
  ListSources();
  seen_ = Look();
  return changed;
}

// --- building

std::unique_ptr<ScratchIssue> BuildToRead(const fs::path& manifest, std::ostream& messages) {
  try {
    auto issue = std::make_unique<ScratchIssue>(manifest);
    CheckDirectory(issue->Directory(), Rules::kGeneral);
    const std::vector<Finding> findings = CheckIssue(*issue);
    for (const Finding& f : findings) messages << Describe(f) << "\n";
    if (HasErrors(findings)) return nullptr;
    return issue;
  } catch (const std::exception& e) {
    Say(messages, e.what());
    return nullptr;
  }
}

ReadFolder::ReadFolder() : previous_(fs::current_path()) {
  std::random_device random;
  path_ = fs::absolute(fs::temp_directory_path()) /
          ("velmorax-read-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  fs::create_directories(path_);
  fs::current_path(path_);
}

ReadFolder::~ReadFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

driver::ArchiveSettings PlaceArchive(const ScratchIssue& issue) {
  const std::vector<std::uint8_t> bytes = ScrambledArchive(issue.Built(), 0, kReadKey);
  std::ofstream out(driver::kArchiveFile, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw BuildError((fs::current_path() / driver::kArchiveFile).string() + ": cannot write");
  return {issue.Directory(), 0, kReadKey};
}

bool HasText(const ScratchIssue& issue, const std::string& name) {
  return name.size() <= Name12::kMax && archive::NameType(Name12(name)) == "TXT" &&
         archive::FindEntry(issue.Directory(), Name12(name)) != 0;
}

platform::PageRequest PageToOpen(const ScratchIssue& issue, platform::PageRequest wanted) {
  if (!HasText(issue, wanted.name)) return wanted;
  const archive::DirectoryEntry& entry = issue.Directory()[archive::FindEntry(issue.Directory(), Name12(wanted.name))];
  wanted.page = std::clamp<std::uint16_t>(wanted.page, 1, std::max<std::uint16_t>(1, entry.pageCount));
  return wanted;
}

int ReadRun(platform::Platform& pc, const driver::ArchiveSettings& archive) {
  return driver::RunMagazine(pc, {"NOSOUND"}, archive, driver::RunStart{.title = false});
}

// --- the window

namespace {

// Thrown from a poll once the changed sources have built: it ends the run
// wherever the magazine is, as a closed window does, but without the
// shut-down (no text screen, no banner) and for the next run to follow.
struct Rebuilt {};

// The window the session keeps, lent to one run at a time: every call goes
// through to it, the pages shown are noted, and while the reader waits the
// sources are looked at.
class WatchedWindow : public platform::Backend {
 public:
  WatchedWindow(platform::Backend& window, ReadSession& session, std::optional<platform::MouseStatus> mouse)
      : window_(window), session_(session), mouse_(mouse) {}

  void Poll(platform::Platform& pc, bool found) override {
    // The new run's pointer starts where the last one's was: the window
    // would otherwise pull the desktop's pointer to the middle on every save.
    if (mouse_) pc.MoveMouseTo(mouse_->x, mouse_->y);
    mouse_.reset();
    window_.Poll(pc, found);
    LookAtSources(pc);
  }
  void Delay(platform::Platform& pc, std::uint32_t ms) override { window_.Delay(pc, ms); }
  std::uint64_t NowMs() const override { return window_.NowMs(); }
  void Finish(platform::Platform& pc) override { window_.Finish(pc); }
  void ShowError(platform::Platform& pc, const std::string& text) override { window_.ShowError(pc, text); }
  void WantTyping(platform::Typing kind) override { window_.WantTyping(kind); }
  // An export shows where it went in the window's title, as in the reader.
  void Wrote(const std::string& path) override { window_.Wrote(path); }
  void PageShown(const std::string& name, std::uint16_t page) override {
    session_.shown = {name, page};
    window_.PageShown(name, page);
  }

  // What a rebuild leaves for the next run: the new issue, and where the pointer was.
  std::unique_ptr<ScratchIssue> rebuilt;
  std::optional<platform::MouseStatus> mouseAtTheEnd;

 private:
  void LookAtSources(platform::Platform& pc) {
    if (!session_.watch || NowMs() < nextLookMs_) return;
    nextLookMs_ = NowMs() + kWatchPeriodMs;
    const std::optional<fs::path> changed = session_.watch->Changed();
    if (!changed) return;
    std::ostream& messages = *session_.messages;
    messages << "velmorax-issue: " << changed->string() << " changed\n";
    rebuilt = BuildToRead(session_.manifest, messages);
    if (!rebuilt) {
      messages << "velmorax-issue: the window keeps the issue as it was until the next change\n";
      return;
    }
    // What the reader changed in this run (the text's brightness, a
    // bookmark) carries on into the next.
    platform::KeepNow();
    mouseAtTheEnd = pc.MousePosition();
    throw Rebuilt{};
  }

  platform::Backend& window_;
  ReadSession& session_;
  std::optional<platform::MouseStatus> mouse_;
  std::uint64_t nextLookMs_ = 0;
};

}  // namespace

int ReadInWindow(ReadSession& session, platform::Backend& window, const platform::Settings& settings) {
  const ReadFolder folder;
  std::optional<platform::MouseStatus> mouse;
  for (;;) {
    const driver::ArchiveSettings archive = PlaceArchive(*session.issue);
    const platform::PageRequest start = PageToOpen(*session.issue, session.shown);
    if (!HasText(*session.issue, start.name)) {
      *session.messages << "velmorax-issue: " << start.name << " is no text of the issue; the menu opens\n";
    }
    auto host = std::make_unique<WatchedWindow>(window, session, mouse);
    WatchedWindow& watched = *host;
    platform::Platform pc(settings, std::move(host));
    pc.RequestPage(start, false);
    try {
      return ReadRun(pc, archive);
    } catch (const Rebuilt&) {
      session.issue = std::move(watched.rebuilt);
      mouse = watched.mouseAtTheEnd;
    }
  }
}

// --- the command

namespace {

constexpr const char* kUsage = "usage: velmorax-issue read MANIFEST [NAME [PAGE]] [--watch]\n";

// Of the reader's settings only those of the window and the PC are taken
// from the environment: where the issue lies and where its sound and input
// come from are the tool's to say.
std::optional<std::string> WindowSetting(const char* name) {
  constexpr std::string_view kTaken[] = {"VELMORAX_SCALE", "VELMORAX_SCALE_MODE", "VELMORAX_MOUSE",
                                         "VELMORAX_VESA",  "VELMORAX_XMS_KB",     "VELMORAX_DOS_MEMORY"};
  if (std::find(std::begin(kTaken), std::end(kTaken), name) == std::end(kTaken)) return std::nullopt;
  return platform::ProcessEnvironment(name);
}

}  // namespace

int RunReadCommand(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  bool watch = false;
  for (const std::string& a : args) {
    if (a == "--watch") {
      watch = true;
    } else {
      words.push_back(a);
    }
  }
  if (words.empty() || words.size() > 3) {
    std::cerr << kUsage;
    return 2;
  }
  ReadSession session;
  session.messages = &std::cerr;
  session.manifest = fs::absolute(words[0]);
  session.shown = {words.size() >= 2 ? StoredName(words[1]) : std::string(archive::kMenuPage), 1};
  if (words.size() == 3) {
    std::size_t used = 0;
    unsigned long page = 0;
    try {
      page = std::stoul(words[2], &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != words[2].size() || page == 0 || page > 65535) {
      std::cerr << "velmorax-issue: the page is a number from 1\n" << kUsage;
      return 2;
    }
    session.shown.page = static_cast<std::uint16_t>(page);
  }

  // Ctrl+C in the terminal ends the run as a closed window does, and the
  // run's folder goes with it.
  platform::InstallCloseSignals();
  platform::SettingsResult environment = platform::SettingsFromLookup(WindowSetting);
  if (!environment.error.empty()) {
    std::cerr << "velmorax-issue: " << environment.error << "\n";
    return kExitBadSettings;
  }
  platform::Settings settings = environment.settings;
  settings.audio = platform::AudioOutput::kNone;

  try {
    // Watched from before the first build, so that a save while it builds counts.
    if (watch) session.watch.emplace(session.manifest);
    session.issue = BuildToRead(session.manifest, std::cerr);
    if (!session.issue) {
      std::cerr << "velmorax-issue: " << words[0] << ": the issue has errors; nothing to read\n";
      return 1;
    }
    const std::unique_ptr<platform::Backend> window = platform::LoadSdlBackend(settings);
    return ReadInWindow(session, *window, settings);
  } catch (const ProgramExit& e) {
    if (!e.diagnostic.empty()) std::cerr << "velmorax-issue: " << e.diagnostic << "\n";
    return e.code;
  } catch (const std::exception& e) {
    Say(std::cerr, e.what());
    return 1;
  }
}

}  // namespace vmx::tools
