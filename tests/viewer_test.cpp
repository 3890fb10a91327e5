#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "common/program_exit.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "tests/support/test_support.h"
#include "viewer/input.h"
#include "viewer/page_layout.h"
#include "viewer/page_text.h"

namespace vmx::viewer {
namespace {

using testing::Mode;

// Whether the body cell shows character c in the given colours, pixel for pixel.
bool CellShows(const platform::Platform& pc, std::uint32_t x, std::uint32_t y, std::uint8_t c, std::uint8_t fg,
               std::uint8_t bg) {
  // A glyph occupies 32 bytes of the font table, and the 16 rows from kGlyphFirstRow on are
  // compared. The highest bit is the leftmost pixel. Coordinates x and y count from 1, hence the
  // minus 1 on both when indexing the 640-pixel rows.
  for (std::uint32_t r = 0; r < 16; ++r) {
    const std::uint8_t bits = graphics::FontTable[c * 32u + graphics::kGlyphFirstRow + r];
    for (std::uint32_t b = 0; b < 8; ++b) {
      const std::uint8_t want = (bits & (0x80 >> b)) ? fg : bg;
      if (pc.VideoMemory()[(y - 1 + r) * 640 + x - 1 + b] != want) return false;
    }
  }
  return true;
}
// The background is fixed at 0 and the default 224 is the ordinary text colour, so a test names a
// colour only for links (225) or coloured text (227).
bool BodyCell(const platform::Platform& pc, unsigned line, unsigned column, std::uint8_t c, std::uint8_t fg = 224) {
  return CellShows(pc, CellX(column), CellY(line), c, fg, 0);
}
// With foreground and background both 0, every wanted pixel is 0 whatever the glyph, so this holds
// only if the whole cell is black.
bool Blank(const platform::Platform& pc, unsigned line, unsigned column) { return BodyCell(pc, line, column, 219, 0); }

// Both ends are included: Lines(1, 3) gives "L1\nL2\nL3\n". The number in each line tells a test
// which body line landed where.
std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "L" + std::to_string(i) + "\n";
  return s;
}

struct ViewerFixture : ::testing::Test {
  testing::ScratchFolder folder;
  testing::TestStore t;
  Viewer* v = nullptr;

