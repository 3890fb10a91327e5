// The magazine in a hostile world, on the sample issue: a disk that fills up,
// a folder that takes no files, an archive cut short or swapped while the
// magazine reads it, tunes that are missing or broken, and a window closed
// (or a SIGTERM) while a prompt or a full screen waits. Each run must end the
// way the magazine says it ends, and leave the reader's settings and the
// issue's archive either as they were or as a complete new version.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "archive/issue_directory.h"
#include "common/code_page.h"
#include "common/program_exit.h"
#include "driver/console.h"
#include "platform/close_signal.h"
#include "platform/sound/sound_kit.h"
#include "platform/whole_file.h"
#include "tests/support/background.h"
#include "tests/support/built_issue.h"
#include "tests/support/test_support.h"
#include "viewer/settings.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;

const fs::path kBuiltIssue = VELMORAX_BUILT_ISSUE;
constexpr const char* kArchive = "VELMORAX.DAT";
constexpr const char* kSettings = "VELMORAX.CFG";

using testing::Repeat;

std::string Banner() { return CodePageToUtf8(driver::BannerText()); }
const archive::DirectoryEntry& Entry(const char* name) {
  return archive::IssueDirectory()[archive::FindEntry(archive::IssueDirectory(), Name12(name))];
}
std::uint32_t SlotStart(const char* name) { return archive::kBaseOffset + Entry(name).offset; }

// How the archive must look after a run.
enum class ArchiveAfter {
  kUnchanged,  // byte for byte
  kSlotsOnly,  // only the generated pages' slots were written; same length
  kCut,        // the small-memory end: cut 2 bytes into the search slot, stored files intact
};

// How the settings file must look after a run.
enum class SettingsAfter {
  kUnchanged,  // the run never wrote it, or its write failed
  kSaved,      // a complete new record with the earlier bookmark and the run's own
};

// The headless backend with hooks: the world changes between stages of the
// script, each time the magazine has taken every event before and waits.
struct Stage {
  std::string script;
  std::function<void()> then = {};
};

class StagedBackend : public platform::HeadlessBackend {
 public:
  StagedBackend(std::vector<platform::ScriptLine> events,
                std::vector<std::pair<std::size_t, std::function<void()>>> hooks)
      : HeadlessBackend(events, fs::current_path().string()), total_(events.size()), hooks_(std::move(hooks)) {}

  void Poll(platform::Platform& pc, bool found) override {
    HeadlessBackend::Poll(pc, found);
    const std::size_t played = total_ - EventsLeft();
    while (next_ < hooks_.size() && played >= hooks_[next_].first) hooks_[next_++].second();
  }

 private:
  std::size_t total_;
  std::vector<std::pair<std::size_t, std::function<void()>>> hooks_;
  std::size_t next_ = 0;
};

// The current folder takes no new files. Root passes every permission
// check, so a root test runs as nobody while the folder is closed.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder() {
    fs::permissions(kArchive,
                    fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      dropped_ = ::seteuid(kNobody) == 0;
      usable_ = dropped_;
    } else {
      usable_ = true;
    }
  }
  ~ReadOnlyFolder() {
    if (dropped_) (void)!::seteuid(0);
    fs::permissions(".", fs::perms::owner_all, fs::perm_options::add);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool Usable() const { return usable_; }

 private:
  bool dropped_ = false;
  bool usable_ = false;
};

