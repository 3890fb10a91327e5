// The installed reader's copy of its issue in the user's data folder, and
// the folder a run reads its issue from.

#include "driver/installed_copy.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "common/program_exit.h"
#include "driver/issue_folder.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace vmx::driver {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::ReadFile;

Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

platform::EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    return it == variables.end() ? std::nullopt : std::optional(it->second);
  };
}

// An installed issue as a build made it: a picture larger than the front
// the reader's own check reads, the bookmark page's slot with a picture
// after it, the search page's slot at the end, and a tune.
struct Installed {
  static constexpr std::uint16_t kBase = 2;
  testing::ScratchFolder scratch;
  fs::path issue = scratch.Path() / "issue";
  fs::path copy = scratch.Path() / "home" / "velmorax";
  tools::BuiltIssue built = tools::Assemble(
      {testing::Page(archive::kMenuPage, "Menü\nsor\n"),
       testing::Raw("BIG.PCX", Pattern(archive::kCheckedFrontBytes, 3)),
       testing::Raw(archive::kBookmarkPage, Bytes(1200, 26)), testing::Raw("AFTER.PCX", Pattern(500, 4)),
       testing::Page(archive::kSearchPage, "Keresés\nsemmi\n")},
      tools::Rules::kArchive);
  std::vector<std::uint32_t> checksums;
  Bytes archiveBytes = tools::ScrambledArchive(built, kBase, testing::kTestKey);
  Bytes tune = Pattern(3000, 9);

  Installed() {
    for (const archive::DirectoryEntry& e : built.directory.entries) {
      checksums.push_back(static_cast<std::uint32_t>(crc32(0, built.archive.data() + e.offset, e.size)));
    }
    fs::create_directories(issue);
    testing::WriteFile(issue / kArchiveFile, archiveBytes);
    testing::WriteFile(issue / "tune_1.mod", tune);
  }
  archive::ArchiveIdentity Identity() const { return {built.directory, kBase, testing::kTestKey, checksums}; }
  // Where a stored file's bytes begin in the archive file.
  std::size_t At(std::size_t entry) const { return kBase + built.directory[entry].offset; }
};

