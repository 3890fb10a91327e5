// The sample issue as built: the directory's figures, the pages' links and
// markers, and the stored files as ordinary tools see them.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "archive/issue_directory.h"
#include "graphics/buttons.h"
#include "graphics/pcx.h"
#include "tests/support/built_issue.h"
#include "tests/support/test_support.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/pcx_encoder.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;
using archive::IssueDirectory;

// The tests read the built archive here but never run the reader on it: those that do first copy
// VELMORAX.DAT into a scratch folder, since a run can shorten the file and DirectoryFigures
// expects its full size.
const fs::path kBuiltIssue = VELMORAX_BUILT_ISSUE;
const fs::path kIssueSources = VELMORAX_ISSUE_SOURCES;

// The whole archive is read once, at the first call, and kept for every later one, so a change to
// the file during the run is not seen. When StoredBytes has nothing to give, the caller gets an
// empty vector and no failure here.
std::vector<std::uint8_t> Stored(const std::string& name) {
  static const std::vector<std::uint8_t> archive = testing::PlainArchive(kBuiltIssue / "VELMORAX.DAT");
  return testing::StoredBytes(archive, archive::FindEntry(IssueDirectory(), Name12(name)))
      .value_or(std::vector<std::uint8_t>{});
}

std::string Type(const archive::DirectoryEntry& e) { return std::string(archive::NameType(e.name).View()); }

TEST(Issue, DirectoryFigures) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  const auto& d = IssueDirectory();
  // The rows below index the directory directly, so a wrong count ends the test before them. The
  // 57 entries are the 20 pages, 31 pictures and 6 attachments counted next.
  ASSERT_EQ(d.Count(), 57u);
  std::map<std::string, int> types;
  for (const auto& e : d.entries) ++types[Type(e)];
  EXPECT_EQ(types["TXT"], 20);
  EXPECT_EQ(types["PCX"], 31);
  EXPECT_EQ(types["ZIP"], 6);
  struct Row {
    std::size_t index;
    const char* name;
    std::uint32_t offset, size;
    std::uint16_t pages;
  };
  // Indexes start from 1, which leaves 0 free to mean "not found" in FindEntry. Entries lie end to
  // end: FOMENU.TXT takes bytes 0 to 493, so PROGRAM.TXT starts at 494, and BOOKMARK.TXT at 99105
  // with 10000 bytes puts MENUKEP.PCX at 109105.
  const Row rows[] = {{1, "FOMENU.TXT", 0, 494, 1},          {2, "PROGRAM.TXT", 494, 2090, 3},
                      {19, "BOOKMARK.TXT", 99105, 10000, 0}, {20, "MENUKEP.PCX", 109105, 108417, 0},
                      {22, "KILEP.PCX", 220135, 17243, 0},   {39, "ORBFACE.PCX", 599394, 137259, 0},
                      {57, "SEARCH.TXT", 2080783, 79, 0}};
  for (const Row& r : rows) {
    const auto& e = d[r.index];
    EXPECT_EQ(e.name, r.name);
    EXPECT_EQ(e.offset, r.offset) << r.name;
    EXPECT_EQ(e.size, r.size) << r.name;
    EXPECT_EQ(e.pageCount, r.pages) << r.name;
  }
  // The file ends with its last entry, with nothing after it: SEARCH.TXT starts at 2080783 and has
  // 79 bytes, which gives 2080862.
  EXPECT_EQ(fs::file_size(kBuiltIssue / "VELMORAX.DAT"), 2080862u);
  EXPECT_EQ(archive::TotalArchiveKb(d), 2001u);
  for (const char* button : {"BACK", "MENU", "BAL", "JOBB", "SAVE", "DOS", "HELP"}) {
    for (const char* look : {"B_", "K_"}) {
      EXPECT_NE(archive::FindEntry(d, Name12(std::string(look) + button + ".PCX")), 0u) << look << button;
    }
  }
  EXPECT_NO_THROW(tools::CheckDirectory(d, tools::Rules::kIssue));
}

TEST(Issue, OnlyAPageAfterTheFirstWindowIsLongerThanAWindow) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  bool longLater = false;
  for (const auto& e : IssueDirectory().entries) {
    if (Type(e) != "TXT" || e.name == archive::kBookmarkPage) continue;
    // Where the page starts decides, not where it ends: one at offset 29000 with 5000 bytes
    // crosses 30000 and is still held to the limit of 30000 bytes.
    if (e.offset < 30000) {
      EXPECT_LE(e.size, 30000u) << e.name.View();
    }
    if (e.offset >= 30000 && e.size > 30000) longLater = true;
  }
  // The sample has to keep at least one long page beyond the first window, or it would no longer
  // contain that case at all.
  EXPECT_TRUE(longLater);
}