class Faults : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
  Bytes archiveBefore;
  Bytes settingsBefore;

  struct Run {
    int code = -1;
    std::string console;
    std::string diagnostic;
    std::vector<std::string> kitCalls;
  };

  // The issue as `make build` leaves it, a settings file with a bookmark
  // in slot 5 from an earlier run, and the sound set up before.
  void SetUp() override {
    for (const auto& left : fs::directory_iterator(folder.Path())) fs::remove_all(left.path());
    for (const char* file : {"VELMORAX.DAT", archive::kFirstTune, archive::kSecondTune}) {
      fs::copy_file(kBuiltIssue / file, file, fs::copy_options::overwrite_existing);
    }
    viewer::SettingsRecord settings = viewer::DefaultSettings();
    settings.SetTextGrey(120);
    settings.SetBookmark(5, {Name12("ZENE.TXT"), Title60("   Zene"), 2, 1});
    viewer::SaveSettings(settings);
    WriteFile("SOUND.CFG", Bytes(14, 0));
    archiveBefore = ReadFile(kArchive);
    settingsBefore = ReadFile(kSettings);
  }
  void TearDown() override {
    platform::ClearCloseSignal();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }

  Run Play(const std::vector<Stage>& stages, std::vector<std::string> arguments = {"nosound"},
           platform::Settings settings = {}) {
    std::vector<platform::ScriptLine> events;
    std::vector<std::pair<std::size_t, std::function<void()>>> hooks;
    for (const Stage& stage : stages) {
      for (platform::ScriptLine& line : platform::ParseScript(stage.script)) events.push_back(std::move(line));
      // The hook waits until the magazine has dealt with everything before it.
      events.push_back({0, platform::ScriptWait{0}});
      if (stage.then) hooks.emplace_back(events.size(), stage.then);
    }
    settings.video = platform::VideoBackend::kHeadless;
    settings.audio = platform::AudioOutput::kNone;
    platform::Platform pc(settings, std::make_unique<StagedBackend>(std::move(events), std::move(hooks)));
    platform::sound::Kit(pc).KeepLog();
    const driver::ArchiveSettings archive{archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey};
    Run run;
    run.console = testing::CapturedStdout([&] {
      try {
        run.code = driver::RunMagazine(pc, arguments, archive);
      } catch (const ProgramExit& e) {
        run.code = e.code;
        run.diagnostic = e.diagnostic;
      }
    });
    for (const auto& call : platform::sound::Kit(pc).Log()) run.kitCalls.push_back(call.call);
    return run;
  }
  Run Play(const std::string& script, std::vector<std::string> arguments = {"nosound"},
           platform::Settings settings = {}) {
    return Play(std::vector<Stage>{{script}}, std::move(arguments), settings);
  }

  static platform::Settings SmallMemory() {
    platform::Settings s;
    s.xmsLargestFreeKb.reset();
    return s;
  }

  void ExpectArchive(ArchiveAfter expected, const std::string& what) {
    const Bytes now = ReadFile(kArchive);
    switch (expected) {
      case ArchiveAfter::kUnchanged:
        EXPECT_TRUE(now == archiveBefore) << what << ": the archive changed";
        break;
      case ArchiveAfter::kSlotsOnly:
        EXPECT_EQ(now.size(), archiveBefore.size()) << what;
        EXPECT_TRUE(testing::StoredFilesIntact(now)) << what << ": a stored file changed";
        break;
      case ArchiveAfter::kCut:
        EXPECT_EQ(now.size(), SlotStart(archive::kSearchPage) + 2u) << what;
        EXPECT_TRUE(testing::StoredFilesIntact(now)) << what << ": a stored file changed";
        break;
    }
  }

  // After a run that set slot 3 on the main menu.
  void ExpectSettings(SettingsAfter expected, const std::string& what) {
    const Bytes now = ReadFile(kSettings);
    EXPECT_FALSE(fs::exists(platform::ScratchName(kSettings, ::getpid())))
        << what << ": a half-written settings file stays";
    if (expected == SettingsAfter::kUnchanged) {
      EXPECT_TRUE(now == settingsBefore) << what << ": the settings file changed";
      return;
    }
    ASSERT_EQ(now.size(), viewer::kSettingsBytes) << what;
    const viewer::SettingsRecord s = viewer::LoadSettings();
    EXPECT_EQ(s.TextGrey(), 120) << what;
    EXPECT_TRUE(s.Bookmark(5).name == "ZENE.TXT") << what;
    EXPECT_EQ(s.Bookmark(5).page, 2) << what;
    EXPECT_TRUE(s.Bookmark(3).name == "FOMENU.TXT") << what;
  }

  // The magazine works as before on whatever the failed run left.
  void ExpectANormalRunAfterwards(const std::string& what) {
    const Run again = Play("key Enter\nkey Esc\nkey i\n");
    EXPECT_EQ(again.code, 0) << what << ": " << again.diagnostic;
    EXPECT_TRUE(viewer::LoadSettings().Bookmark(5).name == "ZENE.TXT") << what;
  }
};

// The title gives way to the main menu; slot 3 takes the menu.
const std::string kMenu = "key Enter\nkey Alt+3\n";
const std::string kGraphicsPicture =
    kMenu + Repeat("key Down\n", 6) + "key Enter\nkey Down\nkey Enter\n";          // GRAFIKA.PCX full screen
const std::string kLetters = kMenu + "key Down\nkey Down\nkey Enter\n";            // LEVEL.TXT, with a picture
const std::string kLiterature = kMenu + Repeat("key Down\n", 11) + "key Enter\n";  // IROD.TXT; its first link a ZIP
const std::string kLeave = "key Esc\nkey i\n";

