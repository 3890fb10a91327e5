#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/program_exit.h"
#include "driver/console.h"
#include "driver/fatal.h"
#include "driver/usage.h"
#include "platform/close_signal.h"
#include "platform/settings.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#ifdef VELMORAX_READER
#include "tests/support/background.h"
#endif

namespace vmx::driver {
namespace {

namespace fs = std::filesystem;
using testing::CapturedStdout;
using testing::ReadFile;

// The banner is kept in code page bytes, while the captured console text is compared as UTF-8.
std::string Banner() {
  const auto b = BannerText();
  return CodePageToUtf8(b);
}

// A small issue with the pages the driver opens by name.
struct DriverFixture : ::testing::Test {
  testing::ScratchFolder folder;
  ArchiveSettings archive;
  std::vector<tools::StoredFile> Files(std::size_t filler = 1000) {
    return {testing::Page(archive::kMenuPage, "Főmenü\nElső sor\n"),
            testing::Raw("FILLER.DAT", std::vector<std::uint8_t>(filler, 7)), testing::Raw(archive::kTitlePicture, {}),
            testing::Raw(archive::kBackground, {}), testing::Page(archive::kSearchPage, "Keresés\nmég semmi\n")};
  }
  void SetUp() override {
    archive = testing::WriteArchive(Files(), 3);
    // The sound was set up on an earlier run, so no configuration screen takes the keys.
    std::ofstream("SOUND.CFG", std::ios::binary) << std::string(14, '\0');
  }

