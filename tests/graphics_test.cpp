/*
 * Draws through the graphics code on a headless PC and checks the result, mostly by comparing the
 * whole of video memory with an image the test works out itself. The usual path is to fill the
 * screen with a known pattern, copy it, paint the expected change into the copy, draw, and
 * compare. One fixture gives a bare PC with graphics state, the other puts a small archive of test
 * pictures under it. Both set the graphics mode on construction, since drawing relies on it. Tests
 * that poll the keyboard or mouse play a script, which must hold enough events to last until the
 * code under test returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>

#include "archive/issue_directory.h"
#include "graphics/buttons.h"
#include "graphics/font.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/built_issue.h"
#include "tests/support/test_support.h"
#include "tools/fontgen/glyph_sheet.h"

namespace vmx::graphics {
namespace {

using platform::Platform;
using testing::Mode;

// The distance in bytes from one screen row to the next, at one byte a pixel. Expected offsets are
// all worked out with it, except in the 320 x 200 mode, where rows are 320 bytes apart.
constexpr std::uint32_t kWidth = 640;

// Nothing is clamped: a column past 639 simply lands in the next row, which is what the wrapping
// tests want. (255, 102) gives 102 * 640 + 255 = 65535, the last byte of bank 0, and (256, 102)
// the first byte of bank 1.
std::uint32_t Offset(std::uint32_t x, std::uint32_t y) { return y * kWidth + x; }

// A background in which every colour differs from its neighbours, and none
// is a colour the pointer draws with (1, 231, 255).
void FillScreen(Platform& pc) {
  const auto video = pc.VideoMemory();
  // Values run from 2 to 201. A step right adds 7, and a step down adds 640 * 7 + 1 = 4481, which
  // is 81 modulo 200, so an image shifted by one pixel either way no longer matches. The fixed
  // solid colours 90, 200 and 201 do lie inside this range.
  for (std::uint32_t i = 0; i < video.size(); ++i) video[i] = static_cast<std::uint8_t>(2 + (i * 7 + i / kWidth) % 200);
}

// VideoMemory gives a live view that FillScreen writes through, so a picture of the screen to
// compare with later has to be a copy.
std::vector<std::uint8_t> Snapshot(const Platform& pc) {
  const auto video = pc.VideoMemory();
  return {video.begin(), video.end()};
}

// The whole of video memory, reported by the first byte that differs.
::testing::AssertionResult SameMemory(const std::vector<std::uint8_t>& actual,
                                      const std::vector<std::uint8_t>& expected) {
  std::size_t differing = 0;
  std::optional<std::size_t> first;
  // The length comes from `actual` alone, so `expected` must be at least as long. Both normally
  // start as a Snapshot of the same machine, which keeps them equal in size.
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    ++differing;
    if (!first) first = i;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " bytes differ, the first at offset " << *first << " (x "
                                       << *first % kWidth << ", y " << *first / kWidth << "): " << int{actual[*first]}
                                       << " instead of " << int{expected[*first]};
}

// A headless PC in the graphics mode, with the graphics state over it.
struct Machine {
  // Members are initialised in the order they are declared, and `g` is built from `*pc`, so `pc`
  // must stay declared before it. The same order makes `g` go away first on destruction.
  explicit Machine(const std::string& script = "", platform::Settings settings = {})
      : pc(testing::MakePc(script, settings)), g(*pc) {
    SetGraphicsMode(g.screen);
  }
  std::unique_ptr<Platform> pc;
  Graphics g;
};

// A small archive of the test's own pictures, opened as the magazine opens it.
class Rig {
 public:
  explicit Rig(const std::vector<tools::StoredFile>& files, Mode mode = Mode::kExtended, const std::string& script = "")
      : archive_(testing::WriteArchive(files)), t_(testing::OpenStore(archive_, mode, script)) {
    SetGraphicsMode(g().screen);
  }
  Graphics& g() { return t_.magazine->g; }
  archive::Store& store() { return t_.store(); }
  Platform& pc() { return *t_.pc; }
  // The cast is to a reference, so a PC whose host is not the headless backend throws
  // std::bad_cast here rather than giving a wrong count.
  std::size_t EventsLeft() { return dynamic_cast<platform::HeadlessBackend&>(pc().Host()).EventsLeft(); }
  // As the magazine has it once the menu is up.
  void StartMouse() {
    g().pointer.mousePresent = MouseReset(pc());
    MouseSetReaderRange(pc());
  }

 private:
  // The order of these three members matters: the folder must exist before WriteArchive runs, and
  // OpenStore needs the settings that WriteArchive returns. On destruction the store goes first
  // and the folder last.
  testing::ScratchFolder folder_;
  driver::ArchiveSettings archive_;
  testing::TestStore t_;
};

// ---------------------------------------------------------------- screen

TEST(Screen, PixelsLandInTheirBankAndPosition) {
  struct Case {
    std::uint16_t x, y;
    std::uint32_t offset;
  };
  // The pairs sit on either side of an edge: 65535 and 65536 are in banks 0 and 1, and 307199 is
  // the last visible pixel, in bank 4. Row 480 lies below the visible screen and column 640 past
  // its right edge; both must still land at y * 640 + x.
  const Case cases[] = {
      {255, 102, 65535}, {256, 102, 65536}, {0, 480, 307200}, {640, 0, 640}, {639, 479, 307199},
  };
  for (const Case& c : cases) {
    // A new machine for each case means that memory holds no 77 from the case before, so a count
    // of exactly one proves that nothing else was written.
    Machine m;
    PutPixel(m.g.screen, c.x, c.y, 77);
    EXPECT_EQ(m.g.screen.currentBank, c.offset >> 16) << c.x << "," << c.y;
    EXPECT_EQ(m.pc->VideoMemory()[c.offset], 77) << c.x << "," << c.y;
    EXPECT_EQ(std::ranges::count(m.pc->VideoMemory(), 77), 1) << c.x << "," << c.y;
  }
}

TEST(Screen, PutPixelSelectsABankOnlyWhenItChanges) {
  Machine m;
  const std::uint64_t before = m.pc->WindowCalls();
  PutPixel(m.g.screen, 10, 10, 1);
  PutPixel(m.g.screen, 20, 20, 1);
  EXPECT_EQ(m.pc->WindowCalls(), before);
  // Row 200 starts at offset 128000, in bank 1, so the first of these two pixels costs one window
  // call and the second none.
  PutPixel(m.g.screen, 0, 200, 1);
  PutPixel(m.g.screen, 1, 200, 1);
  EXPECT_EQ(m.pc->WindowCalls(), before + 1);
  // SelectBank itself does not filter: two calls for the bank already selected add two window
  // calls, taking the total from 1 to 3. The saving is made in PutPixel, which compares banks
  // before it calls.
  SelectBank(m.g.screen, 1);
  SelectBank(m.g.screen, 1);
  EXPECT_EQ(m.pc->WindowCalls(), before + 3);
}

TEST(Screen, ACursorStepCrossesIntoTheNextBankAtTheRightPlace) {
  Machine m;
  WindowCursor cursor(m.g.screen);
  cursor.Start(65500);
  // 65500 + 624 = 66124, which is 588 bytes into bank 1. Advance has to select the new bank and
  // take 65536 off the position, or the write below would land in the wrong place.
  cursor.Advance(624);
  EXPECT_EQ(m.g.screen.currentBank, 1);
  EXPECT_EQ(cursor.Position(), 588u);
  cursor.Write(9);
  EXPECT_EQ(m.pc->VideoMemory()[65536 + 588], 9);
}

// ---------------------------------------------------------------- font

std::uint8_t GlyphRow(std::uint8_t c, int r) { return FontTable[c * 32u + kGlyphFirstRow + static_cast<unsigned>(r)]; }

// Each row byte holds eight pixels with the highest bit leftmost, so 0x18 sets the two middle
// columns. A case given as `{}` has all sixteen rows zero, as the space must.
TEST(Font, TellingGlyphsHaveTheirRows) {
  struct Case {
    std::uint8_t c;
    std::array<std::uint8_t, 16> rows;
  };
  const Case cases[] = {
      {0x41, {0x00, 0x00, 0x00, 0x18, 0x3C, 0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00}},
      {0x67, {0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3E, 0x06, 0x06, 0x7C, 0x00}},
      {0x93, {0x00, 0x00, 0x1B, 0x36, 0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {0x98, {0x1B, 0x36, 0x00, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {0x8F, {0x06, 0x0C, 0x00, 0x18, 0x3C, 0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00}},
      {0x8D, {0x06, 0x0C, 0x00, 0x3C, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {0x95, {0x0C, 0x18, 0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {0x96, {0x00, 0x00, 0x1B, 0x36, 0x00, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3E, 0x00, 0x00, 0x00, 0x00}},
      {0x97, {0x0C, 0x18, 0x00, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {0x9D, {0x00, 0x7C, 0xC6, 0xE0, 0x78, 0xFC, 0xC6, 0xC6, 0x7E, 0x3C, 0x0E, 0xC6, 0x7C, 0x00, 0x00, 0x00}},
      {0xA7, {0x1B, 0x36, 0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00, 0x00, 0x00, 0x00}},
      {0x20, {}},
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    for (int r = 0; r < 16; ++r) {
      EXPECT_EQ(GlyphRow(c.c, r), c.rows[static_cast<std::size_t>(r)]) << int{c.c} << " row " << r;
    }
  }
}

TEST(Font, OnlyTheRowBytesOfAGlyphAreUsedAndTheTextScreenHasThem) {
  Machine m;
  for (unsigned c = 0; c < 256; ++c) {
    for (unsigned i = 0; i < 32; ++i) {
      // Each glyph owns 32 bytes of the table but only 16 of them are rows. The others must be
      // zero, so a row written one place too early or too late shows up here even for glyphs the
      // test above does not list.
      if (i < kGlyphFirstRow || i >= kGlyphFirstRow + 16) {
        EXPECT_EQ(FontTable[c * 32 + i], 0) << c << " byte " << i;
      }
    }
    for (int r = 0; r < 16; ++r) {
      EXPECT_EQ(m.pc->TextFontRow(static_cast<std::uint8_t>(c), r), GlyphRow(static_cast<std::uint8_t>(c), r));
    }
  }
}

// What DrawGlyph must leave: `before` with the cell whose top-left pixel is
// (left, top) painted, wrapping like the screen does.
std::vector<std::uint8_t> WithCell(std::vector<std::uint8_t> memory, std::uint32_t left, std::uint32_t top,
                                   std::uint8_t c, std::uint8_t foreground, std::uint8_t background) {
  for (int r = 0; r < 16; ++r) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool set = (GlyphRow(c, r) & (0x80u >> x)) != 0;
      // The mask 0x80 >> x walks from the leftmost pixel to the rightmost. Offset does the
      // wrapping: with `left` 636 the columns run from 636 to 643, and the last four fall on
      // columns 0 to 3 of the row below.
      memory[Offset(left + x, top + static_cast<std::uint32_t>(r))] = set ? foreground : background;
    }
  }
  return memory;
}

TEST(Font, GlyphsAreOpaqueAndLandRightAcrossBanks) {
  struct Case {
    const char* what;
    std::uint16_t x, y;
  };
  // Positions count from 1, so (251, 88) has its top-left pixel at (250, 87) and its bottom row on
  // screen row 102, from offset 102 * 640 + 250 = 65530. At (301, 92) row 101 ends at 64947 in
  // bank 0 and row 102 starts at 65580 in bank 1, so the bank changes between rows instead of
  // inside one.
  const Case cases[] = {
      {"at the top-left corner", 1, 1},
      {"bottom row from 65530 to 65537, split between banks 0 and 1", 251, 88},
      {"last pixel the last byte of bank 0", 249, 88},
      {"a middle row crossing the boundary", 251, 96},
      {"rows in bank 0 above rows in bank 1", 301, 92},
      {"columns past 639 wrapping to the next row", 637, 200},
      {"in the last bank", 600, 460},
  };
  for (const Case& c : cases) {
    // Two backgrounds are tried because 0 must be painted like any other colour. If it were taken
    // as transparent, the screen pattern would show through the unset pixels.
    for (const std::uint8_t background : {std::uint8_t{0}, std::uint8_t{99}}) {
      Machine m;
      FillScreen(*m.pc);
      const auto expected = WithCell(Snapshot(*m.pc), c.x - 1u, c.y - 1u, 'A', 224, background);
      DrawGlyph(m.g.screen, c.x, c.y, 224, background, 'A');
      EXPECT_TRUE(SameMemory(Snapshot(*m.pc), expected)) << c.what;
    }
  }
}

TEST(Font, AGlyphInTheSelectedBankCallsNoBios) {
  Machine m;
  // This first glyph leaves bank 0 selected, so the count taken next starts from a known bank. The
  // glyph at y 250 covers rows 249 to 264, offsets from about 159500 to 169200, all of them in
  // bank 2, hence one call.
  DrawGlyph(m.g.screen, 100, 10, 1, 0, 'g');
  const std::uint64_t before = m.pc->WindowCalls();
  DrawGlyph(m.g.screen, 200, 10, 1, 0, 'g');
  EXPECT_EQ(m.pc->WindowCalls(), before);
  DrawGlyph(m.g.screen, 200, 250, 1, 0, 'g');
  EXPECT_EQ(m.pc->WindowCalls(), before + 1);
  EXPECT_EQ(m.g.screen.currentBank, 2);
}

TEST(Font, TextPutsOneCellEveryEightPixels) {
  Machine m;
  FillScreen(*m.pc);
  // Text at (12, 50) has its first cell at pixel (11, 49) and the second 8 columns on, at 19.
  auto expected = WithCell(Snapshot(*m.pc), 11, 49, 0x93, 230, 0);
  expected = WithCell(expected, 19, 49, 0x8B, 230, 0);
  const std::uint8_t text[] = {0x93, 0x8B};
  DrawText(m.g.screen, 12, 50, 230, 0, text);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), expected));
  // An empty text must change nothing. With foreground and background both 1, a colour FillScreen
  // never uses, even one stray cell would show.
  DrawText(m.g.screen, 12, 50, 1, 1, {});
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), expected));
}

// ---------------------------------------------------------------- glyph sheet

// A sheet of 256 glyphs: two lines of comment, then 17 lines a glyph, so
// glyph c's header is line 3 + 17c and its row r is line 4 + 17c + r.
std::vector<std::string> SheetLines() {
  std::vector<std::string> lines = {"; test sheet", ""};
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int c = 0; c < 256; ++c) {
    lines.push_back(std::string("@") + kHex[c >> 4] + kHex[c & 15] + " glyph");
    for (int r = 0; r < 16; ++r) {
      std::string row;
      // The factor 37 is odd, so the sixteen rows of a glyph all differ, and for a given row all
      // 256 glyphs differ. For glyph 0x41 row 1 is 0x41 ^ 0x25 = 0x64, drawn as `.##..#..`.
      const int bits = (c ^ (r * 37)) & 0xFF;
      for (int x = 0; x < 8; ++x) row.push_back((bits & (0x80 >> x)) ? '#' : '.');
      lines.push_back(row);
    }
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Line numbers count from 1 as the parser reports them, so the header's index in the vector is one
// less. HeaderLine(0x100) is 4355, one past the 4354 lines of a full sheet, and stands for the
// place where the sheet ends.
int HeaderLine(int c) { return 3 + 17 * c; }

TEST(GlyphSheet, RowsBecomeBytesTwoToSeventeenOfEachGlyph) {
  const tools::GlyphSheet sheet = tools::ParseGlyphSheet(Joined(SheetLines()));
  for (std::size_t c = 0; c < 256; ++c) {
    for (std::size_t i = 0; i < 32; ++i) {
      // For `i` below 2 this wraps round to a huge unsigned value. That does no harm, because the
      // range test on the next line keeps it from being used.
      const std::size_t r = i - 2;
      const int expected = (i >= 2 && i < 18) ? static_cast<int>((c ^ (r * 37)) & 0xFF) : 0;
      EXPECT_EQ(sheet.table[c * 32 + i], expected) << c << " byte " << i;
    }
  }
  EXPECT_EQ(sheet.names[0x41], "glyph");
}

TEST(GlyphSheet, AMalformedSheetIsRefusedAtItsLine) {
  struct Case {
    const char* what;
    void (*change)(std::vector<std::string>&);
    int line;
    const char* says;
  };
  // Each change edits the vector by index while `line` counts from 1. Index HeaderLine(0x41) + 5
  // is therefore line HeaderLine(0x41) + 6, the glyph's row 5. A glyph that lacks a row is
  // reported where the row was due: with the last row of 0x30 erased, the header of 0x31 moves up
  // to HeaderLine(0x31) - 1 and is met there.
  const Case cases[] = {
      {"a row of seven pixels", [](auto& l) { l[HeaderLine(0x41) + 5] = "..##..."; }, HeaderLine(0x41) + 6, "@41"},
      {"a row with another mark", [](auto& l) { l[HeaderLine(0x42) + 1] = "..##..x."; }, HeaderLine(0x42) + 2, "@42"},
      {"a code that is not hexadecimal", [](auto& l) { l[HeaderLine(0x10) - 1] = "@1G glyph"; }, HeaderLine(0x10),
       "hexadecimal"},
      {"a glyph drawn twice", [](auto& l) { l[HeaderLine(0x20) - 1] = "@1F again"; }, HeaderLine(0x20), "@1F"},
      {"a glyph with fifteen rows", [](auto& l) { l.erase(l.begin() + HeaderLine(0x30) + 15); }, HeaderLine(0x31) - 1,
       "@30"},
      {"a seventeenth row", [](auto& l) { l.push_back("########"); }, HeaderLine(0x100), "more than 16"},
      {"text between glyphs", [](auto& l) { l.insert(l.begin() + HeaderLine(0x50) - 1, "hello"); }, HeaderLine(0x50),
       "not a glyph"},
      {"a glyph left out", [](auto& l) { l.resize(l.size() - 17); }, HeaderLine(0xFF), "@FF"},
      {"a sheet that ends inside a glyph", [](auto& l) { l.pop_back(); }, HeaderLine(0x100) - 1, "@FF"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = SheetLines();
    c.change(lines);
    try {
      tools::ParseGlyphSheet(Joined(lines));
      // Reached only if the parser took the sheet, so a change that goes unnoticed fails the test
      // instead of passing without a check.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const tools::GlyphSheetError& e) {
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.message;
      EXPECT_NE(e.message.find(c.says), std::string::npos) << c.what << ": " << e.message;
    }
  }
}

// The web font's list: each glyph's rows, and the one code point text reaches
// it by, or none: the section sign reaches the Hungarian byte only, and no
// text reaches byte 0.
TEST(GlyphSheet, TheWebFontListsEachGlyphWithTheCharacterThatReachesIt) {
  const tools::GlyphSheet sheet = tools::ParseGlyphSheet(Joined(SheetLines()));
  std::istringstream list(tools::WebGlyphsText(sheet, "test"));
  std::vector<std::string> points;
  for (std::string line; std::getline(list, line);) {
    if (line.starts_with(";")) continue;
    std::istringstream words(line);
    std::string code, point, rows;
    words >> code >> point >> rows;
    const int c = std::stoi(code, nullptr, 16);
    // The codes must come in order without a gap, because `points` is later indexed by code.
    // ASSERT stops at the first slip, before the lists drift apart.
    ASSERT_EQ(c, static_cast<int>(points.size())) << line;
    ASSERT_EQ(rows.size(), 32u) << line;
    for (int r = 0; r < 16; ++r) {
      // The 32 hexadecimal digits hold two for each row, top row first, so row r starts at digit
      // 2r.
      EXPECT_EQ(std::stoi(rows.substr(2 * static_cast<std::size_t>(r), 2), nullptr, 16), (c ^ (r * 37)) & 0xFF) << line;
    }
    points.push_back(point);
  }
  ASSERT_EQ(points.size(), 256u);
  const std::pair<int, const char*> cases[] = {{0x00, "-"},    {0x01, "263A"}, {0x15, "-"},   {0x9D, "00A7"},
                                               {0x20, "0020"}, {0x93, "0151"}, {0xFF, "00A0"}};
  for (const auto& [c, point] : cases) EXPECT_EQ(points[static_cast<std::size_t>(c)], point) << c;
  // The only glyphs without a character are 0x00 and 0x15. The count catches a third one that the
  // cases above would not name.
  EXPECT_EQ(std::count(points.begin(), points.end(), "-"), 2);
}

// ---------------------------------------------------------------- pointer

struct PointerShot {
  std::vector<std::uint8_t> memory;
  std::uint64_t windowCalls;
};

TEST(Pointer, SaveUnderRestoresTheScreenPixelForPixel) {
  struct Case {
    std::uint16_t x, y;
    std::uint8_t shape;
  };
  // (250, 102): the first row runs from offset 65530 to 65545, over the first bank boundary.
  const Case cases[] = {{100, 100, 1}, {250, 102, 1}, {250, 102, 2}, {620, 460, 2}, {1, 1, 1}, {300, 407, 2}};
  for (const Case& c : cases) {
    Machine m;
    // The reset comes before MoveMouseTo and ShowPointer: it supplies the flag without which
    // ShowPointer draws nothing.
    m.g.pointer.mousePresent = MouseReset(*m.pc);
    m.pc->MoveMouseTo(c.x, c.y);
    m.g.pointer.shape = c.shape;
    FillScreen(*m.pc);
    const auto before = Snapshot(*m.pc);
    const std::uint64_t calls = m.pc->WindowCalls();
    ShowPointer(m.g.screen, m.g.pointer);
    // Sixteen rows span about 10,000 bytes, so the pointer touches two banks at most and needs no
    // more than one call for each. At (300, 407) rows 407 to 409 are in bank 3 and the rest in
    // bank 4. Selecting the bank for every row would break this limit.
    EXPECT_LE(m.pc->WindowCalls() - calls, 2u);

    const auto shown = Snapshot(*m.pc);
    const std::uint8_t fill = c.shape == 1 ? 255 : 1;
    std::size_t drawn = 0;
    for (std::uint32_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == before[i]) continue;
      // Both differences are unsigned, so a pixel left of or above the pointer wraps to a huge
      // number and fails the test below 16 as well. One comparison for each axis thus covers all
      // four sides.
      const std::uint32_t dx = i % kWidth - c.x, dy = i / kWidth - c.y;
      ASSERT_TRUE(dx < 16 && dy < 16) << "drawn outside the pointer at offset " << i;
      EXPECT_TRUE(shown[i] == 231 || shown[i] == fill) << int{shown[i]};
      ++drawn;
    }
    EXPECT_GT(drawn, 60u);
    // The hot spot is the top-left pixel for the arrow; the hand's finger tip is further right.
    EXPECT_EQ(m.pc->VideoMemory()[Offset(c.x + (c.shape == 1 ? 0 : 4), c.y)], 231);
    EXPECT_EQ(m.pc->VideoMemory()[Offset(c.x + (c.shape == 1 ? 1 : 5), c.y + 1)], fill);
    // The last column of the top row belongs to neither shape, so the screen must show through
    // there. This checks that the pointer, unlike a glyph, is not painted as a solid cell.
    EXPECT_EQ(m.pc->VideoMemory()[Offset(c.x + 15, c.y)], before[Offset(c.x + 15, c.y)]);

    HidePointer(m.g.screen, m.g.pointer);
    EXPECT_TRUE(SameMemory(Snapshot(*m.pc), before)) << c.x << "," << c.y << " shape " << int{c.shape};
  }
}

TEST(Pointer, ShowingAndHidingAreNotCounted) {
  Machine m;
  m.g.pointer.mousePresent = MouseReset(*m.pc);
  FillScreen(*m.pc);
  const auto before = Snapshot(*m.pc);
  ShowPointer(m.g.screen, m.g.pointer);
  const auto shown = Snapshot(*m.pc);
  // The second show must not save the screen again. It would save the pointer's own pixels as the
  // background, and the single hide below would then put the pointer back instead of removing it.
  ShowPointer(m.g.screen, m.g.pointer);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), shown));
  HidePointer(m.g.screen, m.g.pointer);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), before));
  // A second hide puts nothing back over what was drawn since.
  PutPixel(m.g.screen, 321, 241, 200);
  // The pixel lies inside the area the pointer covered. FillScreen gave it 2 + (154561 * 7 + 241)
  // % 200 = 170, so a hide that restored twice would turn the 200 back into 170.
  HidePointer(m.g.screen, m.g.pointer);
  EXPECT_EQ(m.pc->VideoMemory()[Offset(321, 241)], 200);
}

TEST(Pointer, HidingRestoresWhereItWasDrawnNotWhereTheMouseIs) {
  Machine m;
  m.g.pointer.mousePresent = MouseReset(*m.pc);
  FillScreen(*m.pc);
  const auto before = Snapshot(*m.pc);
  ShowPointer(m.g.screen, m.g.pointer);
  // The mouse moves while the pointer is on the screen. Hiding has to use the position kept from
  // the last drawing; using the mouse's would leave the old pointer behind and paint its
  // background at (50, 60).
  m.pc->MoveMouseTo(50, 60);
  HidePointer(m.g.screen, m.g.pointer);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), before));
  ShowPointer(m.g.screen, m.g.pointer);
  EXPECT_EQ(m.g.pointer.x, 50);
  EXPECT_EQ(m.g.pointer.y, 60);
}

TEST(Pointer, ShapeChangesRedrawOnlyWhenTheShapeDiffers) {
  Machine m;
  m.g.pointer.mousePresent = MouseReset(*m.pc);
  FillScreen(*m.pc);
  const auto background = Snapshot(*m.pc);
  ShowPointer(m.g.screen, m.g.pointer);
  const auto arrow = Snapshot(*m.pc);
  const std::uint64_t calls = m.pc->WindowCalls();
  // Shape 1 is already on the screen, so the request must cost no window call at all, which rules
  // out a hide followed by an identical redraw.
  SetPointerShape(m.g.screen, m.g.pointer, 1);
  EXPECT_EQ(m.pc->WindowCalls(), calls);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), arrow));

  // The hand appears where the mouse is now, and the arrow is gone.
  m.pc->MoveMouseTo(400, 300);
  SetPointerShape(m.g.screen, m.g.pointer, 2);
  EXPECT_EQ(m.pc->VideoMemory()[Offset(320, 240)], background[Offset(320, 240)]);
  // The hand's finger tip is 4 pixels right of the mouse position, so its outline starts at (404,
  // 300) and its fill one pixel further right and down. The arrow checked at the end has its tip
  // on the position itself, (400, 300).
  EXPECT_EQ(m.pc->VideoMemory()[Offset(404, 300)], 231);
  EXPECT_EQ(m.pc->VideoMemory()[Offset(405, 301)], 1);
  HidePointer(m.g.screen, m.g.pointer);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), background));

  // A change of shape ends with the pointer shown, even from hidden.
  SetPointerShape(m.g.screen, m.g.pointer, 1);
  EXPECT_TRUE(m.g.pointer.shown);
  EXPECT_EQ(m.pc->VideoMemory()[Offset(400, 300)], 231);
}

TEST(Pointer, WithoutAMouseNothingIsDrawnAndNoButtonIsDown) {
  platform::Settings settings;
  settings.mousePresent = false;
  Machine m("wait 1\nwait 1\nwait 1\n", settings);
  m.g.pointer.mousePresent = MouseReset(*m.pc);
  EXPECT_FALSE(m.g.pointer.mousePresent);
  // Both buttons are held down on the PC, so the two checks below pass only because the readers
  // heed `mousePresent`. The script's waits give any polling something to play.
  m.pc->SetMouseButtons(3);
  EXPECT_FALSE(MouseLeftButton(*m.pc, m.g.pointer));
  EXPECT_FALSE(MouseRightButton(*m.pc, m.g.pointer));
  FillScreen(*m.pc);
  const auto before = Snapshot(*m.pc);
  ShowPointer(m.g.screen, m.g.pointer);
  EXPECT_FALSE(m.g.pointer.shown);
  EXPECT_TRUE(SameMemory(Snapshot(*m.pc), before));
}

// ---------------------------------------------------------------- pictures

struct HeaderFields {
  // The bounds are inclusive: the width is xMax - xMin + 1, so all zeros describe a picture of one
  // pixel.
  std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// A PCX file put together byte by byte, for image data the builder would
// never write. The palette gives each of the 768 bytes its own value.
std::vector<std::uint8_t> PcxFile(HeaderFields h, const std::vector<std::uint8_t>& data) {
  // The layout is a 128-byte header, the data as given, the marker 0x0C and 768 palette bytes. The
  // marker is therefore 769 bytes from the end, and the smallest whole file has 128 + 769 = 897
  // bytes, a limit several tests below lean on. Header fields not set here stay zero.
  std::vector<std::uint8_t> bytes(128, 0);
  bytes[0] = 0x0A, bytes[1] = 5, bytes[2] = 1, bytes[3] = 8;
  const auto put = [&](std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put(4, h.xMin), put(6, h.yMin), put(8, h.xMax), put(10, h.yMax);
  std::ranges::copy(data, std::back_inserter(bytes));
  bytes.push_back(0x0C);
  for (int i = 0; i < 768; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 5 + 3));
  return bytes;
}

std::vector<std::uint8_t> PcxFile(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& data) {
  // The inclusive bounds are one less than the size, so 8 x 4 becomes xMax 7 and yMax 3. A width
  // of 0 would turn into 65535, which is why the bad-picture cases give the bounds directly.
  return PcxFile({0, 0, static_cast<std::uint16_t>(width - 1), static_cast<std::uint16_t>(height - 1)}, data);
}

std::uint8_t Pattern(int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 7) % 256); }

class Pictures : public ::testing::TestWithParam<Mode> {};
std::string ModeName(const ::testing::TestParamInfo<Mode>& mode) {
  return mode.param == Mode::kSmall ? "Small" : "Extended";
}
// Each TEST_P below runs once for each memory mode, so the decoders are checked over both ways of
// storing the archive. The plain TESTs of the same name pick their mode themselves.
INSTANTIATE_TEST_SUITE_P(BothMemoryModes, Pictures, ::testing::Values(Mode::kSmall, Mode::kExtended), ModeName);

// Pixels of the picture's area in stream order; -1 where the screen must keep what it had.
struct StreamCase {
  const char* what;
  std::uint16_t width;
  std::vector<std::uint8_t> data;
  std::vector<int> pixels;
};

TEST_P(Pictures, RunLengthBytesDecodeAsStored) {
  std::vector<int> sixtyThree(63, 7);
  sixtyThree.push_back(9);
  // A byte above 192 is a count of itself less 192 and takes its colour from the next byte; 192
  // itself is a plain pixel. In the odd-width case C5h 7 gives five pixels: three fill row 0, the
  // next data byte AAh is dropped at the row's end, and the two left over start row 1. Then 1
  // completes that row, BBh is dropped, and 4 opens row 2.
  const StreamCase cases[] = {
      {"C0h is one pixel of colour 192", 4, {0xC0, 1, 2, 3}, {192, 1, 2, 3}},
      {"C1h repeats the next byte once", 4, {0xC1, 5, 0xC1, 0xFF, 0xC2, 0xC0}, {5, 255, 192, 192}},
      {"FFh repeats the next byte 63 times", 64, {0xFF, 7, 9}, sixtyThree},
      {"the last data byte is drawn, the marker never", 4, {1, 2, 3}, {1, 2, 3, -1}},
      {"a run whose colour would be the marker is not drawn", 4, {1, 2, 0xC3}, {1, 2, -1, -1}},
      {"a run past the row end goes on in the next row", 4, {0xC6, 7, 1, 2}, {7, 7, 7, 7, 7, 7, 1, 2}},
      {"an odd width drops the byte after each row, even inside a run",
       3,
       {0xC5, 7, 0xAA, 1, 0xBB, 4},
       {7, 7, 7, 7, 7, 1, 4, -1, -1}},
  };
  for (const StreamCase& c : cases) {
    // The header claims one row more than the listed pixels need, 9 pixels at width 3 giving 3 + 1
    // = 4. The drawing is then ended by the data running out and not by the height, so a marker
    // drawn by mistake would have a place to appear.
    const auto rows = static_cast<std::uint16_t>((c.pixels.size() + c.width - 1) / c.width + 1);
    Rig rig({testing::Raw("P.PCX", PcxFile(c.width, rows, c.data))}, GetParam());
    FillScreen(rig.pc());
    auto expected = Snapshot(rig.pc());
    for (std::uint32_t i = 0; i < c.pixels.size(); ++i) {
      if (c.pixels[i] < 0) continue;
      expected[Offset(10 + i % c.width, 20 + i / c.width)] = static_cast<std::uint8_t>(c.pixels[i]);
    }
    // The archive holds the name in upper case, so this lower-case one also checks that the lookup
    // ignores case.
    DrawPicture(rig.g(), rig.store(), Name12("p.pcx"), 10, 20);
    EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), expected)) << c.what;
  }
}

// Whatever the picture's width, each of its rows starts a full screen row
// below the one before, and none reaches the screen's last column.
TEST_P(Pictures, RowsStartAFullScreenRowApartAndStopShortOfTheLastColumn) {
  struct Case {
    const char* what;
    std::uint32_t width, height, drawnWidth;
  };
  // The 640-wide case expects 639 columns drawn. The pixel at column 639 must keep the background,
  // although the picture has data for it.
  const Case cases[] = {
      {"an odd width", 13, 5, 13},
      {"the full width", 640, 3, 639},
  };
  for (const Case& c : cases) {
    const tools::IndexedImage image = testing::Image(static_cast<int>(c.width), static_cast<int>(c.height), Pattern);
    Rig rig({testing::Picture("P.PCX", image)}, GetParam());
    FillScreen(rig.pc());
    auto expected = Snapshot(rig.pc());
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.drawnWidth; ++x) {
        expected[Offset(x, y)] = Pattern(static_cast<int>(x), static_cast<int>(y));
      }
    }
    DrawPicture(rig.g(), rig.store(), Name12("P.PCX"), 0, 0);
    EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), expected)) << c.what;
  }
}

// Image data longer than one 30000-byte block, so that the byte at data
// index 29999 ends the first block and index 30000 starts the second.
std::vector<std::uint8_t> PlainRows(int rows, int width, bool pad) {
  std::vector<std::uint8_t> data;
  for (int y = 0; y < rows; ++y) {
    // Colours run from 1 to 150, all below the counts, so each byte is exactly one pixel and the
    // data length can be reckoned directly. The pad byte 0xBB is 187, a colour no row contains,
    // and would stand out if it were drawn.
    for (int x = 0; x < width; ++x) data.push_back(static_cast<std::uint8_t>(1 + (x + y) % 150));
    if (pad) data.push_back(0xBB);
  }
  return data;
}

TEST_P(Pictures, ARunTakesItsColourFromTheNextBlock) {
  // Width 600: 49 rows fill data bytes 0 to 29399; row 49 has 599 plain
  // pixels, then the count byte at 29999 and its colour at 30000.
  std::vector<std::uint8_t> data = PlainRows(49, 600, false);
  for (int x = 0; x < 599; ++x) data.push_back(static_cast<std::uint8_t>(160));
  ASSERT_EQ(data.size(), 29999u);
  // 0xC3 asks for three pixels, but its colour is not in the block yet. The decoder must keep the
  // count while it reads the next block. The three pixels of 42 then fall on column 599 of row 49
  // and columns 0 and 1 of row 50.
  data.push_back(0xC3);
  data.push_back(42);
  data.push_back(43);
  Rig rig({testing::Raw("BIG.PCX", PcxFile(600, 52, data))}, GetParam());
  FillScreen(rig.pc());
  auto expected = Snapshot(rig.pc());
  for (std::uint32_t y = 0; y < 49; ++y) {
    for (std::uint32_t x = 0; x < 600; ++x) expected[Offset(x, y)] = static_cast<std::uint8_t>(1 + (x + y) % 150);
  }
  for (std::uint32_t x = 0; x < 599; ++x) expected[Offset(x, 49)] = 160;
  // The run crosses the row end too.
  expected[Offset(599, 49)] = 42;
  expected[Offset(0, 50)] = 42;
  expected[Offset(1, 50)] = 42;
  expected[Offset(2, 50)] = 43;
  DrawPicture(rig.g(), rig.store(), Name12("BIG.PCX"), 0, 0);
  EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), expected));
}

TEST_P(Pictures, ThePadByteOfAnOddRowMayBeTheFirstOfTheNextBlock) {
  // Width 639: 46 rows of 640 bytes fill data bytes 0 to 29439; row 46
  // spends 560 bytes (556 plain pixels, runs of 63 and 20) and its pad
  // byte is data byte 30000.
  std::vector<std::uint8_t> data = PlainRows(46, 639, true);
  for (int x = 0; x < 556; ++x) data.push_back(170);
  // 0xFF is a run of 63 and 0xD4 one of 212 - 192 = 20, so row 46 has 556 + 63 + 20 = 639 pixels
  // in 560 bytes, and 29440 + 560 = 30000 fills the first block exactly.
  data.insert(data.end(), {0xFF, 171, 0xD4, 172});
  ASSERT_EQ(data.size(), 30000u);
  data.push_back(0xBB);
  data.insert(data.end(), {50, 51, 52});
  Rig rig({testing::Raw("PAD.PCX", PcxFile(639, 48, data))}, GetParam());
  FillScreen(rig.pc());
  auto expected = Snapshot(rig.pc());
  for (std::uint32_t y = 0; y < 46; ++y) {
    for (std::uint32_t x = 0; x < 639; ++x) expected[Offset(x, y)] = static_cast<std::uint8_t>(1 + (x + y) % 150);
  }
  for (std::uint32_t x = 0; x < 639; ++x) expected[Offset(x, 46)] = x < 556 ? 170 : x < 619 ? 171 : 172;
  // Row 47 starting with 50 shows that the pad byte was dropped after the new block was read. Had
  // the drop been lost with the old block, 0xBB would stand in column 0 and the rest would be one
  // pixel late.
  for (std::uint32_t x = 0; x < 3; ++x) expected[Offset(x, 47)] = static_cast<std::uint8_t>(50 + x);
  DrawPicture(rig.g(), rig.store(), Name12("PAD.PCX"), 0, 0);
  EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), expected));
}

TEST_P(Pictures, AFullScreenPictureIsOneStreamWithItsOwnPalette) {
  Rig rig({testing::Raw("FULL.PCX", PcxFile(700, 1, PlainRows(1, 700, false)))}, GetParam());
  FillScreen(rig.pc());
  ShowFullScreenPicture(rig.g(), rig.store(), Name12("FULL.PCX"), false);
  // The picture is wider than the screen: the stream runs on into the second row.
  for (std::uint32_t i = 0; i < 700; ++i) EXPECT_EQ(rig.pc().VideoMemory()[i], 1 + i % 150) << i;
  EXPECT_EQ(rig.pc().Mode(), platform::VideoMode::kVesa640x480);
  for (int k = 0; k < 256; ++k) {
    // Stored palette bytes have 8 bits and the DAC takes 6, hence the division by 4. Colour 1 is
    // stored as 18, 23, 28 and must arrive as 4, 5, 7.
    const platform::Rgb6 want{static_cast<std::uint8_t>(((k * 3) * 5 + 3) % 256 / 4),
                              static_cast<std::uint8_t>(((k * 3 + 1) * 5 + 3) % 256 / 4),
                              static_cast<std::uint8_t>(((k * 3 + 2) * 5 + 3) % 256 / 4)};
    EXPECT_EQ(rig.pc().Dac()[static_cast<std::size_t>(k)], want) << k;
  }
}

TEST(Pictures, OnlyExactly320By200SwitchesToTheLowResolution) {
  struct Case {
    int width, height;
    platform::VideoMode mode;
  };
  const Case cases[] = {{320, 200, platform::VideoMode::kLowRes320x200},
                        {320, 201, platform::VideoMode::kVesa640x480},
                        {321, 200, platform::VideoMode::kVesa640x480}};
  for (const Case& c : cases) {
    Rig rig({testing::Picture("LOW.PCX", testing::Image(c.width, c.height, Pattern))});
    ShowFullScreenPicture(rig.g(), rig.store(), Name12("LOW.PCX"), false);
    EXPECT_EQ(rig.pc().Mode(), c.mode) << c.width << "x" << c.height;
    if (c.width == 320 && c.height == 200) {
      // In this mode the rows are 320 bytes apart and the whole picture is 64000 bytes, so the
      // offset is split by 320 here and not by kWidth.
      for (std::uint32_t i = 0; i < 64000; ++i) ASSERT_EQ(rig.pc().VideoMemory()[i], Pattern(i % 320, i / 320)) << i;
    }
  }
}

std::uint32_t PngWidth(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  // A PNG has 8 bytes of signature, then the length and name of its first chunk, so the width is
  // at byte 16, highest byte first. If the file is missing the buffer stays zero and the result is
  // 0, which fails the caller's check.
  return (std::uint32_t{head[16]} << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
}

TEST(Pictures, ALowResolutionPictureWaitsInItsModeAndReturnsToTheGraphicsMode) {
  Rig rig({testing::Picture("LOW.PCX", testing::Image(320, 200, Pattern))}, Mode::kExtended, "shot during\nkey x\n");
  // With `true` the call waits for a key. The script takes its screenshot during that wait, so a
  // width of 320 proves the low mode was still set then. The checks after it show the graphics
  // mode back with its memory cleared to zero.
  ShowFullScreenPicture(rig.g(), rig.store(), Name12("LOW.PCX"), true);
  EXPECT_EQ(PngWidth("during.png"), 320u);
  EXPECT_EQ(rig.pc().Mode(), platform::VideoMode::kVesa640x480);
  EXPECT_EQ(std::ranges::count(rig.pc().VideoMemory(), 0), static_cast<long>(platform::kVideoMemoryBytes));
  EXPECT_EQ(rig.EventsLeft(), 0u);
}

// A script's events are played while the program polls and finds nothing;
// each script below ends with one spare line, so that the polls which follow
// the event under test still find something to play.
TEST(PictureWait, EndsOnAKeyOrAClickAndSavesThePictureOnF2) {
  struct Case {
    const char* what;
    const char* script;
    bool mouse;
    bool saved;
    // The state of the mouse buttons after the wait: 0 where a press has to be let go before the
    // call returns, and 1 in the case without a mouse, where the press is never heeded and never
    // released.
    std::uint16_t buttonsAfter;
  };
  const Case cases[] = {
      {"F2 saves the picture and ends the wait", "key F2\nwait 1\n", true, true, 0},
      {"another extended key only ends it", "key Up\nwait 1\n", true, false, 0},
      {"an ordinary key ends it", "key x\nwait 1\n", true, false, 0},
      {"a press ends it, once let go", "press left\nwait 5\nrelease left\nwait 1\n", true, false, 0},
      {"the right button ends it too", "press right\nwait 5\nrelease right\nwait 1\n", true, false, 0},
      {"without a mouse a press does nothing", "press left\nkey Esc\nwait 1\n", false, false, 1},
  };
  for (const Case& c : cases) {
    Rig rig({testing::Picture("KEP.PCX", testing::Image(8, 8, Pattern))}, Mode::kSmall, c.script);
    rig.g().pointer.mousePresent = c.mouse && MouseReset(rig.pc());
    // A key typed before the wait does not end it.
    rig.pc().PressKey(platform::CharacterKey('a'));
    PictureWait(rig.g(), rig.store(), Name12("kep.pcx"));
    // Only the spare line may be left over. A wait that ended too early, for instance on the 'a'
    // typed beforehand, would leave more of the script unplayed.
    EXPECT_LE(rig.EventsLeft(), 1u) << c.what << ": ended before its event";
    // An extended key arrives as a zero followed by a scan code. Both have to be read, or the scan
    // code would be taken for a key by whoever reads next.
    EXPECT_TRUE(rig.pc().KeyBufferEmpty()) << c.what << ": a key or a scan code is left over";
    EXPECT_EQ(rig.pc().MousePosition().buttons, c.buttonsAfter) << c.what;
    EXPECT_EQ(std::filesystem::exists("KEP.PCX"), c.saved) << c.what;
    if (c.saved) {
      // Directory entries count from 1, so this is the archive's only picture. The equal size
      // shows that F2 writes the stored file whole, header and palette included, and not just its
      // pixels.
      EXPECT_EQ(std::filesystem::file_size("KEP.PCX"), rig.store().directory[1].size) << c.what;
    }
  }
}

// Pictures that no issue should hold: none may crash, hang or draw where it has no business.
TEST_P(Pictures, BadPicturesStayWithinBounds) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> bytes;  // nullopt: not in the directory
    bool drawsNothing;                               // with DrawPicture
    bool showsNothing;                               // with ShowFullScreenPicture: mode and palette kept too
  };
  const std::vector<std::uint8_t> rows = PlainRows(4, 8, false);
  // The widths follow from xMax - xMin + 1: 5 - 10 + 1 = -4, 0 - 1 + 1 = 0 and 640 - 0 + 1 = 641.
  // The 600-byte file is too short for header, marker and palette together. The last case holds
  // 10,000 runs of 63, far more than the 32 pixels its header allows.
  const Case cases[] = {
      {"a name not in the directory", std::nullopt, true, true},
      {"xMax below xMin", PcxFile({10, 0, 5, 3}, rows), true, false},
      {"width 0", PcxFile({1, 0, 0, 3}, rows), true, false},
      {"width 641", PcxFile({0, 0, 640, 3}, rows), true, false},
      {"a stored size below 897 bytes", std::vector<std::uint8_t>(600, 0xC5), true, true},
      {"no image data at all", PcxFile(8, 4, {}), true, false},
      {"a height far beyond the data", PcxFile({0, 0, 7, 60000}, rows), false, false},
      {"data shorter than the header says", PcxFile(8, 40, rows), false, false},
      {"nothing but long runs", PcxFile(8, 4, std::vector<std::uint8_t>(20000, 0xFF)), false, false},
  };
  for (const Case& c : cases) {
    // A second picture is always stored, so the archive is not empty in the case where BAD.PCX is
    // left out of the directory.
    std::vector<tools::StoredFile> files = {testing::Picture("OTHER.PCX", testing::Image(4, 4, Pattern))};
    if (c.bytes) files.push_back(testing::Raw("BAD.PCX", *c.bytes));
    Rig rig(files, GetParam());
    FillScreen(rig.pc());
    const auto before = Snapshot(rig.pc());
    DrawPicture(rig.g(), rig.store(), Name12("BAD.PCX"), 100, 100);
    EXPECT_EQ(bool(SameMemory(Snapshot(rig.pc()), before)), c.drawsNothing) << c.what;

    FillScreen(rig.pc());
    const auto dac = rig.pc().Dac();
    ShowFullScreenPicture(rig.g(), rig.store(), Name12("BAD.PCX"), false);
    // Only the cases that are refused outright must leave screen and palette alone. For the others
    // the full-screen call may draw what it finds, and the check below asks just for the graphics
    // mode.
    if (c.showsNothing) {
      EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), before)) << c.what;
      EXPECT_EQ(rig.pc().Dac(), dac) << c.what;
    }
    EXPECT_EQ(rig.pc().Mode(), platform::VideoMode::kVesa640x480) << c.what;
  }
}

// The full-screen stream as the rules read it, one byte at a time straight
// out of the stored picture: each byte, or count and colour, is drawn when
// its last byte lies before the palette marker. `video` is what the screen
// held before (a 320 x 200 picture clears it with its mode); the result is
// what it must hold after, and the bank the stream ends in.
struct RuleStream {
  std::vector<std::uint8_t> video;
  std::uint8_t lastBank = 0;
};
RuleStream StreamByTheRules(std::span<const std::uint8_t> pcx, std::vector<std::uint8_t> video) {
  const auto word = [&](std::size_t at) { return pcx[at] | (pcx[at + 1] << 8); };
  // A 320 x 200 picture changes the video mode, and that clears memory, so the expected screen
  // starts from zeros instead of the background.
  if (word(8) - word(4) + 1 == 320 && word(10) - word(6) + 1 == 200) std::ranges::fill(video, 0);
  const std::size_t marker = pcx.size() - 769;
  std::size_t out = 0;
  // After a read, `at` points behind the last byte used, so `at <= marker` in the inner loop holds
  // only if that byte lay before the marker. A count at marker - 1 takes the marker as its colour,
  // leaves `at` at marker + 1 and draws nothing. The picture must have at least 897 bytes for the
  // marker's index to make sense.
  for (std::size_t at = 128; at <= marker;) {
    const std::uint8_t b = pcx[at++];
    std::size_t run = 1;
    std::uint8_t colour = b;
    if (b > 192) {
      run = b - 192u;
      colour = pcx[at++];
    }
    for (; at <= marker && run > 0; --run, ++out) {
      // Pixels beyond video memory are dropped but still counted in `out`, so the bank returned
      // below follows the stream's position. That position is one past the last pixel: a stream
      // that ends exactly on a boundary counts as being in the next bank.
      if (out < video.size()) video[out] = colour;
    }
  }
  return {std::move(video), static_cast<std::uint8_t>(out >> 16)};
}

void ExpectTheStreamByTheRules(Platform& pc, Graphics& g, archive::Store& store, const Name12& name,
                               std::span<const std::uint8_t> pcx) {
  FillScreen(pc);
  const RuleStream expected = StreamByTheRules(pcx, Snapshot(pc));
  ShowFullScreenPicture(g, store, name, false);
  EXPECT_TRUE(SameMemory(Snapshot(pc), expected.video)) << name.View();
  EXPECT_EQ(g.screen.currentBank, expected.lastBank) << name.View();
  // A low-resolution picture leaves its own mode set, so the graphics mode is restored here for
  // the next picture drawn on the same PC.
  SetGraphicsMode(g.screen);
}

TEST_P(Pictures, AFullScreenStreamDrawsWhatTheRulesReadAcrossBlocksAndBanks) {
  // Long runs of 63 pixels step over every bank boundary of the screen;
  // mostly single pixels make a stream of four blocks that still fits it.
  std::vector<std::uint8_t> runs;
  for (int i = 0; i < 7400; ++i) runs.insert(runs.end(), {0xFF, static_cast<std::uint8_t>(i)});
  std::mt19937 random(97);
  std::vector<std::uint8_t> singles(3 * 30000 + 5000);
  // About one byte in eight is a count from 0xC1 to 0xC8, a run of 1 to 8 pixels; the rest lie
  // below 192. The 95,000 bytes make three full blocks of 30000 and one of 5000. The fixed seed
  // gives the same stream on every run.
  for (auto& b : singles) b = static_cast<std::uint8_t>(random() % 8 == 0 ? 0xC1 + random() % 8 : random() % 192);
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>& data;
    std::size_t countAt;  // a count byte placed here; its colour follows
    std::size_t length;   // of the data used
  };
  const Case cases[] = {
      {"runs across every bank", runs, 0, runs.size()},
      {"a count that ends the first block", singles, 29999, singles.size()},
      {"a count that ends the third block", singles, 89999, singles.size()},
      {"a count whose colour would be the marker", singles, 80000, 80001},
      {"a single pixel just before the marker", singles, 79999, 80002},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> picture(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(c.length));
    // 0xF0 reads as a run of 48 unless the byte before it is itself a count; StreamByTheRules
    // settles which. In the first case it shortens the opening run, so that 48 + 3120 * 63 =
    // 196608 puts the third bank boundary exactly between two runs.
    picture[c.countAt] = 0xF0;
    // Where the count is the last data byte there is no room for a colour, and PcxFile's marker
    // follows it directly. That is the case of a run which must not be drawn.
    if (c.countAt + 1 < picture.size()) picture[c.countAt + 1] = 0x55;
    const std::vector<std::uint8_t> pcx = PcxFile(640, 480, picture);
    Rig rig({testing::Raw("S.PCX", pcx)}, GetParam());
    SCOPED_TRACE(c.what);
    ExpectTheStreamByTheRules(rig.pc(), rig.g(), rig.store(), Name12("S.PCX"), pcx);
  }
}

TEST_P(Pictures, EveryPictureOfTheIssueDrawsWhatTheRulesRead) {
  const std::filesystem::path built = std::filesystem::path(VELMORAX_BUILT_ISSUE) / "VELMORAX.DAT";
  const std::vector<std::uint8_t> plain = testing::PlainArchive(built);
  const archive::ArchiveDirectory directory = archive::IssueDirectory();
  testing::ScratchFolder folder;
  // The copy goes into the scratch folder under the name OpenStore expects, so the folder has to
  // be created first and the built issue itself is not opened for the test.
  std::filesystem::copy_file(built, driver::kArchiveFile);
  testing::TestStore t = testing::OpenStore({directory, archive::kBaseOffset, archive::kArchiveKey}, GetParam());
  SetGraphicsMode(t.magazine->g.screen);
  int pictures = 0;
  // Entries count from 1 up to and including Count(). The same index picks the expected bytes out
  // of the plain archive and the name that is drawn, so the two stay in step.
  for (std::size_t i = 1; i <= directory.Count(); ++i) {
    if (!(archive::NameType(directory[i].name) == "PCX")) continue;
    ++pictures;
    const std::optional<std::vector<std::uint8_t>> pcx = testing::StoredBytes(plain, i);
    ASSERT_TRUE(pcx.has_value()) << directory[i].name.View();
    ExpectTheStreamByTheRules(*t.pc, t.magazine->g, t.store(), directory[i].name, *pcx);
  }
  // Without this a directory with no pictures would pass, since the loop would have compared
  // nothing.
  EXPECT_GE(pictures, 2) << "every issue has its title and menu pictures";
}

TEST_P(Pictures, ASizeBeyondTheArchiveEndsWithoutHanging) {
  Rig rig({testing::Picture("LAST.PCX", testing::Image(16, 4, Pattern))}, GetParam());
  // Only the opened directory is altered; the archive on disk keeps its true length, so reading
  // runs out long before the claimed size. The first row must still appear, since its data come
  // before that point.
  rig.store().directory[1].size += 3'000'000;
  FillScreen(rig.pc());
  DrawPicture(rig.g(), rig.store(), Name12("LAST.PCX"), 0, 0);
  for (std::uint32_t x = 0; x < 16; ++x) EXPECT_EQ(rig.pc().VideoMemory()[x], Pattern(static_cast<int>(x), 0));
  ShowFullScreenPicture(rig.g(), rig.store(), Name12("LAST.PCX"), false);
  EXPECT_EQ(rig.pc().VideoMemory()[0], Pattern(0, 0));
}

TEST(Pictures, RandomBytesNeverCrash) {
  std::mt19937 random(1997);
  for (int round = 0; round < 40; ++round) {
    // No size is below 897, so each file has room for header, marker and palette and gets as far
    // as the header checks. Nothing is compared afterwards: returning from both calls is the test.
    std::vector<std::uint8_t> bytes(897 + random() % 40000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Headers small enough to be drawn now and then.
    if (round % 2 == 0) bytes[5] = bytes[7] = bytes[9] = bytes[11] = 0;
    Rig rig({testing::Raw("NOISE.PCX", bytes)}, round % 4 < 2 ? Mode::kSmall : Mode::kExtended);
    DrawPicture(rig.g(), rig.store(), Name12("NOISE.PCX"), static_cast<std::uint16_t>(random()),
                static_cast<std::uint16_t>(random()));
    ShowFullScreenPicture(rig.g(), rig.store(), Name12("NOISE.PCX"), false);
  }
}

// ---------------------------------------------------------------- buttons

constexpr Button kEveryButton[] = {Button::kBack, Button::kMenu, Button::kLeft, Button::kRight,
                                   Button::kSave, Button::kDos,  Button::kHelp};

std::uint8_t Solid200(int, int) { return 200; }
std::uint8_t Solid201(int, int) { return 201; }

std::vector<tools::StoredFile> ButtonPictures() {
  std::vector<tools::StoredFile> files;
  for (const ButtonLooks& looks : kButtons) {
    // Pressed looks are solid 200 and released ones solid 201, so the colour on the screen tells
    // which one was drawn last. At 6 x 4 pixels the far corner is (5, 3), which the tests probe
    // along with (0, 0).
    files.push_back(testing::Picture(std::string(looks.pressed.picture), testing::Image(6, 4, Solid200)));
    files.push_back(testing::Picture(std::string(looks.released.picture), testing::Image(6, 4, Solid201)));
  }
  return files;
}

TEST(Buttons, EachLookIsDrawnAtItsPlaceAndOnlyWhenItChanges) {
  Rig rig(ButtonPictures());
  for (const Button button : kEveryButton) {
    const Look& pressed = LooksOf(button).pressed;
    const Look& released = LooksOf(button).released;
    Graphics& g = rig.g();
    const auto marked = [&](const Look& look, int dx, int dy) {
      return rig.pc().VideoMemory()[Offset(look.x + dx, look.y + dy)];
    };
    FillScreen(rig.pc());
    const auto background = Snapshot(rig.pc());
    ShowButton(g, rig.store(), button, false);  // released already: nothing to draw
    EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), background)) << released.picture;

    ShowButton(g, rig.store(), button, true);
    EXPECT_TRUE(ButtonPressed(g, button));
    EXPECT_EQ(marked(pressed, 0, 0), 200) << pressed.picture;
    EXPECT_EQ(marked(pressed, 5, 3), 200) << pressed.picture;
    // The background is drawn over the button; a second press must not draw it again.
    FillScreen(rig.pc());
    const auto repainted = Snapshot(rig.pc());
    // The button's look has just been painted over, so an unchanged screen shows that ShowButton
    // goes by its remembered state and not by what is on the screen. A caller that repaints the
    // background cannot bring a button back by asking for the same state again.
    ShowButton(g, rig.store(), button, true);
    EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), repainted)) << pressed.picture;

    ShowButton(g, rig.store(), button, false);
    EXPECT_FALSE(ButtonPressed(g, button));
    EXPECT_EQ(marked(released, 0, 0), 201) << released.picture;
    EXPECT_EQ(marked(released, 5, 3), 201) << released.picture;
    const auto releasedScreen = Snapshot(rig.pc());
    ShowButton(g, rig.store(), button, false);
    EXPECT_TRUE(SameMemory(Snapshot(rig.pc()), releasedScreen)) << released.picture;
  }
}

TEST(Buttons, SomeLooksSitWhereTheMagazineHasThem) {
  // One pair apart in both directions, one apart the other way, one look in
  // the other's place; the golden screens show the rest.
  struct Case {
    Button button;
    int px, py, rx, ry;
  };
  const Case cases[] = {
      {Button::kBack, 110, 417, 114, 418}, {Button::kLeft, 5, 424, 9, 423}, {Button::kHelp, 284, 419, 284, 419}};
  Rig rig(ButtonPictures());
  // The look's colour at its corner and neither to the left nor above it.
  const auto cornerAt = [&](int x, int y, std::uint8_t colour) {
    const auto video = rig.pc().VideoMemory();
    // Each neighbour is compared with the look's own colour, not with the background, because the
    // pressed look may lie there. For kBack the released corner is at (114, 418), and (113, 418)
    // still holds the 200 of the pressed look that starts at (110, 417).
    return video[Offset(x, y)] == colour && video[Offset(x - 1, y)] != colour && video[Offset(x, y - 1)] != colour;
  };
  for (const Case& c : cases) {
    // Zero is used in place of FillScreen, whose values include 200 and 201 and could look like
    // part of a button beside the corner.
    std::ranges::fill(rig.pc().VideoMemory(), std::uint8_t{0});
    ShowButton(rig.g(), rig.store(), c.button, true);
    EXPECT_TRUE(cornerAt(c.px, c.py, 200)) << LooksOf(c.button).pressed.picture;
    ShowButton(rig.g(), rig.store(), c.button, false);
    EXPECT_TRUE(cornerAt(c.rx, c.ry, 201)) << LooksOf(c.button).released.picture;
  }
}

TEST(Buttons, ThePointerStaysOnTopOfANewLook) {
  Rig rig(ButtonPictures());
  rig.StartMouse();
  rig.pc().MoveMouseTo(6, 425);
  FillScreen(rig.pc());
  ShowPointer(rig.g().screen, rig.g().pointer);
  // The pressed left button covers (5, 424) to (10, 427), right under the pointer's tip at (6,
  // 425). The pointer has to be taken off, the look drawn and the pointer shown again; otherwise
  // the hide below would put the old background back over the new look instead of 200.
  ShowLeftButton(rig.g(), rig.store(), true);
  EXPECT_TRUE(rig.g().pointer.shown);
  EXPECT_EQ(rig.pc().VideoMemory()[Offset(6, 425)], 231);
  HidePointer(rig.g().screen, rig.g().pointer);
  EXPECT_EQ(rig.pc().VideoMemory()[Offset(6, 425)], 200);
}

// ---------------------------------------------------------------- exit box

std::uint8_t BoxColour(int, int) { return 90; }

// What is left once the question is answered: the answer, the pointer's last shape (1 arrow, 2
// hand) and the mouse buttons still down.
struct ExitRun {
  bool answer;
  std::uint8_t shape;
  std::uint16_t buttons;
};

// Every script ends with a key that answers, then two spare lines.
ExitRun RunExitBox(const std::string& script, bool mouse = true, void (*before)(Platform&) = nullptr) {
  Rig rig({testing::Picture(archive::kExitBox, testing::Image(220, 60, BoxColour))}, Mode::kExtended,
          script + "wait 1\nwait 1\n");
  if (mouse) rig.StartMouse();
  // The hook runs after the mouse has been reset and before the box opens, so the keys and buttons
  // it sets are already waiting on the first pass.
  if (before != nullptr) before(rig.pc());
  FillScreen(rig.pc());
  const bool answer = ConfirmExit(rig.g(), rig.store());
  // The box stays; the pointer goes.
  EXPECT_FALSE(rig.g().pointer.shown);
  // The box is 220 x 60 with its corner at (200, 200), so (419, 259) is its last pixel. (320, 240)
  // is where the mouse starts, and finding the box's colour there shows that the pointer was taken
  // off properly.
  EXPECT_EQ(rig.pc().VideoMemory()[Offset(200, 200)], 90);
  EXPECT_EQ(rig.pc().VideoMemory()[Offset(419, 259)], 90);
  EXPECT_EQ(rig.pc().VideoMemory()[Offset(320, 240)], 90);
  return {answer, rig.g().pointer.shape, rig.pc().MousePosition().buttons};
}

std::string MoveTo(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

TEST(ConfirmExit, ThePointerIsTheHandOverEitherAnswer) {
  struct Case {
    int x, y;
    std::uint8_t shape;
  };
  // The points lie on the edges of the two areas, which include their last row and column: (345,
  // 215) and (370, 245) are corners of the left one, while (371, 245) and (344, 230) are just
  // outside. Between the areas, at x 375, the arrow must come back.
  const Case cases[] = {{350, 220, 2}, {390, 220, 2}, {375, 220, 1}, {345, 215, 2}, {370, 245, 2},
                        {371, 245, 1}, {400, 246, 1}, {380, 245, 2}, {344, 230, 1}};
  for (const Case& c : cases) {
    const ExitRun run = RunExitBox(MoveTo(c.x, c.y) + "key Esc\n");
    EXPECT_EQ(run.shape, c.shape) << c.x << "," << c.y;
    EXPECT_FALSE(run.answer);
  }
}

TEST(ConfirmExit, ALeftClickAnswersYesOnlyInTheYesArea) {
  struct Case {
    int x, y;
    bool yes;
  };
  // A click anywhere outside the yes area means no, whether it hits the other answer at (390, 230)
  // or nothing at all at (100, 100). It is not ignored: the `key i` that follows would then answer
  // yes and the case would fail.
  const Case cases[] = {{370, 245, true}, {345, 215, true}, {371, 245, false}, {390, 230, false}, {100, 100, false}};
  for (const Case& c : cases) {
    // The key after the click would give the other answer.
    const ExitRun run = RunExitBox(MoveTo(c.x, c.y) + "click left\n" + (c.yes ? "key n\n" : "key i\n"));
    EXPECT_EQ(run.answer, c.yes) << c.x << "," << c.y;
    EXPECT_EQ(run.buttons, 0) << "answered before the release";
  }
}

TEST(ConfirmExit, KeysAnswerUpperCasedAndExtendedKeysAreDropped) {
  struct Case {
    const char* script;
    bool yes;
  };
  const Case cases[] = {
      {"key i\n", true},
      {"key I\n", true},
      {"key Esc\n", false},
      {"key n\n", false},
      {"key Enter\n", false},
      {"key Space\n", false},
      {"key F1\nkey Up\nkey i\n", true},
      {"key Left\nkey N\n", false},
  };
  for (const Case& c : cases) {
    for (const bool mouse : {true, false}) {
      EXPECT_EQ(RunExitBox(c.script, mouse).answer, c.yes) << c.script << (mouse ? "" : " (no mouse)");
    }
  }
}

TEST(ConfirmExit, TheRightButtonDeclinesOnceReleased) {
  // The pointer is over the yes area, so a right press handled like a left one would answer yes,
  // as would the `key i` after it if the press were ignored. The waits hold the button down for a
  // while, and the call may return only after the release.
  const ExitRun run = RunExitBox(MoveTo(350, 220) + "press right\nwait 10\nwait 10\nrelease right\nkey i\n");
  EXPECT_FALSE(run.answer);
  EXPECT_EQ(run.buttons, 0);
}

TEST(ConfirmExit, AClickInTheSamePassAsAKeyDecides) {
  // The first pass finds the key waiting and the left button already down
  // with the pointer off the yes area.
  const auto keyAndPress = [](Platform& pc) {
    pc.PressKey(platform::CharacterKey('i'));
    pc.SetMouseButtons(1);
  };
  // The waiting key would say yes, so the answer no shows that the click is what counts when both
  // are found together. The script opens with the release, because the box waits for the button to
  // come up before it returns.
  const ExitRun run = RunExitBox("release left\nkey i\n", true, keyAndPress);
  EXPECT_FALSE(run.answer);
  EXPECT_EQ(run.buttons, 0);
}

}  // namespace
}  // namespace vmx::graphics