  void Open(const std::vector<tools::StoredFile>& files, Mode mode = Mode::kSmall, const std::string& script = "") {
    std::vector<tools::StoredFile> all = files;
    all.push_back(testing::Page(archive::kSearchPage, "S\n"));
    t = testing::OpenStore(testing::WriteArchive(all), mode, script);
    v = &t.magazine->viewer;
    graphics::SetGraphicsMode(v->g.screen);
  }
  platform::Platform& pc() { return *t.pc; }
  Page& page() { return v->page; }
  void Show(const std::string& name, std::uint16_t n) {
    ASSERT_TRUE(OpenStoredTextFile(v->View(), String255(name), n));
    DrawPage(v->View());
  }
  // The byte position in the stored file of the first byte of body line k.
  static std::int32_t LineStart(const std::string& text, int k) {
    std::size_t at = text.find('\n') + 1;
    for (int i = 1; i < k; ++i) at = text.find('\n', at) + 1;
    // Each source line end became CR LF: one byte more per line before.
    return static_cast<std::int32_t>(at + k + 1);
  }
};

TEST_F(ViewerFixture, PagesHoldEighteenLinesEach) {
  const std::string text = "Cím\n" + Lines(1, 40);
  Open({testing::Page("A.TXT", text)});
  struct Case {
    std::uint16_t page;
    const char* first;
    bool next;
  };
  for (const Case c : {Case{1, "L1", true}, {2, "L19", true}, {3, "L37", false}}) {
    Show("A.TXT", c.page);
    EXPECT_EQ(page().currentPage, c.page);
    EXPECT_EQ(page().shownPageCount, 3);
    EXPECT_TRUE(BodyCell(pc(), 1, 0, 'L')) << c.page;
    EXPECT_TRUE(BodyCell(pc(), 1, 1, static_cast<std::uint8_t>(c.first[1]))) << c.page;
    EXPECT_EQ(NextPagePossible(page()), c.next) << c.page;
  }
  // Page 3: lines 37 to 40, then 14 blank lines.
  EXPECT_TRUE(BodyCell(pc(), 4, 2, '0'));
  for (unsigned line = 5; line <= 18; ++line) EXPECT_TRUE(Blank(pc(), line, 0)) << line;
}

TEST_F(ViewerFixture, PreviousPageStartsWhereThatPageStarts) {
  const std::string text = "Cim\n" + Lines(1, 40);
  Open({testing::Page("A.TXT", text)});
  for (const auto& [from, firstLine] : {std::pair{3, 19}, {2, 1}}) {
    Show("A.TXT", static_cast<std::uint16_t>(from));
    if (from >= 3) {
      PreviousPageStep(v->View());
    } else {
      FirstPageStep(v->View());
    }
    EXPECT_EQ(page().storedPos, LineStart(text, firstLine)) << from;
  }
  // Back from the middle page as well, after a full page.
  Show("A.TXT", 2);
  // Drawing a full page leaves the line counter one past the eighteenth line, and the step back
  // has to cope with that value.
  EXPECT_EQ(page().line, 19);
  PreviousPageStep(v->View());
  EXPECT_EQ(page().storedPos, LineStart(text, 1));
}

TEST_F(ViewerFixture, BackFromTheLastPageOfATextEndingInALoneCarriageReturnCountsOnlyItsBytes) {
  // A picture follows the text in the archive, and its first byte is 10, a
  // line feed's; in small memory it still lies there scrambled.
  const std::string source = "Cim\n" + Lines(1, 58);
  tools::StoredFile text = testing::Page("A.TXT", source);
  text.bytes.pop_back();
  for (const Mode mode : {Mode::kSmall, Mode::kExtended}) {
    Open({text, testing::Picture("B.PCX", testing::Image(2, 2, [](int, int) { return std::uint8_t{1}; }))}, mode);
    Show("A.TXT", 4);
    PreviousPageStep(v->View());
    // Without the line feed the text never had, the walk passes one line more: line 36, not 37.
    EXPECT_EQ(page().storedPos, LineStart(source, 36)) << (mode == Mode::kSmall ? "small" : "extended");
  }
}

TEST_F(ViewerFixture, ANextPageNeedsAByteAfterTheLastLineEnd) {
  Open({testing::Page("A.TXT", "T\n" + Lines(1, 18)), testing::Page("B.TXT", "T\n" + Lines(1, 18) + "x")});
  Show("A.TXT", 1);
  EXPECT_FALSE(NextPagePossible(page()));
  Show("B.TXT", 1);
  EXPECT_TRUE(NextPagePossible(page()));
}

TEST_F(ViewerFixture, CellsOfOneLine) {
  const std::string ninety(90, 'n');
  tools::StoredFile page = testing::Page("A.TXT", "T\n" + ninety + "\nA_B x∩7y\n∩9z");
  // Byte 26 is put in after the page has been built, with the underscore holding its place in the
  // source text.
  std::replace(page.bytes.begin(), page.bytes.end(), std::uint8_t{'_'}, std::uint8_t{26});
  Open({page});
  Show("A.TXT", 1);
  EXPECT_TRUE(BodyCell(pc(), 1, 79, 'n'));  // drawn past the right edge like any cell
  EXPECT_TRUE(BodyCell(pc(), 2, 0, 'A'));
  EXPECT_TRUE(BodyCell(pc(), 2, 1, 'B'));  // byte 26 takes no cell
  EXPECT_TRUE(BodyCell(pc(), 2, 4, '7'));  // an unknown code drops only the escape
  EXPECT_TRUE(BodyCell(pc(), 2, 5, 'y'));
  EXPECT_TRUE(BodyCell(pc(), 3, 0, '9'));
  EXPECT_TRUE(Blank(pc(), 2, 6));
}

TEST_F(ViewerFixture, ALineOfSeventyNineCellsCopiesTheLastCellThePageBeforeLeft) {
  // The rest of a line is blanked only when it ends before column 79.
  Open({testing::Page("A.TXT", "T\n" + std::string(85, 'a') + "\n" + Lines(2, 18) + std::string(79, 'b') + "\nc\n")});
  Show("A.TXT", 1);
  NextPageStep(v->View());
  DrawPage(v->View());
  ASSERT_TRUE(BodyCell(pc(), 1, 79, 'a'));
  std::istringstream lines(PageText(page()));
  std::string title, first, second;
  std::getline(lines, title);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, std::string(79, 'b') + "a");
  EXPECT_EQ(second, "c");
}

