/*
 * Tests the pretend file manager on a machine with no display and no sound: the drawn screen, the
 * selection bar, the menu behind F9 and the way back to the magazine. A scripted backend drives
 * the program: an empty poll stores a copy of the screen and then presses the next key, so a test
 * hands in keys, runs the program to its end and reads the copies afterwards. The selection and
 * menu tests draw the screen first and then run the key loop on it. The last test plays a key
 * script through the whole magazine and compares its shots.
 */
#include "pretend_dos/pretend_dos.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/keys.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

namespace vmx::pretend_dos {
namespace {

namespace fs = std::filesystem;
using platform::BiosKey;
using platform::CharacterKey;
using platform::ExtendedKey;
using platform::Platform;
using testing::ReadText;

// The lookup's result is dereferenced unchecked, so the name must be one that KeyByName knows.
BiosKey Key(std::string_view name) { return *platform::KeyByName(name); }

// Holds the cells by value, so that later drawing cannot alter a stored screen and two screens
// compare with a plain ==.
struct Snapshot {
  std::array<std::uint16_t, platform::kTextColumns * platform::kTextRows> cells{};
  int cursorRow = 0;
  int cursorColumn = 0;
};

Snapshot Take(const Platform& pc) {
  Snapshot s;
  std::copy(pc.TextCells().begin(), pc.TextCells().end(), s.cells.begin());
  s.cursorRow = pc.CursorRow();
  s.cursorColumn = pc.CursorColumn();
  return s;
}

// Thrown by Poll once the key list is used up. Without it a program that missed its Esc would wait
// forever; with it the ASSERT_NO_THROW around the run fails instead.
struct OutOfKeys {};

// Hands over one key each time the program waits for one, and keeps the
// screen as it stood at every wait and every pause.
class KeyFeeder : public platform::Backend {
 public:
  explicit KeyFeeder(std::vector<BiosKey> keys) : keys_(std::move(keys)) {}
  void Poll(Platform& pc, bool found) override {
    // A poll that found a key is not a wait, so it must neither be recorded nor use up a key.
    if (found) return;
    // Stored before the key is pressed: waits[i] is the screen that keys[i] will act on, and the
    // effect of keys[i] shows in waits[i + 1].
    waits.push_back(Take(pc));
    if (next_ == keys_.size()) throw OutOfKeys{};
    pc.PressKey(keys_[next_++]);
  }
  void Delay(Platform& pc, std::uint32_t ms) override {
    pauses.push_back({ms, Take(pc)});
    // Time moves only here, by the length asked for, so pauses cost no real time and a run repeats
    // exactly.
    clockMs_ += ms;
  }
  std::uint64_t NowMs() const override { return clockMs_; }

  std::vector<Snapshot> waits;
  std::vector<std::pair<std::uint32_t, Snapshot>> pauses;

