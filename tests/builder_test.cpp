#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"
#include "tools/builder/build_error.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/page_source.h"
#include "tools/builder/pcx_encoder.h"
#include "tools/builder/zip_maker.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;

std::string RefusalOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

TEST(Pages, LinesEndInCrLfAndPagesAreCounted) {
  struct Case {
    std::string source;
    std::uint32_t bodyLines;
    std::uint16_t pages;
  };
  std::string forty = "Title\n";
  for (int i = 1; i <= 40; ++i) forty += "line\n";
  std::string eighteen = "Title\r\n";
  for (int i = 1; i <= 18; ++i) eighteen += "x\r\n";
  const Case cases[] = {{"Title", 0, 0}, {"Title\nbody", 1, 1}, {forty, 40, 3}, {eighteen, 18, 1}};
  for (const Case& c : cases) {
    const StoredPage page = PageFromSource(c.source, "t");
    EXPECT_EQ(page.bodyLines, c.bodyLines) << c.source;
    EXPECT_EQ(PageCountFor(page.bodyLines), c.pages) << c.source;
  }
  const StoredPage page = PageFromSource("Cím\r\n∩1ő\n", "t");
  const std::vector<std::uint8_t> expected = {'C', 0xA1, 'm', 13, 10, 0xEF, '1', 0x93, 13, 10};
  EXPECT_EQ(page.bytes, expected);
}

TEST(Pages, CharactersTheCodePageLacksAreRefusedWithTheirPlace) {
  EXPECT_EQ(RefusalOf([] { PageFromSource("Title\nabc “idézet”", "pages/a.txt"); }),
            "pages/a.txt:2:5: character U+201C has no byte in the magazine's code page");
  EXPECT_EQ(RefusalOf([] { PageFromSource("a\tb", "p"); }),
            "p:1:2: character U+0009 has no byte in the magazine's code page");
  EXPECT_EQ(RefusalOf([] { PageFromSource("rôka", "p"); }),
            "p:1:2: character U+00F4 has no byte in the magazine's code page");
  // A page saved in the code page itself, or in Latin-2, is not UTF-8.
  EXPECT_EQ(RefusalOf([] { PageFromSource("Cím\nf\x93z", "pages/b.txt"); }),
            "pages/b.txt:2:2: the file is not UTF-8 text (byte 0x93 here); save it as UTF-8");
}

// Decodes a PCX file the way ordinary viewers do: each row is bytes-per-line
// bytes of run-length data of its own.
IndexedImage StandardDecode(const std::vector<std::uint8_t>& pcx) {
  IndexedImage image;
  image.width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
  image.height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
  const int bytesPerLine = pcx[66] | pcx[67] << 8;
  std::size_t at = 128;
  for (int y = 0; y < image.height; ++y) {
    std::vector<std::uint8_t> row;
    while (static_cast<int>(row.size()) < bytesPerLine) {
      std::uint8_t b = pcx[at++];
      int n = 1;
      if (b >= 0xC0) {
        n = b - 0xC0;
        b = pcx[at++];
      }
      row.insert(row.end(), static_cast<std::size_t>(n), b);
    }
    EXPECT_EQ(static_cast<int>(row.size()), bytesPerLine) << "a run crosses a row end";
    image.pixels.insert(image.pixels.end(), row.begin(), row.begin() + image.width);
  }
  EXPECT_EQ(pcx[at], 0x0C);
  EXPECT_EQ(pcx.size() - at - 1, 768u);
  std::copy(pcx.end() - 768, pcx.end(), image.palette.begin());
  return image;
}

TEST(Pictures, PcxFilesReadBackAndReachTheirSize) {
  const IndexedImage odd =
      testing::Image(13, 5, [](int x, int y) { return std::uint8_t(x < 7 ? 0xC5 : (x * y) & 0xFF); });
  const IndexedImage wide = testing::Image(640, 3, [](int x, int) { return std::uint8_t(x / 100); });
  for (const IndexedImage* image : {&odd, &wide}) {
    const std::vector<std::uint8_t> natural = EncodePcx(*image, std::nullopt);
    EXPECT_EQ(natural[1], 5);
    EXPECT_EQ(natural[3], 8);
    EXPECT_EQ(natural[65], 1);
    EXPECT_EQ(natural[66] | natural[67] << 8, image->width + image->width % 2);
    for (std::uint32_t extra : {0u, 1u, 2u, 37u}) {
      const std::vector<std::uint8_t> sized = EncodePcx(*image, natural.size() + extra);
      ASSERT_EQ(sized.size(), natural.size() + extra);
      const IndexedImage back = StandardDecode(sized);
      EXPECT_EQ(back.pixels, image->pixels);
      EXPECT_EQ(back.palette, image->palette);
    }
  }
  EXPECT_NE(RefusalOf([&] { EncodePcx(wide, 900); }), "");
  EXPECT_NE(RefusalOf([&] { EncodePcx(wide, 1000000); }), "");
}