TEST_F(Faults, ADiskThatFillsUpStopsWithTheErrorAndKeepsEverythingWhole) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  struct Case {
    const char* what;
    bool small;
    std::string before;  // empty: the disk is full from the start
    rlim_t limit;
    std::string during;
    std::string diagnostic;
    const char* halfWritten;  // a file that must not be left behind
    ArchiveAfter archive;
  };
  const std::uint32_t archiveEnd = static_cast<std::uint32_t>(archiveBefore.size());
  const Case cases[] = {
      {"F2 on a full-screen picture", false, kGraphicsPicture, 100000, "key F2\n", "GRAFIKA.PCX: write: File too large",
       "GRAFIKA.PCX", ArchiveAfter::kUnchanged},
      {"F2 on an article", false, kLetters, 2000, "key F2\n", "LEVEL.TXT: write: File too large", "LEVEL.TXT",
       ArchiveAfter::kUnchanged},
      {"an attachment's link", false, kLiterature, 1000, "key Enter\n", "NOVELLA.ZIP: write: File too large",
       "NOVELLA.ZIP", ArchiveAfter::kUnchanged},
      {"the bookmark page in small memory", true, kMenu, SlotStart(archive::kBookmarkPage) + 40, "key `\n",
       "VELMORAX.DAT: write: File too large", nullptr, ArchiveAfter::kSlotsOnly},
      {"a search in small memory", true, kMenu, archiveEnd, "key k\ntype zene\nkey Enter\n",
       "VELMORAX.DAT: write: File too large", nullptr, ArchiveAfter::kSlotsOnly},
      {"the settings at the exit", false, kMenu, 500, kLeave, "VELMORAX.CFG: write: File too large", nullptr,
       ArchiveAfter::kUnchanged},
      {"the settings at a small-memory exit", true, kMenu, 500, kLeave, "VELMORAX.CFG: write: File too large", nullptr,
       ArchiveAfter::kCut},
      {"the KIMENT batch", true, "", 20000, "", "SZIKRA.TXT: write: File too large", "SZIKRA.TXT",
       ArchiveAfter::kUnchanged},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::vector<std::string> arguments{c.before.empty() ? "nosoundkiment" : "nosound"};
    std::optional<testing::FileSizeLimit> full;
    if (c.before.empty()) full.emplace(c.limit);
    const Run run = Play({{c.before, [&] { full.emplace(c.limit); }}, {c.during}}, arguments,
                         c.small ? SmallMemory() : platform::Settings{});
    full.reset();
    EXPECT_EQ(run.code, EFBIG) << c.what;
    EXPECT_EQ(run.diagnostic, c.diagnostic) << c.what;
    if (c.halfWritten != nullptr) {
      EXPECT_FALSE(fs::exists(c.halfWritten)) << c.what;
      EXPECT_FALSE(fs::exists(platform::ScratchName(c.halfWritten, ::getpid()))) << c.what;
    }
    ExpectSettings(SettingsAfter::kUnchanged, c.what);
    ExpectArchive(c.archive, c.what);
    ExpectANormalRunAfterwards(c.what);
  }
}

TEST_F(Faults, AFolderThatTakesNoFilesStopsTheWritesAndKeepsEverythingWhole) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  struct Case {
    const char* what;
    bool readOnly;  // otherwise every write fails: a file-size limit of 0
    std::string script;
    std::vector<std::string> arguments;
    int code;
    std::string diagnostic;
    std::string consoleEnd;
  };
  const std::string enter = "key Enter\n";
  const Case cases[] = {
      {"F2 on an article, read-only folder",
       true,
       kLetters + "key F2\n",
       {"nosound"},
       EACCES,
       "LEVEL.TXT: create: Permission denied",
       ""},
      {"F2 on an article, no writes",
       false,
       kLetters + "key F2\n",
       {"nosound"},
       EFBIG,
       "LEVEL.TXT: write: File too large",
       ""},
      {"the settings at the exit, read-only folder",
       true,
       kMenu + kLeave,
       {"nosound"},
       EACCES,
       "VELMORAX.CFG: create: Permission denied",
       Banner() + "\n\n"},
      // The console that the test reads is a file as well, so it shows nothing here.
      {"the settings at the exit, no writes",
       false,
       kMenu + kLeave,
       {"nosound"},
       EFBIG,
       "VELMORAX.CFG: write: File too large",
       ""},
      // The sound set-up's own file goes through the kit, which reports in its own words.
      {"the sound settings, read-only folder",
       true,
       Repeat(enter, 6),
       {},
       0,
       "",
       "MIDAS Error: Unable to write file\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.arguments.empty()) fs::remove("SOUND.CFG");
    Run run;
    if (c.readOnly) {
      ReadOnlyFolder closed;
      if (!closed.Usable()) {
        std::cout << "[ skipped ] " << c.what << ": cannot run as another user to close the folder\n";
        continue;
      }
      run = Play(c.script, c.arguments);
    } else {
      std::optional<testing::FileSizeLimit> noWrites;
      run = Play({{"", [&] { noWrites.emplace(0); }}, {c.script}}, c.arguments);
    }
    EXPECT_EQ(run.code, c.code) << c.what;
    EXPECT_EQ(run.diagnostic, c.diagnostic) << c.what;
    EXPECT_TRUE(run.console.ends_with(c.consoleEnd)) << c.what << ":\n" << run.console;
    EXPECT_FALSE(fs::exists("LEVEL.TXT")) << c.what;
    ExpectSettings(SettingsAfter::kUnchanged, c.what);
    ExpectArchive(ArchiveAfter::kUnchanged, c.what);
    ExpectANormalRunAfterwards(c.what);
  }
}