// Covers how a link's target splits into file name and page number, which columns the link covers,
// and that neither link nor picture codes take up cells.
TEST_F(ViewerFixture, LinksAndPicturesAreCollected) {
  Open({testing::Page("A.TXT",
                      "T\nx\nx\n          ∩\"logo.pcx\"K ∩'97inv.txt:2'Invitation∩∩ után\n"
                      "∩'B.TXT:  5'a∩∩ ∩'C.TXT:'b∩∩ ∩'D.TXT:x5'c∩∩ ∩'E.TXT'd∩∩ ∩'F:G.TXT:3'e∩∩\n∩1piros"),
        testing::Raw("LOGO.PCX", {})});
  Show("A.TXT", 1);
  const Page& p = page();
  ASSERT_EQ(p.linkCount, 6);
  const LinkRecord& invitation = p.links[0];
  EXPECT_EQ(invitation.target, "97INV.TXT");
  EXPECT_EQ(invitation.page, 2);
  EXPECT_EQ(invitation.text, "Invitation");
  EXPECT_EQ(invitation.startLine, 3);
  EXPECT_EQ(invitation.startColumn, 12);
  // The end column is exclusive: ten letters from column 12 fill 12 to 21. The space stands in 22
  // and the following word starts in 23 in the normal colour.
  EXPECT_EQ(invitation.endColumn, 22);
  EXPECT_TRUE(BodyCell(pc(), 3, 12, 'I', 225));
  EXPECT_TRUE(BodyCell(pc(), 3, 23, 'u', 224));
  EXPECT_TRUE(BodyCell(pc(), 3, 10, 'K'));  // the picture code takes no cell
  // Spaces before the number are skipped, and a missing or unreadable number gives page 0. The
  // name ends at the first colon, so 'F:G.TXT:3' yields the file F, and the rest is no number.
  const std::pair<const char*, int> targets[] = {{"B.TXT", 5}, {"C.TXT", 0}, {"D.TXT", 0}, {"E.TXT", 0}, {"F", 0}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p.links[i + 1].target, targets[i].first);
    EXPECT_EQ(p.links[i + 1].page, targets[i].second) << targets[i].first;
  }
  EXPECT_EQ(p.pictureCount, 0);  // drawn and counted down
  EXPECT_TRUE(BodyCell(pc(), 5, 0, 'p', 227));
}

TEST_F(ViewerFixture, AnInlinePictureStandsAtItsCode) {
  Open({testing::Page("A.TXT", "T\n\n\n          ∩\"logo.pcx\"K\n"),
        testing::Picture("LOGO.PCX", testing::Image(4, 2, [](int, int) { return std::uint8_t{77}; }))});
  Show("A.TXT", 1);
  EXPECT_EQ(pc().VideoMemory()[148 * 640 + 92], 77);
  EXPECT_EQ(pc().VideoMemory()[149 * 640 + 95], 77);
}

// The second page holds no colour code, so its colour is whatever textColour held when drawing
// began. Stepping on from page 1 keeps 227, while opening page 2 directly must pass over the code
// on page 1 without applying it.
TEST_F(ViewerFixture, AColourLeftOpenCarriesOnlyIntoTheNextDrawing) {
  Open({testing::Page("A.TXT", "T\n∩1" + Lines(1, 18) + "second")});
  Show("A.TXT", 1);
  NextPageStep(v->View());
  DrawPage(v->View());
  EXPECT_TRUE(BodyCell(pc(), 1, 0, 's', 227));
  page().textColour = 224;  // as the viewer sets it on entry
  Show("A.TXT", 2);
  EXPECT_TRUE(BodyCell(pc(), 1, 0, 's', 224));
}

