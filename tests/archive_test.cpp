/*
 * Runs the archive code against small archives built on the spot, from name lookup and
 * descrambling up to exports and the check that an archive is the one the program was built for.
 * In the tests that need an archive, made-up files go through WriteArchive, OpenStore opens the
 * result, and what the reader delivers is compared with the bytes that went in. Positions in a
 * stored file, indexes in the window and directory entries count from 1; entry 0 means that a name
 * was not found. A walk needs its steps in order: load the first window, build a cursor, read the
 * title, then step the walker.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "archive/archive_check.h"
#include "archive/directory.h"
#include "archive/export.h"
#include "archive/markup_walker.h"
#include "archive/markup_writer.h"
#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "common/code_page.h"
#include "common/program_exit.h"
#include "tests/support/test_support.h"

namespace vmx::archive {
namespace {

using testing::Mode;
namespace fs = std::filesystem;
using testing::ReadFile;

// Repeatable bytes from a linear congruential generator: the same size and seed give the same run,
// so a test can call this again instead of keeping a copy. The seed wraps at 32 bits by the rules
// of unsigned arithmetic.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so the byte is taken from bits 16
    // to 23. Seed 1 becomes 1103527590, whose first byte is 0xC6.
    bytes[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// A type is simply the last three characters: no dot is looked for, a trailing blank counts, and a
// shorter name comes back whole.
TEST(Names, TypeCaseAndLookup) {
  EXPECT_EQ(NameType(Name12("FOMENU.TXT")), "TXT");
  EXPECT_EQ(NameType(Name12("AA_WATER.ZIP")), "ZIP");
  EXPECT_EQ(NameType(String255("_EXIT")), "XIT");
  EXPECT_EQ(NameType(Name12("LOGO.PCX ")), "CX ");
  EXPECT_EQ(NameType(Name12("LOGO.PC")), ".PC");
  EXPECT_EQ(NameType(Name12("AB")), "AB");

  // Only a to z change. 0x93 is the code page's ő, as the article export below shows, and it must
  // come through upper-casing as it was.
  const std::uint8_t mixed[] = {'f', 'o', 0x93, '-', '7', 'z', '.', 't', 'x', 't'};
  Name12 name{std::span<const std::uint8_t>(mixed)};
  UpperCaseName(name);
  const std::uint8_t upper[] = {'F', 'O', 0x93, '-', '7', 'Z', '.', 'T', 'X', 'T'};
  EXPECT_TRUE(std::ranges::equal(name.Bytes(), upper));

  // The lookup answers with the entry's number from 1. It minds the case of letters, so callers
  // bring the name in capitals, and a longer name that merely begins with a stored one is no
  // match.
  ArchiveDirectory directory{{{Name12("FOMENU.TXT"), 0, 10, 1}, {Name12("A.PCX"), 10, 5, 0}}};
  EXPECT_EQ(FindEntry(directory, Name12("A.PCX")), 2u);
  EXPECT_EQ(FindEntry(directory, Name12("fomenu.txt")), 0u);
  EXPECT_EQ(FindEntry(directory, String255("FOMENU.TXT-AND-MORE")), 0u);
}

TEST(Names, TotalArchiveKbDropsEachRemainder) {
  // Each size is cut to whole kilobytes before it is added: 0 + 0 + 2 = 2. Adding first would give
  // 4094 bytes and so 3.
  ArchiveDirectory directory{
      {{Name12("A.TXT"), 0, 1023, 0}, {Name12("B.TXT"), 1023, 1023, 0}, {Name12("C.TXT"), 2046, 2048, 0}}};
  EXPECT_EQ(TotalArchiveKb(directory), 2u);
}

// Descrambling goes many bytes a step from the first aligned byte on; a
// head or tail handled wrongly changes bytes next to the run or leaves some
// scrambled, whatever the run's start and length.
TEST(Scrambling, EveryByteOfAnyRunAndNoneBesideIt) {
  constexpr std::uint8_t kKey = 0xA7;
  // The furthest run starts at 63 and ends at 30063, which leaves 97 bytes behind it to show a
  // write past the end.
  const std::vector<std::uint8_t> original = Pattern(30000 + 160, 7);
  for (const std::size_t start : {0, 1, 7, 15, 16, 17, 31, 32, 33, 63}) {
    // The lengths lie on and around multiples of 16 and 32, where a step of many bytes hands over
    // to single ones. Length 0 must leave the buffer as it was.
    for (const std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 64, 95, 100, 30000}) {
      std::vector<std::uint8_t> bytes = original;
      Scramble(std::span(bytes).subspan(start, length), kKey);
      // The expected bytes are made one at a time over the same whole buffer, so a changed
      // neighbour fails the comparison as surely as a missed byte.
      std::vector<std::uint8_t> expected = original;
      for (std::size_t i = start; i < start + length; ++i) expected[i] ^= kKey;
      EXPECT_EQ(bytes, expected) << "start " << start << ", length " << length;
    }
  }
}

// The members are built in the order they stand in, and each of the later ones uses pc, or the
// buffer taken from it; pc has to stay first.
struct XmsFixture : ::testing::Test {
  std::unique_ptr<platform::Platform> pc = testing::MakePc();
  Xms xms{&pc->Xms()};
  platform::FarPtr buffer = *pc->Memory().Allocate(kBufferBytes);
  std::span<std::uint8_t> bytes = pc->Memory().Bytes(buffer, kBufferBytes + 16);
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running, so the moves below can count on
    // a valid handle. The block's 64 KB hold a full buffer with room to spare.
    ASSERT_TRUE(XmsDetect(xms));
    XmsAllocate(xms, 64);
    ASSERT_EQ(xms.status, 1);
  }
};

// The driver refuses odd lengths, so the last byte of an odd move needs handling of its own.
// Rounding 29999 up to 30000 would be the easy way and would overwrite a byte the caller did not
// ask for.
TEST_F(XmsFixture, AnOddMoveOutChangesExactlyTheRequestedBytes) {
  std::vector<std::uint8_t> source = Pattern(kBufferBytes, 1);
  std::copy(source.begin(), source.end(), bytes.begin());
  XmsMoveToExtended(xms, xms.handle, buffer, kBufferBytes, 0);
  // Wiping the buffer makes sure that what matches afterwards came out of the block, and marks the
  // byte just past the request.
  std::fill(bytes.begin(), bytes.end(), 0xAA);
  XmsMoveFromExtended(xms, pc->Memory(), xms.handle, buffer, 29999, 0);
  EXPECT_EQ(xms.status, 1);
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + 29999, bytes.begin()));
  EXPECT_EQ(bytes[29999], 0xAA);
}

// In this direction the length is rounded up: a move of 1 byte to offset 100 carries 2, so offset
// 101 takes whatever follows in the buffer. A caller must be able to spare that byte in the block.
TEST_F(XmsFixture, AnOddMoveInWritesOneByteMore) {
  bytes[0] = 0x11;
  bytes[1] = 0x22;
  XmsMoveToExtended(xms, xms.handle, buffer, 1, 100);
  const std::span<const std::uint8_t> block = *pc->Xms().Block(xms.handle);
  EXPECT_EQ(block[100], 0x11);
  EXPECT_EQ(block[101], 0x22);
}

// The walker's two steps, checked against the file's own bytes at every position.
void WalkAndCompare(Store& store, const std::string& name, const std::vector<std::uint8_t>& expected,
                    const std::vector<std::int32_t>& stops) {
  // The first window holds the whole file if it fits, otherwise a full buffer. ASSERT_EQ returns
  // from the function it stands in, which is why this one returns nothing.
  const std::uint32_t got = LoadFirstWindow(store, Name12(name));
  ASSERT_EQ(got, std::min<std::uint32_t>(kBufferBytes, static_cast<std::uint32_t>(expected.size())));
  // The two advance together, but SlideWindow takes them by reference and may set the index back
  // into the window it has just loaded. From then on they differ: pos belongs to the file, index
  // to the window.
  std::int32_t pos = 1, index = 1;
  for (std::int32_t stop : stops) {
    while (pos != stop) {
      const int step = stop > pos ? 1 : -1;
      pos += step;
      index += step;
      SlideWindow(store, pos, index);
      // Positions count from 1 and the vector from 0. A mismatch ends the walk, since later bytes
      // would fail for the same reason.
      ASSERT_EQ(WindowByte(store, index), expected[static_cast<std::size_t>(pos - 1)]) << name << " at " << pos;
    }
  }
}

class BothModes : public ::testing::TestWithParam<Mode> {};

TEST_P(BothModes, WindowsAndBlocksDeliverTheStoredBytes) {
  testing::ScratchFolder folder;
  // The sizes are chosen against the 30000-byte buffer: 5000 fits in one window, 70000 needs
  // three, and 45000 gives the archive's first file a second window to come back from.
  const auto small = Pattern(5000, 2), large = Pattern(70000, 3), first = Pattern(45000, 4);
  const auto archive = testing::WriteArchive(
      {testing::Raw("FIRST.DAT", first), testing::Raw("SMALL.DAT", small), testing::Raw("LARGE.DAT", large)}, 7);
  testing::TestStore t = testing::OpenStore(archive, GetParam());
  Store& store = t.store();
  // Without this a store that ignored the mode would run the same path twice and both runs would
  // pass.
  EXPECT_EQ(store.xmsInUse, GetParam() == Mode::kExtended);

  WalkAndCompare(store, "SMALL.DAT", small, {5000, 1});
  // Forward over two window boundaries and back over both, then forward again.
  WalkAndCompare(store, "LARGE.DAT", large, {30000, 30001, 30000, 65000, 1, 70000});
  // A backward slide from the start of a long first file would begin before the archive.
  WalkAndCompare(store, "FIRST.DAT", first, {31000, 1});

  for (const auto& [name, bytes] : {std::pair{std::string("LARGE.DAT"), large}, {std::string("SMALL.DAT"), small}}) {
    const std::size_t index = FindEntry(store.directory, Name12(name));
    // The file is opened once and the blocks follow each other without another seek. The 70000
    // bytes arrive as 30000, 30000 and 10000, so the last, short request is covered too.
    OpenStoredFile(store, index, 0);
    std::vector<std::uint8_t> read;
    for (std::uint32_t left = static_cast<std::uint32_t>(bytes.size()); left > 0;) {
      const std::uint32_t n = std::min(left, kBufferBytes);
      ASSERT_EQ(ReadStoredBlock(store, store.transferBuffer, n), n);
      read.insert(read.end(), store.transferBuffer.bytes.begin(), store.transferBuffer.bytes.begin() + n);
      left -= n;
    }
    EXPECT_EQ(read, bytes) << name;
  }
}

TEST_P(BothModes, ANameNotInTheDirectoryFindsNothing) {
  testing::ScratchFolder folder;
  testing::TestStore t = testing::OpenStore(testing::WriteArchive({testing::Raw("A.DAT", Pattern(10, 5))}), GetParam());
  // A missing name loads nothing. Index 30001 is one past a full window, where a slide would be
  // due; with no file to slide over it has to stay put.
  EXPECT_EQ(LoadFirstWindow(t.store(), Name12("MISSING.TXT")), 0u);
  std::int32_t pos = 30001, index = 30001;
  SlideWindow(t.store(), pos, index);
  EXPECT_EQ(index, 30001);
}

// Runs each BothModes test once per mode, including those defined further down, as GoogleTest puts
// the suite together when the program starts.
INSTANTIATE_TEST_SUITE_P(Archive, BothModes, ::testing::Values(Mode::kSmall, Mode::kExtended));

TEST(SmallMemory, ATruncatedArchiveReadsFewerBytes) {
  testing::ScratchFolder folder;
  const auto archive = testing::WriteArchive({testing::Raw("A.DAT", Pattern(40000, 6))});
  // The cut leaves 35000 of the 40000 bytes the directory promises. The first window is still
  // full, and a read of 10000 from offset 30000 gets the 5000 that are left: a short read is
  // reported by its count.
  fs::resize_file(driver::kArchiveFile, 35000);
  testing::TestStore t = testing::OpenStore(archive, Mode::kSmall);
  EXPECT_EQ(LoadFirstWindow(t.store(), Name12("A.DAT")), 30000u);
  OpenStoredFile(t.store(), 1, 30000);
  EXPECT_EQ(ReadStoredBlock(t.store(), t.store().transferBuffer, 10000), 5000u);
}

// --- the markup walker

struct Expected {
  MarkupItemKind kind;
  // Where the item begins in the file, counted from 1 with the title line included.
  std::int32_t position;
  std::uint16_t line, column;
  std::uint8_t byteOrColour;  // a character's byte, else the colour after the item
  const char* name = "";
};

std::vector<Expected> Walked(Store& store, MarkupWalk walk) {
  std::int32_t pos = 1, index = 1;
  LoadFirstWindow(store, Name12("A.TXT"));
  // The size is taken from entry 1, so A.TXT has to be the archive's first file. The cursor moves
  // pos and index themselves, and both must outlive the walker.
  const StoredCursor cursor{store, store.directory[1].size, pos, index};
  // Reading the title leaves the cursor on the first byte of the text, which is where the walker
  // takes over.
  EXPECT_EQ(ReadTitle(cursor), String255("T"));
  MarkupWalker walker(cursor, walk);
  std::vector<Expected> items;
  for (;;) {
    const MarkupItem& item = walker.Next();
    const bool character = item.kind == MarkupItemKind::kCharacter;
    items.push_back({item.kind, item.position, item.line, item.column, character ? item.byte : item.colour});
    // The page and the names are those of the one text walked with this function. They stand in
    // small letters there and come back in capitals.
    if (item.kind == MarkupItemKind::kLinkStart) {
      EXPECT_EQ(item.page, 3);
    }
    if (item.kind == MarkupItemKind::kLinkStart || item.kind == MarkupItemKind::kPicture) {
      EXPECT_EQ(item.name.View(), item.kind == MarkupItemKind::kPicture ? "P.PCX" : "X.TXT");
    }
    if (item.kind == MarkupItemKind::kFileEnd) break;
  }
  EXPECT_EQ(walker.Next().kind, MarkupItemKind::kFileEnd);  // and stays there
  return items;
}

// The name is left out: Walked has checked it already.
bool operator==(const Expected& a, const Expected& b) {
  return a.kind == b.kind && a.position == b.position && a.line == b.line && a.column == b.column &&
         a.byteOrColour == b.byteOrColour;
}
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "kind " << int(e.kind) << " at " << e.position << " cell " << e.line << ',' << e.column << " value "
      << int(e.byteOrColour);
}

// One line with every code, a carriage return that is followed by an escape
// instead of a line feed, and a picture on the second line. The screen skips
// the byte after a carriage return; the article export reads it.
TEST_P(BothModes, TheWalkerYieldsWhatTheMarkupHolds) {
  testing::ScratchFolder folder;
  // The literal is broken after \xEF where a digit or a letter from a to f follows, because a hex
  // escape takes in as many hex digits as it finds. Joined up, "\xEF" and "1b" would be read as a
  // single number.
  const std::string text =
      "T\r\na\xEF"
      "1b\xEF'x.txt: 3'L\xEF\xEF"
      "c\x1A\xEF"
      "7\r\xEF"
      "2d\xEF\"p.pcx\"\r\ne";
  testing::TestStore t =
      testing::OpenStore(testing::WriteArchive({testing::Raw("A.TXT", {text.begin(), text.end()})}), GetParam());
  using enum MarkupItemKind;
  // clang-format off
  const std::vector<Expected> common = {
      {kCharacter, 4, 1, 0, 'a'},  {kColour, 5, 1, 1, 227},     {kCharacter, 7, 1, 1, 'b'},
      {kLinkStart, 8, 1, 2, 225},  {kCharacter, 19, 1, 2, 'L'}, {kLinkEnd, 20, 1, 3, 227},
      {kCharacter, 22, 1, 3, 'c'}, {kSkipped, 23, 1, 4, 227},   {kCharacter, 25, 1, 4, '7'},
      {kLineEnd, 26, 1, 5, 227}};
  // On the page the byte after the carriage return at 26 is passed over unseen. Here that is the
  // escape at 27, so its "2" shows as a character and the colour stays 227.
  std::vector<Expected> page = common;
  page.insert(page.end(), {
      {kCharacter, 28, 2, 0, '2'}, {kCharacter, 29, 2, 1, 'd'}, {kPicture, 30, 2, 2, 227},
      {kLineEnd, 38, 2, 2, 227},   {kCharacter, 40, 3, 0, 'e'}, {kFileEnd, 41, 3, 1, 227}});
  // The export reads the escape at 27, so the "2" is a colour code that takes no column: the
  // colour becomes 228 and "d" stands in column 0 instead of 1.
  std::vector<Expected> article = common;
  article.insert(article.end(), {
      {kColour, 27, 2, 0, 228},    {kCharacter, 29, 2, 0, 'd'}, {kPicture, 30, 2, 1, 228},
      {kLineEnd, 38, 2, 1, 228},   {kCharacter, 40, 3, 0, 'e'}, {kFileEnd, 41, 3, 1, 228}});
  // clang-format on
  EXPECT_EQ(Walked(t.store(), MarkupWalk::kPage), page);
  // The second walk can use the same store because Walked loads the first window again.
  EXPECT_EQ(Walked(t.store(), MarkupWalk::kArticle), article);
}

// A page ends on its 18th carriage return and stays on it; the next-page
// step needs a byte after the line feed.
TEST_P(BothModes, AFullPageStopsOnItsLastLineEnd) {
  testing::ScratchFolder folder;
  std::string text = "T\r\n";
  for (int i = 0; i < 18; ++i) text += "x\r\n";
  testing::TestStore t =
      testing::OpenStore(testing::WriteArchive({testing::Raw("A.TXT", {text.begin(), text.end()})}), GetParam());
  Store& store = t.store();
  std::int32_t pos = 1, index = 1;
  LoadFirstWindow(store, Name12("A.TXT"));
  const StoredCursor cursor{store, static_cast<std::uint32_t>(text.size()), pos, index};
  ReadTitle(cursor);
  MarkupWalker walker(cursor, MarkupWalk::kPage);
  // A pointer, because a reference could not be moved on to the next item. The loop also stops at
  // the file's end, so a page that never fills fails the test instead of hanging it.
  const MarkupItem* item = &walker.Next();
  while (item->kind != MarkupItemKind::kPageFull && item->kind != MarkupItemKind::kFileEnd) item = &walker.Next();
  EXPECT_EQ(item->kind, MarkupItemKind::kPageFull);
  EXPECT_EQ(item->line, 18);
  EXPECT_EQ(pos, static_cast<std::int32_t>(text.size()) - 1);
  // With 57 bytes nothing follows the line feed. A size of 58 stands for one byte more, and that
  // is enough for a next page.
  EXPECT_FALSE(NextPagePossible(pos, cursor.size));
  EXPECT_TRUE(NextPagePossible(pos, cursor.size + 1));
}

// --- the markup writer

// An item read back: a run of characters or a name in `text`, and the colour after any other item.
struct ReadBack {
  MarkupItemKind kind;
  std::string text = "";
  std::uint8_t colour = 0;
  std::int16_t page = 0;
  // Compares all the fields, so those that mean nothing for a kind have to be left at their
  // defaults on both sides.
  bool operator==(const ReadBack&) const = default;
};
void PrintTo(const ReadBack& r, std::ostream* os) {
  *os << "kind " << int(r.kind) << " '" << r.text << "' colour " << int(r.colour) << " page " << r.page;
}

std::vector<ReadBack> WalkedBack(Store& store, const Name12& name) {
  std::int32_t pos = 1, index = 1;
  LoadFirstWindow(store, name);
  // The lookup's answer goes straight into the directory, so the name must be one that is stored.
  const StoredCursor cursor{store, store.directory[FindEntry(store.directory, name)].size, pos, index};
  ReadTitle(cursor);
  MarkupWalker walker(cursor, MarkupWalk::kArticle);
  std::vector<ReadBack> read;
  for (const MarkupItem* item = &walker.Next(); item->kind != MarkupItemKind::kFileEnd; item = &walker.Next()) {
    if (item->kind == MarkupItemKind::kCharacter) {
      // Neighbouring characters gather in one entry, however many calls wrote them; any other item
      // ends the run.
      if (read.empty() || read.back().kind != MarkupItemKind::kCharacter) read.push_back({item->kind});
      read.back().text.push_back(static_cast<char>(item->byte));
      continue;
    }
    const bool link = item->kind == MarkupItemKind::kLinkStart;
    // Name and page are copied just for the kinds that carry them. Whatever the item holds there
    // otherwise cannot upset the comparison.
    const bool named = link || item->kind == MarkupItemKind::kPicture;
    read.push_back(
        {item->kind, named ? std::string(item->name.View()) : "", item->colour, link ? item->page : std::int16_t{0}});
  }
  return read;
}

struct WriterCase {
  const char* what;
  std::function<void(MarkupWriter&)> write;
  std::vector<ReadBack> read;
};

// What the writer writes, the walker reads back as the same items; text
// from outside the markup comes back as characters whatever bytes it holds.
TEST(MarkupWriter, TheWalkerReadsBackWhatItWrote) {
  using enum MarkupItemKind;
  // The second argument of Decimal is a least width, not a limit: 7 in 3 places becomes two blanks
  // and a 7, while 1234 stays whole. An escape byte in outside text is written as "?", so it
  // cannot start a code; Verbatim lets it through. The end of a link brings back the colour from
  // before it, 228 after Colour(2) and 224 where none was set.
  const std::vector<WriterCase> cases = {
      {"text, blanks and numbers",
       [](MarkupWriter& w) { w.Text("a'\":").Blanks(2).Decimal(7, 3).Decimal(1234, 3).Decimal(0); },
       {{kCharacter, "a'\":    712340"}}},
      {"an escape byte in text",
       [](MarkupWriter& w) { w.Text(Title60("x∩1∩'A.TXT'"_cp.Span())).Text("∩∩"_cp); },
       {{kCharacter, "x?1?'A.TXT'??"}}},
      {"bytes as they stand", [](MarkupWriter& w) { w.Verbatim("∩2z"_cp); }, {{kColour, "", 228}, {kCharacter, "z"}}},
      {"every colour",
       [](MarkupWriter& w) { w.Colour(1).Colour(2).Colour(3).Colour(4).Colour(0); },
       {{kColour, "", 227}, {kColour, "", 228}, {kColour, "", 229}, {kColour, "", 230}, {kColour, "", 224}}},
      {"a link to a first page",
       [](MarkupWriter& w) { w.Colour(2).LinkStart(Name12("B.TXT")).Text("L").LinkEnd(); },
       {{kColour, "", 228}, {kLinkStart, "B.TXT", 225}, {kCharacter, "L"}, {kLinkEnd, "", 228}}},
      {"links to pages",
       [](MarkupWriter& w) {
         // The blanks that pad page 7 to three places must not disturb the reading of the number,
         // and 12345 must not be cut to fit them.
         w.LinkStart(Name12("A.TXT"), 7, 3).LinkEnd().LinkStart(Name12("KOD.TXT"), 1000).LinkEnd();
         w.LinkStart(Name12("C.TXT"), 12345, 3).LinkEnd();
       },
       {{kLinkStart, "A.TXT", 225, 7},
        {kLinkEnd, "", 224},
        {kLinkStart, "KOD.TXT", 225, 1000},
        {kLinkEnd, "", 224},
        {kLinkStart, "C.TXT", 225, 12345},
        {kLinkEnd, "", 224}}},
      {"a picture and a line end",
       [](MarkupWriter& w) { w.Text("a").Picture(Name12("P.PCX")).LineEnd().Text("b"); },
       {{kCharacter, "a"}, {kPicture, "P.PCX", 224}, {kLineEnd, "", 224}, {kCharacter, "b"}}},
  };
  testing::ScratchFolder folder;
  std::vector<tools::StoredFile> files;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A new writer for each case, so that no colour is carried over from the one before.
    MarkupWriter w;
    cases[i].write(w);
    // WalkedBack reads a title first; without this line the start of the case's own text would be
    // taken for one.
    std::vector<std::uint8_t> text = {'T', kCarriageReturn, kLineFeed};
    text.insert(text.end(), w.Line().Bytes().begin(), w.Line().Bytes().end());
    files.push_back(testing::Raw("C" + std::to_string(i) + ".TXT", text));
  }
  testing::TestStore t = testing::OpenStore(testing::WriteArchive(files), Mode::kSmall);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(WalkedBack(t.store(), Name12(files[i].name)), cases[i].read) << cases[i].what;
  }
}

// --- export

struct ExportFixture : ::testing::Test {
  testing::ScratchFolder folder;
  // The file as a string, carriage returns and code page bytes included, to be compared with a
  // literal.
  std::string Exported(const std::string& name) {
    const auto bytes = ReadFile(folder.Path() / name);
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(ExportFixture, AnArticleLosesItsTitleAndItsMarkup) {
  // The text holds a colour, a link, a code the markup does not know and the same picture twice,
  // once in small letters. Of the unknown code just the escape goes: "∩7 hét" leaves "7 hét".
  const auto archive = testing::WriteArchive({
      testing::Page("CIKK.TXT",
                    "Cím\nElső ∩1piros∩0 sor\n∩\"logo.pcx\"Kép ∩'MASIK.TXT:2'link∩∩ vége ∩7 hét\n∩\"LOGO.PCX\"utolsó"),
      testing::Raw("LOGO.PCX", Pattern(300, 7)),
  });
  testing::TestStore t = testing::OpenStore(archive, Mode::kSmall);
  // The picture read back at the end can then only have been written by the export, which puts the
  // pictures an article shows beside its text.
  fs::remove("LOGO.PCX");
  ExportArticle(t.store(), Name12("CIKK.TXT"));
  // Lines end in a carriage return and a line feed, except the last, which had no end in the
  // article either. The letters stay in the code page: ő is 0x93, é 0x82 and ó 0xA2.
  const std::string expected = "Els\x93 piros sor\r\nK\x82p link v\x82ge 7 h\x82t\r\nutols\xA2";
  EXPECT_EQ(Exported("CIKK.TXT"), expected);
  EXPECT_EQ(ReadFile("LOGO.PCX"), Pattern(300, 7));
}

TEST_F(ExportFixture, StoredFilesAreCopiedByteForByte) {
  // One buffer exactly, and two buffers with 1234 bytes over; together with the empty file these
  // are the edges of the copying loop.
  const auto block = Pattern(30000, 8), longer = Pattern(61234, 9);
  const auto archive = testing::WriteArchive(
      {testing::Raw("BLOCK.ZIP", block), testing::Raw("EMPTY.ZIP", {}), testing::Raw("LONGER.ZIP", longer)});
  for (Mode mode : {Mode::kSmall, Mode::kExtended}) {
    testing::TestStore t = testing::OpenStore(archive, mode);
    // The name in small letters has to find its entry and come out in capitals, as the check below
    // opens BLOCK.ZIP.
    for (const char* name : {"block.zip", "EMPTY.ZIP", "LONGER.ZIP"}) ExtractStoredFile(t.store(), Name12(name));
    EXPECT_EQ(ReadFile("BLOCK.ZIP"), block);
    // A stored file of no bytes still leaves a file behind.
    EXPECT_TRUE(fs::exists("EMPTY.ZIP"));
    EXPECT_EQ(fs::file_size("EMPTY.ZIP"), 0u);
    EXPECT_EQ(ReadFile("LONGER.ZIP"), longer);
  }
}

TEST_F(ExportFixture, AFullDiskStopsTheProgramAndLeavesNoShortFile) {
  const auto archive = testing::WriteArchive(
      {testing::Raw("BIG.ZIP", Pattern(100000, 10)), testing::Page("HOSSZU.TXT", "T\n" + std::string(70000, 'x'))});
  testing::TestStore t = testing::OpenStore(archive, Mode::kExtended);
  // Set once the archive is written, since that is itself far over 50000 bytes. Both exports are
  // longer than the limit, so each fails part of the way through. The optional lets the limit be
  // lifted before the test ends.
  std::optional<testing::FileSizeLimit> full(50000);
  // Zero stands for an export that returned without leaving the program, which then fails against
  // EFBIG.
  int bigCode = 0, articleCode = 0;
  try {
    ExtractStoredFile(t.store(), Name12("BIG.ZIP"));
  } catch (const ProgramExit& e) {
    bigCode = e.code;
  }
  try {
    ExportArticle(t.store(), Name12("HOSSZU.TXT"));
  } catch (const ProgramExit& e) {
    articleCode = e.code;
  }
  full.reset();
  EXPECT_EQ(bigCode, EFBIG);
  EXPECT_EQ(articleCode, EFBIG);
  // What had been written before the failure must be gone, or a cut file could pass for a whole
  // one.
  EXPECT_FALSE(fs::exists("BIG.ZIP"));
  EXPECT_FALSE(fs::exists("HOSSZU.TXT"));
}

TEST_F(ExportFixture, EveryArticleButTheBookmarkPage) {
  // Two articles lie beside the bookmark page and a picture neither of them shows. Just the
  // articles may come out, the search page among them.
  const auto archive = testing::WriteArchive({testing::Page("A.TXT", "A\n1"),
                                              testing::Raw(kBookmarkPage, std::vector<std::uint8_t>(1177, 32)),
                                              testing::Raw("P.PCX", {1}), testing::Page(kSearchPage, "S\n3")});
  testing::TestStore t = testing::OpenStore(archive, Mode::kSmall);
  ExportAllArticles(t.store());
  EXPECT_EQ(Exported("A.TXT"), "1");
  EXPECT_EQ(Exported(kSearchPage), "3");
  EXPECT_FALSE(fs::exists(kBookmarkPage));
  EXPECT_FALSE(fs::exists("P.PCX"));
}

// The archive the reader was built with, as a run can leave it, against
// another issue's, a cut one and one with a changed page.
TEST(ArchiveCheck, TheLengthAndTheFrontsChecksumsTellAnotherArchive) {
  testing::ScratchFolder folder;
  // The order counts, as the cases below use the entry numbers: 2 is the picture, 3 the bookmark
  // page, 4 the search page. The picture is as long as the checked front and comes after the menu,
  // so its end lies beyond the part that is read.
  const std::vector<tools::StoredFile> files = {
      testing::Page(kMenuPage, "Menü\nsor\n"), testing::Raw("BIG.PCX", Pattern(kCheckedFrontBytes, 3)),
      testing::Raw(kBookmarkPage, std::vector<std::uint8_t>(1200, 26)), testing::Page(kSearchPage, "Keresés\nsemmi\n")};
  const tools::BuiltIssue issue = tools::Assemble(files, tools::Rules::kArchive);
  std::vector<std::uint32_t> checksums;
  // The checksums are taken from the bytes before scrambling, one for each file in the directory's
  // order.
  for (const DirectoryEntry& e : issue.directory.entries) {
    checksums.push_back(static_cast<std::uint32_t>(crc32(0, issue.archive.data() + e.offset, e.size)));
  }
  const std::vector<std::uint8_t> built = tools::ScrambledArchive(issue, 2, testing::kTestKey);
  // The first stored file begins after 2 leading bytes, so 2 is added to a directory offset to get
  // a place in the file.
  const std::uint32_t search = 2 + issue.directory[4].offset;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    // Empty when the archive is to be accepted.
    std::string mismatch;
  };
  // Two bytes of the search page's slot are enough and one is too few, which is why cutting at
  // search + 2 passes and at search + 1 does not. The bookmark page may change, as the reader
  // writes it; a changed byte in the menu shows in its checksum.
  const Case cases[] = {
      {"as built", [](auto&) {}, ""},
      {"cut by a small-memory exit", [&](auto& a) { a.resize(search + 2); }, ""},
      {"with bookmarks written", [&](auto& a) { a[2 + issue.directory[3].offset] ^= 0x40; }, ""},
      {"longer by the results a killed small-memory run wrote", [](auto& a) { a.push_back(0); }, ""},
      {"cut short", [&](auto& a) { a.resize(search + 1); },
       "VELMORAX.DAT has " + std::to_string(search + 1) + " bytes, the archive this program was built for " +
           std::to_string(built.size()) + ": it is not that archive"},
      {"with a changed menu", [](auto& a) { a[2 + 3] ^= 1; },
       "VELMORAX.DAT: the stored file FOMENU.TXT is not the one this program was built with"},
      // Beyond the front the check does not read, so that the start stays quick.
      {"with a changed picture", [&](auto& a) { a[2 + issue.directory[2].offset] ^= 1; }, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = built;
    c.change(bytes);
    testing::WriteFile("VELMORAX.DAT", bytes);
    auto file = platform::DosFile::Open("VELMORAX.DAT", platform::DosFile::Access::kRead);
    ASSERT_TRUE(file);
    // Any place but the start would do: a check that left the file at 0 would otherwise look as if
    // it had put the position back.
    file->Seek(1);
    const auto mismatch = ArchiveMismatch(*file, {issue.directory, 2, testing::kTestKey, checksums});
    EXPECT_EQ(mismatch.value_or(""), c.mismatch) << c.what;
    // Extended memory is filled from where the file stands after the check.
    EXPECT_EQ(file->Position(), 1u) << c.what;
  }
}

// The lengths the reader's own runs leave an archive at. A page written at
// run time that ends the archive grows past the end as it likes, and a run
// killed before its exit leaves that there; the search page's slot is cut
// to its kept bytes. An archive that ends with a stored file has one length.
TEST(ArchiveCheck, AGeneratedPageAtTheEndMayGrowAndTheSearchPageBeCut) {
  testing::ScratchFolder folder;
  constexpr std::uint32_t kLastSize = 1200;  // room for the longest bookmark page
  // Lengths counted from the start of the last file, in rising order; the lists of known lengths
  // below follow the same order.
  const std::uint32_t fromLastStart[] = {
      0, 1, kSearchSlotKept, kLastSize - 1, kLastSize, kLastSize + 1, kLastSize + 5000};
  struct Case {
    const char* last;
    std::vector<bool> known;  // for each length above
  };
  const Case cases[] = {
      {kSearchPage, {false, false, true, true, true, true, true}},
      {kBookmarkPage, {false, false, false, false, true, true, true}},
      {"LAST.PCX", {false, false, false, false, true, false, false}},
  };
  for (const Case& c : cases) {
    const tools::BuiltIssue issue = tools::Assemble(
        {testing::Page(kMenuPage, "Menü\nsor\n"), testing::Raw(c.last, std::vector<std::uint8_t>(kLastSize, 26))},
        tools::Rules::kArchive);
    const std::vector<std::uint8_t> built = tools::ScrambledArchive(issue, 2, testing::kTestKey);
    for (std::size_t i = 0; i < std::size(fromLastStart); ++i) {
      std::vector<std::uint8_t> bytes = built;
      // Cuts the archive or fills it up with 0x55. With kLastSize + 5000 the last file's slot runs
      // on for 6200 bytes instead of 1200.
      bytes.resize(2 + issue.directory[2].offset + fromLastStart[i], 0x55);
      testing::WriteFile("VELMORAX.DAT", bytes);
      auto file = platform::DosFile::Open("VELMORAX.DAT", platform::DosFile::Access::kRead);
      ASSERT_TRUE(file);
      // No checksums are handed over, so the length alone decides.
      const auto mismatch = ArchiveMismatch(*file, {issue.directory, 2, testing::kTestKey});
      EXPECT_EQ(!mismatch, c.known[i]) << c.last << ", " << bytes.size() << " bytes: " << mismatch.value_or("");
    }
  }
}

}  // namespace
}  // namespace vmx::archive