// A walk over everything the magazine reads from the archive and writes into
// it: pages, links, a full-screen picture, an export, a search, the bookmark
// page, the pretend DOS screen and the help page; it ends with the window
// closed, which works whatever the damaged pages led to.
const std::string kTour = "key PgDn\nkey End\nkey Home\nkey Down\nkey Enter\nkey PgDn\nkey F2\nkey Backspace\n" +
                          Repeat("key Down\n", 6) +
                          "key Enter\nkey Down\nkey Enter\nkey Space\nkey k\ntype zene\nkey Enter\n" +
                          "key Enter\nkey Backspace\nkey `\nkey 5\nkey F10\nkey Esc\nkey F1\nkey PgDn\nmove 300 300\n" +
                          "click left\nclick right\nkey Alt+4\nclose\n";

TEST_F(Faults, AnArchiveCutOrSwappedUnderASmallMemoryRunNeitherCrashesNorHangs) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool swapped;  // the file now under the name is someone else's and stays as it was put
  };
  const Bytes noise = [&] {
    Bytes b(archiveBefore.size());
    std::uint32_t x = 12345;
    for (std::uint8_t& v : b) v = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    return b;
  }();
  const Case cases[] = {
      {"cut to nothing", [] { fs::resize_file(kArchive, 0); }, false},
      {"cut in the middle of the gallery", [] { fs::resize_file(kArchive, 1'000'000); }, false},
      {"cut inside the bookmark slot", [] { fs::resize_file(kArchive, SlotStart(archive::kBookmarkPage) + 5); }, false},
      {"overwritten in place with noise",
       [&] {
         std::fstream f(kArchive, std::ios::binary | std::ios::in | std::ios::out);
         f.write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(noise.size()));
       },
       false},
      {"replaced by another file",
       [&] {
         WriteFile("VELMORAX.NEW", noise);
         fs::rename("VELMORAX.NEW", kArchive);
       },
       true},
  };
  for (const Case& c : cases) {
    SetUp();
    const Run run = Play({{kMenu, c.change}, {kTour}}, {"nosound"}, SmallMemory());
    EXPECT_EQ(run.code, 0) << c.what << ": " << run.diagnostic;
    EXPECT_TRUE(run.console.ends_with(Banner() + "\n\n")) << c.what;
    ExpectSettings(SettingsAfter::kSaved, c.what);
    const Bytes now = ReadFile(kArchive);
    if (c.swapped) {
      EXPECT_TRUE(now == noise) << c.what << ": the new archive was written to";
    } else {
      // The end of a small-memory run cuts the file where it always does.
      EXPECT_EQ(now.size(), SlotStart(archive::kSearchPage) + 2u) << c.what;
    }
  }
}