TEST(Attachments, ZipFilesHoldTheFolderAndReachTheirSize) {
  testing::ScratchFolder folder;
  fs::create_directories("att/src");
  std::ofstream("att/README.TXT") << "Olvass el!\n";
  std::ofstream("att/src/MAIN.PAS", std::ios::binary) << "program Main; begin end.\n";  // one line end on every system
  const std::vector<std::uint8_t> natural = ZipFolder("att", std::nullopt);
  const std::vector<std::uint8_t> sized = ZipFolder("att", natural.size() + 100);
  EXPECT_EQ(sized.size(), natural.size() + 100);
  std::ofstream("sized.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(sized.data()), static_cast<std::streamsize>(sized.size()));
  int error = 0;
  zip_t* zip = zip_open("sized.zip", ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip_get_num_entries(zip, 0), 2);
  zip_file_t* member = zip_fopen(zip, "src/MAIN.PAS", 0);
  ASSERT_NE(member, nullptr);
  char text[64] = {};
  EXPECT_EQ(zip_fread(member, text, sizeof text), 25);
  EXPECT_STREQ(text, "program Main; begin end.\n");
  zip_fclose(member);
  zip_close(zip);
  EXPECT_NE(RefusalOf([&] { ZipFolder("att", natural.size() - 1); }), "");
  EXPECT_NE(RefusalOf([&] { ZipFolder("att", natural.size() + 70000); }), "");
}

TEST(Manifest, EntriesAndTheirOptions) {
  const auto entries = ParseManifest(
      "# comment\nFOMENU.TXT page pages/fomenu.txt size=494\n\nBOOKMARK.TXT page p.txt size=10000 pages=0\n", "m");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].size, 494u);
  EXPECT_FALSE(entries[0].pageCount);
  EXPECT_EQ(entries[1].pageCount, 0);
  EXPECT_EQ(entries[1].line, 4);
  EXPECT_EQ(RefusalOf([] { ParseManifest("A.TXT page\n", "m"); }),
            "m:1: an entry is NAME KIND SOURCE [size=N] [pages=N]");
  EXPECT_EQ(RefusalOf([] { ParseManifest("A.TXT movie a.avi\n", "m"); }),
            "m:1: unknown kind 'movie' (page, picture, zip or raw)");
  EXPECT_EQ(RefusalOf([] { ParseManifest("A.TXT page a size=big\n", "m"); }), "m:1: 'big' is not a number that fits");
}

TEST(Manifest, SettingsBesideTheEntries) {
  const std::string text =
      "@banner Kis Szám 1997/0 #1  \n@icon pictures/logo.png\nA.TXT page a.txt\n@tune vmx97_1.mod tunes/a.score\n";
  EXPECT_EQ(ParseManifest(text, "m").size(), 1u);
  const auto settings = ParseManifestSettings(text, "m");
  ASSERT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings[0].value, "Kis Szám 1997/0 #1");
  EXPECT_EQ(settings[1].value, "pictures/logo.png");
  EXPECT_EQ(settings[2].value, "vmx97_1.mod");
  EXPECT_EQ(settings[2].source, "tunes/a.score");
  EXPECT_EQ(settings[2].line, 4);
  EXPECT_EQ(RefusalOf([] { ParseManifestSettings("\n@tune vmx97_1.mod\n", "m"); }),
            "m:2: a tune is @tune NAME.mod SCORE");
  EXPECT_EQ(RefusalOf([] { ParseManifestSettings("@logo x.png\n", "m"); }),
            "m:1: unknown setting '@logo' (@banner, @icon or @tune)");
}

TEST(Manifest, ATargetSizeTooSmallNamesTheEntry) {
  testing::ScratchFolder folder;
  std::ofstream("a.txt") << "Title\nsome body text\n";
  ManifestEntry entry;
  entry.name = "A.TXT";
  entry.kind = SourceKind::kPage;
  entry.source = "a.txt";
  entry.size = 10;
  entry.line = 3;
  EXPECT_EQ(RefusalOf([&] { MakeStoredFile(entry, "."); }),
            "A.TXT (line 3): the page has 23 bytes, more than its size of 10");
  ManifestEntry padded = entry;
  padded.size = 30;
  const StoredFile file = MakeStoredFile(padded, ".");
  EXPECT_EQ(file.bytes.size(), 30u);
  EXPECT_EQ(file.bytes.back(), kEndOfFile);
  EXPECT_EQ(file.pageCount, 1);

  // An end instead of a size: the entry fills up to that offset, or is refused when it cannot.
  std::ofstream("b.txt") << "B\n";
  const auto entries = ParseManifest("A.TXT page a.txt\nB.TXT page b.txt end=40\n", "m");
  EXPECT_EQ(MakeStoredFiles(entries, ".")[1].bytes.size(), 40u - 23u);
  EXPECT_EQ(RefusalOf([] { MakeStoredFiles(ParseManifest("A.TXT page a.txt\nB.TXT page b.txt end=20\n", "m"), "."); }),
            "B.TXT (line 2): it starts at 23, after its end of 20");
}

