// `velmorax-issue read`: the reader over an issue's sources opens straight
// at the page asked for, its watch sees every kind of source change, a save
// starts the magazine again at the page on the screen while a mistake leaves
// the last good issue there, and all of it in a real window under Xvfb;
// without a window it says why.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "platform/frame.h"
#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "tests/support/background.h"
#include "tests/support/desktop.h"
#include "tests/support/test_support.h"
#include "tools/builder/read_issue.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;
using platform::Frame;

// The issue `velmorax-issue new` writes, copied into the test's folder as an editor's own.
fs::path CopySmallIssue(const fs::path& to) {
  fs::copy(VELMORAX_SMALL_ISSUE, to, fs::copy_options::recursive);
  return fs::absolute(to / "manifest.txt");
}

// The first `from` of a source replaced by `to`, as an editor saves it.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = testing::ReadText(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  testing::WriteText(file, text.replace(at, from.size(), to));
}

bool SameScreen(const Frame& a, const Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

struct HeadlessRead {
  std::vector<std::string> pagesShown;
  Frame screen;
  int code = 0;
};

// One run of `read` without a window: no script, so it ends the first time
// the magazine waits for the reader, with the screen it waits on.
HeadlessRead ReadHeadless(const fs::path& manifest, const platform::PageRequest& asked) {
  std::ostringstream messages;
  const std::unique_ptr<ScratchIssue> issue = BuildToRead(manifest, messages);
  EXPECT_TRUE(issue) << messages.str();
  if (!issue) return {};
  const ReadFolder folder;
  const driver::ArchiveSettings archive = PlaceArchive(*issue);
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  // The magazine's own pointer would stand where no window puts it.
  settings.mousePresent = false;
  auto backend = std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, ".");
  const platform::HeadlessBackend& shown = *backend;
  platform::Platform pc(settings, std::move(backend));
  pc.RequestPage(PageToOpen(*issue, asked), false);
  HeadlessRead read;
  try {
    read.code = ReadRun(pc, archive);
  } catch (const ProgramExit& e) {
    read.code = e.code;
  }
  read.pagesShown = shown.PagesShown();
  read.screen = platform::CaptureFrame(pc);
  return read;
}