// Settings edited by hand: bookmarks to names the issue does not have, to
// pages past the end, with lengths past their fields, a grey level no key
// makes, a file longer than the record. Every bookmark is followed and the
// bookmark page walked; the record goes back to the file byte for byte.
TEST_F(Faults, HandEditedSettingsAreFollowedAndWrittenBackAsTheyCame) {
  struct Slot {
    std::size_t slot;
    std::vector<std::uint8_t> name;  // the field as stored: length byte, then the bytes
    std::uint16_t page;
    std::uint8_t link;
  };
  const auto field = [](std::uint8_t length, const std::string& text) {
    std::vector<std::uint8_t> f(1 + text.size());
    f[0] = length;
    std::copy(text.begin(), text.end(), f.begin() + 1);
    return f;
  };
  const Slot slots[] = {
      {0, field(8, "NOPE.TXT"), 1, 0},      {1, field(8, "ZENE.TXT"), 65535, 255}, {2, field(255, "KOD.TXT"), 3, 9},
      {3, field(12, "LOGO.PCX"), 0, 0},     {4, field(11, "FORRAS.ZIP"), 2, 0},    {6, field(10, "SEARCH.TXT"), 7, 200},
      {7, field(12, "BOOKMARK.TXT"), 1, 1}, {8, field(0, "FOMENU.TXT"), 1, 1},     {9, field(8, "zene.txt"), 2, 0},
  };
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1000}}) {
    SetUp();
    Bytes edited(viewer::kSettingsBytes + extra, 0xAA);
    edited[0] = 0x5A;
    edited[1] = 7;
    for (const Slot& s : slots) {
      const std::size_t at = 2 + s.slot * viewer::kBookmarkBytes;
      std::fill_n(edited.begin() + static_cast<std::ptrdiff_t>(at), viewer::kBookmarkBytes, std::uint8_t{0});
      std::copy(s.name.begin(), s.name.end(), edited.begin() + static_cast<std::ptrdiff_t>(at));
      edited[at + 13] = 61;  // a title longer than its field
      edited[at + 74] = static_cast<std::uint8_t>(s.page & 0xFF);
      edited[at + 75] = static_cast<std::uint8_t>(s.page >> 8);
      edited[at + 76] = s.link;
    }
    WriteFile(kSettings, edited);
    std::string script = "key Enter\n";
    for (char d = '0'; d <= '9'; ++d) script += std::string("key ") + d + "\nkey Space\nkey Backspace\n";
    script += "key `\n" + Repeat("key Down\nkey Enter\nkey Space\nkey Backspace\n", 12);
    const Run run = Play(script + kLeave, {"nosound"}, extra == 0 ? platform::Settings{} : SmallMemory());
    EXPECT_EQ(run.code, 0) << run.diagnostic;
    EXPECT_TRUE(ReadFile(kSettings) == Bytes(edited.begin(), edited.begin() + viewer::kSettingsBytes))
        << "the record did not go back as it came";
    ExpectArchive(extra == 0 ? ArchiveAfter::kUnchanged : ArchiveAfter::kCut, "hand-edited settings");
  }
}

TEST_F(Faults, MissingAndBrokenTunesEndAsTheSoundKitSays) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> arguments;
    std::string script;
    std::string consoleEnd;
    SettingsAfter settings;
    std::vector<std::string> loaded;  // the tunes the kit loaded
  };
  const std::string f6 = kMenu + "key F6\n" + kLeave;
  const auto empty = [](const char* tune) { return [tune] { WriteFile(tune, {}); }; };
  const std::string kitError = "MIDAS Error: Unexpected end of file\n";
  const Case cases[] = {
      {"the first tune missing",
       [] { fs::remove(archive::kFirstTune); },
       {},
       f6,
       Banner() + "\n\n",
       SettingsAfter::kSaved,
       {"load vmx97_2.mod"}},
      {"both tunes missing",
       [] {
         fs::remove(archive::kFirstTune);
         fs::remove(archive::kSecondTune);
       },
       {},
       f6,
       Banner() + "\n\n",
       SettingsAfter::kSaved,
       {}},
      {"the first tune a folder",
       [] {
         fs::remove(archive::kFirstTune);
         fs::create_directory(archive::kFirstTune);
       },
       {},
       f6,
       Banner() + "\n\n",
       SettingsAfter::kSaved,
       {"load vmx97_2.mod"}},
      {"the first tune empty", empty(archive::kFirstTune), {}, f6, kitError, SettingsAfter::kUnchanged, {}},
      // A kit error ends the run without the settings, so the bookmark of this run goes with it.
      {"the second tune empty",
       empty(archive::kSecondTune),
       {},
       f6,
       kitError,
       SettingsAfter::kUnchanged,
       {"load vmx97_1.mod"}},
      {"the second tune shorter than its header",
       [] { WriteFile(archive::kSecondTune, Bytes(100, 7)); },
       {},
       f6,
       kitError,
       SettingsAfter::kUnchanged,
       {"load vmx97_1.mod"}},
      {"the second tune of no known format",
       [] { WriteFile(archive::kSecondTune, Bytes(2000, 0)); },
       {},
       f6,
       " Unknown Module Format Error!\n",
       SettingsAfter::kUnchanged,
       {"load vmx97_1.mod"}},
      {"empty tunes without sound",
       [] {
         WriteFile(archive::kFirstTune, {});
         WriteFile(archive::kSecondTune, {});
       },
       {"nosound"},
       f6,
       Banner() + "\n\n",
       SettingsAfter::kSaved,
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    c.damage();
    const Run run = Play(c.script, c.arguments);
    EXPECT_EQ(run.code, 0) << c.what << ": " << run.diagnostic;
    EXPECT_TRUE(run.console.ends_with(c.consoleEnd)) << c.what << ":\n" << run.console;
    std::vector<std::string> loaded;
    for (const std::string& call : run.kitCalls) {
      if (call.starts_with("load ")) loaded.push_back(call);
    }
    EXPECT_EQ(loaded, c.loaded) << c.what;
    ExpectSettings(c.settings, c.what);
    ExpectArchive(ArchiveAfter::kUnchanged, c.what);
  }
}