  struct Run {
    int code;
    std::string console;
    std::vector<std::string> errorsShown;  // where a window shows a message box
  };
  // Runs the program once with the archive settings the fixture holds at that moment, so a test
  // that changes them must do so first. Files stay in the scratch folder, and a second call sees
  // what the first one left.
  Run RunWith(const std::string& script, std::vector<std::string> arguments = {}, platform::Settings settings = {}) {
    auto pc = testing::MakePc(script, settings);
    int code = -1;
    const std::string console = CapturedStdout([&] { code = testing::RunToEnd(*pc, arguments, archive); });
    // The cast is to a reference, so a host that is not the headless one throws here instead of
    // giving an empty list.
    return {code, console, dynamic_cast<platform::HeadlessBackend&>(pc->Host()).ErrorsShown()};
  }
};

// The title waits for a key; Esc asks to leave; i confirms.
constexpr const char* kLeave = "key Enter\nkey Esc\nkey i\n";

TEST_F(DriverFixture, FatalStartUpErrorsPrintTheirMessageAndCode) {
  struct Case {
    const char* what;
    std::function<void(platform::Settings&)> setUp;
    std::vector<std::string> arguments;
    int code;
    std::string message;
  };
  // The exit code tells the causes apart: 2 when even the first memory need is not met, 6 when
  // memory is short for sound. The last case shows that NOSOUND does not count as the second
  // parameter.
  const Case cases[] = {
      {"no VESA",
       [](platform::Settings& s) { s.vesaPresent = false; },
       {},
       5,
       "   Hiba: nem találtam VESA SVGA-t (tölts be egy drivert, pl. UNIVBE)"},
      {"no archive", [](platform::Settings&) { fs::remove(kArchiveFile); }, {}, 3, "   Hiba: Hiányzik a .DAT file!!!"},
      {"archive not writable",
       [](platform::Settings&) {
         // A folder with the archive's name exists but cannot be opened as a file, and it is
         // reported like a missing archive.
         fs::remove(kArchiveFile);
         fs::create_directory(kArchiveFile);
       },
       {},
       3,
       "   Hiba: Hiányzik a .DAT file!!!"},
      {"one buffer",
       [](platform::Settings& s) { s.dosMemoryBytes = 50000; },
       {},
       2,
       "   Hiba: Nincs elég memória!!! (Ugy 250K kellene...)"},
      {"no room for sound",
       [](platform::Settings& s) { s.dosMemoryBytes = 250000; },
       {},
       6,
       "   Hiba: Nincs elég memória (500K kellene, vagy NOSOUND opció!)"},
      {"NOSOUND only second",
       [](platform::Settings& s) { s.dosMemoryBytes = 250000; },
       {"X", "NOSOUND"},
       6,
       "   Hiba: Nincs elég memória (500K kellene, vagy NOSOUND opció!)"},
  };
  for (const Case& c : cases) {
    // Run again for each case, because the one before may have removed the archive.
    SetUp();
    platform::Settings settings;
    c.setUp(settings);
    const Run run = RunWith(kLeave, c.arguments, settings);
    EXPECT_EQ(run.code, c.code) << c.what;
    EXPECT_EQ(run.console, "\n" + Banner() + "\n\n" + c.message + "\n") << c.what;
    // The message box gets the text without the three spaces that indent it on the console, and
    // without the banner.
    EXPECT_EQ(run.errorsShown, std::vector<std::string>{c.message.substr(3)}) << c.what;
    // The folder has to go before the next SetUp can write a file of the same name.
    if (fs::is_directory(kArchiveFile)) fs::remove(kArchiveFile);
  }
}

TEST_F(DriverFixture, MessagesWithoutABannerOrWithoutText) {
  auto pc = testing::MakePc();
  graphics::Screen screen{pc.get()};
  for (const auto& [code, expected] : {std::pair{99, std::string("\nEZ A RÉSZ MÉG NINCS BEFEJEZVE!\n")}, {4, ""}}) {
    // Stays at -1 if FatalError returns instead of throwing ProgramExit, which the comparison
    // below would show.
    int exitCode = -1;
    const std::string console = CapturedStdout([&] {
      try {
        FatalError(screen, static_cast<std::uint8_t>(code));
      } catch (const ProgramExit& e) {
        exitCode = e.code;
      }
    });
    EXPECT_EQ(exitCode, code);
    EXPECT_EQ(console, expected);
  }
}

TEST_F(DriverFixture, TheFirstParameterDecidesSoundAndTheBatch) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    bool batch;
  };
  // The words are found anywhere in the first parameter and in either case, and one parameter may
  // carry both. The cases with KIMENT alone also start in this little memory, so the batch does
  // without sound.
  const Case cases[] = {
      {{"/nosound"}, 0, false},
      {{"NOSOUNDKIMENT"}, 0, true},
      {{"kiment", "x"}, 0, true},
      {{"xkimentx"}, 0, true},
  };
  for (const Case& c : cases) {
    platform::Settings settings;
    settings.dosMemoryBytes = 250000;  // with sound this would stop the start
    const Run run = RunWith(kLeave, c.arguments, settings);
    EXPECT_EQ(run.code, c.code) << c.arguments[0];
    const bool batch = run.console.find(" A cikkek kimentése folyamatban.... \n") != std::string::npos;
    EXPECT_EQ(batch, c.batch) << c.arguments[0];
  }
}

TEST_F(DriverFixture, ExtendedMemoryNeedsMoreThanTheRequirement) {
  // 1000 + small pages: every entry under 1 KB, so the requirement is 512 KB.
  const std::string smallMode = "\n nO(T eNOUGH) xMS! sMALL mEMORY mODE sTARTED.... \n";
  // 512 KB free is exactly the requirement and still not enough; 513 is the first size that is.
  for (const auto& [free, extended] : {std::pair{512, false}, {513, true}, {0, false}}) {
    platform::Settings settings;
    settings.xmsLargestFreeKb = static_cast<std::uint16_t>(free);
    const Run run = RunWith(kLeave, {}, settings);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.console.find(smallMode) != std::string::npos, !extended) << free;
    EXPECT_EQ(run.console.find("  pUMPIN' uP dA sTUFF 2 xMS: [] dONE \n") != std::string::npos, extended) << free;
  }
  // No driver at all is a different setting from a driver with 0 KB free, but it ends in the same
  // mode.
  platform::Settings noDriver;
  noDriver.xmsLargestFreeKb.reset();
  EXPECT_NE(RunWith(kLeave, {}, noDriver).console.find(smallMode), std::string::npos);
}