// A title waits for a key, which a run without a script never gives: the
// run waits first on the page, or on the menu for a page the issue lacks,
// and a page past the text's end opens its last page.
TEST(IssueRead, OpensAtTheAskedPageWithoutTheTitle) {
  testing::ScratchFolder folder;
  const fs::path manifest = CopySmallIssue("kis");
  struct Case {
    platform::PageRequest asked;
    const char* opened;
  };
  const Case cases[] = {
      {{"ELSO.TXT", 1}, "ELSO.TXT:1"},         {{"HARMADIK.TXT", 2}, "HARMADIK.TXT:2"},
      {{"HARMADIK.TXT", 9}, "HARMADIK.TXT:3"}, {{"NINCS.TXT", 1}, "FOMENU.TXT:1"},
      {{"TENGER.PCX", 1}, "FOMENU.TXT:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked.name + ":" + std::to_string(c.asked.page));
    const HeadlessRead read = ReadHeadless(manifest, c.asked);
    EXPECT_EQ(read.code, kExitScriptEnded);
    EXPECT_EQ(read.pagesShown, std::vector<std::string>{c.opened});
  }
}

// Every kind of source an issue is made of, changed as editors change
// them; each change is seen once, and a file the manifest names only from
// now on is watched from then.
TEST(IssueRead, TheWatchSeesEveryKindOfSourceChange) {
  testing::ScratchFolder folder;
  const fs::path manifest = CopySmallIssue("kis");
  const fs::path kis = manifest.parent_path();
  SourceWatch watch(manifest);
  EXPECT_EQ(watch.Changed(), std::nullopt);
  // Times move on by a second each, so that a change of the same size never
  // falls within the clock's grain.
  const auto later = [](const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    fs::path seen;
  };
  const Case cases[] = {
      {"a page written over", [&] { Replace(kis / "pages/elso.txt", "egyetlen", "egy"); }, kis / "pages/elso.txt"},
      {"a picture saved by renaming a new file over it",
       [&] {
         fs::copy_file(kis / "pictures/tenger.png", kis / "new.png");
         fs::rename(kis / "new.png", kis / "pictures/tenger.png");
       },
       kis / "pictures/tenger.png"},
      {"a tune's score", [&] { later(kis / "tunes/vmx97_2.score"); }, kis / "tunes/vmx97_2.score"},
      {"the icon's picture", [&] { later(kis / "pictures/orbface.png"); }, kis / "pictures/orbface.png"},
      {"a file added to an attachment's folder", [&] { testing::WriteText(kis / "attachments/peldak/UJ.TXT", "új\n"); },
       kis / "attachments/peldak"},
      {"a file in an attachment's folder", [&] { later(kis / "attachments/peldak/UJ.TXT"); },
       kis / "attachments/peldak/UJ.TXT"},
      {"an entry added to the manifest",
       [&] {
         Replace(manifest, "SEARCH.TXT ", "UJ.TXT          page     pages/uj.txt\nSEARCH.TXT ");
         later(manifest);
       },
       manifest},
      {"the page the new entry names, made", [&] { testing::WriteText(kis / "pages/uj.txt", "Új\nsor\n"); },
       kis / "pages/uj.txt"},
      {"a source removed", [&] { fs::remove(kis / "pages/uj.txt"); }, kis / "pages/uj.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(watch.Changed(), std::optional<fs::path>(c.seen));
    EXPECT_EQ(watch.Changed(), std::nullopt) << "seen twice";
  }
}

// A window of the test's own: its clock moves on at every poll as a
// waiting reader's does, and the test acts at its polls.
class TestWindow : public platform::Backend {
 public:
  std::function<void(platform::Platform&)> onPoll;
  std::vector<std::string> pagesShown;

  void Poll(platform::Platform& pc, bool) override {
    clockMs_ += 50;
    onPoll(pc);
  }
  void Delay(platform::Platform&, std::uint32_t ms) override { clockMs_ += ms; }
  std::uint64_t NowMs() const override { return clockMs_; }
  void PageShown(const std::string& name, std::uint16_t page) override {
    pagesShown.push_back(name + ":" + std::to_string(page));
  }

 private:
  std::uint64_t clockMs_ = 0;
};

// A save starts the magazine again in the same window at the page on the
// screen (the one the reader turned to), with the new text; a save that breaks the check names the
// mistake and leaves the window as it was until the reader closes it.
TEST(IssueRead, ASaveShowsAtTheSamePageAndAMistakeLeavesTheLastGoodIssue) {
  testing::ScratchFolder folder;
  const fs::path manifest = CopySmallIssue("kis");
  const fs::path page = manifest.parent_path() / "pages/masodik.txt";
  const std::string original = testing::ReadText(page);
  const std::string changed = std::string(original).insert(original.find('\n') + 1, "Egy új első sor.\n");
  // A link to a file the issue does not store: the check's own finding.
  const std::string broken = changed + "∩'NINCS.TXT'sehova∩∩\n";
  const Frame before = ReadHeadless(manifest, {"MASODIK.TXT", 2}).screen;
  testing::WriteText(page, changed);
  const Frame after = ReadHeadless(manifest, {"MASODIK.TXT", 2}).screen;
  ASSERT_FALSE(SameScreen(before, after)) << "the change shows nothing on the page";
  testing::WriteText(page, original);

  std::ostringstream messages;
  ReadSession session;
  session.manifest = manifest;
  session.messages = &messages;
  session.shown = {"MASODIK.TXT", 1};
  session.watch.emplace(manifest);
  session.issue = BuildToRead(manifest, messages);
  ASSERT_TRUE(session.issue) << messages.str();

  // Ten polls after each page is shown the magazine waits on it: the reader
  // turns to page 2, the editor saves, and then saves a mistake; forty polls
  // later (ten looks at the sources) the reader closes the window.
  TestWindow window;
  std::vector<Frame> screens;
  std::size_t pagesSeen = 0;
  int polls = 0;
  window.onPoll = [&](platform::Platform& pc) {
    if (window.pagesShown.size() != pagesSeen) {
      pagesSeen = window.pagesShown.size();
      polls = 0;
    }
    ++polls;
    if (polls == 10 && pagesSeen == 1) pc.PressKey(platform::ExtendedKey(platform::scan::kPageDown));
    if (polls == 10 && (pagesSeen == 2 || pagesSeen == 3)) {
      screens.push_back(platform::CaptureFrame(pc));
      testing::WriteText(page, pagesSeen == 2 ? changed : broken);
    }
    if (polls == 50 && pagesSeen == 3) {
      screens.push_back(platform::CaptureFrame(pc));
      pc.RequestClose();
    }
    // A run that never sees its change ends all the same.
    if (pc.NowMs() > 60'000) pc.RequestClose();
  };
  platform::Settings settings;
  settings.mousePresent = false;
  settings.audio = platform::AudioOutput::kNone;
  EXPECT_EQ(ReadInWindow(session, window, settings), 0);

  EXPECT_EQ(window.pagesShown, (std::vector<std::string>{"MASODIK.TXT:1", "MASODIK.TXT:2", "MASODIK.TXT:2"}));
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_TRUE(SameScreen(screens[0], before)) << "the first run's page";
  EXPECT_TRUE(SameScreen(screens[1], after)) << "the page after the save";
  EXPECT_TRUE(SameScreen(screens[2], after)) << "the window after the mistake";
  const std::string said = messages.str();
  EXPECT_NE(said.find("pages/masodik.txt:23:1: error: "), std::string::npos) << said;
  EXPECT_NE(said.find("keeps the issue as it was"), std::string::npos) << said;
  // Only the run's own folder was written, and it is gone.
  EXPECT_FALSE(fs::exists(manifest.parent_path() / "VELMORAX.CFG"));
  EXPECT_FALSE(fs::exists("VELMORAX.DAT"));
}

// --- in a real window, and without one

using testing::Output;

// Every file and folder under `folder`, by its path there.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    names.push_back(item.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// `read --watch` in a window on a desktop of the test's own, the pictures
// of its screen taken with the reader's own F12 and held against the
// headless run of the same sources.
TEST(ReadWindow, ASaveShowsInTheWindowAndAMistakeLeavesItAsItWas) {
  testing::ScratchFolder folder;
  const fs::path manifest = CopySmallIssue("kis");
  const fs::path page = manifest.parent_path() / "pages/elso.txt";
  const std::string original = testing::ReadText(page);
  const std::string changed = std::string(original).insert(original.find('\n') + 1, "Egy új első sor.\n");
  const Frame before = ReadHeadless(manifest, {"ELSO.TXT", 1}).screen;
  testing::WriteText(page, changed);
  const Frame after = ReadHeadless(manifest, {"ELSO.TXT", 1}).screen;
  testing::WriteText(page, original);
  ASSERT_FALSE(SameScreen(before, after));
  const std::vector<std::string> sources = Listing(manifest.parent_path());

  const testing::Desktop desktop(folder.Path(), false);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  const fs::path pictures = folder.Path() / "pictures";
  const fs::path scratch = folder.Path() / "tmp";
  fs::create_directories(pictures);
  fs::create_directories(scratch);
  testing::Background tool({VELMORAX_ISSUE_TOOL, "read", manifest.string(), "elso", "--watch"},
                           {"DISPLAY=" + desktop.Display(), "VELMORAX_MOUSE=0", "VELMORAX_SCALE=1",
                            "XDG_CONFIG_HOME=" + folder.Path().string(), "XDG_PICTURES_DIR=" + pictures.string(),
                            "TMPDIR=" + scratch.string(),
                            // The window system's libraries keep what they allocate until the process ends.
                            "ASAN_OPTIONS=detect_leaks=0"},
                           folder.Path(), testing::Outputs{.errors = folder.Path() / "errors.txt"});
  std::string window;
  testing::WaitUntil([&] {
    window = Output(desktop.Shell() + "xdotool search --class '^velmorax-issue$' 2>/dev/null");
    window = window.substr(0, window.find('\n'));
    return !window.empty() || !tool.Running();
  });
  ASSERT_FALSE(window.empty()) << "no window appeared: " << testing::ReadText("errors.txt");

  // The screen as F12 saves it; nullopt while no picture came.
  const auto shot = [&]() -> std::optional<Frame> {
    for (const auto& file : fs::directory_iterator(pictures)) fs::remove(file.path());
    std::system((desktop.Shell() + "xdotool windowfocus " + window + " key F12 2>/dev/null").c_str());
    std::optional<Frame> png;
    testing::WaitUntil([&] {
      for (const auto& file : fs::directory_iterator(pictures)) png = testing::ReadPng(file.path());
      return png.has_value();
    });
    return png;
  };
  // The window shows a screen once it has drawn it; until then, keep looking.
  const auto shows = [&](const Frame& expected) {
    for (int i = 0; i < 50; ++i) {
      if (const std::optional<Frame> screen = shot(); screen && SameScreen(*screen, expected)) return true;
      ::usleep(100'000);
    }
    return false;
  };
  EXPECT_TRUE(shows(before)) << "the window did not open at the page";
  testing::WriteText(page, changed);
  EXPECT_TRUE(shows(after)) << "the window did not show the saved page";

  // A character the code page lacks, which the build itself refuses.
  testing::WriteText(page, changed + "\tegy tabulátor\n");
  EXPECT_TRUE(testing::WaitUntil([] {
    const std::string said = testing::ReadText("errors.txt");
    return said.find("pages/elso.txt:") != std::string::npos && said.find("keeps the issue") != std::string::npos;
  })) << testing::ReadText("errors.txt");
  EXPECT_TRUE(tool.Running());
  EXPECT_TRUE(shows(after)) << "the mistake changed the window";

  // A request from outside ends it as a closed window does; the sources
  // stay as the editor left them, and the run's folder goes.
  EXPECT_EQ(tool.Stop(), 0);
  EXPECT_EQ(Listing(manifest.parent_path()), sources);
  EXPECT_EQ(Listing(scratch), std::vector<std::string>{});
}

// Without a display, or with the window's module missing beside the tool,
// `read` says why and ends; the tool's other commands do without the module.
TEST(ReadWindow, WithoutAWindowItSaysWhy) {
  testing::ScratchFolder folder;
  const fs::path manifest = CopySmallIssue("kis");
  fs::create_directories("alone");
  fs::create_directories("tmp");
  fs::copy_file(VELMORAX_ISSUE_TOOL, "alone/velmorax-issue");
  fs::permissions("alone/velmorax-issue", fs::perms::owner_all);
  const std::string alone = fs::absolute("alone/velmorax-issue").string();
  struct Case {
    const char* what;
    std::string command;
    const char* said;
  };
  const Case cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(VELMORAX_ISSUE_TOOL),
       "velmorax-issue: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
      {"no window module", alone, "velmorax-issue: cannot open a window: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = std::system(("TMPDIR=" + fs::absolute("tmp").string() + " " + c.command + " read " +
                                    manifest.string() + " elso 2>errors.txt")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), kExitNoWindow);
    const std::string said = testing::ReadText("errors.txt");
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(Listing("tmp"), std::vector<std::string>{});
  }
  EXPECT_NE(testing::ReadText("errors.txt").find("velmorax-sdl.so"), std::string::npos);
  EXPECT_EQ(WEXITSTATUS(std::system((alone + " check " + manifest.string() + " >/dev/null").c_str())), 0);
}

}  // namespace
}  // namespace vmx::tools