// Where the magazine waits for the reader, the window's close button, a
// SIGTERM and a Ctrl+C from the terminal end it as a confirmed exit does.
struct ClosePlace {
  const char* what;
  std::string script;
  bool setUpScreen;  // the run starts without the sound set up
  SettingsAfter settings;
};

const ClosePlace kClosePlaces[] = {
    {"the search prompt", kMenu + "key k\ntype zen\n", false, SettingsAfter::kSaved},
    {"the page-number prompt", kMenu + "key u\ntype 1\n", false, SettingsAfter::kSaved},
    {"the pretend DOS screen", kMenu + "key F10\nkey Down\n", false, SettingsAfter::kSaved},
    {"the pretend DOS menu", kMenu + "key F10\nkey F9\n", false, SettingsAfter::kSaved},
    {"the exit box", kMenu + "key Esc\n", false, SettingsAfter::kSaved},
    {"a full-screen picture", kGraphicsPicture, false, SettingsAfter::kSaved},
    // Before the settings are read there is nothing new to write.
    {"the sound set-up screen", "key Down\n", true, SettingsAfter::kUnchanged},
};

TEST_F(Faults, AWindowClosedOrASignalWhileTheMagazineWaitsEndsAsAConfirmedExit) {
  for (const ClosePlace& place : kClosePlaces) {
    // 0: the window's close button; otherwise the signal.
    for (const int signal : {0, SIGTERM, SIGINT}) {
      SetUp();
      if (place.setUpScreen) fs::remove("SOUND.CFG");
      const std::string what = std::string(place.what) + (signal == 0         ? ", window closed"
                                                          : signal == SIGTERM ? ", SIGTERM"
                                                                              : ", SIGINT");
      const std::vector<std::string> arguments =
          place.setUpScreen ? std::vector<std::string>{} : std::vector<std::string>{"nosound"};
      Run run;
      if (signal != 0) {
        platform::ClearCloseSignal();
        platform::InstallCloseSignals();
        run = Play({{place.script, [signal] { std::raise(signal); }}}, arguments);
        platform::ClearCloseSignal();
      } else {
        run = Play(place.script + "close\n", arguments);
      }
      EXPECT_EQ(run.code, 0) << what << ": " << run.diagnostic;
      EXPECT_TRUE(run.console.ends_with(Banner() + "\n\n")) << what << ":\n" << run.console;
      ExpectSettings(place.settings, what);
      if (!place.setUpScreen) ExpectArchive(ArchiveAfter::kUnchanged, what);
    }
  }
}

// A close in the sound set-up comes before the memory mode is chosen: no
// mode's shut-down applies, so the archive file keeps its search slot.
TEST_F(Faults, AWindowClosedInTheSoundSetUpLeavesTheArchiveAlone) {
  fs::remove("SOUND.CFG");
  const Run run = Play("key Down\nclose\n", {});
  EXPECT_EQ(run.code, 0);
  ExpectArchive(ArchiveAfter::kUnchanged, "the sound set-up screen");
}

TEST_F(Faults, AWindowClosedInASmallMemorySearchCutsTheArchiveAsAnExitDoes) {
  const Run run = Play(kMenu + "key k\ntype zene\nkey Enter\nkey k\ntype x\nclose\n", {"nosound"}, SmallMemory());
  EXPECT_EQ(run.code, 0) << run.diagnostic;
  ExpectSettings(SettingsAfter::kSaved, "small-memory search");
  ExpectArchive(ArchiveAfter::kCut, "small-memory search");
}

// --- files that are not files, and runs killed midway

// A pipe in a file's place. The test holds it open for writing with bytes
// waiting in it, so that a reader that did open it would read them and go
// on rather than wait for a writer for ever.
class PipeInItsPlace {
 public:
  explicit PipeInItsPlace(const char* name) {
    fs::remove(name);
    EXPECT_EQ(::mkfifo(name, 0644), 0) << name;
    fd_ = ::open(name, O_RDWR | O_NONBLOCK);
    const Bytes waiting(4096, 'A');
    EXPECT_EQ(::write(fd_, waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size())) << name;
  }
  ~PipeInItsPlace() { ::close(fd_); }
  PipeInItsPlace(const PipeInItsPlace&) = delete;
  PipeInItsPlace& operator=(const PipeInItsPlace&) = delete;