 private:
  std::vector<BiosKey> keys_;
  std::size_t next_ = 0;
  std::uint64_t clockMs_ = 0;
};

// The platform owns the backend; feeder is only a view of it and is valid as long as pc lives.
struct Machine {
  KeyFeeder* feeder;
  std::unique_ptr<Platform> pc;
};

Machine MakeMachine(std::vector<BiosKey> keys = {}) {
  auto feeder = std::make_unique<KeyFeeder>(std::move(keys));
  // The pointer has to be taken before the move below empties the unique_ptr.
  KeyFeeder* keep = feeder.get();
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  return {keep, std::make_unique<Platform>(settings, std::move(feeder))};
}

// Rows and columns from 1, as the screen's layout counts them.
std::uint16_t CellAt(const Snapshot& s, int row, int column) {
  // The cells lie row after row from index 0: row 25, column 80 is 24 * 80 + 79 = 1999, the last
  // one.
  return s.cells[static_cast<std::size_t>((row - 1) * platform::kTextColumns + column - 1)];
}
std::uint8_t CharacterAt(const Snapshot& s, int row, int column) {
  return static_cast<std::uint8_t>(CellAt(s, row, column) & 0xFF);
}
std::uint8_t AttributeAt(const Snapshot& s, int row, int column) {
  return static_cast<std::uint8_t>(CellAt(s, row, column) >> 8);
}

// A newline at the end of the text adds no empty last line, so 25 terminated rows give 25 strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Derived from this source's own path as the compiler was given it, so the folder does not depend
// on where the test binary lies.
const fs::path kGoldenFolder = fs::path(__FILE__).parent_path() / "golden" / "pretend_dos";

// Attribute 0x07, light grey on black, in the high byte and a space, 0x20, in the low byte.
constexpr std::uint16_t kClearedCell = 0x0720;
constexpr std::uint8_t kBar = 0x30, kPanel = 0x1B;

TEST(PretendDosDrawing, TheScreenIsTheCheckedInOne) {
  Machine m = MakeMachine();
  DrawPretendFileManager(*m.pc);
  const std::string screen = platform::TextScreenDump(*m.pc);
  testing::ExpectGoldenText(kGoldenFolder / "file_manager.txt", screen);
}

TEST(PretendDosDrawing, EachPartHasItsAttribute) {
  Machine m = MakeMachine();
  DrawPretendFileManager(*m.pc);
  const Snapshot s = Take(*m.pc);
  struct Case {
    int row, column;
    std::uint8_t attribute;
    const char* what;
  };
  // Many rows come in pairs that pin both sides of a colour's edge: the volume label is 0x1E up to
  // column 36, and column 37 is 0x1B again. A run of colour one cell too long or too short fails
  // one of the two.
  const Case cases[] = {
      {1, 1, 0x30, "menu bar, first cell"},
      {1, 80, 0x30, "menu bar, last cell"},
      {2, 1, 0x1B, "Info frame"},
      {3, 4, 0x1B, "Info text"},
      {7, 21, 0x1E, "drive letter"},
      {7, 36, 0x1E, "volume label's end"},
      {7, 37, 0x1B, "after the label"},
      {9, 7, 0x1E, "free space"},
      {9, 17, 0x1E, "free space's end"},
      {9, 18, 0x1B, "caption after it"},
      {10, 5, 0x1E, "file count"},
      {2, 41, 0x1B, "file panel frame"},
      {3, 46, 0x1E, "column title Name"},
      {3, 78, 0x1E, "column title Time's end"},
      {3, 79, 0x1B, "after the titles"},
      {4, 42, 0x1B, "first entry before the loop"},
      {16, 73, 0x1B, "last entry's separator"},
      {24, 1, 0x07, "prompt"},
      {24, 79, 0x07, "prompt line's end"},
      {25, 1, 0x07, "key number 1"},
      {25, 2, 0x30, "key label Help"},
      {25, 72, 0x07, "key number 10's blank"},
      {25, 74, 0x07, "key number 10's end"},
      {25, 75, 0x30, "key label Quit"},
      {25, 79, 0x30, "key label Quit's end"},
      {25, 80, 0xB8, "last cell"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeAt(s, c.row, c.column), c.attribute) << c.what << " at " << c.row << "," << c.column;
  }
  EXPECT_EQ(CharacterAt(s, 25, 80), ' ');
}

TEST(PretendDosDrawing, TheScreenBuildsUpInTwoPausedSteps) {
  Machine m = MakeMachine();
  DrawPretendFileManager(*m.pc);
  const auto& pauses = m.feeder->pauses;
  // ASSERT rather than EXPECT, because the lines below index both pauses.
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0].first, 200u);
  EXPECT_EQ(pauses[1].first, 200u);
  // First the menu bar alone, then the Info panel without its figures.
  EXPECT_EQ(CharacterAt(pauses[0].second, 1, 5), 'L');
  EXPECT_EQ(CellAt(pauses[0].second, 2, 1), kClearedCell);
  // 0xC9 is the double-lined top left corner of the Info frame, while the drive letter's cell
  // inside it is still blank.
  EXPECT_EQ(CharacterAt(pauses[1].second, 2, 1), 0xC9);
  EXPECT_EQ(CharacterAt(pauses[1].second, 7, 21), ' ');
  EXPECT_EQ(CellAt(pauses[1].second, 2, 41), kClearedCell);
  EXPECT_EQ(CellAt(pauses[1].second, 24, 1), kClearedCell);
}

// The bar is on `entry` alone, the status line shows its text, and the
// cursor waits after the prompt.
void ExpectBarOn(const Snapshot& s, int entry, const std::string& what) {
  // Entry e stands on row e + 3, so the 13 entries fill rows 4 to 16. Each cell is checked, which
  // also catches a bar left behind on an entry the selection has moved off.
  for (int e = 1; e <= 13; ++e) {
    for (int column = 42; column <= 79; ++column) {
      ASSERT_EQ(AttributeAt(s, e + 3, column), e == entry ? kBar : kPanel)
          << what << ": entry " << e << " column " << column;
    }
  }
  for (int column = 42; column <= 79; ++column) {
    const std::uint8_t listed = CharacterAt(s, entry + 3, column);
    // 0xB3 is the thin vertical line between the list's columns. The status line has a space in
    // its place and otherwise repeats the entry cell for cell.
    ASSERT_EQ(CharacterAt(s, 22, column), listed == 0xB3 ? ' ' : listed) << what << ": status column " << column;
    ASSERT_EQ(AttributeAt(s, 22, column), kPanel) << what;
  }
  EXPECT_EQ(s.cursorRow, 23) << what;
  EXPECT_EQ(s.cursorColumn, 3) << what;
}