TEST_F(DriverFixture, TheProgressLineCountsDotsPerDotUnit) {
  // 300000 bytes in one entry: 292 KB, a dot unit of 9; ten full reads of 29
  // KB give 3 dots each, and the eleventh read is empty.
  archive =
      testing::WriteArchive({testing::Raw("BIG.DAT", std::vector<std::uint8_t>(300000, 1)),
                             testing::Page(archive::kMenuPage, "F\n"), testing::Page(archive::kSearchPage, "S\n")});
  const Run run = RunWith(kLeave);
  EXPECT_NE(run.console.find("  pUMPIN' uP dA sTUFF 2 xMS: [" + std::string(30, '.') + "] dONE \n"), std::string::npos)
      << run.console;
}

TEST_F(DriverFixture, SmallMemoryExitCutsTheSearchResultsOff) {
  const std::vector<std::uint8_t> before = ReadFile(kArchiveFile);
  platform::Settings small;
  small.xmsLargestFreeKb = 100;
  EXPECT_EQ(RunWith(kLeave, {}, small).code, 0);
  const std::size_t search = archive::FindEntry(archive.directory, Name12(archive::kSearchPage));
  const std::vector<std::uint8_t> after = ReadFile(kArchiveFile);
  ASSERT_EQ(after.size(), archive.baseOffset + archive.directory[search].offset + 2);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));

  const std::vector<std::uint8_t> cut = ReadFile(kArchiveFile);
  EXPECT_EQ(RunWith(kLeave).code, 0);  // extended memory leaves the file as it is
  EXPECT_EQ(ReadFile(kArchiveFile), cut);
}

// A bookmark to the results outlives them: followed in a later run, in
// either memory, it opens an empty page under its saved title, counter
// 001/001, and never shows bytes of other files.
TEST_F(DriverFixture, ABookmarkToSearchResultsCutAwayOpensAnEmptyPageUnderItsTitle) {
  platform::Settings small;
  small.xmsLargestFreeKb = 100;
  // The pointer waits top right, away from the header and the body.
  const std::string search = "key Enter\nmove 610 5\nkey k\ntype sor\nkey Enter\nkey Alt+1\nshot results\n";
  ASSERT_EQ(RunWith(search + kLeave, {}, small).code, 0);
  const std::vector<std::uint8_t> cut = ReadFile(kArchiveFile);
  const tools::IndexedImage results = tools::ReadIndexedPng("results.png");
  // Pixels in rows [top, bottom) of the first 600 columns where the two differ.
  const auto differing = [](const tools::IndexedImage& a, const tools::IndexedImage& b, std::size_t top,
                            std::size_t bottom) {
    int n = 0;
    for (std::size_t at = top * 640; at < bottom * 640; ++at) n += at % 640 < 600 && a.pixels[at] != b.pixels[at];
    return n;
  };
  for (const bool smallAgain : {true, false}) {
    testing::WriteFile(kArchiveFile, cut);
    const Run run = RunWith("key Enter\nmove 610 5\nkey 1\nshot followed\n" + std::string(kLeave), {},
                            smallAgain ? small : platform::Settings{});
    ASSERT_EQ(run.code, 0) << smallAgain;
    const tools::IndexedImage followed = tools::ReadIndexedPng("followed.png");
    tools::IndexedImage blank = followed;
    std::fill(blank.pixels.begin(), blank.pixels.end(), 0);
    EXPECT_EQ(differing(followed, results, 80, 96), 0) << "the title or the counter; small memory: " << smallAgain;
    EXPECT_EQ(differing(followed, blank, viewer::CellY(1), viewer::CellY(viewer::kBodyLines + 1)), 0)
        << "the body; small memory: " << smallAgain;
  }
}

TEST_F(DriverFixture, ANormalExitWritesTheSettings) {
  const Run run = RunWith(kLeave);
  EXPECT_EQ(run.code, 0);
  const std::vector<std::uint8_t> cfg = ReadFile("VELMORAX.CFG");
  // An assertion, because the two lines below read the first bytes and would run past an empty
  // file.
  ASSERT_EQ(cfg.size(), 772u);
  EXPECT_EQ(cfg[0], 0);
  EXPECT_EQ(cfg[1], 180);
  EXPECT_TRUE(run.console.ends_with(Banner() + "\n\n")) << run.console;
}

