#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "archive/page_reader.h"
#include "common/code_page.h"
#include "graphics/screen.h"
#include "tests/support/test_support.h"
#include "viewer/bookmarks.h"
#include "viewer/search.h"
#include "viewer/settings.h"
#include "viewer/word_scan.h"

namespace vmx::viewer {
namespace {

using testing::Mode;

std::string Cp(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(static_cast<char>(*CodePageByte(DecodeUtf8(utf8, i))));
  return out;
}

// The stored bytes of a generated page, read back through the page reader.
std::string StoredText(archive::Store& store, const char* name) {
  const std::vector<std::uint8_t> bytes = testing::ReadWholeStoredFile(store, name);
  return {bytes.begin(), bytes.end()};
}

struct SearchFixture : ::testing::TestWithParam<Mode> {
  testing::ScratchFolder folder;
  testing::TestStore t;
  Viewer* v = nullptr;

  void Open(std::vector<tools::StoredFile> files) {
    files.push_back(testing::Page(archive::kSearchPage, "Keresés\nmég semmi AAB\n"));
    t = testing::OpenStore(testing::WriteArchive(files), GetParam());
    v = &t.magazine->viewer;
  }
  std::string Search(const std::string& word) {
    ShortString<kLongestWord> w(Cp(word));
    SearchArticles(*v, w);
    return StoredText(t.store(), archive::kSearchPage);
  }
  const archive::DirectoryEntry& Results() {
    return t.store().directory[archive::FindEntry(t.store().directory, Name12(archive::kSearchPage))];
  }
  // The lines after the heading and the empty line: one a page with hits.
  std::vector<std::string> ResultLines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (int skipped = 0; skipped < 3; ++skipped) at = page.find("\r\n", at) + 2;
    while (at < page.size()) {
      const std::size_t end = page.find("\r\n", at);
      lines.push_back(page.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
};

std::string Body(int lines, const std::string& filler = "x") {
  std::string s;
  for (int i = 1; i <= lines; ++i) s += filler + "\n";
  return s;
}

TEST_P(SearchFixture, AnEmptyWordFindsNothing) {
  Open({testing::Page("A.TXT", "A\nbármi\n")});
  const std::string page = Search("");
  EXPECT_EQ(page.size(), 82u);
  EXPECT_EQ(Results().size, 82u);
  EXPECT_EQ(Results().pageCount, 1);
  EXPECT_EQ(page.substr(0, 11), Cp("Keresés: \r\n"));
  EXPECT_EQ(page.substr(11, 13), std::string(11, ' ') +
                                     "\xEF"
                                     "4");
}

// The typed word is text, not markup: the title line keeps an escape byte
// of it as typed, the heading shows it as "?", and the result lines stay links.
TEST_P(SearchFixture, AnEscapeByteInTheWordIsNoMarkupInTheHeading) {
  Open({testing::Page("A.TXT", "A\n∩'B.TXT'link∩∩ ∩\"kep.pcx\"\n"), testing::Page("B.TXT", "B\nx\n")});
  graphics::SetGraphicsMode(v->g.screen);
  for (const char* word : {"∩'b", "∩\"kep"}) {
    const std::string page = Search(word);
    const std::size_t headingStart = page.find("\r\n") + 2;
    const std::string heading = page.substr(headingStart, page.find("\r\n", headingStart) - headingStart);
    EXPECT_EQ(page.substr(0, headingStart), Cp("Keresés: ") + Cp(word) + "\r\n") << word;
    EXPECT_EQ(std::count(heading.begin(), heading.end(), '\xEF'), 2) << word;
    EXPECT_NE(heading.find("?" + Cp(word).substr(1)), std::string::npos) << word;

    ASSERT_TRUE(OpenStoredTextFile(v->View(), String255(archive::kSearchPage), 1));
    DrawPage(v->View());
    ASSERT_EQ(v->page.linkCount, 1) << word;
    EXPECT_EQ(v->page.links[0].target, "A.TXT") << word;
  }
}

TEST_P(SearchFixture, HitsAreCountedPerPageOfBodyLines) {
  // The word on the title line, on line 18 twice (an accented capital is another letter), on line 19, across a line
  // end, and in a link's target.
  Open({testing::Page("A.TXT", "Szó a címben\n" + Body(17) + "szó, SZó, SZÓ\nSzó\nsz\nó\n∩'SZO.TXT'link∩∩\n"),
        testing::Page("SZO.TXT", "B\nnincs\n")});
  const std::vector<std::string> lines = ResultLines(Search("szó"));
  ASSERT_EQ(lines.size(), 2u);
  const std::string title = std::string(20, ' ') + "Sz\xA2 a c\xA1mben" + std::string(20, ' ');
  EXPECT_EQ(lines[0], "\xEF'A.TXT:1'" + title + "  1.OLDAL\xEF\xEF: 2 tal\xA0lat");
  EXPECT_EQ(lines[1], "\xEF'A.TXT:2'" + title + "  2.OLDAL\xEF\xEF: 1 tal\xA0lat");
  // Only a to z fold: an accented small letter does not find its capital.
  EXPECT_EQ(ResultLines(Search("É")).size(), 0u);
  // The markup is searched too: the link's target holds SZO.
  EXPECT_EQ(ResultLines(Search("szo.txt")).size(), 1u);
}

TEST_P(SearchFixture, AWordWhoseStartRepeatsIsStillFound) {
  Open({testing::Page("A.TXT", "A\nAAAB ananas AAB\n")});
  EXPECT_TRUE(ResultLines(Search("aab"))[0].ends_with(": 2 tal\xA0lat"));
  EXPECT_EQ(ResultLines(Search("anas")).size(), 1u);
  // Occurrences do not overlap: "AAAB" holds "aa" once, and "AAB" once more.
  const std::string aa = ResultLines(Search("aa"))[0];
  EXPECT_TRUE(aa.ends_with(": 2 tal\xA0lat")) << aa;
}

TEST_P(SearchFixture, AWordAcrossTheWindowBoundaryIsFound) {
  // Bytes 29998 to 30003 of the file hold "KERESO".
  std::string text = "T\n";
  while (text.size() < 29997 - 2) text += "y";
  text += "KERESO\n";
  Open({testing::Page("A.TXT", text)});
  EXPECT_EQ(ResultLines(Search("kereso")).size(), 1u);
}

TEST_P(SearchFixture, SixteenResultLinesFitOnePageSeventeenNeedTwo) {
  for (const auto& [hits, pages] : {std::pair{16, 1}, {17, 2}}) {
    std::vector<tools::StoredFile> files;
    for (int i = 0; i < hits; ++i) files.push_back(testing::Page("P" + std::to_string(i) + ".TXT", "T\nhit\n"));
    Open(files);
    EXPECT_EQ(ResultLines(Search("hit")).size(), static_cast<std::size_t>(hits));
    EXPECT_EQ(Results().pageCount, pages) << hits;
  }
}

TEST_P(SearchFixture, TheResultsPageIsNeverScannedAndTheBookmarkPageByItsPageCount) {
  tools::StoredFile bookmarks = testing::Page(archive::kBookmarkPage, "Könyvjelzők\nAAB\n");
  bookmarks.bytes.resize(1200, 26);
  bookmarks.pageCount = 0;  // as the directory has it before the page is built
  Open({bookmarks});
  EXPECT_EQ(ResultLines(Search("aab")).size(), 0u);
  BuildBookmarkPage(*v);
  EXPECT_EQ(ResultLines(Search("jelz")).size(), 1u);
}

TEST_P(SearchFixture, CountersKeepCountingPastSixteenBits) {
  // A hit on body line 5 and one on body line 65,541, which lies on page
  // 3,642; and 65,537 hits on one line of page 1.
  Open({testing::Page("A.TXT", "T\n" + Body(4, "") + "zq\n" + Body(65535, "") + "zq\n"),
        testing::Page("B.TXT", "T\n" + std::string(65537, 'w') + "\n")});
  const std::vector<std::string> lines = ResultLines(Search("zq"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("1.OLDAL\xEF\xEF: 1 tal\xA0lat")) << lines[0];
  const std::vector<std::string> many = ResultLines(Search("w"));
  ASSERT_EQ(many.size(), 1u);
  EXPECT_TRUE(many[0].ends_with(": 65537 tal\xA0lat")) << many[0];
}

// A text of `pages` full pages, each with the word on its first line.
tools::StoredFile HitOnEveryPage(const std::string& name, int pages) {
  std::string text = "T\n";
  for (int p = 0; p < pages; ++p) text += "hit\n" + Body(17, "");
  return testing::Page(name, text);
}

std::vector<tools::StoredFile> FilesFullOfHits(int files) {
  std::vector<tools::StoredFile> all;
  for (int i = 0; i < files; ++i) all.push_back(HitOnEveryPage("F" + std::to_string(100 + i) + ".TXT", 1000));
  all.push_back(testing::Page(archive::kSearchPage, "S\n"));
  return all;
}

TEST(SearchResults, TheLineCountOfTheResultsPageKeepsCountingPastSixteenBits) {
  // 66,000 result lines and the heading's two make 66,002 body lines.
  testing::ScratchFolder folder;
  testing::TestStore t = testing::OpenStore(testing::WriteArchive(FilesFullOfHits(66)), Mode::kSmall);
  SearchArticles(t.magazine->viewer, ShortString<kLongestWord>("hit"));
  const archive::DirectoryEntry& results = t.store().directory[t.store().directory.Count()];
  EXPECT_EQ(results.pageCount, 3667);
  const std::string page = StoredText(t.store(), archive::kSearchPage);
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 66003);
}

TEST(SearchResults, InExtendedMemoryTheResultsEndWhereTheBlockEnds) {
  // Seven files with a hit on every page make about 640 KB of results, more
  // than the block keeps after the archive; the archive file has room for all.
  std::string whole, kept;
  std::uint32_t room = 0;
  for (Mode mode : {Mode::kSmall, Mode::kExtended}) {
    testing::ScratchFolder folder;
    const driver::ArchiveSettings archive = testing::WriteArchive(FilesFullOfHits(7));
    testing::TestStore t = testing::OpenStore(archive, mode);
    SearchArticles(t.magazine->viewer, ShortString<kLongestWord>("hit"));
    const std::size_t last = t.store().directory.Count();
    const archive::DirectoryEntry& results = t.store().directory[last];
    const std::string page = StoredText(t.store(), archive::kSearchPage);
    EXPECT_EQ(results.size, page.size());
    const auto bodyLines = static_cast<std::uint32_t>(std::count(page.begin(), page.end(), '\n') - 1);
    EXPECT_EQ(results.pageCount, (bodyLines + 17) / 18);
    if (mode == Mode::kSmall) {
      whole = page;
    } else {
      kept = page;
      room = (archive::TotalArchiveKb(archive.directory) + 512) * 1024 -
             static_cast<std::uint32_t>(archive::ArchivePosition(t.store(), last, 0));
    }
  }
  // Whole lines, as many as fit: what follows would not.
  ASSERT_LT(kept.size(), whole.size());
  EXPECT_EQ(whole.substr(0, kept.size()), kept);
  EXPECT_TRUE(kept.ends_with("\r\n"));
  EXPECT_LE(kept.size(), room);
  const std::size_t next = whole.find("\r\n", kept.size()) + 2 - kept.size();
  EXPECT_GT(kept.size() + next + next % 2, room);  // an odd line moves one byte more
}

TEST(SearchModes, BothMemoryModesWriteTheSameResults) {
  std::string pages[2];
  for (Mode mode : {Mode::kSmall, Mode::kExtended}) {
    testing::ScratchFolder folder;
    auto archive = testing::WriteArchive(
        {testing::Page("A.TXT", "A\nkeres keres\n" + Body(30, "keres")), testing::Page(archive::kSearchPage, "S\n")});
    testing::TestStore t = testing::OpenStore(archive, mode);
    SearchArticles(t.magazine->viewer, ShortString<kLongestWord>("keres"));
    pages[mode == Mode::kSmall] = StoredText(t.store(), archive::kSearchPage);
  }
  EXPECT_EQ(pages[0], pages[1]);
}

TEST(SearchRun, ARememberedLinkTheNewResultsLackGivesWayToTheFirst) {
  // The third result of one search is followed; a second search finds one
  // page; going back twice reaches the results page with link 3 remembered.
  testing::ScratchFolder folder;
  const driver::ArchiveSettings archive = testing::WriteArchive(
      {testing::Page(archive::kMenuPage, "Menü\nsemmi\n"), testing::Raw(archive::kTitlePicture, {}),
       testing::Raw(archive::kBackground, {}), testing::Page("A.TXT", "A\ntrio\n"), testing::Page("B.TXT", "B\ntrio\n"),
       testing::Page("C.TXT", "C\ntrio\n"), testing::Page("D.TXT", "D\nsolo\n"),
       testing::Page(archive::kSearchPage, "S\n")});
  auto pc = testing::MakePc(
      "key Enter\n"
      "key k\ntype trio\nkey Enter\nkey Down\nkey Down\nkey Enter\n"
      "key k\ntype solo\nkey Enter\n"
      "key Backspace\nkey Backspace\nshot stale\n"
      "key Enter\nkey Alt+1\nkey Esc\nkey i\n");
  int code = -1;
  testing::CapturedStdout([&] { code = testing::RunToEnd(*pc, {"nosound"}, archive); });
  ASSERT_EQ(code, 0);
  // The one result line, body line 3, has the highlight behind its first cell.
  const tools::IndexedImage shot = tools::ReadIndexedPng("stale.png");
  int highlighted = 0;
  for (std::uint32_t y = CellY(3) - 1; y < CellY(3) + 15; ++y) {
    for (std::uint32_t x = CellX(0) - 1; x < CellX(0) + 7; ++x) highlighted += shot.pixels[y * 640 + x] == 226;
  }
  EXPECT_GT(highlighted, 0);
  EXPECT_EQ(LoadSettings().Bookmark(1).name, "D.TXT");
}

// The walk as a finger does it: the leftmost occurrence, then on after its
// last byte; for each, the line ends up to and including that byte.
std::vector<std::uint32_t> PlainWalk(const std::string& text, const std::string& upperWord) {
  std::vector<std::uint32_t> found;
  if (upperWord.empty()) return found;
  std::uint32_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    bool match = at + upperWord.size() <= text.size();
    for (std::size_t k = 0; match && k < upperWord.size(); ++k) {
      match =
          archive::UpperCaseByte(static_cast<std::uint8_t>(text[at + k])) == static_cast<std::uint8_t>(upperWord[k]);
    }
    const std::size_t step = match ? upperWord.size() : 1;
    lines += static_cast<std::uint32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                                   text.begin() + static_cast<std::ptrdiff_t>(at + step), '\r'));
    if (match) found.push_back(lines);
    at += step;
  }
  return found;
}

// Any text cut into windows of any sizes finds what the plain walk finds:
// occurrences across a cut (even across several short windows), a word
// longer than a window, line ends inside the word, repeated beginnings.
TEST(WordScan, FindsWhatAPlainWalkFindsHoweverTheTextIsCut) {
  std::mt19937 random(1997);
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise.push_back("aAbB \r\nk"[random() % 9]);
  struct Case {
    std::string text, word;
  };
  const Case cases[] = {
      {"AAAB aab aAb\r\nxaab", "AAB"},
      {"ananas ANANAS anananas", "ANAS"},
      {std::string(100, 'a') + "\r\n" + std::string(100, 'A'), "AAA"},
      {"ab\r\nab\r\nab", "B\r\nA"},
      {"x\xe9\xc9y\xe9", "\xe9"},
      {noise, "AB"},
      {noise, "ABBA"},
      {noise, "B\r\nK"},
      {noise, "A"},
      {noise, ""},
      {noise, std::string(20, 'A')},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> expected = PlainWalk(c.text, c.word);
    for (const std::size_t window : {1, 2, 3, 7, 15, 16, 17, 31, 33, 100, 30000}) {
      const std::span<const std::uint8_t> word(reinterpret_cast<const std::uint8_t*>(c.word.data()), c.word.size());
      WordScan scan(word);
      std::vector<std::uint32_t> found;
      for (std::size_t at = 0; at < c.text.size(); at += window) {
        const std::size_t n = std::min(window, c.text.size() - at);
        scan.Walk({reinterpret_cast<const std::uint8_t*>(c.text.data()) + at, n},
                  [&](std::uint32_t lines) { found.push_back(lines); });
      }
      EXPECT_EQ(found, expected) << "word \"" << c.word << "\", windows of " << window;
      EXPECT_EQ(scan.LineEnds(), std::count(c.text.begin(), c.text.end(), '\r')) << c.word << ", " << window;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Search, SearchFixture, ::testing::Values(Mode::kSmall, Mode::kExtended));

}  // namespace
}  // namespace vmx::viewer