TEST_F(ViewerFixture, TitlesAndCounters) {
  // Letters run a to z and start again, so a letter in the result reveals its index in the title.
  auto title = [](std::size_t n) {
    String255 s;
    for (std::size_t i = 0; i < n; ++i) s.Append(static_cast<std::uint8_t>('a' + i % 26));
    return s;
  };
  EXPECT_EQ(CentredTitle(title(51)).View(), std::string(title(51).View()) + " ");
  const String255 long60 = title(60);
  // Titles fill 52 cells. A longer one keeps its first 51 characters and shows its last one in the
  // final cell: index 59, and 59 % 26 = 7 gives h.
  EXPECT_EQ(CentredTitle(long60).View(), std::string(long60.View().substr(0, 51)) + "h");
  EXPECT_EQ(CentredTitle(String255("ab")).View(), std::string(25, ' ') + "ab" + std::string(25, ' '));

  Open({testing::Page("A.TXT", "T\n")});
  const std::pair<std::pair<int, int>, const char*> counters[] = {
      {{123, 150}, "123/150"}, {{1, 1000}, "001/1000"}, {{7, 12}, "007/012"}};
  for (const auto& [numbers, shown] : counters) {
    // The numbers are written straight into the page record, since the counter is drawn from these
    // two fields and needs no such pages to exist. Each number is padded to three digits, and a
    // longer one simply takes more cells.
    page().currentPage = static_cast<std::uint16_t>(numbers.first);
    page().shownPageCount = static_cast<std::uint16_t>(numbers.second);
    DrawPageCounter(v->View());
    for (std::size_t i = 0; shown[i] != 0; ++i) {
      EXPECT_TRUE(
          CellShows(pc(), 530 + 8 * static_cast<std::uint32_t>(i), 80, static_cast<std::uint8_t>(shown[i]), 230, 0))
          << shown;
    }
  }
}

// The stored link text is cut at 80 characters, one full line of cells, while the link colour
// still reaches the last column, 79.
TEST_F(ViewerFixture, ALongLinkKeepsEightyCharactersForItsHighlight) {
  Open({testing::Page("A.TXT", "T\n∩'B.TXT'" + std::string(100, 'q') + "∩∩")});
  Show("A.TXT", 1);
  EXPECT_EQ(page().links[0].text.Length(), 80u);
  EXPECT_TRUE(BodyCell(pc(), 1, 79, 'q', 225));
}

TEST_F(ViewerFixture, WalksStopAtTheEndOfTheStoredFile) {
  // Codes without their closing quote, a title without a line end, a page beyond the end.
  for (const std::string& text :
       {std::string("T\n∩'NOWHERE"), std::string("T\n∩\"NOPIC"), std::string("only a title"), std::string("T\n∩")}) {
    Open({testing::Page("A.TXT", text)});
    Show("A.TXT", 9);
    // The walk may come to rest a few bytes past the end, but not run on through the window. The
    // calls after it start from that position and have to return as well.
    EXPECT_LE(page().storedPos, static_cast<std::int32_t>(page().size) + 3) << text;
    PreviousPageStep(v->View());
    FirstPageStep(v->View());
    DrawPage(v->View());
  }
}

// The directory's page count feeds the counter but does not limit opening. Page 3 exists in the
// text and opens as "003/001"; pages 4 and 9 lie beyond the text and fall back to page 1.
TEST_F(ViewerFixture, APagePastTheCountedPagesOpensWhileTheTextReachesIt) {
  // The directory counts one page of a text that has three.
  tools::StoredFile text = testing::Page("A.TXT", "Cím\n" + Lines(1, 40));
  text.pageCount = 1;
  Open({text});
  struct Case {
    std::uint16_t asked;
    std::uint16_t opened;
    const char* firstLine;
    const char* counter;
  };
  for (const Case c : {Case{3, 3, "L37", "003/001"}, {4, 1, "L1", "001/001"}, {9, 1, "L1", "001/001"}}) {
    Show("A.TXT", c.asked);
    EXPECT_EQ(page().currentPage, c.opened) << c.asked;
    for (std::size_t i = 0; c.firstLine[i] != 0; ++i)
      EXPECT_TRUE(BodyCell(pc(), 1, static_cast<unsigned>(i), static_cast<std::uint8_t>(c.firstLine[i]))) << c.asked;
    for (std::size_t i = 0; c.counter[i] != 0; ++i) {
      EXPECT_TRUE(
          CellShows(pc(), 530 + 8 * static_cast<std::uint32_t>(i), 80, static_cast<std::uint8_t>(c.counter[i]), 230, 0))
          << c.asked;
    }
  }
  // Page 3 ends with line 40; the rest of the page is blank.
  Show("A.TXT", 3);
  EXPECT_TRUE(BodyCell(pc(), 4, 2, '0'));
  EXPECT_TRUE(Blank(pc(), 5, 0));
}