TEST(Issue, ExtendedMemoryLoadingShowsTwentyThreeDots) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  testing::ScratchFolder folder;
  fs::copy_file(kBuiltIssue / "VELMORAX.DAT", "VELMORAX.DAT");
  // The store is opened with its loading put off, so that ChooseMemoryMode does it inside the
  // capture below and the dots land in the console text.
  testing::TestStore t = testing::OpenStore({IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey},
                                            testing::Mode::kExtended, "", testing::Load::kNotYet);
  driver::Magazine& m = *t.magazine;
  const std::string console = testing::CapturedStdout([&] { driver::ChooseMemoryMode(m); });
  EXPECT_NE(console.find("  pUMPIN' uP dA sTUFF 2 xMS: [" + std::string(23, '.') + "] dONE \n"), std::string::npos);
  // The block is the requirement of 2513 KB.
  EXPECT_EQ(t.pc->Xms().Block(m.store.xms.handle)->size(), 2513u * 1024);
}

TEST(Issue, TheSmallMemoryExitLeavesTheArchiveCut) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  testing::ScratchFolder folder;
  fs::copy_file(kBuiltIssue / "VELMORAX.DAT", "VELMORAX.DAT");
  platform::Settings small;
  // Exactly the 2513 KB that the extended memory test finds allocated. The run is still expected
  // to report small memory mode, so a largest free block equal to the requirement does not count
  // as enough.
  small.xmsLargestFreeKb = 2513;
  auto pc = testing::MakePc("key Enter\nkey Esc\nkey i\n", small);
  const driver::ArchiveSettings archive{IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey};
  int code = -1;
  const std::string console = testing::CapturedStdout([&] { code = testing::RunToEnd(*pc, {"nosound"}, archive); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(console.find("sMALL mEMORY mODE"), std::string::npos);
  // 77 bytes fewer than the built file. The cut falls inside the last entry, SEARCH.TXT, which
  // starts at 2080783 and keeps only 2 of its 79 bytes.
  EXPECT_EQ(fs::file_size("VELMORAX.DAT"), 2080785u);
}

// Every name a page's markup gives: link targets and picture markers.
std::vector<std::string> NamesIn(const std::vector<std::uint8_t>& page, bool links) {
  std::vector<std::string> names;
  // Adding to i instead of subtracting from the size keeps an empty page from wrapping the
  // unsigned bound round to a huge number.
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    if (page[i] != 0xEF) continue;
    const std::uint8_t quote = links ? '\'' : '"';
    if (page[i + 1] != quote) continue;
    std::string name;
    std::size_t j = i + 2;
    // A name ends at its closing quote, at a colon or at the page's end, so 'elso.txt:2' gives
    // ELSO.TXT. It is put in capitals to match the directory's names.
    for (; j < page.size() && page[j] != quote && page[j] != ':'; ++j)
      name.push_back(static_cast<char>(std::toupper(page[j])));
    names.push_back(name);
    // The scan goes on after the character that ended the name, so a closing quote is not looked
    // at again.
    i = j;
  }
  return names;
}

// The sample links every entry from a page, the help page included, which
// another issue may leave to F1 and the help button.
TEST(Issue, EveryLinkAndMarkerNamesAStoredFileAndEveryGalleryItemIsReachable) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  const auto& d = IssueDirectory();
  std::set<std::string> linked;
  for (const auto& e : d.entries) {
    if (Type(e) != "TXT" || e.name == archive::kBookmarkPage || e.name == archive::kSearchPage) continue;
    const std::vector<std::uint8_t> page = Stored(std::string(e.name.View()));
    for (bool links : {true, false}) {
      // Link targets and picture markers go into the same set, so a picture counts as reached
      // whether a page links to it or shows it.
      for (const std::string& name : NamesIn(page, links)) {
        EXPECT_NE(archive::FindEntry(d, Name12(name)), 0u) << e.name.View() << " names " << name;
        linked.insert(name);
      }
    }
  }
  for (const auto& e : d.entries) {
    const std::string name(e.name.View());
    // These entries need no page that names them. The bookmark page is not among them: its own
    // text is skipped above, yet some other page must name it.
    const bool interface = name.starts_with("B_") || name.starts_with("K_") || name == archive::kBackground ||
                           name == archive::kExitBox || name == archive::kTitlePicture || name == archive::kMenuPage ||
                           name == archive::kSearchPage;
    if (!interface) {
      EXPECT_TRUE(linked.contains(name)) << name << " is reached from no page";
    }
  }
}