TEST_F(DriverFixture, AStopFromOutsideEndsLikeAConfirmedExit) {
  // An interrupt from the terminal is a stop from outside as well: the
  // window keeps Ctrl+C and Ctrl+Break as keys.
  for (const int signal : {SIGTERM, SIGINT}) {
    // Removed so that the size check below proves this run wrote the file.
    fs::remove("VELMORAX.CFG");
    // The close signal is kept for the whole process, so what an earlier round left must be
    // cleared before the handlers are installed.
    platform::ClearCloseSignal();
    platform::InstallCloseSignals();
    auto pc = testing::MakePc("key Enter\n");
    // A key that does not confirm is already waiting, and the stop must get past it. Without the
    // signal, this script would run out and end with 250.
    pc->PressKey(platform::CharacterKey('x'));
    std::raise(signal);
    int code = -1;
    CapturedStdout([&] { code = testing::RunToEnd(*pc, {}, archive); });
    // Cleared again, or the next program run in this process would close at once.
    platform::ClearCloseSignal();
    EXPECT_EQ(code, 0) << signal;
    EXPECT_EQ(fs::file_size("VELMORAX.CFG"), 772u) << signal;
  }
}

// Another archive in the folder is read as it is, after one line on standard error;
// the right one is read as if nothing had been checked.
TEST_F(DriverFixture, AnArchiveThatIsNotTheBuiltOneIsNamedAndRead) {
  const auto leaveAfter = [](const std::string& shot) { return "key Enter\nshot " + shot + "\nkey Esc\nkey i\n"; };
  // This run has no checksums set and supplies the reference picture for both rounds.
  ASSERT_EQ(RunWith(leaveAfter("unchecked")).code, 0);
  for (const bool same : {true, false}) {
    std::vector<std::uint32_t> checksums;
    const std::vector<std::uint8_t> stored = ReadFile(kArchiveFile);
    for (const archive::DirectoryEntry& e : archive.directory.entries) {
      std::vector<std::uint8_t> bytes(stored.begin() + archive.baseOffset + e.offset,
                                      stored.begin() + archive.baseOffset + e.offset + e.size);
      // The checksums are those of the plain contents, so the copied bytes are unscrambled with
      // the archive's key first.
      archive::Scramble(bytes, archive.key);
      // With 0 for every entry, more than one file differs, yet a single line is expected: it
      // names the first entry, FOMENU.TXT.
      checksums.push_back(same ? static_cast<std::uint32_t>(crc32(0, bytes.data(), e.size)) : 0);
    }
    archive.checksums = checksums;
    ::testing::internal::CaptureStderr();
    const Run run = RunWith(leaveAfter("checked"));
    // The sound settings may have a line of their own; the archive's lines are this test's.
    std::istringstream errors(::testing::internal::GetCapturedStderr());
    std::string archiveLines;
    for (std::string line; std::getline(errors, line);) {
      if (line.starts_with("velmorax: VELMORAX.DAT")) archiveLines += line + "\n";
    }
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.console.ends_with(Banner() + "\n\n")) << run.console;
    EXPECT_EQ(
        archiveLines,
        same ? "" : "velmorax: VELMORAX.DAT: the stored file FOMENU.TXT is not the one this program was built with\n");
    EXPECT_TRUE(testing::SamePicture("checked.png", "unchecked.png")) << same;
  }
}

// A small issue with a title picture that waits, a menu that leads to an
// article, an article that leads to a gallery picture, the help page and
// the exit box.
std::vector<tools::StoredFile> PictureIssue(const std::string& menu = "Főmenü\n∩'A.TXT'cikk∩∩\n") {
  const auto picture = [](const char* name) {
    return testing::Picture(name,
                            testing::Image(16, 16, [](int x, int y) { return static_cast<std::uint8_t>(x * 16 + y); }));
  };
  return {testing::Page(archive::kMenuPage, menu),
          testing::Page("A.TXT", "Cikk\n∩'KEP.PCX'kép∩∩\n"),
          testing::Page(archive::kHelpPage, "Súgó\n"),
          picture(archive::kTitlePicture),
          testing::Raw(archive::kBackground, {}),
          picture("KEP.PCX"),
          picture(archive::kExitBox),
          testing::Page(archive::kSearchPage, "Keresés\nmég semmi\n")};
}