// --- the viewer's commands, driven by a script

struct Visit {
  String255 next;
  // ViewPage takes page and link by reference, so these go in as the starting place and come out
  // as the place to open next.
  std::uint16_t page = 0;
  std::uint16_t link = 0;
  bool stayed = false;  // the script ran out while the viewer waited
};

struct CommandFixture : ViewerFixture {
  Visit Run(const std::string& name, std::uint16_t pageNumber, std::uint16_t link = 0) {
    Visit visit{{}, pageNumber, link, false};
    try {
      visit.next = ViewPage(*v, String255(name), visit.page, visit.link);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 250);
      visit.stayed = true;
    }
    return visit;
  }
  void WithMouse() {
    v->g.pointer.mousePresent = graphics::MouseReset(pc());
    graphics::MouseSetReaderRange(pc());
  }
  std::vector<tools::StoredFile> Issue() {
    std::string twelve = "Tizenkét oldal\n";
    for (int i = 1; i <= 12 * 18; ++i) twelve += "∩'B.TXT:" + std::to_string(i) + "'sor " + std::to_string(i) + "∩∩\n";
    return {testing::Page(archive::kMenuPage, "Menü\n∩'A.TXT'egy∩∩ ∩'B.TXT:3'kettő∩∩\n∩'NINCS.TXT'sehol∩∩\n"),
            testing::Page("A.TXT", "A\nnincs link\n"), testing::Page("B.TXT", twelve),
            testing::Page(archive::kHelpPage, "Súgó\n")};
  }
};

TEST_F(CommandFixture, EnterFollowsTheSelectedLinkAndPushesThePage) {
  Open(Issue(), Mode::kSmall, "key Down\nkey Enter\n");
  const Visit visit = Run(archive::kMenuPage, 0);
  EXPECT_EQ(visit.next, "B.TXT");
  EXPECT_EQ(visit.page, 3);
  EXPECT_EQ(visit.link, 0);
  ASSERT_EQ(v->history.depth, 1);
  EXPECT_EQ(v->history.entries[0].name, archive::kMenuPage);
  EXPECT_EQ(v->history.entries[0].link, 2);
}

TEST_F(CommandFixture, ALinkToAMissingFileLeadsNowhere) {
  Open(Issue(), Mode::kSmall, "key Down\nkey Down\nkey Enter\n");
  const Visit visit = Run(archive::kMenuPage, 0);
  EXPECT_TRUE(visit.stayed);
  EXPECT_EQ(v->history.depth, 0);
  EXPECT_EQ(page().selectedLink, 3);
}

TEST_F(CommandFixture, UpAndDownTurnPagesAtTheEnds) {
  struct Case {
    const char* script;
    std::uint16_t startPage;
    std::uint16_t page;
    std::uint8_t link;
  };
  const Case cases[] = {
      {"key Up\n", 3, 2, 18},    // Up on the first link: previous page, its last link
      {"key End\n", 1, 12, 0},   // leaves to the last page (checked below)
      {"key PgUp\n", 2, 1, 18},  // page 2 back to page 1, last link selected
      {"key Home\n", 5, 1, 1},
  };
  for (const Case& c : cases) {
    Open(Issue(), Mode::kSmall, c.script);
    const Visit visit = Run("B.TXT", c.startPage);
    // End leaves ViewPage with the same file and a new page number, whereas the other keys turn
    // the page inside the call. Its outcome therefore stands in the visit, not in the page record.
    if (std::string(c.script) == "key End\n") {
      EXPECT_EQ(visit.next, "B.TXT");
      EXPECT_EQ(visit.page, 12);
      continue;
    }
    EXPECT_TRUE(visit.stayed) << c.script;
    EXPECT_EQ(page().currentPage, c.page) << c.script;
    EXPECT_EQ(page().selectedLink, c.link) << c.script;
  }
  // Down past the last of 18 links: the next page, its first link.
  std::string downs;
  // Starting on link 1, seventeen presses reach link 18 and the eighteenth turns the page.
  for (int i = 0; i < 18; ++i) downs += "key Down\n";
  Open(Issue(), Mode::kSmall, downs);
  Run("B.TXT", 1);
  EXPECT_EQ(page().currentPage, 2);
  EXPECT_EQ(page().selectedLink, 1);
  // On a page without links Down and Up page like PgDn and PgUp, and Enter does nothing.
  Open(Issue(), Mode::kSmall, "key Enter\nkey Down\n");
  EXPECT_TRUE(Run("A.TXT", 1).stayed);
  EXPECT_EQ(v->history.depth, 0);
}

