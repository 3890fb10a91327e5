/*
 * Exercises the issue builder from its smallest steps, storing a page's text and encoding a
 * picture, up to the build and check commands, and compares what they return, write or refuse with
 * exact expected bytes and messages. Most expectations of failure go through one helper that turns
 * a thrown BuildError into its text, so an empty string there means the input was accepted. Tests
 * that need files work with relative paths under a ScratchFolder, which must exist before the
 * first file is written. The fixture adds a small complete issue whose article and extra manifest
 * lines vary from case to case. The last test joins both ends: it builds an issue, runs the reader
 * on the scrambled archive and compares its screens with the previews.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/frame.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tools/builder/build_command.h"
#include "tools/builder/build_error.h"
#include "tools/builder/icon.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/issue_check.h"
#include "tools/builder/page_source.h"
#include "tools/builder/pcx_encoder.h"
#include "tools/builder/preview.h"
#include "tools/builder/zip_maker.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;

// Runs the body and returns the message of the BuildError it throws, or an empty string when it
// returns normally. Other exception types are not caught, so they fail the test instead of passing
// for a refusal. What the body's call returns is dropped, so this suits calls where only
// acceptance or the message matters.
std::string RefusalOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

// A source's path as the builder joins it to its folder, with the system's separator.
std::string SourcePath(const fs::path& folder, const std::string& name) { return (folder / name).string(); }

// The first line is the title and is not counted as a body line, so a lone title has no lines and
// no pages. A page takes 18 body lines: 18 lines make one page, and 40 make three, of 18, 18 and
// 4. A last line without a line end still counts, as the single "body" shows.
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
  // The title already ends in CR LF and must not get a second CR, while the bare LF after the
  // second line becomes 13, 10. The other three non-ASCII characters each become one byte: í is
  // 0xA1, ∩ is 0xEF and ő is 0x93.
  const std::vector<std::uint8_t> expected = {'C', 0xA1, 'm', 13, 10, 0xEF, '1', 0x93, 13, 10};
  EXPECT_EQ(page.bytes, expected);
}

// What a word processor writes becomes the code page's own: decomposed
// letters silently, a byte order mark and typographic marks with a note each.
TEST(Pages, WhatTheCodePageWritesOtherwiseIsMappedToItsNearest) {
  const StoredPage page = PageFromSource(
      "\xEF\xBB\xBF"
      "Ci\xCC\x81m\nO\xCC\x8B „x” ‘y’ – — …\n",
      "t");
  const std::string stored(page.bytes.begin(), page.bytes.end());
  EXPECT_EQ(stored, "C\xA1m\r\n\xA7 \"x\" 'y' - - ...\r\n");
  std::vector<std::string> notes;
  for (const SourceNote& n : page.notes) notes.push_back(std::to_string(n.line) + ":" + std::to_string(n.column));
  EXPECT_EQ(notes, (std::vector<std::string>{"1:1", "2:3", "2:5", "2:7", "2:9", "2:11", "2:13", "2:15"}));
  EXPECT_EQ(page.notes[1].message,
            "U+201E („) is not in the magazine's code page; it is stored as \": write that to keep this warning away");
}

TEST(Pages, CharactersTheCodePageLacksAreRefusedWithTheirPlace) {
  // One refusal lists each offending character on a line of its own, so an editor can mend them in
  // one go. Columns count characters, not bytes: ô is the eleventh character of its line although
  // € and é before it take three and two bytes.
  EXPECT_EQ(RefusalOf([] { PageFromSource("Title\nabc €5 és ô", "pages/a.txt"); }),
            "pages/a.txt:2:5: character U+20AC (€) has no byte in the magazine's code page; write it another way\n"
            "pages/a.txt:2:11: character U+00F4 (ô) has no byte in the magazine's code page; write it another way");
  // A tab is refused like a foreign letter; it is neither expanded to spaces nor stored as byte 9.
  EXPECT_EQ(RefusalOf([] { PageFromSource("a\tb", "p"); }),
            "p:1:2: character U+0009 has no byte in the magazine's code page; write it another way");
  // A page saved in the code page itself, or in Latin-2, is not UTF-8: said once.
  EXPECT_EQ(RefusalOf([] { PageFromSource("Cím\nf\x93z\x93", "pages/b.txt"); }),
            "pages/b.txt:2:2: the file is not UTF-8 text (byte 0x93 here); save it as UTF-8");
  EXPECT_EQ(RefusalOf([] { PageFromSource("Cím\nf\x93z", "pages/b.txt"); }),
            "pages/b.txt:2:2: the file is not UTF-8 text (byte 0x93 here); save it as UTF-8");
}

// Decodes a PCX file the way ordinary viewers do: each row is bytes-per-line
// bytes of run-length data of its own.
IndexedImage StandardDecode(const std::vector<std::uint8_t>& pcx) {
  IndexedImage image;
  // PCX headers hold the first and the last coordinate, both inclusive and low byte first, hence
  // the added 1: a picture 13 wide spans 0 to 12.
  image.width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
  image.height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
  const int bytesPerLine = pcx[66] | pcx[67] << 8;
  // Pixel data begins right after the fixed 128-byte header.
  std::size_t at = 128;
  for (int y = 0; y < image.height; ++y) {
    std::vector<std::uint8_t> row;
    while (static_cast<int>(row.size()) < bytesPerLine) {
      std::uint8_t b = pcx[at++];
      int n = 1;
      // A byte with its two top bits set is a count in the low six bits, followed by the value:
      // 0xC3, 0x07 gives three pixels of 7. A pixel that is itself 0xC0 or more must therefore be
      // stored as a run, so 0xC5 alone becomes 0xC1, 0xC5. A count of zero adds nothing and the
      // loop reads on.
      if (b >= 0xC0) {
        n = b - 0xC0;
        b = pcx[at++];
      }
      row.insert(row.end(), static_cast<std::size_t>(n), b);
    }
    // The loop stops once the row has enough bytes, so a run that spills into the next row shows
    // here as a row that is too long. Viewers that decode row by row would shift the picture from
    // that point.
    EXPECT_EQ(static_cast<int>(row.size()), bytesPerLine) << "a run crosses a row end";
    // Keeps the picture's width and drops the byte that fills an odd row up to an even length.
    image.pixels.insert(image.pixels.end(), row.begin(), row.begin() + image.width);
  }
  // The palette marker must stand directly after the last row and be followed by exactly 768
  // palette bytes. A file brought to a larger size therefore can't have its extra bytes between
  // the rows and the palette, or after it.
  EXPECT_EQ(pcx[at], 0x0C);
  EXPECT_EQ(pcx.size() - at - 1, 768u);
  std::copy(pcx.end() - 768, pcx.end(), image.palette.begin());
  return image;
}

TEST(Pictures, PcxFilesReadBackAndReachTheirSize) {
  // An odd width, which needs a filler byte in each row, and pixels of 0xC5, which would be read
  // as a count if they were stored bare.
  const IndexedImage odd =
      testing::Image(13, 5, [](int x, int y) { return std::uint8_t(x < 7 ? 0xC5 : (x * y) & 0xFF); });
  // Bands of 100 equal pixels are longer than the 63 that one run can count, so each band needs
  // several runs.
  const IndexedImage wide = testing::Image(640, 3, [](int x, int) { return std::uint8_t(x / 100); });
  for (const IndexedImage* image : {&odd, &wide}) {
    // Without a target size the encoder gives the picture's natural length, which the sizes below
    // are measured from.
    const std::vector<std::uint8_t> natural = EncodePcx(*image, std::nullopt);
    EXPECT_EQ(natural[1], 5);
    EXPECT_EQ(natural[3], 8);
    EXPECT_EQ(natural[65], 1);
    // The row length is rounded up to an even number: 13 becomes 14, while 640 stays.
    EXPECT_EQ(natural[66] | natural[67] << 8, image->width + image->width % 2);
    // Besides the natural size itself, this tries the smallest odd and even growth and a larger
    // odd one. A size must be met to the byte, and the pixels and palette must still decode
    // unchanged.
    for (std::uint32_t extra : {0u, 1u, 2u, 37u}) {
      const std::vector<std::uint8_t> sized = EncodePcx(*image, natural.size() + extra);
      // Fatal, because decoding a file of the wrong length would only add misleading failures.
      ASSERT_EQ(sized.size(), natural.size() + extra);
      const IndexedImage back = StandardDecode(sized);
      EXPECT_EQ(back.pixels, image->pixels);
      EXPECT_EQ(back.palette, image->palette);
    }
  }
  // Header, marker and palette take 128 + 1 + 768 = 897 bytes, so a size of 900 leaves three bytes
  // for three rows of 640 pixels.
  EXPECT_NE(RefusalOf([&] { EncodePcx(wide, 900); }), "");
  // The other end of the range: even at two bytes a pixel the three rows take 3840 bytes, far from
  // a million, and the encoder refuses rather than returning a shorter file.
  EXPECT_NE(RefusalOf([&] { EncodePcx(wide, 1000000); }), "");
}

// Appends the highest byte first, the order PNG uses for its lengths, sizes and checksums.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A palette PNG that only claims its size: its header, one colour and a
// few bytes of image data, some hundred bytes whatever size it names.
void WriteClaimingPng(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Writes one PNG chunk: the data's length, the four-letter type, the data and a checksum. The
  // length counts the data alone, while the checksum covers type and data but not the length,
  // which is why the start is noted after the length is written. With a wrong checksum libpng
  // would complain about that before the tests reach the error they are after.
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
  };
  std::vector<std::uint8_t> header;
  Put32(header, width);
  Put32(header, height);
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, no interlace
  chunk("IHDR", header);
  chunk("PLTE", {0, 0, 0});
  // zlib counts in its own unsigned long, 32 bits on Windows.
  constexpr uLong kRowBytes = 64;
  const std::vector<std::uint8_t> rows(kRowBytes, 0);
  std::vector<std::uint8_t> data(compressBound(kRowBytes));
  // On entry this is the room in the buffer and on return the number of bytes used, so the buffer
  // must be cut to it before it goes into the chunk.
  uLongf packed = compressBound(kRowBytes);
  // A fatal assertion leaves only this function. The caller carries on, without the file or with
  // an earlier one of that name.
  ASSERT_EQ(compress(data.data(), &packed, rows.data(), kRowBytes), Z_OK);
  data.resize(packed);
  chunk("IDAT", data);
  chunk("IEND", {});
  testing::WriteFile(path, png);
}

// A picture larger than the screen is refused from its header, before its
// pixels are allocated, by every road a picture takes: an entry, the
// desktop icon, a solid placeholder.
TEST(Pictures, APictureLargerThanTheScreenIsRefusedFromItsHeader) {
  testing::ScratchFolder folder;
  struct Case {
    std::uint32_t width, height;
    std::string refusal;  // of the picture, after its file's name
  };
  const std::string most = " pixels; a picture can be at most 640 x 480";
  // Each limit is passed by one pixel on its own, 641 wide and 481 high, so a check of only one
  // side or of the area would be caught: 65535 x 1 has fewer pixels than 640 x 480. The last case
  // is within the limits and gets as far as the pixels. A row of it needs 641 bytes, its filter
  // byte included, and the file unpacks to 64 in all.
  const Case cases[] = {
      {50000, 50000, "the picture is 50000 x 50000" + most},
      {641, 480, "the picture is 641 x 480" + most},
      {640, 481, "the picture is 640 x 481" + most},
      {65535, 1, "the picture is 65535 x 1" + most},
      // Past what a picture's header can hold, libpng refuses the header itself.
      {65536, 1, "not a readable PNG (Invalid IHDR data)"},
      // The size is allowed; the pixels it claims are missing.
      {640, 480, "not a readable PNG (Not enough image data)"},
  };
  for (const Case& c : cases) {
    WriteClaimingPng("big.png", c.width, c.height);
    // The entry's refusal carries its name, manifest line and source path, while the icon's below
    // has only the path it was given. The part after that must be the same on both roads.
    EXPECT_EQ(RefusalOf([] { MakeStoredFiles(ParseManifest("BIG.PCX picture big.png\n", "m"), "."); }),
              "BIG.PCX (line 1): " + SourcePath(".", "big.png") + ": " + c.refusal)
        << c.width << " x " << c.height;
    EXPECT_EQ(RefusalOf([] { WriteIcon("big.png", 64, "icon.png"); }), "big.png: " + c.refusal);
  }
  EXPECT_EQ(RefusalOf([] { SolidImage("solid:641x1:3"); }), "'solid:641x1:3': the picture is 641 x 1" + most);
  // The picture on disk is now the last case's, which can't be read either. That the message
  // speaks of the icon's size shows that the size is checked before the picture is opened.
  for (const int size : {0, 1025}) {
    EXPECT_EQ(RefusalOf([=] { WriteIcon("big.png", size, "icon.png"); }),
              "an icon is 1 to 1024 pixels square, not " + std::to_string(size));
  }
  // The limit itself is allowed, so the comparison must not refuse 640 x 480.
  EXPECT_EQ(RefusalOf([] { SolidImage("solid:640x480:3"); }), "");
}

TEST(Attachments, ZipFilesHoldTheFolderAndReachTheirSize) {
  testing::ScratchFolder folder;
  fs::create_directories("att/src");
  std::ofstream("att/README.TXT") << "Olvass el!\n";
  std::ofstream("att/src/MAIN.PAS", std::ios::binary) << "program Main; begin end.\n";  // one line end on every system
  // The size the folder packs to by itself; like the pictures, attachments are first made without
  // a target to learn it.
  const std::vector<std::uint8_t> natural = ZipFolder("att", std::nullopt);
  const std::vector<std::uint8_t> sized = ZipFolder("att", natural.size() + 100);
  EXPECT_EQ(sized.size(), natural.size() + 100);
  std::ofstream("sized.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(sized.data()), static_cast<std::streamsize>(sized.size()));
  int error = 0;
  // The consistency flag makes libzip compare the archive's headers with each other and refuse it
  // on a mismatch, so the 100 added bytes must leave a well-formed ZIP and not merely one that
  // happens to open.
  zip_t* zip = zip_open("sized.zip", ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(zip, nullptr);
  // Two files and no third entry for the src folder, which shows only in the name of its member.
  EXPECT_EQ(zip_get_num_entries(zip, 0), 2);
  zip_file_t* member = zip_fopen(zip, "src/MAIN.PAS", 0);
  ASSERT_NE(member, nullptr);
  // Zeroed and larger than the member's 25 bytes, so that what is read ends in a null for the
  // string comparison.
  char text[64] = {};
  EXPECT_EQ(zip_fread(member, text, sizeof text), 25);
  EXPECT_STREQ(text, "program Main; begin end.\n");
  zip_fclose(member);
  zip_close(zip);
  // An archive can't be made smaller than its content, not even by one byte.
  EXPECT_NE(RefusalOf([&] { ZipFolder("att", natural.size() - 1); }), "");
  // Growth has an upper limit too: 100 more bytes are accepted and 70000 are not.
  EXPECT_NE(RefusalOf([&] { ZipFolder("att", natural.size() + 70000); }), "");
}

TEST(Manifest, EntriesAndTheirOptions) {
  const auto entries = ParseManifest(
      "# comment\nFOMENU.TXT page pages/fomenu.txt size=494\n\nBOOKMARK.TXT page p.txt size=10000 pages=0\n", "m");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].size, 494u);
  // No pages= option is kept apart from pages=0: the first leaves the count open to be worked out
  // from the page, the second fixes it at none.
  EXPECT_FALSE(entries[0].pageCount);
  EXPECT_EQ(entries[1].pageCount, 0);
  EXPECT_EQ(entries[1].line, 4);
  // The pages the reader writes count none unless told otherwise.
  EXPECT_EQ(ParseManifest("SEARCH.TXT page s.txt size=79\n", "m")[0].pageCount, 0);
  EXPECT_EQ(RefusalOf([] { ParseManifest("A.TXT page\n", "m"); }),
            "m:1: an entry is NAME KIND SOURCE [size=N] [pages=N]");
  EXPECT_EQ(RefusalOf([] { ParseManifest("A.TXT movie a.avi\n", "m"); }),
            "m:1: unknown kind 'movie' (page, picture, zip or raw)");
  EXPECT_EQ(RefusalOf([] { ParseManifest("A.TXT page a size=big\n", "m"); }), "m:1: 'big' is not a number that fits");
}

TEST(Manifest, SettingsBesideTheEntries) {
  const std::string text =
      "@banner Kis Szám 1997/0 #1  \n@icon pictures/logo.png\nA.TXT page a.txt\n@tune vmx97_1.mod tunes/a.score\n";
  // Settings and entries share one text, and each parser passes over the other's lines. Of these
  // four lines one is an entry and three are settings.
  EXPECT_EQ(ParseManifest(text, "m").size(), 1u);
  const auto settings = ParseManifestSettings(text, "m");
  ASSERT_EQ(settings.size(), 3u);
  // Spaces at the end are dropped and those inside kept, and the # in the middle of a banner
  // doesn't begin a comment.
  EXPECT_EQ(settings[0].value, "Kis Szám 1997/0 #1");
  EXPECT_EQ(settings[1].value, "pictures/logo.png");
  EXPECT_EQ(settings[2].value, archive::kFirstTune);
  EXPECT_EQ(settings[2].source, "tunes/a.score");
  EXPECT_EQ(settings[2].line, 4);
  EXPECT_EQ(RefusalOf([] { ParseManifestSettings("\n@tune vmx97_1.mod\n", "m"); }),
            "m:2: a tune is @tune NAME.mod SCORE");
  EXPECT_EQ(RefusalOf([] { ParseManifestSettings("@logo x.png\n", "m"); }),
            "m:1: unknown setting '@logo' (@banner, @icon or @tune)");
}

TEST(Manifest, ATargetSizeTooSmallNamesTheEntry) {
  testing::ScratchFolder folder;
  // Stored with CR LF this is 7 bytes of title and 16 of body, 23 in all. The other sizes and
  // offsets in this test follow from that number.
  std::ofstream("a.txt") << "Title\nsome body text\n";
  ManifestEntry entry;
  entry.name = "A.TXT";
  entry.kind = SourceKind::kPage;
  entry.source = "a.txt";
  entry.size = 10;
  entry.line = 3;
  EXPECT_EQ(RefusalOf([&] { MakeStoredFile(entry, "."); }),
            "A.TXT (line 3): the page has 23 bytes, more than its size of 10: give it size=23 or more, or shorten it");
  ManifestEntry padded = entry;
  padded.size = 30;
  const StoredFile file = MakeStoredFile(padded, ".");
  EXPECT_EQ(file.bytes.size(), 30u);
  // The page is filled up from 23 to 30 bytes with end-of-file bytes. The filler doesn't count as
  // text, so the page count stays at 1.
  EXPECT_EQ(file.bytes.back(), kEndOfFile);
  EXPECT_EQ(file.pageCount, 1);

  // An end instead of a size: the entry fills up to that offset, or is refused when it cannot.
  std::ofstream("b.txt") << "B\n";
  const auto entries = ParseManifest("A.TXT page a.txt\nB.TXT page b.txt end=40\n", "m");
  // The second entry starts where the first ends, at 23, so an end of 40 leaves it 17 bytes. An
  // end is an offset in the archive, unlike size=, which is the entry's own length.
  EXPECT_EQ(MakeStoredFiles(entries, ".")[1].bytes.size(), 40u - 23u);
  EXPECT_EQ(RefusalOf([] { MakeStoredFiles(ParseManifest("A.TXT page a.txt\nB.TXT page b.txt end=20\n", "m"), "."); }),
            "B.TXT (line 2): it starts at 23, after its end of 20");
}

// The reader asks extended memory for the archive's KB and 512 more in 16
// bits, so an archive ends by 65023 KB; a size is refused before the file
// is made to it, and a source before it is read.
TEST(Manifest, AnArchivePastTheLargestTheReaderTakesIsRefusedByEntry) {
  testing::ScratchFolder folder;
  std::ofstream("a.txt") << "Title\nsome body text\n";  // 23 bytes stored
  // Sparse files: nothing is written. A page's source may be three times
  // the archive, since a character is up to three bytes of UTF-8 and is stored as one.
  std::ofstream("big.dat");
  // One byte more than the largest archive, 65023 x 1024 = 66583552.
  fs::resize_file("big.dat", 66583553);
  std::ofstream("big.txt");
  // One byte more than three times the largest archive, the most that a page's source could shrink
  // from.
  fs::resize_file("big.txt", 3 * 66583552 + 1);
  const std::string most =
      "an archive can be at most 65023 KB (66583552 bytes): the reader asks extended memory for its size and 512 KB "
      "more, in 16 bits";
  struct Case {
    std::string manifest;
    std::string refusal;
  };
  // The first case ends exactly on the limit and is really made, with a second entry of 66583529
  // bytes. The next two pass the limit by one byte, once through end= and once through size=, as
  // 23 + 66583530 = 66583553. Kilobytes are rounded up in the message, so a single byte over
  // already reads 65024 KB; 4000000000 bytes are exactly 3906250 KB.
  const Case cases[] = {
      {"A.TXT page a.txt\nB.TXT page a.txt end=66583552\n", ""},
      {"A.TXT page a.txt\nB.TXT page a.txt end=66583553\n",
       "B.TXT (line 2): the archive would be 65024 KB long with it; " + most},
      {"A.TXT page a.txt\nB.TXT page a.txt size=66583530\n",
       "B.TXT (line 2): the archive would be 65024 KB long with it; " + most},
      {"P.PCX picture solid:8x8:1 size=4000000000\n",
       "P.PCX (line 1): the archive would be 3906250 KB long with it; " + most},
      {"A.TXT page a.txt\nBIG.DAT raw big.dat\n",
       "BIG.DAT (line 2): " + SourcePath(".", "big.dat") + ": the file has 66583553 bytes; " + most},
      {"BIG.TXT page big.txt\n",
       "BIG.TXT (line 1): " + SourcePath(".", "big.txt") + ": the file has 199750657 bytes; " + most},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalOf([&] { MakeStoredFiles(ParseManifest(c.manifest, "m"), "."); }), c.refusal) << c.manifest;
  }
}

const std::string kEightDotThree =
    "a stored name is an 8.3 name: 1 to 8 capitals, digits or _ - !, a dot and a three-character extension";

TEST(Directory, BrokenInvariantsNameTheEntryAndTheRule) {
  struct Case {
    std::vector<std::string> names;
    std::string refusal;
  };
  // Entries are numbered from 1, and a repeated name is reported at its second use. The name with
  // nine characters before its dot is refused without an entry number, unlike the others, so its
  // expected text has none.
  const Case cases[] = {
      {{"A.TXT", "A.TXT"}, "entry 2 A.TXT: the name is used twice"},
      {{"a.TXT"}, "entry 1 a.TXT: " + kEightDotThree},
      {{"LOGO.PC"}, "entry 1 LOGO.PC: " + kEightDotThree},
      {{"LONGNAME1.TXT"}, "LONGNAME1.TXT: " + kEightDotThree},
      {{archive::kSearchPage, "A.TXT"}, "entry 1 SEARCH.TXT: SEARCH.TXT must be the last entry"},
      {{archive::kBookmarkPage},
       "entry 1 BOOKMARK.TXT: the bookmark page is written into its slot, which must hold the longest one (1177 "
       "bytes): give it size=10000 in the manifest"},
      {{"A.TXT", archive::kSearchPage}, ""},
  };
  for (const Case& c : cases) {
    std::vector<StoredFile> files;
    // Every entry gets three bytes, which is what makes the bookmark page fail: its slot must hold
    // 1177. The page count of 0 keeps the page-count rule out of these cases.
    for (const std::string& name : c.names) files.push_back({name, {1, 2, 3}, 0});
    EXPECT_EQ(RefusalOf([&] { Assemble(files, Rules::kArchive); }), c.refusal);
  }
  EXPECT_EQ(RefusalOf([&] {
              Assemble({{"LOGO.PCX", {1}, 2}}, Rules::kArchive);
            }),
            "entry 1 LOGO.PCX: only pages have a page count");
  // A directory written by hand is held to the largest archive too.
  const archive::ArchiveDirectory huge{{{Name12("A.TXT"), 0, 66583552, 1}, {Name12("B.TXT"), 66583552, 1, 1}}};
  // The first entry fills the archive to exactly 66583552 bytes and is accepted; the second adds
  // one byte at that offset and is the one named.
  EXPECT_EQ(RefusalOf([&] { CheckDirectory(huge, Rules::kArchive); }),
            "entry 2 B.TXT: the archive would be 65024 KB long with it; an archive can be at most 65023 KB (66583552 "
            "bytes): the reader asks extended memory for its size and 512 KB more, in 16 bits");
}

// The entries the reader opens by name, and the sample's own composition,
// each refused with what to do about it.
// The seven buttons whose two pictures (B_ and K_) every issue carries.
constexpr const char* kButtonNames[] = {"BACK", "MENU", "BAL", "JOBB", "SAVE", "DOS", "HELP"};

TEST(Directory, AnIssueHasTheReadersEntriesAndTheSampleItsComposition) {
  // The smallest issue the general rules accept: five entries opened by name, fourteen button
  // pictures, the bookmark page and the search page, 21 in all. The order matters twice below, as
  // entries are removed by their position and the search page must stay last.
  std::vector<StoredFile> whole;
  for (const char* name :
       {archive::kMenuPage, archive::kHelpPage, archive::kBackground, archive::kExitBox, archive::kTitlePicture}) {
    // Pages need a count and pictures must have none, so the count is chosen by the name's ending.
    whole.push_back({name, {1}, std::uint16_t(std::string(name).ends_with("TXT") ? 1 : 0)});
  }
  for (const char* button : kButtonNames) {
    for (const char* look : {"B_", "K_"}) whole.push_back({std::string(look) + button + ".PCX", {1}, 0});
  }
  // Large enough for the longest bookmark page; a shorter slot would be refused before the rules
  // this test is about.
  whole.push_back({archive::kBookmarkPage, std::vector<std::uint8_t>(10000, 26), 0});
  whole.push_back({archive::kSearchPage, {1}, 0});
  EXPECT_EQ(RefusalOf([&] { Assemble(whole, Rules::kGeneral); }), "");
  // The same 21 entries that pass the general rules fail the issue rules, which also hold an issue
  // to the sample's composition.
  EXPECT_EQ(RefusalOf([&] { Assemble(whole, Rules::kIssue); }),
            "issue: the issue has 57 entries, not 21 (that is the sample issue's composition: an issue of your own "
            "builds with -DVELMORAX_ISSUE_RULES=general, or the builder's --rules general)");
  std::vector<StoredFile> noButton = whole;
  // Position 7 follows the five named entries and the two BACK pictures, so it is B_MENU.PCX.
  noButton.erase(noButton.begin() + 7);
  EXPECT_EQ(RefusalOf([&] { Assemble(noButton, Rules::kGeneral); }),
            "issue: the reader needs the button picture B_MENU.PCX");
  // The archive rules don't ask for the entries the reader needs, which lets other tests here
  // build issues of a few files.
  EXPECT_EQ(RefusalOf([&] { Assemble(noButton, Rules::kArchive); }), "");
  std::vector<StoredFile> noHelp = whole;
  noHelp.erase(noHelp.begin() + 1);
  EXPECT_EQ(RefusalOf([&] { Assemble(noHelp, Rules::kGeneral); }), "issue: the reader needs PROGRAM.TXT");
}

TEST(Archive, EntriesFollowEachOtherScrambled) {
  const BuiltIssue issue = Assemble({{"A.TXT", {1, 2, 3}, 1}, {"B.PCX", {4, 5}, 0}}, Rules::kArchive);
  // The directory is indexed from 1, so this is the second entry; it starts right after the first
  // one's three bytes.
  EXPECT_EQ(issue.directory[2].offset, 3u);
  // Two bytes are put in front of the entries and left as zeros, while each byte of the entries is
  // combined with 0x0F by exclusive or.
  const std::vector<std::uint8_t> file = ScrambledArchive(issue, 2, 0x0F);
  const std::vector<std::uint8_t> expected = {0, 0, 1 ^ 0x0F, 2 ^ 0x0F, 3 ^ 0x0F, 4 ^ 0x0F, 5 ^ 0x0F};
  EXPECT_EQ(file, expected);
  const std::string source = DirectorySource(issue, "m");
  // Offsets in the generated source count from the first entry and not from the start of the file:
  // 3 here, although the two bytes in front put the entry at 5.
  EXPECT_NE(source.find("{Name12(\"B.PCX\"), 3, 2, 0}"), std::string::npos);
}

// A small issue on disk whose article A.TXT each case writes: the menu, a
// background, pictures to place and to show, and an attachment folder.
class CheckFixture : public ::testing::Test {
 protected:
  // Google Test makes a new fixture object for every test, so each one starts with a folder of its
  // own, and this member is constructed before SetUp writes its first file.
  testing::ScratchFolder folder;

  void SetUp() override {
    fs::create_directories("issue/att");
    std::ofstream("issue/att/README.TXT") << "olvass el\n";
    std::ofstream("issue/tune.score")
        << "instrument a\n  osc square C4\n  length 0.05\nend\nphrase p a\n  C-2 .*63\nend\n"
           "pattern x\n  1 p\nend\norder x\n";
    // The menu links to the article. Without that link each case would also report A.TXT as a page
    // that nothing reaches.
    std::ofstream("issue/menu.txt") << "Menü\n∩'A.TXT'Cikk∩∩\n";
    // A picture like the background but for its palette.
    platform::Frame own{8, 8, std::vector<std::uint8_t>(64, 1), {}};
    // All 64 pixels use entry 1, so changing that one colour is enough to make the palette count
    // as different when a page shows the picture.
    own.palette[1] = {200, 10, 10};
    ASSERT_TRUE(platform::WriteIndexedPng("issue/own.png", own));
  }

  void Write(const std::string& article, const std::string& extra = "") {
    std::ofstream("issue/a.txt") << article;
    std::ofstream("issue/manifest.txt") << "@icon own.png\n@tune vmx97_1.mod tune.score\n"
                                           "@tune vmx97_2.mod tune.score\n"
                                           "FOMENU.TXT page menu.txt\n"
                                           "A.TXT page a.txt\n"
                                           "MENUKEP.PCX picture solid:640x480:0\n"
                                           "WIDE.PCX picture solid:100x10:1\n"
                                           "ODD.PCX picture solid:300x200:1\n"
                                           "LOW.PCX picture solid:320x200:1\n"
                                           "OWN.PCX picture own.png\n"
                                           "ATT.ZIP zip att\n"
                                        << extra;
  }

  // Writes the sources, makes the issue from them and returns the findings as printed, in the
  // order they were found. Sources that can't be made into an issue throw a BuildError from here
  // instead.
  std::vector<std::string> Check(const std::string& article, const std::string& extra = "") {
    Write(article, extra);
    std::vector<std::string> found;
    for (const Finding& f : CheckIssue(ScratchIssue("issue/manifest.txt"))) found.push_back(Describe(f));
    return found;
  }
};

using testing::Repeat;

TEST_F(CheckFixture, EveryMistakeThatWouldShowBrokenIsNamedWhereItIs) {
  struct Case {
    std::string article;
    std::string finding;  // empty: the page is right
  };
  // Sixteen characters of source but one visible cell. Fifty of them take 800 columns, so the 51st
  // link begins at column 801, while the line shows just 51 cells and stays clear of the width
  // rule.
  const std::string link = "∩'FOMENU.TXT'x∩∩";
  const Case cases[] = {
      {"Cím\nsor ∩'A.TXT:1'és∩∩ ∩'_exit'...∩∩ ∩'LOW.PCX'kép∩∩ ∩\"WIDE.PCX\" " + Repeat("x", 62) + "\n", ""},
      {"Cím\nelőtte ∩'nope.txt'x∩∩\n",
       "issue/a.txt:2:8: error: a link to NOPE.TXT, which the issue does not store: add it to the manifest or "
       "correct the name"},
      {"Cím\n\n  ∩'FOMENU.TXT'x ∩'A.TXT'y∩∩\n",
       "issue/a.txt:3:3: error: a link without its end: close its text with the escape character twice before the "
       "next link"},
      {"Cím\n" + Repeat("sor\n", 17) + "∩'FOMENU.TXT'x\n" + "folytatás\n",
       "issue/a.txt:19:1: error: a link without its end: close its text with the escape character twice on the same "
       "page"},
      {"Cím\n" + Repeat("ő", 78) + "∩1" + "xy\n",
       "issue/a.txt:2:82: error: the line is 80 cells long; 79 fit on the screen: break it here"},
      {"Cím\n" + Repeat(link, 51) + "\n",
       "issue/a.txt:2:" + std::to_string(1 + 16 * 50) +
           ": error: the page's 51st link: a page keeps 50; move the rest to the next page"},
      {"Cím\n∩\"nope.pcx\"\n",
       "issue/a.txt:2:1: error: the picture NOPE.PCX is not stored: add it to the manifest or correct the name"},
      {"Cím\n" + Repeat(" ", 70) + "∩\"WIDE.PCX\"\n",
       "issue/a.txt:2:71: error: WIDE.PCX is 100 pixels wide and would cross the right edge from column 70; it fits "
       "from column 66 or further left"},
      {"Cím\n∩\"OWN.PCX\"\n",
       "issue/a.txt:2:1: error: OWN.PCX has a palette of its own, but a picture inside a page is drawn in the "
       "background's (MENUKEP.PCX): draw it in that palette"},
      {"Cím\n∩'ODD.PCX'kép∩∩\n",
       "issue/manifest.txt:8: error: ODD.PCX is shown full-screen but is 300 x 200: a full-screen picture is 640 x "
       "480, or 320 x 200 for the low-resolution mode"},
      {Repeat("C", 53) + "\nsor\n",
       "issue/a.txt:1:53: error: the title has 53 characters; the header shows 52 (the first 51 and the last one): "
       "shorten it"},
      {"Cím\n" + Repeat("sor\n", 18) + "\n\n",
       "issue/a.txt:20:1: warning: page 2 shows nothing: the text ends in empty lines, which make an empty last "
       "page; remove them unless it is meant"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> found = Check(c.article);
    // Compares the whole list, so an additional finding fails the case just as a missing one does.
    EXPECT_EQ(found, c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding}) << c.article;
  }
}

// Each mistake a new editor made that once passed the check or gave an
// unclear answer, one change to the fixture each, with every message a run
// gives (a refusal of the sources names all of its lines too).
// A build for another system makes no tunes, so its check compiles no score.
#ifdef VELMORAX_CHECK_SCORES
constexpr bool kScoresChecked = true;
#else
constexpr bool kScoresChecked = false;
#endif

TEST_F(CheckFixture, EveryMistakeOfARunIsNamedWithWhatToDo) {
  struct Case {
    std::string article;
    std::string extra;  // manifest lines after the fixture's 11
    std::vector<std::string> said;
  };
  // Like the background in the one entry it uses, and unlike it in the rest.
  platform::Frame near{8, 8, std::vector<std::uint8_t>(64, 3), {}};
  near.palette[3] = {3, 3, 3};
  ASSERT_TRUE(platform::WriteIndexedPng("issue/near.png", near));
  std::ofstream("issue/b.txt") << "Bé\nsor\n";
  std::ofstream("issue/bad.score") << "instrument a\n  osc saw C4\nend\n";
  const std::string body = "Cím\nsor\n";
  const Case cases[] = {
      {"Cím\n∩'A.TXT:15'x∩∩\n",
       "",
       {"issue/a.txt:2:1: warning: a link to page 15 of A.TXT, which has 1 page: the reader opens its last page; "
        "correct the page number"}},
      {"Cím\n∩\"HOT.PCX\"\n",
       "HOT.PCX picture solid:8x8:226\n",
       {"issue/a.txt:2:1: error: HOT.PCX uses palette entry 226, but entries 224 to 230 are the text's and the links' "
        "colours, which the reader changes (a chosen link turns blue): draw it without them"}},
      {"Cím\n∩\"NEAR.PCX\"\n", "NEAR.PCX picture near.png\n", {}},
      {body,
       "K_HELP.PCX picture solid:40x20:1\nB_HELP.PCX picture solid:57x32:1\n",
       {"issue/manifest.txt:12: error: K_HELP.PCX is 40 x 20, but the reader draws it at 284,419 to end at 340,450, "
        "where B_HELP.PCX ends: make it 57 x 32, the background's pixels from 284,419 to 340,450"}},
      {body,
       "K_HELP.PCX picture solid:57x32:1\n",
       {"issue/manifest.txt:12: error: K_HELP.PCX differs from MENUKEP.PCX at 284,419: the released look is the "
        "background's pixels from 284,419 to 340,450; cut it from there"}},
      {body, "K_HELP.PCX picture solid:57x32:0\n", {}},
      {body, "BOOKMARK.TXT page b.txt size=10000\n", {}},
      {body,
       "BOOKMARK.TXT page b.txt size=10000 pages=1\n",
       {"issue/manifest.txt:12: error: BOOKMARK.TXT has pages=1, but the reader writes this page and counts its pages "
        "itself (a search would list it as a hit): leave pages= out, or give pages=0"}},
      {"Cím\n",
       "",
       {"issue/a.txt:1:1: error: the page has no line under its title, so it has no page to show (the reader would "
        "count 001/000): write its text under the title line"}},
      {"",
       "",
       {"issue/a.txt:1:1: error: the page has no line under its title, so it has no page to show (the reader would "
        "count 001/000): write its text under the title line"}},
      {"Cím\n∩2piros\n" + Repeat("sor\n", 18),
       "",
       {"issue/a.txt:2:1: warning: the colour set here is still on where page 1 ends: page 2 starts in it when turned "
        "to, but in the normal colour when a link opens it; end the colour before the page ends and set it again on "
        "the next"}},
      {"Cím\n∩2piros∩0\n" + Repeat("sor\n", 18), "", {}},
      {body,
       "@tune vmx97_3.mod\n@colour red\nLOGO.PC picture solid:1x1:0\n",
       {"issue/manifest.txt:14: LOGO.PC: a stored name is an 8.3 name: 1 to 8 capitals, digits or _ - !, a dot and a "
        "three-character extension",
        "issue/manifest.txt:12: a tune is @tune NAME.mod SCORE",
        "issue/manifest.txt:13: unknown setting '@colour' (@banner, @icon or @tune)"}},
      {body, "@tune vmx97_3.mod bad.score\n",
       kScoresChecked ? std::vector<std::string>{"issue/bad.score:1: error: instrument 'a': an instrument needs either "
                                                 "'length' (plays once) or 'loop' (held); the score's format is "
                                                 "described in tools/modmaker/README.md"}
                      : std::vector<std::string>{}},
      {body,
       "X.PCX picture menu.txt\nY.PCX picture solid:0x0:1\n",
       {"X.PCX (line 12): " + SourcePath("issue", "menu.txt") + ": not a readable PNG (Not a PNG file)",
        "Y.PCX (line 13): 'solid:0x0:1': a solid picture is solid:WIDTHxHEIGHT:COLOUR"}},
      {"Cím\n∩\"TALL.PCX\"\nxy  beside\n x\nbelow\n",
       "TALL.PCX picture solid:16x40:1\n",
       {"issue/a.txt:2:1: warning: TALL.PCX is 40 pixels high and covers the text of lines 3 to 4 under it: leave "
        "those lines empty below the picture, or move it"}},
      {body,
       "B.TXT page b.txt\n",
       {"issue/manifest.txt:12: warning: B.TXT: no link of any page reaches it, so no reader will see it; link to it "
        "from a page, or remove it"}},
      {"Cím\n∩'KEPEK.TXT Képek∩∩\n",
       "",
       {"issue/a.txt:2:1: error: the closing ' of the link's name is missing: end the name with '"}},
      {"Cím\n∩\"WIDE.PCX\n",
       "",
       {"issue/a.txt:2:1: error: the closing \" of the picture's name is missing: end the name with \""}},
      {body,
       "NAPLO.TXT page napló naplo.txt\nHOSSZUNEV.TXT page b.txt\n",
       {"issue/manifest.txt:12: a file name with a space: 'napló naplo.txt'; the source's name ends at its first "
        "space: rename the file without spaces",
        "issue/manifest.txt:13: HOSSZUNEV.TXT: a stored name is an 8.3 name: 1 to 8 capitals, digits or _ - !, a dot "
        "and a three-character extension"}},
      {"\xEF\xBB\xBF"
       "Cím\nO\xCC\x8B" +
           Repeat("x", 76) + "…\n",
       "",
       {"issue/a.txt:1:1: warning: a byte order mark begins the file; it is dropped (save it as UTF-8 without one)",
        "issue/a.txt:2:78: warning: U+2026 (…) is not in the magazine's code page; it is stored as ...: write that to "
        "keep this warning away",
        "issue/a.txt:2:80: error: the line is 80 cells long; 79 fit on the screen: break it here"}},
      {"Cím\n€ és €\n",
       "",
       {"A.TXT (line 5): a.txt:2:1: character U+20AC (€) has no byte in the magazine's code page; write it another way",
        "A.TXT (line 5): a.txt:2:6: character U+20AC (€) has no byte in the magazine's code page; write it another "
        "way"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> said;
    try {
      said = Check(c.article, c.extra);
    } catch (const BuildError& e) {
      // A refusal carries one message per line. Split up, it can be compared in the same way as
      // findings, and because the assignment above never took place the list is still empty here.
      std::istringstream lines(e.what());
      for (std::string line; std::getline(lines, line);) said.push_back(line);
    }
    EXPECT_EQ(said, c.said) << c.article << c.extra;
  }
}

TEST_F(CheckFixture, TheIssuesFilesAndSettingsAreChecked) {
  // A folder with no file in it, for the attachment case; the fixture's own att folder has one.
  fs::create_directories("issue/empty");
  WriteClaimingPng("issue/huge.png", 50000, 50000);
  const std::vector<std::string> found = Check(
      "Cím\nsor\n",
      "@tune vmx97_3.mod missing.score\n@banner Kis Szám “1”\nNONE.ZIP zip empty\n@icon huge.png\n@icon menu.txt\n");
  EXPECT_EQ(
      found,
      (std::vector<std::string>{
          "issue/manifest.txt:12: error: the score issue/missing.score of vmx97_3.mod does not exist: correct its "
          "path, which starts from the manifest's folder, or write the score",
          "issue/manifest.txt:13: error: the banner has a character the magazine's code page lacks",
          "issue/manifest.txt:15: error: issue/huge.png: the picture is 50000 x 50000 pixels; a picture "
          "can be at most 640 x 480",
          "issue/manifest.txt:16: error: issue/menu.txt: not a readable PNG (Not a PNG file)",
          "issue/manifest.txt:14: error: NONE.ZIP: the attachment folder issue/empty holds no file, so "
          "the reader would save an empty ZIP; put the attachment's files in it",
      }));
}

// A picture that only claims a huge size stops the check, the build and
// the previews (which make the issue the same way) with its name and size.
TEST_F(CheckFixture, AHugePictureStopsTheCheckAndTheBuildByName) {
  WriteClaimingPng("issue/huge.png", 50000, 50000);
  // Writes the sources without checking them, since making this issue throws and the commands
  // below are to meet that refusal themselves.
  Write("Cím\nsor\n", "HUGE.PCX picture huge.png\n");
  const std::vector<std::string> build = {
      "--manifest", "issue/manifest.txt", "--archive", "OUT.DAT", "--directory-source", "out.cpp", "--rules",
      "archive"};
  for (const auto& command : {std::function([&] { return RunCheckCommand({"issue/manifest.txt"}); }),
                              std::function([&] { return RunBuildCommand(build); })}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(command(), 1);
    // The full output is compared, so the refusal must be the only thing either command prints,
    // and neither may let the exception escape.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velmorax-issue: HUGE.PCX (line 12): " + SourcePath("issue", "huge.png") +
                  ": the picture is 50000 x 50000 pixels; a picture can be at most 640 x 480\n");
  }
  EXPECT_FALSE(fs::exists("OUT.DAT"));
}

// Errors stop the build before anything is written; warnings are printed and the build goes on.
TEST_F(CheckFixture, AnErrorStopsTheBuildAndAWarningDoesNot) {
  struct Case {
    std::string article;
    int code;
    std::string printed;
  };
  const Case cases[] = {
      {"Cím\n∩'NOPE.TXT'x∩∩\n", 1, "issue/a.txt:2:1: error: a link to NOPE.TXT"},
      {"Cím\n" + Repeat("sor\n", 18) + "\n\n", 0, "issue/a.txt:20:1: warning: page 2 shows nothing"},
  };
  for (const Case& c : cases) {
    // Called for the files it writes; its findings are dropped, because the build makes the same
    // check and prints them itself.
    Check(c.article);
    ::testing::internal::CaptureStderr();
    const int code = RunBuildCommand({"--manifest", "issue/manifest.txt", "--archive", "OUT.DAT", "--directory-source",
                                      "out.cpp", "--rules", "archive"});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.article;
    EXPECT_TRUE(printed.starts_with(c.printed)) << printed;
    // The archive must be there exactly when the build succeeded, so a failed build may not leave
    // one behind.
    EXPECT_EQ(fs::exists("OUT.DAT"), c.code == 0);
    // Clears the way for the next case, which would otherwise find this archive and take it for
    // its own. Removing a file that doesn't exist is no error.
    fs::remove("OUT.DAT");
  }
  ::testing::internal::CaptureStderr();
  // The fixture has no PROGRAM.TXT, so the general rules refuse it while the archive rules used
  // above don't. The last article's warning about page 2 is still due, but the refusal comes first
  // and is all that is printed.
  EXPECT_EQ(RunCheckCommand({"issue/manifest.txt", "--rules", "general"}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velmorax-issue: issue: the reader needs PROGRAM.TXT\n");
}

// The names of a make rule as make splits them: a backslash keeps the space
// after it in the name, and one that ends a line continues the rule.
std::vector<std::string> RuleNames(const std::string& rule) {
  // The last element is the name being read, so the list starts with one empty name.
  std::vector<std::string> names(1);
  for (std::size_t i = 0; i < rule.size(); ++i) {
    if (rule[i] == '\\' && i + 1 < rule.size() && rule[i + 1] != '\n') {
      names.back() += rule[++i];
    } else if (rule[i] == '\\' || rule[i] == ' ' || rule[i] == '\n') {
      // Starts a new name only when the current one has characters, so several separators in a
      // row, such as a space, a backslash and a line end, leave no empty names.
      if (!names.back().empty()) names.emplace_back();
    } else {
      names.back() += rule[i];
    }
  }
  // Separators at the end of the rule leave an unfinished empty name, which is dropped; an empty
  // rule gives an empty list.
  if (names.back().empty()) names.pop_back();
  return names;
}

// The build's DEPFILE names every file the issue is made of, so that the
// build runs again when one of them changes: the manifest, each entry's
// source and a folder with all it holds; a space is escaped as make reads
// it, and a solid picture names no file.
TEST_F(CheckFixture, TheBuildNamesEveryFileTheIssueIsMadeOf) {
  fs::create_directories("issue/att/two words");
  std::ofstream("issue/att/two words/NOTE.TXT") << "jegyzet\n";
  Write("Cím\nszöveg\n");
  ASSERT_EQ(RunBuildCommand({"--manifest", "issue/manifest.txt", "--archive", "OUT.DAT", "--directory-source",
                             "out.cpp", "--rules", "archive", "--depfile", "out.d"}),
            0);
  const std::vector<std::string> names = RuleNames(testing::ReadText("out.d"));
  // Brings a path to the form the dependency file uses: absolute, without dot segments and with
  // forward slashes on every system. It depends on the current folder, so it must run while the
  // scratch folder is in use.
  const auto made = [](const std::string& path) { return fs::absolute(path).lexically_normal().generic_string(); };
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], made("OUT.DAT") + ":");
  const std::vector<std::string> read(names.begin() + 1, names.end());
  std::vector<std::string> expected;
  // Folders are listed beside their files, so that adding or removing an attachment also runs the
  // build again. The fixture's tune.score is not in this list, and the second loop below would
  // fail if the rule named it.
  for (const char* path : {"issue/manifest.txt", "issue/menu.txt", "issue/a.txt", "issue/own.png", "issue/att",
                           "issue/att/README.TXT", "issue/att/two words", "issue/att/two words/NOTE.TXT"}) {
    expected.push_back(made(path));
  }
  // Checked in both directions, so a forgotten file and a superfluous one both fail, while the
  // order of the names and repeated names are left open.
  for (const std::string& path : expected) {
    EXPECT_NE(std::find(read.begin(), read.end(), path), read.end()) << path << " is not named";
  }
  for (const std::string& path : read) {
    EXPECT_NE(std::find(expected.begin(), expected.end(), path), expected.end()) << path << " is named";
  }
}

// The preview of a page is the reader's own screen of it, pixel for pixel:
// the menu as the reader starts, and an article's second page reached from
// the menu by a link to it.
TEST(Preview, APageLooksAsTheReaderShowsIt) {
  testing::ScratchFolder folder;
  fs::create_directories("issue");
  // The article's link stands first, so it is the one Enter follows. Its name is in small letters,
  // and still it has to find A.TXT.
  std::ofstream("issue/menu.txt") << "Főmenü\n  ∩\"LOGO.PCX\"\n\n\n  ∩'a.txt:2'Az első cikk∩∩  ∩'PROGRAM.TXT'Súgó∩∩\n";
  // Eighteen lines fill the first page exactly, which leaves the nineteenth, with its colour and
  // its link, alone on page 2.
  std::ofstream("issue/a.txt") << "Cikk\n" << Repeat("∩1első ∩0oldal\n", 18) << "∩2második∩0 ∩'FOMENU.TXT'menü∩∩\n";
  std::ofstream("issue/help.txt") << "Súgó\nsegítség\n";
  // The manifest has the entries the general rules ask for: both pictures of all seven buttons, a
  // bookmark slot above 1177 bytes and the search page at the very end. One help text serves as
  // the source of three entries.
  std::ofstream("issue/manifest.txt") << [] {
    std::string m =
        "FOMENU.TXT page menu.txt\nA.TXT page a.txt\nPROGRAM.TXT page help.txt\n"
        "BOOKMARK.TXT page help.txt size=2000 pages=0\nMENUKEP.PCX picture solid:640x480:3\n"
        "KILEP.PCX picture solid:200x80:9\nORBFACE.PCX picture solid:640x480:5\n"
        "LOGO.PCX picture solid:40x20:7\n";
    for (const char* button : kButtonNames) {
      m += std::string("B_") + button + ".PCX picture solid:30x20:11\n";
      m += std::string("K_") + button + ".PCX picture solid:30x20:12\n";
    }
    return m + "SEARCH.TXT page help.txt pages=0\n";
  }();
  const ScratchIssue issue("issue/manifest.txt");
  // The offset 0 and the key must be the same here as in the settings given to the reader below,
  // or it would unscramble the entries wrongly.
  testing::WriteFile(driver::kArchiveFile, ScrambledArchive(issue.Built(), 0, testing::kTestKey));
  platform::Settings noMouse;
  noMouse.mousePresent = false;
  // The script drives the reader by keys alone and saves the two screens as menu.png and
  // article.png, the names the comparison loop builds its paths from.
  auto pc = testing::MakePc("key Enter\nshot menu\nkey Enter\nshot article\n", noMouse);
  const driver::ArchiveSettings archive{issue.Directory(), 0, testing::kTestKey};
  // Runs before anything is compared, since the reader's screens are written during this run. The
  // exit code is checked as well, so a run that ends in some other way is noticed.
  testing::CapturedStdout([&] { EXPECT_EQ(testing::RunToEnd(*pc, {"nosound"}, archive), 250); });

  DrawPreview(issue, archive::kMenuPage, 1, "menu-preview.png");
  DrawPreview(issue, "A.TXT", 2, "article-preview.png");
  for (const std::string shot : {"menu", "article"}) {
    EXPECT_TRUE(testing::SamePicture(shot + ".png", shot + "-preview.png")) << shot;
  }
  // A name the issue doesn't hold is refused with a message rather than drawn as an empty page.
  EXPECT_NE(RefusalOf([&] { DrawPreview(issue, "NOPE.TXT", 1, "nope.png"); }), "");
}

}  // namespace
}  // namespace vmx::tools