TEST_F(DriverFixture, ALinkToTheExitAsksAndANoIsBackOnItsPage) {
  archive = testing::WriteArchive(PictureIssue("Főmenü\n∩'_exit'Kilépés∩∩\n"), 3);
  const Run run = RunWith("key Enter\nshot menu\nkey Enter\nshot asked\nkey n\nshot declined\nkey Esc\nkey i\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(testing::SamePicture("asked.png", "menu.png")) << "no exit box";
  EXPECT_TRUE(testing::SamePicture("declined.png", "menu.png"));
}

// A page asked for at the start (a browser's address) opens after the
// title, with the menu behind it for Backspace; a name or page the issue
// lacks, or no text at all, leaves the start at the menu. One asked for
// while the reader reads (the browser's Forward) opens as a followed link.
TEST_F(DriverFixture, APageAskedForFromOutsideOpensAsAFollowedLinkWould) {
  std::string twoPages = "Cikk\n";
  for (int line = 1; line <= 30; ++line) twoPages += "sor " + std::to_string(line) + "\n";
  std::vector<tools::StoredFile> files = PictureIssue();
  files[1] = testing::Page("A.TXT", twoPages);
  archive = testing::WriteArchive(files, 3);
  struct Case {
    const char* what;
    std::optional<platform::PageRequest> start;
    std::string script;  // after the title
    std::vector<std::string> shown;
  };
  const std::string back = "key Backspace\n";
  const Case cases[] = {
      {"the second page of a text", platform::PageRequest{"A.TXT", 2}, back, {"A.TXT:2", "FOMENU.TXT:1"}},
      {"a name in lower case", platform::PageRequest{"a.txt", 1}, back, {"A.TXT:1", "FOMENU.TXT:1"}},
      {"a page past the text", platform::PageRequest{"A.TXT", 3}, back, {"FOMENU.TXT:1"}},
      {"page 0", platform::PageRequest{"A.TXT", 0}, back, {"FOMENU.TXT:1"}},
      {"a name the issue lacks", platform::PageRequest{"NINCS.TXT", 1}, back, {"FOMENU.TXT:1"}},
      {"a picture", platform::PageRequest{"KEP.PCX", 1}, back, {"FOMENU.TXT:1"}},
      {"Forward, then Backspace", std::nullopt, "open A.TXT 2\n" + back, {"FOMENU.TXT:1", "A.TXT:2", "FOMENU.TXT:1"}},
  };
  for (const Case& c : cases) {
    auto pc = testing::MakePc("key Enter\n" + c.script + "key Esc\nkey i\n");
    if (c.start) pc->RequestPage(*c.start, false);
    int code = -1;
    CapturedStdout([&] { code = testing::RunToEnd(*pc, {}, archive); });
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_EQ(dynamic_cast<platform::HeadlessBackend&>(pc->Host()).PagesShown(), c.shown) << c.what;
  }
}

// The click that ends a full-screen picture's wait ends there: its release
// is no click on the page drawn next, wherever the pointer stands.
TEST_F(DriverFixture, AClickThatEndsAPictureDoesNothingOnThePageAfterIt) {
  archive = testing::WriteArchive(PictureIssue(), 3);
  // Over the article's link to the gallery picture, which the click follows.
  const std::string toPicture = "key Enter\nkey Enter\nmove 20 120\nclick left\n";
  struct Case {
    const char* what;
    std::string clicked;  // the picture's wait ended by a click
    std::string keyed;    // the same, ended by a key
  };
  const Case cases[] = {
      {"the title, left, where the DOS button will be", "move 600 455\nclick left\n", "move 600 455\nkey Enter\n"},
      {"the title, right, where the help button will be", "move 300 430\nclick right\n", "move 300 430\nkey Enter\n"},
      {"a gallery picture, left, over its link", toPicture + "click left\n", toPicture + "key Enter\n"},
      {"a gallery picture, right", toPicture + "click right\n", toPicture + "key Enter\n"},
  };
  for (const Case& c : cases) {
    const Run keyed = RunWith(c.keyed + "shot keyed\nkey Esc\nkey i\n");
    const Run clicked = RunWith(c.clicked + "shot clicked\nkey Esc\nkey i\n");
    EXPECT_EQ(keyed.code, 0) << c.what;
    EXPECT_EQ(clicked.code, 0) << c.what;
    EXPECT_TRUE(testing::SamePicture("clicked.png", "keyed.png")) << c.what;
  }
}

TEST_F(DriverFixture, AScriptThatRunsOutEndsWith250) {
  EXPECT_EQ(RunWith("key Enter\n").code, 250);
  EXPECT_FALSE(fs::exists("VELMORAX.CFG"));
}

// Only where the reader is built beside the suite (not the suites built for Windows).
#ifdef VELMORAX_READER
// The reader itself over a copy of the built issue, with every line it
// writes meeting a pipe that nobody reads: the shut-down still keeps the
// settings and cuts the archive, just as when the same run's lines go nowhere.
TEST(Console, APipeWithoutAReaderCutsNothingShort) {
  struct Ending {
    std::string settings;
    std::uintmax_t archiveBytes = 0;
  };
  const auto run = [](bool brokenPipe) {
    testing::ScratchFolder folder;
    for (const char* file : {"VELMORAX.DAT", archive::kFirstTune, archive::kSecondTune}) {
      fs::copy(fs::path(VELMORAX_READER_ISSUE) / file, folder.Path());
    }
    std::ofstream("leave.txt") << "key Space\nkey Alt+1\nkey Esc\nkey i\n";
    testing::Background reader({VELMORAX_READER, "nosound"},
                               {"VELMORAX_VIDEO=headless", "VELMORAX_XMS_KB=none", "VELMORAX_INPUT=leave.txt"},
                               folder.Path(), {.errors = "errors.txt", .brokenPipe = brokenPipe});
    EXPECT_EQ(reader.Wait(60), 0) << testing::ReadText("errors.txt");
    return Ending{testing::ReadText("VELMORAX.CFG"), fs::file_size("VELMORAX.DAT")};
  };
  const Ending quiet = run(false);
  const Ending piped = run(true);
  EXPECT_EQ(quiet.settings.size(), 772u);
  EXPECT_TRUE(piped.settings == quiet.settings) << "the settings files differ";
  EXPECT_LT(quiet.archiveBytes, fs::file_size(fs::path(VELMORAX_READER_ISSUE) / "VELMORAX.DAT"));
  EXPECT_EQ(piped.archiveBytes, quiet.archiveBytes);
}
#endif

TEST(Usage, OnlyTheTwoOptionsSpeakAndEveryOtherParameterKeepsItsMeaning) {
  const std::string help = UsageFor("--help");
  for (const char* word : {"NOSOUND", "KIMENT", "VELMORAX_VIDEO", "VELMORAX_XMS_KB", "VELMORAX_SCALE"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_NE(UsageFor("--version").find("Velmorax"), std::string::npos);
  for (const char* other : {"--HELP", "-h", "--helpnosound", "kiment"}) EXPECT_EQ(UsageFor(other), "") << other;
}

// Only where the sources are at hand (not the suites built for Windows).
#ifdef VELMORAX_SOURCE_TREE
// What a document says of one setting: the text that gives its values, and
// the text that gives its default, both in small letters without markup.
struct Entry {
  std::string values, fallback;
};
using Entries = std::map<std::string, Entry, std::less<>>;

std::string Plain(std::string text) {
  for (const char* markup : {"`", "\\fB", "\\fI", "\\fR", "\\fP"}) {
    for (std::size_t at; (at = text.find(markup)) != std::string::npos;) text.erase(at, std::strlen(markup));
  }
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "  VELMORAX_VIDEO=sdl|headless   a window ... (default: sdl)"
Entries HelpEntries(const std::string& help) {
  Entries entries;
  for (const std::string& line : Lines(help)) {
    if (!line.starts_with("  VELMORAX_")) continue;
    const std::size_t equals = line.find('='), gap = line.find(' ', equals);
    entries[line.substr(2, equals - 2)] = {Plain(line.substr(equals, gap - equals)), Plain(line.substr(gap))};
  }
  return entries;
}

// "| `VELMORAX_VIDEO` | `sdl`, `headless` | `sdl` | a window, or no window (tests) |"
Entries ReadmeEntries(const std::string& readme) {
  Entries entries;
  for (const std::string& line : Lines(readme)) {
    if (!line.starts_with("| `VELMORAX_")) continue;
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
    if (cells.size() < 4) continue;
    const std::size_t name = cells[1].find('`') + 1;
    entries[cells[1].substr(name, cells[1].find('`', name) - name)] = {Plain(cells[2]), Plain(cells[3])};
  }
  return entries;
}

// ".TP", then ".BR VELMORAX_VIDEO = sdl | headless", then the lines that
// say what it does, up to the next entry or section.
Entries ManualEntries(const std::string& page) {
  Entries entries;
  const std::vector<std::string> lines = Lines(page);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream tag(lines[i]);
    std::string macro, name;
    tag >> macro >> name;
    if (lines[i - 1] != ".TP" || !name.starts_with("VELMORAX_")) continue;
    if (name.ends_with('=')) name.pop_back();
    std::string body;
    for (std::size_t j = i + 1; j < lines.size() && !lines[j].starts_with(".TP") && !lines[j].starts_with(".PP") &&
                                !lines[j].starts_with(".SH");
         ++j) {
      body += lines[j] + "\n";
    }
    entries[name] = {Plain(lines[i]), Plain(body)};
  }
  return entries;
}

// The words a document has to say for a row: each value, both ends of a
// range; each word of the default.
std::vector<std::string> ValueWords(std::string_view values) {
  std::vector<std::string> words;
  std::istringstream in{std::string(values)};
  for (std::string alternative; std::getline(in, alternative, '|');) {
    if (const std::size_t dots = alternative.find(".."); dots != std::string::npos) {
      words.push_back(alternative.substr(0, dots));
      words.push_back(alternative.substr(dots + 2));
    } else {
      words.push_back(alternative);
    }
  }
  return words;
}

std::vector<std::string> DefaultWords(std::string_view fallback) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : std::string(fallback) + " ") {
    if (c == ' ' || c == ',' || c == ';' || c == '(' || c == ')') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return words;
}

TEST(Usage, HelpTheManualPageAndTheReadmeNameEverySettingWithItsValuesAndDefault) {
  const fs::path tree = VELMORAX_SOURCE_TREE;
  const std::pair<const char*, Entries> documents[] = {
      {"--help", HelpEntries(UsageFor("--help"))},
      {"velmorax.6", ManualEntries(testing::ReadText(tree / "tools/install/velmorax.6"))},
      {"README.md", ReadmeEntries(testing::ReadText(tree / "README.md"))},
  };
  for (const auto& [document, entries] : documents) {
    for (const platform::SettingRow& row : platform::SettingRows()) {
      const auto entry = entries.find(row.name);
      if (entry == entries.end()) {
        ADD_FAILURE() << document << " does not name " << row.name;
        continue;
      }
      for (const std::string& word : ValueWords(row.values)) {
        EXPECT_NE(entry->second.values.find(Plain(word)), std::string::npos)
            << document << ": " << row.name << " without the value " << word;
      }
      for (const std::string& word : DefaultWords(row.fallback)) {
        EXPECT_NE(entry->second.fallback.find(Plain(word)), std::string::npos)
            << document << ": " << row.name << " without the default's word " << word;
      }
    }
    // Every entry found is a row: none is left of a setting the reader no longer reads.
    EXPECT_EQ(entries.size(), platform::SettingRows().size()) << document;
  }
}
#endif

}  // namespace
}  // namespace vmx::driver