TEST_F(CommandFixture, GoToPage) {
  struct Case {
    const char* script;
    bool leaves;
    std::uint16_t page;
  };
  // Every case starts on page 3 of 12. Asking for the page already shown stays there, and Enter
  // without digits leaves with page 0. The last case shows that three digits are the limit: the 4
  // is refused, and two Backspaces turn 123 into 1; had it been taken, 12 would remain.
  const Case cases[] = {
      {"key U\nkey 7\nkey Enter\n", true, 7},
      {"key u\nkey 1\nkey 5\nkey Enter\nkey 9\nkey Enter\n", true, 9},  // 15 is too far: cleared, the input goes on
      {"key U\nkey 3\nkey Enter\n", false, 3},
      {"key U\nkey Enter\n", true, 0},
      {"key U\nkey 4\nkey Esc\n", false, 3},
      {"key U\nkey 1\nkey 2\nkey 3\nkey 4\nkey Backspace\nkey Backspace\nkey Enter\n", true, 1},
  };
  for (const Case& c : cases) {
    Open(Issue(), Mode::kSmall, c.script);
    const Visit visit = Run("B.TXT", 3);
    EXPECT_EQ(!visit.stayed, c.leaves) << c.script;
    if (c.leaves) {
      EXPECT_EQ(visit.next, "B.TXT");
      EXPECT_EQ(visit.page, c.page) << c.script;
    } else {
      EXPECT_EQ(page().currentPage, c.page) << c.script;
    }
    // A jump within the file is not recorded, so Backspace will not return from it.
    EXPECT_EQ(v->history.depth, 0);
  }
}

// The go-to-page input and the search prompt read only the keyboard: a click
// made while they run is gone, not played on the page after them.
TEST_F(CommandFixture, ClicksWhileOnlyTheKeyboardIsReadAreGone) {
  struct Case {
    const char* what;
    const char* script;
    std::uint16_t startPage;
    std::vector<std::string> leftTo;  // the names the viewer returns, one call after the other, until it waits
  };
  const Case cases[] = {
      {"a click on the right arrow in the go-to-page input", "key U\nmove 70 440\nclick left\nkey Esc\n", 3, {}},
      {"a click on the DOS button in the search prompt",
       "key k\ntype sor\nmove 600 455\nclick left\nkey Enter\n",
       3,
       {archive::kSearchPage}},
  };
  for (const Case& c : cases) {
    Open(Issue(), Mode::kSmall, c.script);
    WithMouse();
    std::vector<std::string> leftTo;
    Visit visit = Run("B.TXT", c.startPage);
    while (!visit.stayed) {
      leftTo.emplace_back(visit.next.View());
      visit = Run(leftTo.back(), visit.page, visit.link);
    }
    EXPECT_EQ(leftTo, c.leftTo) << c.what;
    if (c.leftTo.empty()) {
      EXPECT_EQ(page().currentPage, c.startPage) << c.what;
    }
  }
}

TEST_F(CommandFixture, BackspaceAndTheRightButtonGoBack) {
  for (const char* script : {"key Backspace\n", "move 300 300\nclick right\n"}) {
    Open(Issue(), Mode::kSmall, script);
    WithMouse();
    // The entry is pushed by hand, in place of a followed link; its file, page and link must all
    // come back, and the entry must be gone afterwards.
    PushHistory(v->history, Name12("B.TXT"), 4, 7);
    const Visit visit = Run("A.TXT", 1);
    EXPECT_EQ(visit.next, "B.TXT") << script;
    EXPECT_EQ(visit.page, 4);
    EXPECT_EQ(visit.link, 7);
    EXPECT_EQ(v->history.depth, 0);
  }
  // With an empty history Backspace does nothing.
  Open(Issue(), Mode::kSmall, "key Backspace\n");
  // PopHistory answers an empty history with FOMENU.TXT, so the viewer has to check the depth
  // first in order to stay.
  EXPECT_TRUE(Run("A.TXT", 1).stayed);
}