// Each case starts from a true copy beside the user's own files, changes
// it, and starts again: what the user's runs leave in the copy stays, and
// every other difference is undone, while the user's files stay as they are.
TEST(InstalledCopy, ACopyThatDiffersIsReplacedAndWhatTheRunsChangedStays) {
  Installed installed;
  const std::size_t bookmarks = installed.At(3), search = installed.At(5);
  struct Case {
    const char* what;
    std::function<void(Bytes& archive, const fs::path& copy)> change;
    bool replaced;
  };
  const Case cases[] = {
      {"as installed", [](Bytes&, const fs::path&) {}, false},
      {"with bookmarks written into their page", [&](Bytes& a, const fs::path&) { a[bookmarks + 5] ^= 0x40; }, false},
      {"cut by a small-memory exit", [&](Bytes& a, const fs::path&) { a.resize(search + 2); }, false},
      {"longer by the results a killed small-memory run wrote", [](Bytes& a, const fs::path&) { a.push_back(7); },
       false},
      {"of another version, a byte beyond the front the start checks",
       [&](Bytes& a, const fs::path&) { a[installed.At(2) + 65000] ^= 1; }, true},
      {"of another version, the menu changed", [&](Bytes& a, const fs::path&) { a[installed.At(1) + 1] ^= 1; }, true},
      {"of another version, the picture after the bookmarks' slot",
       [&](Bytes& a, const fs::path&) { a[installed.At(4) + 499] ^= 1; }, true},
      {"of another version, the byte before the stored files", [](Bytes& a, const fs::path&) { a[0] ^= 1; }, true},
      {"cut short by a full disk", [&](Bytes& a, const fs::path&) { a.resize(bookmarks + 10); }, true},
      {"cut short inside the search page's kept bytes", [&](Bytes& a, const fs::path&) { a.resize(search + 1); }, true},
      {"emptied", [](Bytes& a, const fs::path&) { a.clear(); }, true},
      {"with a changed tune", [](Bytes&, const fs::path& c) { testing::WriteText(c / "tune_1.mod", "other"); }, true},
      {"without its tune", [](Bytes&, const fs::path& c) { fs::remove(c / "tune_1.mod"); }, true},
      {"without its archive", [](Bytes&, const fs::path& c) { fs::remove(c / kArchiveFile); }, true},
  };
  const std::map<std::string, std::string> own = {
      {"VELMORAX.CFG", "bookmarks"}, {"SOUND.CFG", "sound"}, {"VEZER.TXT", "an export"}};
  for (const Case& c : cases) {
    fs::remove_all(installed.copy);
    ASSERT_EQ(KeepCopy(installed.issue, installed.copy, installed.Identity()), std::nullopt) << c.what;
    EXPECT_TRUE(ReadFile(installed.copy / kArchiveFile) == installed.archiveBytes) << c.what;
    for (const auto& [name, text] : own) testing::WriteText(installed.copy / name, text);
    Bytes archive = installed.archiveBytes;
    c.change(archive, installed.copy);
    if (fs::exists(installed.copy / kArchiveFile)) testing::WriteFile(installed.copy / kArchiveFile, archive);
    const Bytes changedTune = ReadFile(installed.copy / "tune_1.mod");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const char* name : {kArchiveFile, "tune_1.mod"}) {
      if (fs::exists(installed.copy / name)) fs::last_write_time(installed.copy / name, old);
    }

    ASSERT_EQ(KeepCopy(installed.issue, installed.copy, installed.Identity()), std::nullopt) << c.what;
    if (c.replaced) {
      EXPECT_TRUE(ReadFile(installed.copy / kArchiveFile) == installed.archiveBytes) << c.what;
      EXPECT_TRUE(ReadFile(installed.copy / "tune_1.mod") == installed.tune) << c.what;
    } else {
      EXPECT_TRUE(ReadFile(installed.copy / kArchiveFile) == archive) << c.what;
      // Not written again, either.
      EXPECT_EQ(fs::last_write_time(installed.copy / kArchiveFile), old) << c.what;
      EXPECT_TRUE(ReadFile(installed.copy / "tune_1.mod") == changedTune) << c.what;
    }
    std::size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(installed.copy)) {
      ++files;
      const std::string name = e.path().filename().string();
      if (own.contains(name)) {
        EXPECT_EQ(testing::ReadText(e.path()), own.at(name)) << c.what << ": " << name;
      }
    }
    // The issue's two files and the user's three: no scratch file stays.
    EXPECT_EQ(files, 5u) << c.what;
    EXPECT_TRUE(ReadFile(installed.issue / kArchiveFile) == installed.archiveBytes) << c.what;
  }
}

// An installed archive the reader was not built for (a half-done upgrade):
// where its generated pages lie is not known, so only its very bytes count.
TEST(InstalledCopy, AnInstalledArchiveOfAnotherBuildIsCopiedByteForByte) {
  Installed installed;
  Bytes other = installed.archiveBytes;
  other[installed.At(1) + 1] ^= 1;  // a menu this build was not made with
  testing::WriteFile(installed.issue / kArchiveFile, other);
  ASSERT_EQ(KeepCopy(installed.issue, installed.copy, installed.Identity()), std::nullopt);
  Bytes changed = other;
  changed[installed.At(3) + 5] ^= 0x40;
  testing::WriteFile(installed.copy / kArchiveFile, changed);
  ASSERT_EQ(KeepCopy(installed.issue, installed.copy, installed.Identity()), std::nullopt);
  EXPECT_TRUE(ReadFile(installed.copy / kArchiveFile) == other);
}

