// What the window passes to the magazine beside its keys, as the headless
// backend stands in for it: the mouse wheel, which turns pages only where
// a page is shown, and the files the program says it wrote for the reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/script.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessBackend;

// A menu with an article of two pages (an inline picture on it), a link to
// the picture and one to an attachment.
struct WindowInput : ::testing::Test {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;

  void SetUp() override {
    const auto picture = [](const std::string& name) {
      return testing::Picture(
          name, testing::Image(16, 16, [](int x, int y) { return static_cast<std::uint8_t>(x * 16 + y); }));
    };
    std::string article = "Cikk\n∩\"KEP.PCX\"\n";
    for (int line = 1; line <= 30; ++line) article += "sor " + std::to_string(line) + "\n";
    archive = testing::WriteArchive(
        {testing::Page(archive::kMenuPage, "Főmenü\n∩'A.TXT'Cikk∩∩\n∩'KEP.PCX'Kép∩∩\n∩'CSATOL.ZIP'Melléklet∩∩\n"),
         testing::Page("A.TXT", article), testing::Page(archive::kHelpPage, "Súgó\n"), picture(archive::kTitlePicture),
         testing::Raw(archive::kBackground, {}), picture("KEP.PCX"), picture(archive::kExitBox),
         testing::Raw("CSATOL.ZIP", std::vector<std::uint8_t>(100, 'z')),
         testing::Page(archive::kSearchPage, "Keresés\nmég semmi\n")},
        3);
    // The sound was set up on an earlier run, so no configuration screen takes the keys.
    std::ofstream("SOUND.CFG", std::ios::binary) << std::string(14, '\0');
  }

  // The pages shown and the files written by a run of the script, which
  // starts at the title and ends with the exit.
  struct Run {
    int code = -1;
    std::vector<std::string> pages, files;
  };
  Run RunWith(const std::string& script) {
    auto pc = testing::MakePc(script + "key Esc\nkey i\n");
    Run run;
    testing::CapturedStdout([&] { run.code = testing::RunToEnd(*pc, {}, archive); });
    const auto& host = dynamic_cast<HeadlessBackend&>(pc->Host());
    run.pages = host.PagesShown();
    run.files = host.FilesWritten();
    return run;
  }
};

TEST_F(WindowInput, TheWheelTurnsThePagesOfAPageAndNothingElse) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"down and up on an article",
       "key Enter\nkey Enter\nwheel down\nwheel up\n",
       {"FOMENU.TXT:1", "A.TXT:1", "A.TXT:2", "A.TXT:1"}},
      {"down past the last page",
       "key Enter\nkey Enter\nwheel down\nwheel down\n",
       {"FOMENU.TXT:1", "A.TXT:1", "A.TXT:2"}},
      // As a key would, a notch on the title would end its wait.
      {"on the title", "wheel down\nkey Enter\n", {"FOMENU.TXT:1"}},
      // As a key would, a notch on a picture would end it.
      {"on a picture", "key Enter\nkey Down\nkey Enter\nwheel down\nkey Enter\n", {"FOMENU.TXT:1", "FOMENU.TXT:1"}},
  };
  for (const Case& c : cases) {
    const Run run = RunWith(c.script);
    EXPECT_EQ(run.code, 0) << c.what;
    EXPECT_EQ(run.pages, c.pages) << c.what;
  }
}

// Where a page is known to be shown: the viewer names a copy's text while
// it does, in graphics mode, and no line is read meanwhile.
TEST(WindowInputWheel, NotchesBecomePageKeysOnlyOnAPageOutsideAnInput) {
  struct Case {
    const char* what;
    bool graphics, page;
    platform::Typing typing;
    int notches;
    std::vector<platform::BiosKey> keys;
  };
  const platform::BiosKey down = platform::ExtendedKey(platform::scan::kPageDown);
  const platform::BiosKey up = platform::ExtendedKey(platform::scan::kPageUp);
  const Case cases[] = {
      {"towards the reader", true, true, platform::Typing::kNone, 2, {down, down}},
      {"away from the reader", true, true, platform::Typing::kNone, -1, {up}},
      {"in the go-to-page input", true, true, platform::Typing::kDigits, 1, {}},
      {"in the search input", true, true, platform::Typing::kText, 1, {}},
      {"on a text screen", false, true, platform::Typing::kNone, 1, {}},
      {"on no page", true, false, platform::Typing::kNone, 1, {}},
  };
  for (const Case& c : cases) {
    auto pc = testing::MakePc();
    if (c.graphics) pc->VbeSetMode(platform::kVesaMode640x480);
    if (c.page) pc->SetCopyText([] { return std::string("Cikk"); });
    pc->WantTyping(c.typing);
    pc->TurnWheel(c.notches);
    std::vector<platform::BiosKey> keys;
    while (pc->KeyPressed()) {
      const std::uint8_t character = pc->ReadKey();
      keys.push_back(character != 0 ? platform::CharacterKey(character) : platform::ExtendedKey(pc->ReadKey()));
    }
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

TEST(ScriptWheel, ReadsUpAndDownOnly) {
  const std::vector<platform::ScriptLine> lines = platform::ParseScript("wheel down\nwheel up\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::get<platform::ScriptWheel>(lines[0].event).notches, 1);
  EXPECT_EQ(std::get<platform::ScriptWheel>(lines[1].event).notches, -1);
  for (const char* bad : {"wheel\n", "wheel left\n", "wheel down 2\n"}) {
    EXPECT_THROW(platform::ParseScript(bad), platform::ScriptError) << bad;
  }
}

// F2 on an article (its picture first), the attachment's link and F2 on a
// picture: each says what it wrote, by the file's whole path.
TEST_F(WindowInput, TheProgramSaysWhatItWroteForTheReader) {
  const Run run = RunWith(
      "key Enter\nkey Enter\nkey F2\nkey Backspace\nkey Down\nkey Down\nkey Enter\n"
      "key Up\nkey Enter\nkey F2\n");
  EXPECT_EQ(run.code, 0);
  const std::string here = fs::current_path().string() + "/";
  EXPECT_EQ(run.files,
            (std::vector<std::string>{here + "KEP.PCX", here + "A.TXT", here + "CSATOL.ZIP", here + "KEP.PCX"}));
  for (const char* name : {"KEP.PCX", "A.TXT", "CSATOL.ZIP"}) EXPECT_TRUE(fs::exists(name)) << name;
}

}  // namespace
}  // namespace vmx