TEST_F(CommandFixture, AClickOnALinkCountsOnlyAfterAMovement) {
  // The link "kettő" stands at columns 4 to 8 of line 1: x 44 to 84, y 116 to 132.
  Open(Issue(), Mode::kSmall, "move 60 120\nkey F5\nclick left\n");
  WithMouse();
  EXPECT_TRUE(Run(archive::kMenuPage, 0).stayed);
  Open(Issue(), Mode::kSmall, "move 60 120\nclick left\n");
  WithMouse();
  const Visit visit = Run(archive::kMenuPage, 0);
  EXPECT_EQ(visit.next, "B.TXT");
  EXPECT_EQ(v->history.entries[0].link, 2);
}

TEST_F(CommandFixture, PressedButtonsDoNotAnswer) {
  // On page 1 the left button shows its pressed look; a click on it is no command.
  Open(Issue(), Mode::kSmall, "move 20 440\nclick left\n");
  WithMouse();
  EXPECT_TRUE(Run("B.TXT", 1).stayed);
  EXPECT_EQ(page().currentPage, 1);
  // The side strips always answer.
  Open(Issue(), Mode::kSmall, "move 610 200\nclick left\n");
  WithMouse();
  Run("B.TXT", 1);
  // The click lands in the right-hand strip, which turns one page forward inside the call.
  EXPECT_EQ(page().currentPage, 2);
}

TEST(History, TheOldestOfTwentyGivesWay) {
  PageHistory h;
  for (int i = 1; i <= 21; ++i)
    PushHistory(h, Name12("P" + std::to_string(i) + ".TXT"), static_cast<std::uint16_t>(i), 1);
  EXPECT_EQ(h.depth, 20);
  EXPECT_EQ(h.entries[0].name, "P2.TXT");
  for (int i = 21; i >= 2; --i) EXPECT_EQ(PopHistory(h).page, i);
  EXPECT_EQ(h.depth, 0);
  EXPECT_EQ(PopHistory(h).name, archive::kMenuPage);
}

}  // namespace
}  // namespace vmx::viewer