TEST(PretendDosSelection, TheBarFollowsTheKeysWithinTheList) {
  struct Case {
    const char* what;
    std::vector<BiosKey> keys;
    int entry;
  };
  // The bar starts on entry 1, and the number is the entry it must end on: three Downs give 4,
  // PgDn goes to 13 and Up from there to 12. In the cases about codes a Down often follows, to
  // show that the loop still runs and still moves the bar.
  const Case cases[] = {
      {"Down three times", {Key("Down"), Key("Down"), Key("Down")}, 4},
      {"then PgDn", {Key("Down"), Key("Down"), Key("Down"), Key("PgDn")}, 13},
      {"Up on the first entry", {Key("Up")}, 1},
      {"PgUp on the first entry", {Key("PgUp")}, 1},
      {"PgUp from the middle", {Key("Down"), Key("Down"), Key("Down"), Key("PgUp")}, 1},
      {"Down on the last entry", {Key("PgDn"), Key("Down")}, 13},
      {"PgDn on the last entry", {Key("PgDn"), Key("PgDn")}, 13},
      {"Up from the last entry", {Key("PgDn"), Key("Up")}, 12},
      {"keys the list ignores", {Key("Down"), Key("Left"), Key("End"), Key("Enter"), CharacterKey('x')}, 2},
      // Letters whose codes are scan codes of the table: Q PgDn, P Down,
      // I PgUp, H Up, C F9 (an opened menu would swallow the Down).
      {"letters sharing scan codes", {CharacterKey('Q'), CharacterKey('P'), CharacterKey('C'), Key("Down")}, 2},
      {"letters after PgDn", {Key("PgDn"), CharacterKey('I'), CharacterKey('H')}, 13},
      // An extended key whose scan code is Esc's character code.
      {"scan code 27", {ExtendedKey(27), Key("Down")}, 2},
  };
  for (const Case& c : cases) {
    std::vector<BiosKey> keys = c.keys;
    // Esc ends the loop, and the wait that fetches it stores the screen after the case's last key.
    keys.push_back(Key("Esc"));
    Machine m = MakeMachine(keys);
    DrawPretendFileManager(*m.pc);
    ASSERT_NO_THROW(RunPretendFileManager(*m.pc)) << c.what << ": did not end at Esc";
    // Fewer waits than keys would mean an early end. If scan code 27 were taken for Esc, its case
    // would stop after one wait instead of three.
    EXPECT_EQ(m.feeder->waits.size(), keys.size()) << c.what;
    ExpectBarOn(m.feeder->waits.back(), c.entry, c.what);
  }
}

TEST(PretendDosMenu, F9LightsUpRightUntilEscAndChangesNothingElse) {
  // By wait: w[1] is the screen after Down, w[2] after F9, w[3] to w[5] after the three keys the
  // menu must ignore, and w[6] after the first Esc.
  const std::vector<BiosKey> keys = {Key("Down"), Key("F9"),  CharacterKey('x'), Key("Down"),
                                     Key("PgDn"), Key("Esc"), Key("Esc")};
  Machine m = MakeMachine(keys);
  DrawPretendFileManager(*m.pc);
  ASSERT_NO_THROW(RunPretendFileManager(*m.pc));
  const std::vector<Snapshot>& w = m.feeder->waits;
  // One wait per key: the first Esc only closed the menu.
  ASSERT_EQ(w.size(), keys.size());
  const Snapshot& beforeMenu = w[1];
  const Snapshot& menu = w[2];
  // Nine characters with the blanks, one for each column from 43 to 51; the blanks are lit as
  // well.
  const std::string right = "  Right  ";
  for (int column = 43; column <= 51; ++column) {
    EXPECT_EQ(CharacterAt(menu, 1, column), right[static_cast<std::size_t>(column - 43)]) << column;
    EXPECT_EQ(AttributeAt(menu, 1, column), 0x0F) << column;
  }
  EXPECT_EQ(menu.cursorRow, 23);
  EXPECT_EQ(menu.cursorColumn, 3);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (row == 1 && column >= 43 && column <= 51) continue;
      ASSERT_EQ(CellAt(menu, row, column), CellAt(beforeMenu, row, column)) << row << "," << column;
    }
  }
  for (std::size_t i = 3; i <= 5; ++i) EXPECT_EQ(w[i].cells, menu.cells) << "key " << i << " in the menu";
  EXPECT_EQ(w[6].cells, beforeMenu.cells) << "after the menu's Esc";
  // Still entry 2: the Down and the PgDn pressed in the menu did not reach the list.
  ExpectBarOn(w[6], 2, "after the menu");
}