// A stored picture's width and height, from its PCX header.
std::pair<int, int> PictureSize(const std::string& name) {
  // The name must be that of a stored picture with a readable header, because the result is
  // dereferenced directly.
  const auto [width, height] = *graphics::HeaderSize(Stored(name));
  return {width, height};
}

TEST(Issue, EachButtonsTwoLooksEndAtTheSameCornerOnTheScreen) {
  // A button pressed in sinks towards its lower right corner, so both looks
  // end there; a look that ended elsewhere would leave the other's edge behind.
  // The corner is the click area's, which the art generator cuts the looks to.
  for (const graphics::ButtonLooks& button : graphics::kButtons) {
    SCOPED_TRACE(std::string(button.released.picture));
    std::pair<int, int> corners[2];
    for (int i = 0; i < 2; ++i) {
      const graphics::Look& look = i == 0 ? button.pressed : button.released;
      const auto [width, height] = PictureSize(std::string(look.picture));
      // The corner is the last pixel drawn, not the one after it: a look at x 10 that is 20 wide
      // ends at 29. The click area's right and bottom are inclusive in the same way, or the
      // comparison below would be off by one.
      corners[i] = {look.x + width - 1, look.y + height - 1};
      EXPECT_LT(corners[i].first, 640) << look.picture;
      EXPECT_LT(corners[i].second, 480) << look.picture;
    }
    EXPECT_EQ(corners[0], corners[1]) << "the pressed look ends elsewhere than the released one";
    const std::pair<int, int> areaCorner{button.area.right, button.area.bottom};
    EXPECT_EQ(corners[1], areaCorner) << "the looks end elsewhere than the click area";
  }
}

TEST(Issue, PicturesReadBackInAnOrdinaryImageLibrary) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  const auto entries = tools::ParseManifest(testing::ReadText(kIssueSources / "manifest.txt"), "manifest");
  int pictures = 0;
  for (const tools::ManifestEntry& entry : entries) {
    if (entry.kind != tools::SourceKind::kPicture) continue;
    const tools::IndexedImage source = tools::ReadIndexedPng((kIssueSources / entry.source).string());
    std::vector<std::uint8_t> pcx = Stored(entry.name);
    // SDL reads straight from pcx without copying it, so the vector must outlive the load. The 1
    // hands the stream to the loader, which closes it whether or not the load succeeds.
    SDL_Surface* surface = IMG_LoadTyped_RW(SDL_RWFromConstMem(pcx.data(), static_cast<int>(pcx.size())), 1, "PCX");
    ASSERT_NE(surface, nullptr) << entry.name << ": " << IMG_GetError();
    EXPECT_EQ(surface->w, source.width);
    EXPECT_EQ(surface->h, source.height);
    // The comparison below takes one byte for each pixel, a palette index, so any other depth must
    // stop the test first. The palettes' colours are not compared.
    ASSERT_EQ(surface->format->BitsPerPixel, 8) << entry.name;
    bool same = true;
    for (int y = 0; y < source.height && same; ++y) {
      // The library may pad its rows, so they are stepped by pitch, while the source's rows follow
      // each other at exactly its width. A single comparison of the whole picture would drift at
      // the first padded row.
      const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
      same = std::equal(row, row + source.width, source.pixels.begin() + y * source.width);
    }
    EXPECT_TRUE(same) << entry.name;
    SDL_FreeSurface(surface);
    ++pictures;
  }
  // The same 31 as the directory's PCX entries, which also keeps the test from passing on a
  // manifest that gave no pictures.
  EXPECT_EQ(pictures, 31);
}

TEST(Issue, AttachmentsListAndExtractWithUnzip) {
  VELMORAX_NEEDS_SAMPLE_ISSUE();
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";
  testing::ScratchFolder folder;
  for (const char* name : {"FORRAS.ZIP", "PARTY.ZIP", "ZENE.ZIP", "KEPEK.ZIP", "NOVELLA.ZIP", "ESZKOZ.ZIP"}) {
    testing::WriteFile(name, Stored(name));
    // With -t unzip unpacks each member in memory and checks its CRC, so nothing is extracted into
    // the folder, and any damage gives a nonzero exit status.
    EXPECT_EQ(std::system((std::string("unzip -tqq ") + name).c_str()), 0) << name;
  }
}

}  // namespace
}  // namespace vmx