 private:
  int fd_ = -1;
};

TEST_F(Faults, WhatIsNoRegularFileIsNotOpened) {
  struct Case {
    const char* what;
    const char* name;
    bool pipe;  // otherwise a link to a device
    std::vector<std::string> arguments;
    std::string script;
    int code;
    std::string errors;  // what standard error says of the name
    std::string consoleEnd;
    bool replaced;                    // a regular file is under the name after the run
    std::vector<std::string> loaded;  // the tunes the kit loaded
  };
  const std::string f6 = kMenu + "key F6\n" + kLeave;
  const std::string defaults = "; starting from the default settings\n";
  const Case cases[] = {
      {"the settings a pipe",
       kSettings,
       true,
       {"nosound"},
       kMenu + kLeave,
       0,
       "velmorax: VELMORAX.CFG: not a regular file" + defaults,
       Banner() + "\n\n",
       true,
       {}},
      {"the settings a device",
       kSettings,
       false,
       {"nosound"},
       kMenu + kLeave,
       0,
       "velmorax: VELMORAX.CFG: not a regular file" + defaults,
       Banner() + "\n\n",
       true,
       {}},
      {"the sound settings a pipe",
       "SOUND.CFG",
       true,
       {},
       f6,
       0,
       "velmorax: SOUND.CFG: not a regular file; playing on the default output\n",
       Banner() + "\n\n",
       false,
       {"load vmx97_1.mod", "load vmx97_2.mod"}},
      {"the first tune a pipe",
       archive::kFirstTune,
       true,
       {},
       f6,
       0,
       "",
       Banner() + "\n\n",
       false,
       {"load vmx97_2.mod"}},
      {"the archive a pipe",
       kArchive,
       true,
       {"nosound"},
       kLeave,
       3,
       "",
       "   Hiba: Hiányzik a .DAT file!!!\n",
       false,
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::optional<PipeInItsPlace> pipe;
    if (c.pipe) {
      pipe.emplace(c.name);
    } else {
      fs::remove(c.name);
      fs::create_symlink("/dev/zero", c.name);
    }
    ::testing::internal::CaptureStderr();
    const Run run = Play(c.script, c.arguments);
    std::istringstream errors(::testing::internal::GetCapturedStderr());
    std::string aboutTheName;
    for (std::string line; std::getline(errors, line);) {
      if (line.find(c.name) != std::string::npos) aboutTheName += line + "\n";
    }
    EXPECT_EQ(run.code, c.code) << c.what << ": " << run.diagnostic;
    EXPECT_EQ(aboutTheName, c.errors) << c.what;
    EXPECT_TRUE(run.console.ends_with(c.consoleEnd)) << c.what << ":\n" << run.console;
    std::vector<std::string> loaded;
    for (const std::string& call : run.kitCalls) {
      if (call.starts_with("load ")) loaded.push_back(call);
    }
    EXPECT_EQ(loaded, c.loaded) << c.what;
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(c.name)), c.replaced) << c.what;
    if (c.replaced) {
      const viewer::SettingsRecord s = viewer::LoadSettings();
      EXPECT_EQ(fs::file_size(c.name), viewer::kSettingsBytes) << c.what;
      EXPECT_EQ(s.TextGrey(), viewer::kDefaultTextGrey) << c.what;
      EXPECT_TRUE(s.Bookmark(3).name == "FOMENU.TXT") << c.what;
    }
  }
}

constexpr int kKilled = 99;
extern "C" void DieAtOnce(int) { ::_exit(kKilled); }

// The process dies, as a killed one does, at the first write past `limit`
// bytes of a file.
void KilledAtTheLimit(rlim_t limit) {
  rlimit r{};
  ::getrlimit(RLIMIT_FSIZE, &r);
  r.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &r);
  std::signal(SIGXFSZ, DieAtOnce);
}