TEST(PretendDosScreen, EscLeavesTheScreenClearedToBlack) {
  Machine m = MakeMachine({Key("Down"), Key("Esc")});
  ShowPretendDosScreen(*m.pc);
  ASSERT_EQ(m.feeder->waits.size(), 2u);
  ExpectBarOn(m.feeder->waits[0], 1, "on arrival");
  for (std::uint16_t cell : m.pc->TextCells()) ASSERT_EQ(cell, kClearedCell);
}

// Through the whole magazine: the menu leads to an article and back, so
// that the history holds two pages when F10 is pressed on the menu.
struct MagazineFixture : ::testing::Test {
  testing::ScratchFolder folder;
};

std::string Shot(const std::string& name) { return ReadText(name); }
// Compares the files' bytes, so one differing pixel is enough to tell two shots apart.
bool SameShot(const std::string& a, const std::string& b) { return Shot(a + ".png") == Shot(b + ".png"); }

TEST_F(MagazineFixture, F10AndEscBringBackTheSamePageAndHistory) {
  const tools::IndexedImage black = testing::Image(640, 480, [](int, int) -> std::uint8_t { return 0; });
  const driver::ArchiveSettings archive = testing::WriteArchive({
      testing::Page(archive::kMenuPage, "Főmenü\n∩'CIKK.TXT'A cikk∩∩\n"),
      testing::Picture(archive::kTitlePicture, black),
      testing::Picture(archive::kBackground, black),
      testing::Page("CIKK.TXT", "Cikk\n∩'FOMENU.TXT'Vissza a menübe∩∩\n"),
      testing::Page(archive::kSearchPage, "Keresés\nmég semmi\n"),
  });
  // The second Enter follows the menu's link to the article and the third the article's link back,
  // so two pages lie behind the menu when F10 comes. Three Backspaces are one more than the
  // history can serve, and the last must leave the menu standing. Esc and i then leave the
  // magazine.
  const std::string script =
      "key Enter\n"  // the title picture
      "key Enter\nshot article\n"
      "key Enter\nshot menu\n"
      "key F10\nshot dos\n"
      "key Esc\nshot menu_after_dos\n"
      "key Backspace\nshot article_back\n"
      "key Backspace\nshot menu_back\n"
      "key Backspace\nshot menu_at_the_bottom\n"
      "key Esc\nkey i\n";
  auto pc = testing::MakePc(script);
  // Starts at a value that is not success, so the check for 0 passes only on a code that RunToEnd
  // returned.
  int code = -1;
  testing::CapturedStdout([&] { code = testing::RunToEnd(*pc, {"nosound"}, archive); });
  ASSERT_EQ(code, 0);

  // The comparisons below prove something only if the shots have content and the two pages look
  // different; two empty texts would be equal too.
  ASSERT_FALSE(Shot("menu.png").empty());
  ASSERT_FALSE(SameShot("article", "menu"));
  EXPECT_TRUE(SameShot("menu_after_dos", "menu"));
  // Back to the article, then to the menu, and no further: the history
  // holds what it held before the visit.
  EXPECT_TRUE(SameShot("article_back", "article"));
  EXPECT_TRUE(SameShot("menu_back", "menu"));
  EXPECT_TRUE(SameShot("menu_at_the_bottom", "menu"));

  // The file manager as the reader meets it: the drawn screen with the first
  // entry on the status line.
  std::vector<std::string> expected = Lines(ReadText(kGoldenFolder / "file_manager.txt"));
  ASSERT_EQ(expected.size(), 25u);
  // Index 21 is screen row 22, the status line. The checked-in screen was taken before the key
  // loop ran, so this row is replaced by the first entry's text.
  expected[21] = "║                                      ║║!ID          ►SUB-DIR◄ 26-03-97  1:12 ║";
  EXPECT_EQ(Lines(Shot("dos.txt")), expected);
}

}  // namespace
}  // namespace vmx::pretend_dos