TEST(InstalledCopy, TheDataFolderFollowsXdgDataHomeElseHome) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, fs::path("/data/velmorax")},
      // A relative XDG_DATA_HOME is to be ignored, and so is an empty one.
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}}, fs::path("/home/u/.local/share/velmorax")},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, fs::path("/home/u/.local/share/velmorax")},
      {{{"HOME", "/home/u"}}, fs::path("/home/u/.local/share/velmorax")},
      {{{"HOME", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<fs::path> folder = DataFolder(Environment(c.variables));
    EXPECT_EQ(folder.has_value(), c.folder.has_value()) << c.variables.size();
    if (folder && c.folder) {
      EXPECT_EQ(folder->lexically_normal(), c.folder->lexically_normal());
    }
  }
}

// A data folder that cannot be written, or no issue to copy: the magazine
// does not start, and says why and what to do, on standard error and in the
// window's message box (which the headless backend keeps).
TEST(InstalledCopy, WhatStandsInTheWayIsShownAndTheMagazineDoesNotStart) {
  Installed installed;
  const fs::path home = installed.scratch.Path() / "home";
  const fs::path data = home / ".local/share/velmorax";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::map<std::string, std::string> variables;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a file where the data folder should be",
       [&] { testing::WriteText(data, "in the way"); },
       {{"HOME", home.string()}},
       {data.string() + ": the magazine cannot keep its copy of the issue there (the folder cannot be made: ",
        "make this one writable", "set XDG_DATA_HOME to another folder"}},
      {"a file where a folder above it should be",
       [&] { testing::WriteText(home / ".local", "in the way"); },
       {{"HOME", home.string()}},
       {data.string() + ": the magazine cannot keep its copy of the issue there (the folder cannot be made: "}},
      {"no home", [] {}, {}, {"neither XDG_DATA_HOME nor HOME names a folder", "set one of them"}},
      {"no installed issue",
       [&] { fs::remove_all(installed.issue); },
       {{"XDG_DATA_HOME", (installed.scratch.Path() / "data").string()}},
       {installed.issue.string() + ": ", "The installed issue cannot be read: installing the magazine again"}},
      {"an installed issue without its archive",
       [&] { fs::remove(installed.issue / kArchiveFile); },
       {{"XDG_DATA_HOME", (installed.scratch.Path() / "data").string()}},
       {(installed.issue / kArchiveFile).string() + ": No such file or directory. The installed issue cannot be read"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(home);
    fs::remove_all(installed.issue);
    fs::create_directories(installed.issue);
    testing::WriteFile(installed.issue / kArchiveFile, installed.archiveBytes);
    c.arrange();
    const InstalledCopy copy = KeepInstalledCopy(installed.issue, Environment(c.variables), installed.Identity());
    for (const std::string& words : c.said) {
      EXPECT_NE(copy.problem.find(words), std::string::npos) << c.what << ": " << copy.problem;
    }
    auto pc = testing::MakePc();
    ::testing::internal::CaptureStderr();
    const int code = RefuseToStart(pc.get(), copy.problem);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velmorax: " + copy.problem + "\n") << c.what;
    EXPECT_EQ(code, kExitNoCopy) << c.what;
    EXPECT_EQ(dynamic_cast<platform::HeadlessBackend&>(pc->Host()).ErrorsShown(), std::vector{BoxText(copy.problem)})
        << c.what;
    EXPECT_FALSE(fs::exists(data / kArchiveFile)) << c.what;
  }
  // Without a window, standard error alone.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RefuseToStart(nullptr, "the reason"), kExitNoCopy);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velmorax: the reason\n");
}

// The magazine runs in its issue's folder, as if started there; the batch
// stays where it was started and reads its archive from the issue's folder.
TEST(IssueFolder, TheMagazineRunsThereAndTheBatchWritesWhereItWasStarted) {
  testing::ScratchFolder scratch;
  fs::create_directories("issue");
  platform::Settings settings;
  settings.issueFolder = "issue";
  settings.shotDirectory = "shots";

  const platform::Settings batch = EnterIssueFolder(settings, true);
  EXPECT_EQ(batch, settings);
  EXPECT_EQ(fs::current_path(), scratch.Path());
  EXPECT_EQ(fs::path(ArchivePath(batch)), fs::path("issue") / kArchiveFile);
  EXPECT_EQ(ArchivePath(platform::Settings{}), kArchiveFile);

  const platform::Settings run = EnterIssueFolder(settings, false);
  EXPECT_EQ(fs::current_path(), scratch.Path() / "issue");
  EXPECT_EQ(run.issueFolder, ".");
  EXPECT_EQ(run.shotDirectory, "shots");
  EXPECT_EQ(ArchivePath(run), kArchiveFile);
  fs::current_path(scratch.Path());

  settings.issueFolder = "none here";
  try {
    EnterIssueFolder(settings, false);
    ADD_FAILURE() << "entered a folder that is not there";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(e.diagnostic.rfind("none here: ", 0), 0u) << e.diagnostic;
  }
  EXPECT_EQ(fs::current_path(), scratch.Path());
}

TEST(IssueFolder, TheBatchReadsTheIssueFolderAndWritesHere) {
  testing::ScratchFolder scratch;
  fs::create_directories("issue");
  fs::current_path("issue");
  const ArchiveSettings archive = testing::WriteArchive({testing::Page(archive::kMenuPage, "Menü\nsor\n"),
                                                         testing::Page("CIKK.TXT", "Cikk\nszoveg"),
                                                         testing::Page(archive::kSearchPage, "Keresés\nsemmi\n")});
  fs::current_path(scratch.Path());
  platform::Settings settings;
  settings.issueFolder = "issue";
  auto pc = testing::MakePc("", settings);
  int code = -1;
  testing::CapturedStdout([&] { code = testing::RunToEnd(*pc, {"nosoundkiment"}, archive); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testing::ReadText("CIKK.TXT"), "szoveg");
  EXPECT_FALSE(fs::exists("issue/CIKK.TXT"));
}

// A message box breaks no line itself: the text comes in lines that fit,
// broken between words, and a word longer than a line stands alone.
TEST(InstalledCopy, TheBoxTextComesInLinesBrokenBetweenWords) {
  const std::string path = "/home/reader/" + std::string(70, 'x') + ":";
  struct Case {
    std::string problem, box;
  };
  const Case cases[] = {
      {"short", "short"},
      {path + " the magazine cannot keep its copy of the issue there, so it needs a folder it can write.",
       path + "\nthe magazine cannot keep its copy of the issue there, so it\nneeds a folder it can write."},
      {std::string(64, 'a') + " b", std::string(64, 'a') + "\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxText(c.problem), c.box);
}

// Both folders are named, never empty: an empty name would be the current folder by another name.
TEST(IssueFolder, TheSettingsNameTheFolders) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string issue, installed, error;
  };
  const Case cases[] = {
      {{}, ".", "", ""},
      {{{"VELMORAX_ISSUE", "/x/issue"}, {"VELMORAX_INSTALLED_ISSUE", "/usr/share/velmorax/issue"}},
       "/x/issue",
       "/usr/share/velmorax/issue",
       ""},
      {{{"VELMORAX_ISSUE", ""}}, ".", "", "VELMORAX_ISSUE: cannot use the value ''"},
      {{{"VELMORAX_INSTALLED_ISSUE", ""}}, ".", "", "VELMORAX_INSTALLED_ISSUE: cannot use the value ''"},
  };
  for (const Case& c : cases) {
    const platform::SettingsResult r = platform::SettingsFromLookup(Environment(c.variables));
    EXPECT_EQ(r.settings.issueFolder, c.issue);
    EXPECT_EQ(r.settings.installedIssue, c.installed);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
}  // namespace vmx::driver