// An export killed midway never leaves the cut file under the export's
// name; the same export done again later is whole, and the killed run's
// scratch file is gone with it.
TEST_F(Faults, AnExportKilledMidwayLeavesNothingUnderItsName) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  struct Case {
    const char* what;
    bool small;
    std::string before;  // empty: the batch, killed from the start
    rlim_t limit;
    std::string during;
    const char* name;
    bool stored;  // the export is the stored file as it is
  };
  const Case cases[] = {
      {"F2 on a full-screen picture", false, kGraphicsPicture, 100000, "key F2\n", "GRAFIKA.PCX", true},
      {"F2 on an article", false, kLetters, 2000, "key F2\n", "LEVEL.TXT", false},
      {"an attachment's link", false, kLiterature, 1000, "key Enter\n", "NOVELLA.ZIP", true},
      {"the KIMENT batch", true, "", 20000, "", "SZIKRA.TXT", false},
  };
  const auto scratchFiles = [](const char* name) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(".")) {
      if (e.path().filename().string().starts_with(std::string(name) + ".")) found.push_back(e.path());
    }
    return found;
  };
  for (const Case& c : cases) {
    SetUp();
    const std::vector<std::string> arguments{c.before.empty() ? "nosoundkiment" : "nosound"};
    const platform::Settings settings = c.small ? SmallMemory() : platform::Settings{};
    const int killed = testing::InAChildProcess([&] {
      if (c.before.empty()) KilledAtTheLimit(c.limit);
      Play({{c.before, [&] { KilledAtTheLimit(c.limit); }}, {c.during}}, arguments, settings);
      return 0;
    });
    ASSERT_EQ(killed, kKilled) << c.what;
    EXPECT_FALSE(fs::exists(c.name)) << c.what;
    const std::vector<fs::path> left = scratchFiles(c.name);
    ASSERT_EQ(left.size(), 1u) << c.what;
    EXPECT_EQ(fs::file_size(left[0]), c.limit) << c.what << ": killed in the middle of the file";
    ExpectSettings(SettingsAfter::kUnchanged, c.what);
    ExpectArchive(ArchiveAfter::kUnchanged, c.what);

    fs::last_write_time(left[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
    const Run again = Play({{c.before}, {c.during}}, arguments, settings);
    EXPECT_EQ(again.code, c.before.empty() ? kExitNormal : kExitScriptEnded) << c.what << ": " << again.diagnostic;
    EXPECT_TRUE(scratchFiles(c.name).empty()) << c.what;
    ASSERT_TRUE(fs::exists(c.name)) << c.what;
    if (c.stored) {
      const std::size_t index = archive::FindEntry(archive::IssueDirectory(), Name12(c.name));
      EXPECT_EQ(ReadFile(c.name), testing::StoredBytes(testing::PlainArchive(kArchive), index)) << c.what;
    } else {
      EXPECT_GT(fs::file_size(c.name), c.limit) << c.what;
    }
  }
}

// A small-memory run killed after a search leaves the results behind the
// archive's end; the next start knows the archive all the same, and its
// exit cuts them off.
TEST_F(Faults, ASmallMemoryRunKilledAfterASearchLeavesAnArchiveTheNextRunKnows) {
  const int killed = testing::InAChildProcess([&] {
    Play({{kMenu + "key k\ntype zene\nkey Enter\n", [] { ::_exit(kKilled); }}}, {"nosound"}, SmallMemory());
    return 0;
  });
  ASSERT_EQ(killed, kKilled);
  ASSERT_GT(ReadFile(kArchive).size(), archiveBefore.size()) << "the results did not reach past the end";
  ::testing::internal::CaptureStderr();
  const Run run = Play(kMenu + kLeave, {"nosound"}, SmallMemory());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.code, 0) << run.diagnostic;
  EXPECT_EQ(errors.find(kArchive), std::string::npos) << errors;
  ExpectArchive(ArchiveAfter::kCut, "the run after the killed one");
}

// The small-memory exit only ever shortens the archive: one cut short or
// emptied while the magazine read it keeps the length it has.
TEST_F(Faults, ASmallMemoryExitNeverGrowsAShortArchive) {
  // Empty, cut inside the stored files of any issue, inside the bookmark page's slot, and one byte into the search's.
  const std::uint32_t lengths[] = {0, SlotStart(archive::kBookmarkPage) / 2, SlotStart(archive::kBookmarkPage) + 5,
                                   SlotStart(archive::kSearchPage) + 1};
  for (const std::uint32_t length : lengths) {
    SetUp();
    const Run run =
        Play({{kMenu, [length] { fs::resize_file(kArchive, length); }}, {kLeave}}, {"nosound"}, SmallMemory());
    EXPECT_EQ(run.code, 0) << length << ": " << run.diagnostic;
    const Bytes now = ReadFile(kArchive);
    EXPECT_EQ(now.size(), length);
    EXPECT_TRUE(std::equal(now.begin(), now.end(), archiveBefore.begin())) << length;
  }
}

}  // namespace
}  // namespace vmx