namespace vmx {
namespace {

// --- copying the page

// A page with colours, links, a picture, byte 26, a line past the right
// edge and an unknown code; in the source ∩ is the markup's escape byte.
const std::string kMarkedPage =
    "Cikk címe\n"
    "∩1Piros∩0 szöveg és ∩'B.TXT:2'egy link∩∩ után.\n"
    "   ∩\"logo.pcx\"Kép ∩'C.TXT'második∩∩   \n"
    "A_B\n" +
    std::string(90, 'n') +
    "\n"
    "∩7y\n";

// The copy expected for kMarkedPage: codes and byte 26 vanish, leading spaces stay, trailing ones
// go, and the 90 n are cut to the 80 visible columns. An unknown code loses just its escape, which
// leaves "7y".
std::string MarkedPageText() {
  std::string text =
      "Cikk címe\n"
      "Piros szöveg és egy link után.\n"
      "   Kép második\n"
      "AB\n" +
      std::string(80, 'n') + "\n7y\n";
  // The text fills five body lines, and a copy has a line for each of the page's 18, so 13 empty
  // ones follow.
  for (int line = 6; line <= 18; ++line) text += "\n";
  return text;
}

tools::StoredFile MarkedPage() {
  tools::StoredFile page = testing::Page("A.TXT", kMarkedPage);
  std::replace(page.bytes.begin(), page.bytes.end(), std::uint8_t{'_'}, std::uint8_t{26});
  return page;
}

// Body lines of 100 characters, "L1...." to "L<n>....".
std::string LongLines(int count) {
  // Each line is padded to exactly 100 characters whatever its number, 102 bytes with CR LF, so
  // the stored position of a line can be calculated.
  std::string text = "Hosszú\n";
  for (int i = 1; i <= count; ++i) {
    std::string line = "L" + std::to_string(i);
    text += line + std::string(100 - line.size(), '.') + "\n";
  }
  return text;
}

// This Open hides the base version and supplies a fixed set of files, including the picture and
// the targets that the marked page refers to.
struct CopyFixture : viewer::ViewerFixture {
  void Open(testing::Mode mode, const std::string& script = "") {
    viewer::ViewerFixture::Open(
        {MarkedPage(), testing::Page("LONG.TXT", LongLines(20 * 18)), testing::Raw("LOGO.PCX", {}),
         testing::Page("B.TXT", "B\n"), testing::Page("C.TXT", "C\n")},
        mode, script);
  }
  // Everything a later step of the magazine could see.
  struct Seen {
    // Video memory and the reader's window are held as full copies; references would show the
    // later state on both sides of the comparison.
    std::vector<std::uint8_t> video, window;
    std::int32_t storedPos, windowIndex;
    std::size_t entry;
    // The extended memory cursor and the archive file's position are both kept, so one comparison
    // serves either memory mode.
    std::uint32_t cursor, filePosition;
    bool operator==(const Seen&) const = default;
  };
  Seen Look() {
    archive::Store& s = t.store();
    return {{pc().VideoMemory().begin(), pc().VideoMemory().end()},
            {s.pageBuffer.bytes.begin(), s.pageBuffer.bytes.end()},
            v->page.storedPos,
            v->page.windowIndex,
            s.currentEntry,
            s.xms.cursor,
            s.file->Position()};
  }
};

TEST_F(CopyFixture, TheCopyIsThePageAsShownWithoutMarkup) {
  for (const testing::Mode mode : {testing::Mode::kSmall, testing::Mode::kExtended}) {
    Open(mode);
    Show("A.TXT", 1);
    const Seen before = Look();
    const std::string text = viewer::PageText(v->page);
    EXPECT_EQ(text, MarkedPageText());
    EXPECT_NE(text.find("egy link"), std::string::npos);
    EXPECT_NE(text.find("második"), std::string::npos);
    for (const char* markup : {"∩", "\x1A", "\xEF", "logo", "B.TXT"}) {
      EXPECT_EQ(text.find(markup), std::string::npos) << markup;
    }
    EXPECT_TRUE(Look() == before) << "the copy changed what the magazine sees";
  }
}

TEST_F(CopyFixture, APageAcrossTheReadersWindowIsCopiedAndTheWalkGoesOn) {
  // 18 lines of 102 bytes a page: page 17 starts before byte 30000 and ends after it.
  for (const testing::Mode mode : {testing::Mode::kSmall, testing::Mode::kExtended}) {
    Open(mode);
    Show("LONG.TXT", 17);
    const Seen before = Look();
    const std::string text = viewer::PageText(v->page);
    EXPECT_TRUE(Look() == before) << "the copy changed what the magazine sees";
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Hosszú");
    for (int i = 16 * 18 + 1; i <= 17 * 18; ++i) {
      std::getline(lines, line);
      const std::string number = "L" + std::to_string(i);
      EXPECT_EQ(line, number + std::string(80 - number.size(), '.'));
    }
    // The next page is drawn from where the page's own walk stopped.
    viewer::NextPageStep(v->View());
    viewer::DrawPage(v->View());
    EXPECT_TRUE(viewer::PageText(v->page).starts_with("Hosszú\nL307."));
  }
}

TEST_F(CopyFixture, CtrlCInTheViewerPutsThePageOnTheClipboard) {
  Open(testing::Mode::kExtended, "key Ctrl+C\n");
  std::uint16_t page = 1, link = 0;
  try {
    viewer::ViewPage(*v, String255("A.TXT"), page, link);
    // Reached only if ViewPage returns, which would mean that Ctrl+C had been taken for a command
    // that leaves the page.
    ADD_FAILURE() << "the viewer left the page";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 250);  // Ctrl+C was no command: the viewer still waited
  }
  EXPECT_EQ(pc().Clipboard(), MarkedPageText());
  // Away from the page a copy takes nothing.
  EXPECT_EQ(pc().CopyText(), "");
}

}  // namespace
}  // namespace vmx