const std::string kEightDotThree =
    "a stored name is an 8.3 name: 1 to 8 capitals, digits or _ - !, a dot and a three-character extension";

TEST(Directory, BrokenInvariantsNameTheEntryAndTheRule) {
  struct Case {
    std::vector<std::string> names;
    std::string refusal;
  };
  const Case cases[] = {
      {{"A.TXT", "A.TXT"}, "entry 2 A.TXT: the name is used twice"},
      {{"a.TXT"}, "entry 1 a.TXT: " + kEightDotThree},
      {{"LOGO.PC"}, "entry 1 LOGO.PC: " + kEightDotThree},
      {{"LONGNAME1.TXT"}, "LONGNAME1.TXT: " + kEightDotThree},
      {{"SEARCH.TXT", "A.TXT"}, "entry 1 SEARCH.TXT: SEARCH.TXT must be the last entry"},
      {{"BOOKMARK.TXT"},
       "entry 1 BOOKMARK.TXT: the bookmark page is written into its slot, which must hold the longest one (1177 "
       "bytes): give it size=10000 in the manifest"},
      {{"A.TXT", "SEARCH.TXT"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<StoredFile> files;
    for (const std::string& name : c.names) files.push_back({name, {1, 2, 3}, 0});
    EXPECT_EQ(RefusalOf([&] { Assemble(files, Rules::kArchive); }), c.refusal);
  }
  EXPECT_EQ(RefusalOf([&] {
              Assemble({{"LOGO.PCX", {1}, 2}}, Rules::kArchive);
            }),
            "entry 1 LOGO.PCX: only pages have a page count");
}

// The entries the reader opens by name, and the sample's own composition,
// each refused with what to do about it.
TEST(Directory, AnIssueHasTheReadersEntriesAndTheSampleItsComposition) {
  std::vector<StoredFile> whole;
  for (const char* name : {"FOMENU.TXT", "PROGRAM.TXT", "MENUKEP.PCX", "KILEP.PCX", "ORBFACE.PCX"}) {
    whole.push_back({name, {1}, std::uint16_t(std::string(name).ends_with("TXT") ? 1 : 0)});
  }
  for (const char* button : {"BACK", "MENU", "BAL", "JOBB", "SAVE", "DOS", "HELP"}) {
    for (const char* look : {"B_", "K_"}) whole.push_back({std::string(look) + button + ".PCX", {1}, 0});
  }
  whole.push_back({"BOOKMARK.TXT", std::vector<std::uint8_t>(10000, 26), 0});
  whole.push_back({"SEARCH.TXT", {1}, 0});
  EXPECT_EQ(RefusalOf([&] { Assemble(whole, Rules::kGeneral); }), "");
  EXPECT_EQ(RefusalOf([&] { Assemble(whole, Rules::kIssue); }),
            "issue: the issue has 57 entries, not 21 (that is the sample issue's composition: an issue of your own "
            "builds with -DVELMORAX_ISSUE_RULES=general, or the builder's --rules general)");
  std::vector<StoredFile> noButton = whole;
  noButton.erase(noButton.begin() + 7);
  EXPECT_EQ(RefusalOf([&] { Assemble(noButton, Rules::kGeneral); }),
            "issue: the reader needs the button picture B_MENU.PCX");
  EXPECT_EQ(RefusalOf([&] { Assemble(noButton, Rules::kArchive); }), "");
  std::vector<StoredFile> noHelp = whole;
  noHelp.erase(noHelp.begin() + 1);
  EXPECT_EQ(RefusalOf([&] { Assemble(noHelp, Rules::kGeneral); }), "issue: the reader needs PROGRAM.TXT");
}

TEST(Archive, EntriesFollowEachOtherScrambled) {
  const BuiltIssue issue = Assemble({{"A.TXT", {1, 2, 3}, 1}, {"B.PCX", {4, 5}, 0}}, Rules::kArchive);
  EXPECT_EQ(issue.directory[2].offset, 3u);
  const std::vector<std::uint8_t> file = ScrambledArchive(issue, 2, 0x0F);
  const std::vector<std::uint8_t> expected = {0, 0, 1 ^ 0x0F, 2 ^ 0x0F, 3 ^ 0x0F, 4 ^ 0x0F, 5 ^ 0x0F};
  EXPECT_EQ(file, expected);
  const std::string source = DirectorySource(issue, "m");
  EXPECT_NE(source.find("{Name12(\"B.PCX\"), 3, 2, 0}"), std::string::npos);
}

}  // namespace
}  // namespace vmx::tools
